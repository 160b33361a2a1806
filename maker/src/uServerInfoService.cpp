/*
 * Turns a request body into an HTTP status and a JSON body, stopping at the first check that
 * fails: size, JSON shape, members, then the configuration. The configuration and the package
 * files are read again for each request that passes the checks, so an answer follows changes on
 * disk without a restart. Nothing is kept between calls.
 */
#include "uServerInfoService.h"

#include "uMakerConfig.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {

TServerInfoService::TAnswer Failure(int AStatus, const QString &AMessage)
{
  const QJsonObject body{{QStringLiteral("error"), AMessage}};
  return {AStatus, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// A request member that must be a short text.
bool IsShortText(const QJsonObject &AObject, const char *AKey)
{
  // A missing member comes back as an undefined value, which is not a string and so fails; an
  // empty text passes.
  const QJsonValue value = AObject.value(QLatin1String(AKey));
  return value.isString() && value.toString().size() <= 64;
}

// Returns the first problem found as the text for a 400 answer, or an empty text when the request
// is acceptable.
QString CheckRequest(const QJsonObject &ARequest)
{
  static const QRegularExpression guid(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
      QRegularExpression::CaseInsensitiveOption);
  const QJsonValue protocol = ARequest.value(QStringLiteral("protocolVersion"));
  // The number 1 or 1.0 passes; 1.5 and the text "1" do not.
  if (!protocol.isDouble() || protocol.toDouble() != 1)
    return QStringLiteral("unsupported protocolVersion");
  // A missing or non-text member turns into an empty text here, which the pattern rejects.
  if (!guid.match(ARequest.value(QStringLiteral("machineGuid")).toString()).hasMatch())
    return QStringLiteral("machineGuid is not a GUID");
  if (!IsShortText(ARequest, "publicIPv4") || !IsShortText(ARequest, "tarvoVersion") ||
      !IsShortText(ARequest, "chromiumVersion"))
    return QStringLiteral("publicIPv4, tarvoVersion and chromiumVersion must be short texts");
  return {};
}

// An empty result means failure only: even an empty file gives 64 hex digits.
QString Sha256OfFile(const QString &AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file))
    return {};
  return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// AContent is kept by reference, so it must outlive this object; TMakerServer ensures that by
// declaring FContent before FServerInfo.
TServerInfoService::TServerInfoService(const QString &AConfigFile, const TContentFolder &AContent)
    : FConfigFile(AConfigFile), FContent(AContent)
{
}

TServerInfoService::TAnswer TServerInfoService::Answer(const QByteArray &ABody, const QString &ABaseURL) const
{
  // Checked before parsing: 16384 bytes are accepted, 16385 give 413.
  if (ABody.size() > MaxRequestSize)
    return Failure(413, QStringLiteral("request too large"));
  QJsonParseError parseError;
  const QJsonDocument request = QJsonDocument::fromJson(ABody, &parseError);
  // A syntax error leaves a null document, so this one test covers both broken JSON and a
  // top-level array.
  if (!request.isObject())
    return Failure(400, QStringLiteral("the body is not a JSON object"));
  const QString problem = CheckRequest(request.object());
  if (!problem.isEmpty())
    return Failure(400, problem);

  TMakerConfig config;
  QString error;
  if (!config.Load(FConfigFile, error)) {
    // The details go to the log only; the caller gets a general message.
    qWarning("GetServerInfo: %s", qUtf8Printable(error));
    return Failure(500, QStringLiteral("server configuration error"));
  }

  const QString runtime = request.object().value(QStringLiteral("chromiumVersion")).toString();
  QJsonObject answer{{QStringLiteral("currentVersion"), config.CurrentVersion}};
  // The member is present even without a known fault, then as an empty text. The version is
  // percent-encoded for the query, so "1+2" becomes "1%2B2".
  answer.insert(QStringLiteral("runtimeErrorLink"),
                config.RuntimeErrorsFor(runtime).isEmpty()
                    ? QString()
                    : ABaseURL + u"runtime-errors.php?ver=" +
                          QString::fromLatin1(QUrl::toPercentEncoding(runtime)));
  if (config.HasPlugins) {
    QJsonArray plugins;
    for (const TOfferedPlugin &plugin : config.Plugins) {
      const TContentFolder::TLookup package = FContent.Lookup(plugin.Package);
      const QString sha256 =
          package.Kind == TContentFolder::TKind::File ? Sha256OfFile(package.FileName) : QString();
      // A plugin whose package cannot be handed out is not offered at all.
      if (sha256.isEmpty()) {
        qWarning("GetServerInfo: package %s of %s is missing", qUtf8Printable(plugin.Package),
                 qUtf8Printable(plugin.PluginID));
        continue;
      }
      plugins.append(QJsonObject{
          {QStringLiteral("pluginID"), plugin.PluginID},
          {QStringLiteral("pluginName"), plugin.PluginName},
          {QStringLiteral("displayName"), plugin.DisplayName},
          {QStringLiteral("author"), plugin.Author},
          {QStringLiteral("description"), plugin.Description},
          {QStringLiteral("version"), plugin.Version},
          {QStringLiteral("url"), QString(ABaseURL + TContentFolder::EncodePath(plugin.Package))},
          {QStringLiteral("sha256"), sha256},
      });
    }
    // An empty array means that plugins are configured but none can be handed out; without
    // HasPlugins the member is left out.
    answer.insert(QStringLiteral("plugins"), plugins);
  }
  return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}
