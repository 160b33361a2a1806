/*
 * Answers HTTP requests below /Tarvo/ with static files, two pages rendered from templates and two
 * JSON endpoints. The constructor chooses plain or TLS serving and registers the routes; after
 * that come Bind, then Run, which blocks, and Stop from another thread. A handler that refuses a
 * request mostly sets just a status, and the error handler adds the page for it. The rendered
 * pages load configuration and template into local objects, so requests handled at the same time
 * do not share them.
 */
#include "uMakerServer.h"

#include "uMakerConfig.h"
#include "uPageTemplate.h"

#include <QFile>
#include <QRegularExpression>

#include <httplib.h>

#include <cstdio>

namespace {

// httplib refuses a larger body with 413 before a handler sees it. TFeedbackStore sets a tighter
// limit of its own.
constexpr size_t MaxPayload = 1024 * 1024;
constexpr qsizetype MaxVersionQuery = 100;
const char *const JsonType = "application/json; charset=utf-8";
const char *const HtmlType = "text/html; charset=utf-8";

QString FromStd(const std::string &AText) { return QString::fromUtf8(AText.data(), qsizetype(AText.size())); }
std::string ToStd(const QString &AText) { return AText.toStdString(); }

// The size is passed along because images and packages contain NUL bytes, where a plain C string
// would end.
void SetBody(httplib::Response &AResponse, int AStatus, const QByteArray &ABody, const char *AType)
{
  AResponse.status = AStatus;
  AResponse.set_content(ABody.constData(), size_t(ABody.size()), AType);
}

// Both endpoints take JSON only: a cross-site form cannot send it without the browser asking first.
bool IsJsonRequest(const httplib::Request &ARequest)
{
  // Only the beginning is compared, so "Application/JSON; charset=utf-8" passes. A missing header
  // reads as empty text and fails.
  return QByteArray::fromStdString(ARequest.get_header_value("Content-Type"))
      .trimmed()
      .toLower()
      .startsWith("application/json");
}

// HTTP requires a 405 answer to name the allowed methods. The body stays empty so that the error
// handler fills it.
void SetMethodNotAllowed(httplib::Response &AResponse, const char *AAllow)
{
  AResponse.status = 405;
  AResponse.set_header("Allow", AAllow);
}

// Control characters of a requested path must not reach the terminal.
std::string Printable(const std::string &AText)
{
  std::string out = AText;
  // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
  // control characters, which would spoil UTF-8 paths.
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      c = '?';
  return out;
}

// The sentence shown on the error page. A status without a case of its own is told apart by range:
// 503 gives the server text, 414 the general one.
const char *ErrorText(int AStatus)
{
  switch (AStatus) {
  case 400:
    return "Neplatný požadavek.";
  case 403:
    return "Přístup odepřen.";
  case 404:
    return "Stránka nebyla nalezena.";
  case 405:
    return "Tato metoda zde není povolena.";
  case 413:
    return "Požadavek je příliš velký.";
  case 415:
    return "Nepodporovaný typ obsahu.";
  default:
    return AStatus >= 500 ? "Chyba serveru." : "Požadavek nelze vyřídit.";
  }
}

// A known fault as a card of the runtime-errors page.
QString RuntimeErrorCard(const TRuntimeError &AError)
{
  // The configured texts are plain text and are escaped here, so the page inserts the finished
  // card as it is. Description and solution leave no empty paragraph behind when they are missing.
  QString card = u"<article class=\"card issue\"><h2>" + AError.Title.toHtmlEscaped() + u"</h2>";
  if (!AError.Description.isEmpty())
    card += u"<p>" + AError.Description.toHtmlEscaped() + u"</p>";
  if (!AError.Solution.isEmpty())
    card += u"<p class=\"solution\"><strong>Řešení:</strong> " + AError.Solution.toHtmlEscaped() + u"</p>";
  return card + u"</article>";
}

QString OfferedPluginCard(const TOfferedPlugin &APlugin)
{
  return u"<article class=\"card plugin\"><div class=\"plugin-icon\" aria-hidden=\"true\">"
         u"<svg viewBox=\"0 0 24 24\"><path d=\"M10 4.5a2 2 0 0 1 4 0V6h4v4h-1.5a2 2 0 0 0 0 4H18v4h-4v-1.5"
         u"a2 2 0 0 0-4 0V18H6v-4h1.5a2 2 0 0 0 0-4H6V6h4z\"/></svg></div><div class=\"plugin-body\"><h2>" +
         APlugin.DisplayName.toHtmlEscaped() + u" <span class=\"badge\">" + APlugin.Version.toHtmlEscaped() +
         u"</span></h2><p class=\"muted\">" + APlugin.Author.toHtmlEscaped() + u"</p><p>" +
         APlugin.Description.toHtmlEscaped() + u"</p></div></article>";
}

} // namespace

TMakerServer::TMakerServer(const TMakerOptions &AOptions)
    : FOptions(AOptions), FContent(AOptions.ContentFolder), FServerInfo(AOptions.ConfigFile, FContent),
      FFeedback(AOptions.DataFolder + u"/feedback")
{
  if (!FOptions.PackagesFolder.isEmpty())
    FContent.Mount(QStringLiteral("packages"), FOptions.PackagesFolder);
  // A bad certificate or key does not show here: the server object is created anyway and Bind
  // finds out through is_valid. The paths go through the local 8-bit encoding, as the library
  // takes C strings.
  if (!FOptions.CertFile.isEmpty())
    FServer = std::make_unique<httplib::SSLServer>(FOptions.CertFile.toLocal8Bit().constData(),
                                                   FOptions.KeyFile.toLocal8Bit().constData());
  else
    FServer = std::make_unique<httplib::Server>();
  // Has to come last, as it registers the handlers on the server object created just above.
  SetUpRoutes();
}

TMakerServer::~TMakerServer() { Stop(); }

// Takes the port without serving yet, so the caller can report a failure or announce the address
// before Run. The certificate and the content folder are tested first, so the port is not taken in
// vain.
bool TMakerServer::Bind(QString &AError)
{
  if (!FServer->is_valid()) {
    AError = QStringLiteral("the TLS certificate or key cannot be used");
    return false;
  }
  if (FContent.Root().isEmpty()) {
    AError = u"no content folder at " + FOptions.ContentFolder;
    return false;
  }
  const std::string host = ToStd(FOptions.BindAddress);
  // With port 0 the system chooses, and FPort keeps the real number for BaseURL. A failure of
  // either way leaves FPort at -1.
  if (FOptions.Port == 0)
    FPort = FServer->bind_to_any_port(host);
  else if (FServer->bind_to_port(host, FOptions.Port))
    FPort = FOptions.Port;
  else
    FPort = -1;
  if (FPort <= 0) {
    AError = QStringLiteral("cannot listen on %1:%2").arg(FOptions.BindAddress).arg(FOptions.Port);
    return false;
  }
  return true;
}

QString TMakerServer::BaseURL() const
{
  const QString scheme = FOptions.CertFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
  const QString host =
      FOptions.BindAddress.contains(u':') ? u'[' + FOptions.BindAddress + u']' : FOptions.BindAddress;
  return QStringLiteral("%1://%2:%3/Tarvo/").arg(scheme, host).arg(FPort);
}

// Needs a successful Bind before it and returns only when listening ends, normally through Stop.
bool TMakerServer::Run() { return FServer->listen_after_bind(); }

void TMakerServer::Stop() { FServer->stop(); }

// Addresses handed out (package links) are built from the host the caller used, so they work
// through whatever name or port forwarding reached this server.
QString TMakerServer::RequestBaseURL(const httplib::Request &ARequest, bool &AValid) const
{
  // Accepts a bracketed IPv6 address or a plain name or IPv4 address, each with an optional port:
  // "localhost:8080" passes, "a/b" does not. The host goes into addresses handed out, so nothing
  // else may get into them.
  static const QRegularExpression hostPattern(
      QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(:[0-9]{1,5})?$)"));
  AValid = true;
  // Without the header the links fall back to the address the server is bound to.
  if (!ARequest.has_header("Host"))
    return BaseURL();
  const QString host = FromStd(ARequest.get_header_value("Host"));
  // The result is built even for an unfit host, so callers must test AValid before they use it.
  AValid = hostPattern.match(host).hasMatch();
  const QString scheme = FOptions.CertFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
  return scheme + u"://" + host + u"/Tarvo/";
}

// httplib takes the first route whose pattern matches the whole path, so the order of registration
// matters: exact addresses come before the catch-all of the same method.
void TMakerServer::SetUpRoutes()
{
  httplib::Server &server = *FServer;
  server.set_payload_max_length(MaxPayload);
  // "no-cache" lets a browser keep a copy but makes it ask again before use, so edited pages and
  // configuration show up at once.
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "same-origin"},
                              {"Cache-Control", "no-cache"}});
  server.set_logger([](const httplib::Request &ARequest, const httplib::Response &AResponse) {
    std::fprintf(stderr, "%s %s %s %d\n", ARequest.remote_addr.c_str(), Printable(ARequest.method).c_str(),
                 Printable(ARequest.path).c_str(), AResponse.status);
  });
  server.set_exception_handler(
      [](const httplib::Request &, httplib::Response &AResponse, std::exception_ptr AError) {
        try {
          std::rethrow_exception(AError);
        } catch (const std::exception &error) {
          std::fprintf(stderr, "tarvo-maker: request failed: %s\n", error.what());
        } catch (...) {
          std::fprintf(stderr, "tarvo-maker: request failed\n");
        }
        AResponse.status = 500;
        // Drops whatever the handler had written before it threw, so the error handler puts the
        // 500 page in its place.
        AResponse.body.clear();
      });
  server.set_error_handler([](const httplib::Request &, httplib::Response &AResponse) {
    // Keeps answers that already have a body, such as the JSON errors of the feedback endpoint.
    if (!AResponse.body.empty())
      return;
    const QString page = QStringLiteral("<!DOCTYPE html><html lang=\"cs\"><head><meta charset=\"utf-8\">"
                                        "<title>Tarvo</title></head><body><h1>%1</h1><p>%2</p></body></html>")
                             .arg(AResponse.status)
                             .arg(QString::fromUtf8(ErrorText(AResponse.status)));
    AResponse.set_content(ToStd(page), HtmlType);
  });

  auto toBase = [](const httplib::Request &, httplib::Response &AResponse) {
    AResponse.set_redirect("/Tarvo/", 301);
  };
  server.Get("/", toBase);
  server.Get("/Tarvo", toBase);

  // Paths are regular expressions, hence the escaped dot.
  server.Post(R"(/Tarvo/GetServerInfo\.php)",
              [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
                ServeServerInfo(ARequest, AResponse);
              });
  server.Post(R"(/Tarvo/SendFeedback\.php)",
              [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
                ServeFeedback(ARequest, AResponse);
              });
  // Without this route a GET would fall to the catch-all below and be looked up as a file. httplib
  // sends HEAD requests through the GET routes too.
  server.Get(
      R"(/Tarvo/(GetServerInfo|SendFeedback)\.php)",
      [](const httplib::Request &, httplib::Response &AResponse) { SetMethodNotAllowed(AResponse, "POST"); });
  // Must stay after the two POST endpoints, or it would answer for them.
  server.Post(R"(/Tarvo/.*)", [](const httplib::Request &, httplib::Response &AResponse) {
    SetMethodNotAllowed(AResponse, "GET, HEAD");
  });

  server.Get(R"(/Tarvo/runtime-errors\.php)",
             [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
               ServeRuntimeErrors(ARequest, AResponse);
             });
  // Matches "plugins/" and "plugins/index.html" only; "plugins" without the slash goes to the file
  // route, which redirects to the folder.
  server.Get(R"(/Tarvo/plugins/(index\.html)?)",
             [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
               ServePluginsPage(ARequest, AResponse);
             });
  server.Get(R"(/Tarvo/(.*))", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
    ServeFile(ARequest, AResponse);
  });
}

void TMakerServer::ServeFile(const httplib::Request &ARequest, httplib::Response &AResponse) const
{
  // The part after "/Tarvo/" captured by the route, already percent-decoded by httplib, as Lookup
  // expects.
  const QString relPath = FromStd(ARequest.matches[1]);
  const TContentFolder::TLookup lookup = FContent.Lookup(relPath);
  switch (lookup.Kind) {
  case TContentFolder::TKind::File: {
    QFile file(lookup.FileName);
    // The file was found but cannot be opened, for example for lack of read permission.
    if (!file.open(QIODevice::ReadOnly)) {
      AResponse.status = 403;
      return;
    }
    SetBody(AResponse, 200, file.readAll(), TContentFolder::ContentType(lookup.FileName).constData());
    return;
  }
  case TContentFolder::TKind::Directory:
    // relPath is decoded, so it is encoded again for the header: "a b" becomes "/Tarvo/a%20b/".
    // The closing slash makes relative links in the folder's index page resolve inside the folder.
    AResponse.set_redirect(ToStd(u"/Tarvo/" + TContentFolder::EncodePath(relPath) + u'/'), 301);
    return;
  case TContentFolder::TKind::BadPath:
    AResponse.status = 400;
    return;
  case TContentFolder::TKind::Forbidden:
    AResponse.status = 403;
    return;
  case TContentFolder::TKind::NotFound:
    AResponse.status = 404;
    return;
  }
}

// Loads what a rendered page needs. The reason for a failure goes to stderr only, and the callers
// answer with a bare 500. The template is read straight from the content root, without Lookup,
// which refuses templates.
bool TMakerServer::LoadPage(const QString &ATemplate, TMakerConfig &AConfig, TPageTemplate &APage) const
{
  QString error;
  if (!AConfig.Load(FOptions.ConfigFile, error)) {
    std::fprintf(stderr, "tarvo-maker: %s\n", qUtf8Printable(error));
    return false;
  }
  if (!APage.Load(FContent.Root() + u'/' + ATemplate)) {
    std::fprintf(stderr, "tarvo-maker: cannot read the template %s\n", qUtf8Printable(ATemplate));
    return false;
  }
  return true;
}

void TMakerServer::ServeRuntimeErrors(const httplib::Request &ARequest, httplib::Response &AResponse) const
{
  // A missing parameter gives an empty version. Then only faults with an empty prefix are listed,
  // and the page shows "neznámá".
  const QString version = FromStd(ARequest.get_param_value("ver")).trimmed();
  if (version.size() > MaxVersionQuery) {
    AResponse.status = 400;
    return;
  }
  TMakerConfig config;
  TPageTemplate page;
  if (!LoadPage(QStringLiteral("runtime-errors.tpl.html"), config, page)) {
    AResponse.status = 500;
    return;
  }
  QString cards;
  const QList<TRuntimeError> errors = config.RuntimeErrorsFor(version);
  for (const TRuntimeError &item : errors)
    cards += RuntimeErrorCard(item);
  // The version comes from the address and is escaped here; the cards are finished HTML, and
  // escaping them again would show their tags as text.
  const QString html = page.Render({
      {QStringLiteral("version"), version.isEmpty() ? QStringLiteral("neznámá") : version.toHtmlEscaped()},
      {QStringLiteral("count"), QString::number(errors.size())},
      {QStringLiteral("errors"), cards},
      {QStringLiteral("state"), errors.isEmpty() ? QStringLiteral("ok") : QStringLiteral("issues")},
  });
  SetBody(AResponse, 200, html.toUtf8(), HtmlType);
}

void TMakerServer::ServePluginsPage(const httplib::Request &ARequest, httplib::Response &AResponse) const
{
  TMakerConfig config;
  TPageTemplate page;
  if (!LoadPage(QStringLiteral("plugins/index.tpl.html"), config, page)) {
    AResponse.status = 500;
    return;
  }
  QString cards;
  for (const TOfferedPlugin &plugin : config.Plugins)
    cards += OfferedPluginCard(plugin);
  const QString html = page.Render({
      {QStringLiteral("count"), QString::number(config.Plugins.size())},
      {QStringLiteral("plugins"), cards},
      {QStringLiteral("state"), config.Plugins.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list")},
  });
  SetBody(AResponse, 200, html.toUtf8(), HtmlType);
}

void TMakerServer::ServeServerInfo(const httplib::Request &ARequest, httplib::Response &AResponse) const
{
  bool hostValid = false;
  const QString baseURL = RequestBaseURL(ARequest, hostValid);
  // Tested before the content type, so a request with both faults gets 400 rather than 415.
  if (!hostValid) {
    AResponse.status = 400;
    return;
  }
  if (!IsJsonRequest(ARequest)) {
    AResponse.status = 415;
    return;
  }
  const std::string &body = ARequest.body;
  const TServerInfoService::TAnswer answer =
      FServerInfo.Answer(QByteArray(body.data(), qsizetype(body.size())), baseURL);
  SetBody(AResponse, answer.Status, answer.Body, JsonType);
}

// Not const like the other handlers, because Store advances the counter used in the ids. The peer
// address of the connection is stored with the message.
void TMakerServer::ServeFeedback(const httplib::Request &ARequest, httplib::Response &AResponse)
{
  if (!IsJsonRequest(ARequest)) {
    AResponse.status = 415;
    return;
  }
  const std::string &body = ARequest.body;
  const TFeedbackStore::TAnswer answer =
      FFeedback.Store(QByteArray(body.data(), qsizetype(body.size())), FromStd(ARequest.remote_addr));
  // Passes on refusals too; their JSON body is not empty, so the error handler leaves them alone.
  SetBody(AResponse, answer.Status, answer.Body, JsonType);
}
