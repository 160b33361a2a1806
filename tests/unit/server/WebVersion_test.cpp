/*
 * Tests how the program asks its server for version, runtime-error and plugin news, and how the
 * consumer acts on the answer. The server tests run RequestServerInfoAsync against local HTTP
 * servers, either scripted in the test or started as the maker's own process, and check the result
 * handed to the callback. Several then pass that result to ApplyServerInfo, whose calls into the
 * main window and plugin host a probe records. AppVersion() and the debug logger are process-wide
 * state, so the fixture sets them up before a test and clears them after it. Log lines are part of
 * the tested behaviour and are compared as exact text.
 */
#include "app/AppMsgConst.h"
#include "app/uLogger.h"
#include "server/WebVersion.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/MakerServerProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using TPost = QPair<int, int>; // message number, wParam

// The main window and plugin host as the consumer sees them.
struct TOwnerProbe {
  // Kept in the order of posting, because the tests compare whole lists and so check the sequence
  // as well.
  QList<TPost> Posted;
  // Without a value until the consumer hands a list over, so "not called" can be told from "called
  // with an empty list".
  std::optional<QList<TPluginInfo>> Available;
  int TabUpdates = 0;
  QSet<QString> Loaded; // identifiers of loaded plugins, lower case

  // The handlers hold a pointer to this probe, so it has to outlive them and stay where it is.
  TServerInfoHandlers Handlers()
  {
    TServerInfoHandlers handlers;
    handlers.PostMessage = [this](QEvent::Type AMsg, int AWParam) { Posted.append({int(AMsg), AWParam}); };
    // Lowers the asked identifier only; entries of Loaded must already be in lower case or they
    // are not found.
    handlers.PluginIDExists = [this](const QString &AID) { return Loaded.contains(AID.toLower()); };
    handlers.SetAvailablePlugins = [this](const QList<TPluginInfo> &APlugins) { Available = APlugins; };
    handlers.UpdateTabPlugins = [this]() { ++TabUpdates; };
    // Answers from the list stored by SetAvailablePlugins, so it is false until that handler has
    // run. With one installed and one uninstalled plugin in the list it is true, and the consumer
    // then posts the plugin message with wParam 1.
    handlers.HasPluginNews = [this]() {
      return Available && std::any_of(Available->cbegin(), Available->cend(),
                                      [](const TPluginInfo &APlugin) { return !APlugin.IsInstalled; });
    };
    return handlers;
  }
};

const TPost NewVersion{int(AppMsg::WM_NEW_VERSION), 0};
const TPost RuntimeErrors{int(AppMsg::WM_RUNTIME_ERRORS), 0};
// wParam is 1 when there is a plugin to offer and 0 when there is none; the message is posted in
// both cases.
TPost PluginNews(int AWParam) { return {int(AppMsg::WM_PLUGIN_NEWS), AWParam}; }

// Gives 64 lower-case hex digits, the form in which the server's answer carries its hashes, so the
// two compare as plain text.
QString Sha256Hex(const QByteArray &AData)
{
  return QString::fromLatin1(QCryptographicHash::hash(AData, QCryptographicHash::Sha256).toHex());
}

// A server whose answer the test sets, and which keeps what the program sent.
class TScriptedServer {
public:
  // The route is registered before Start, so no request can arrive ahead of it.
  TScriptedServer()
  {
    FServer.Server().Post(
        "/Tarvo/GetServerInfo.php", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
          // Handlers run on the HTTP server's threads, and the lock keeps two of them from
          // appending at once. The tests set the answer before sending and read Requests after the
          // callback.
          std::lock_guard<std::mutex> lock(FMutex);
          Requests.append({QByteArray::fromStdString(ARequest.get_header_value("Content-Type")),
                           QByteArray::fromStdString(ARequest.body)});
          AResponse.status = Status;
          if (!Chunked) {
            AResponse.set_content(Body.toStdString(), "application/json");
            return;
          }
          // The provider is called again with the number of bytes already sent until it reports
          // the end. A body of 150000 bytes goes out as 65536, 65536 and 18928. It owns a copy of
          // the body, since it runs after this handler has returned.
          AResponse.set_chunked_content_provider(
              "application/json", [body = Body.toStdString()](size_t AOffset, httplib::DataSink &ASink) {
                if (AOffset < body.size())
                  return ASink.write(body.data() + AOffset, std::min<size_t>(body.size() - AOffset, 65536));
                // Reached once the offset equals the body's size, at once for an empty body; it
                // marks a regular end, in contrast to a broken connection.
                ASink.done();
                return true;
              });
        });
    FServer.Start();
  }
  QString URL() const { return FServer.URL(QStringLiteral("/Tarvo/GetServerInfo.php")); }

  int Status = 200;
  // An empty object is enough of an answer for tests that look only at the request.
  QByteArray Body = "{}";
  bool Chunked = false; // the body's length is not told ahead
  QList<QPair<QByteArray, QByteArray>> Requests; // content type, body

private:
  std::mutex FMutex;
  // Declared last and so destroyed first, while the mutex and the fields its handler uses still
  // exist.
  TLocalHttpServer FServer;
};

// Sends the head of an answer and holds the rest back until released, at the latest when it goes.
class TStallingServer {
public:
  TStallingServer()
  {
    // The client gets a good status and the start of valid JSON, then silence, so only its own
    // time limit can end the request.
    FServer.Server().Post("/Tarvo/GetServerInfo.php", [this](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink &ASink) {
        const std::string head = R"({"currentVersion": "9.9.9", "runtimeErrorLink": "", "plugins": [)";
        ASink.write(head.data(), head.size());
        std::unique_lock<std::mutex> lock(FMutex);
        // The condition is tested before sleeping and after each wake-up, so a release that came
        // earlier or a spurious wake-up does no harm.
        FReleased.wait(lock, [this]() { return FRelease; });
        return false; // the connection ends without the rest
      });
    });
    FServer.Start();
  }
  // Runs before the members are destroyed. Without it, stopping the server could wait for a
  // handler that is itself waiting for the release.
  ~TStallingServer() { Release(); }
  QString URL() const { return FServer.URL(QStringLiteral("/Tarvo/GetServerInfo.php")); }
  void Release()
  {
    // The flag changes under the mutex, so the change cannot fall between the waiter's test of it
    // and its going to sleep.
    std::lock_guard<std::mutex> lock(FMutex);
    FRelease = true;
    FReleased.notify_all();
  }

private:
  std::mutex FMutex;
  std::condition_variable FReleased;
  bool FRelease = false;
  TLocalHttpServer FServer; // stopped first, while the handler's state still exists
};

// Gives a test its own public-address service, log file and version data, and the helpers to send
// a request and read the log back.
class ServerInfo : public ::testing::Test {
protected:
  void SetUp() override
  {
    FEcho.Server().Get("/ip", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(" 198.51.100.7\r\n", "text/plain");
    });
    FEcho.Start();
    FEnvironment.Set("TARVO_PUBLIC_IP_URL", FEcho.URL(QStringLiteral("/ip")).toUtf8());
    // The fixture owns the logger; SetDebugLogger is given just the pointer.
    FLogger = std::make_unique<TDebugLogger>(FEnvironment.Root() + u"/Tarvo.log", true);
    SetDebugLogger(FLogger.get());
    AppVersion() = TAppVersion{};
    // These two values return in the request body and in the lines of RequestLog, so a change here
    // must be made there too.
    AppVersion().VersionApp = QStringLiteral("1.2.3");
    AppVersion().ChromiumVer = QStringLiteral("102.0.5005.177");
  }

  void TearDown() override
  {
    // Unhooked before it is destroyed, so nothing can log through a dangling pointer.
    SetDebugLogger(nullptr);
    FLogger.reset();
    AppVersion() = TAppVersion{};
  }

  // Sends the request and runs the event loop until the callback has run.
  TServerInfoResult Request(const QString &AURL, int ATimeoutMs = ServerInfoTimeoutMs)
  {
    // The callback writes to these locals by reference, which is why the function waits for it
    // before returning.
    std::optional<TServerInfoResult> result;
    int calls = 0;
    bool onMainThread = false;
    RequestServerInfoAsync(
        AURL,
        [&](const TServerInfoResult &AResult) {
          result = AResult;
          ++calls;
          // The callback has to arrive on the application's thread, since consumers touch
          // main-window state from it.
          onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        },
        ATimeoutMs);
    // Thirty seconds is longer than the program's own limit, so a time-out comes back as a result
    // instead of failing this wait.
    EXPECT_TRUE(WaitUntil([&]() { return result.has_value(); }, 30000));
    // One more round of the event loop gives a wrongly queued second callback the chance to show
    // up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMainThread);
    // If no callback came, the expectation above has already failed; the default result lets the
    // test go on without reading an empty optional.
    return result.value_or(TServerInfoResult{});
  }

  // The log's server and plugin lines, without their time stamps.
  QStringList ServerLog() const
  {
    QStringList lines;
    const QStringList all =
        QString::fromUtf8(ReadFileBytes(FLogger->FileName())).split(QStringLiteral("\r\n"));
    for (const QString &line : all) {
      // Drops the text up to the first " | ", so "time | SERVER | ERROR | x" becomes "SERVER |
      // ERROR | x". Lines without the separator become empty and are filtered out below.
      const QString message = line.section(QStringLiteral(" | "), 1);
      // The bar after PLUGIN keeps out lines that merely begin with that word.
      if (message.startsWith(u"SERVER") || message.startsWith(u"PLUGIN |"))
        lines.append(message);
    }
    return lines;
  }

  static QStringList RequestLog(const QString &AIPAddress = QStringLiteral("198.51.100.7"))
  {
    // The lines a request logs before its answer is known, in order. The GUID is left blank to
    // match ServerLogWithoutGuid, and the list's length also tells one test how many lines to
    // skip.
    return {QStringLiteral("SERVER REQUEST | PROTOCOL-VERSION | 1"),
            QStringLiteral("SERVER REQUEST | MACHINE-GUID     | "),
            u"SERVER REQUEST | PUBLIC IPv4      | " + AIPAddress,
            QStringLiteral("SERVER REQUEST | TARVO-VERSION    | 1.2.3"),
            QStringLiteral("SERVER REQUEST | CHROMIUM-VERSION | 102.0.5005.177")};
  }

  // The log with the machine GUID's varying part cut off, for exact comparison.
  QStringList ServerLogWithoutGuid() const
  {
    // The search for the bar starts at 20 to pass the first one, at position 15. It finds the
    // second at 34, and keeping 36 characters leaves the bar and its trailing blank, just as
    // RequestLog spells the line.
    QStringList lines = ServerLog();
    for (QString &line : lines)
      if (line.startsWith(u"SERVER REQUEST | MACHINE-GUID"))
        line = line.left(line.indexOf(u"| ", 20) + 2);
    return lines;
  }

  // A fresh content folder with a configuration for the maker's server.
  QStringList MakerArguments(const QByteArray &AConfig)
  {
    // Site, configuration and data get separate places below the test's root; package paths in the
    // configuration are relative to the site.
    const QString root = FEnvironment.Root() + u"/maker";
    WriteFileBytes(root + u"/config.json", AConfig);
    WriteFileBytes(root + u"/site/index.html", "<!DOCTYPE html><title>x</title>");
    return {QStringLiteral("--root"), root + u"/site",          QStringLiteral("--config"),
            root + u"/config.json",   QStringLiteral("--data"), root + u"/data"};
  }

  // Stores a package where the configuration's "packages/NAME" points and returns the hash the
  // server is expected to report for it.
  QString MakerPackage(const QString &AName, const QByteArray &AData)
  {
    WriteFileBytes(FEnvironment.Root() + u"/maker/site/packages/" + AName, AData);
    return Sha256Hex(AData);
  }

  // Declared first and so destroyed last, after the logger whose file lies below its root.
  TTestEnvironment FEnvironment;
  TLocalHttpServer FEcho;
  std::unique_ptr<TDebugLogger> FLogger;
  TOwnerProbe FOwner;
};

} // namespace

TEST_F(ServerInfo, RequestBodyIsCompactOrderedAndEscapesEverythingOutsideAscii)
{
  TScriptedServer server;
  // Quote, backslash, tab, Czech letter, a character outside the BMP and DEL (127 stays as it is).
  AppVersion().ChromiumVer = QString::fromUtf8("102.0 \"b\"\\\t\xC4\x8D\xF0\x9F\x98\x80\x7F");
  // Sent twice because the machine GUID must differ from one request to the next.
  Request(server.URL());
  Request(server.URL());
  ASSERT_EQ(server.Requests.size(), 2);

  const QRegularExpression form(QStringLiteral(
      R"re(^\{"protocolVersion":1,)re"
      R"re("machineGuid":"([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})",)re"
      R"re("publicIPv4":"198\.51\.100\.7","tarvoVersion":"1\.2\.3",)re"
      R"re("chromiumVersion":"102\.0 \\"b\\"\\\\\\u0009\\u010D\\uD83D\\uDE00\x7F"\}$)re"));
  QStringList guids;
  for (const auto &[contentType, body] : server.Requests) {
    EXPECT_EQ(contentType, QByteArray("application/json"));
    // Latin-1 turns each byte into one character, so a stray UTF-8 byte would stay visible and
    // break the match.
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(body));
    ASSERT_TRUE(match.hasMatch()) << body.toStdString();
    guids.append(match.captured(1));
  }
  EXPECT_NE(guids[0], guids[1]) << "a new GUID for every request";
  // The looked-up address is also kept in AppVersion(), without the blank and line end the service
  // sent.
  EXPECT_EQ(AppVersion().IPAddress, QStringLiteral("198.51.100.7"));

  const QStringList log = ServerLog();
  // The log shows just the first 14 characters of the GUID: eight digits, a dash, four digits and
  // a dash.
  EXPECT_TRUE(log.contains(u"SERVER REQUEST | MACHINE-GUID     | " + guids[0].left(14) + u"..."));
  EXPECT_TRUE(log.contains(u"SERVER REQUEST | MACHINE-GUID     | " + guids[1].left(14) + u"..."));
}

TEST_F(ServerInfo, FailedPublicIPLookUpSendsAnEmptyAddress)
{
  TScriptedServer server;
  // The echo server has no such route and answers 404; this replaces the address set in SetUp.
  FEnvironment.Set("TARVO_PUBLIC_IP_URL", FEcho.URL(QStringLiteral("/missing")).toUtf8());
  Request(server.URL());
  ASSERT_EQ(server.Requests.size(), 1);
  // The member stays in the body with an empty value, so the request keeps its form and is still
  // sent.
  EXPECT_TRUE(server.Requests[0].second.contains("\"publicIPv4\":\"\","));
  EXPECT_EQ(AppVersion().IPAddress, QString());
  EXPECT_TRUE(ServerLog().contains(QStringLiteral("SERVER REQUEST | PUBLIC IPv4      | ")));
}

// Runs the whole path with the maker's real server: configuration, answer, package download,
// consumer and log.
TEST_F(ServerInfo, AnswerWithPluginsShowsEveryButtonAndHandsThePluginsOver)
{
  // The packages must be on disk before the request, as the expected hashes are those of these
  // very files.
  const QString shaA = MakerPackage(QStringLiteral("a-1.0.zip"), "package a");
  // The blank in the name tests the encoding of the address. The data holds a zero byte and 0xFF,
  // so its length of 11 is given; a plain C string would end after nine characters.
  const QString shaB = MakerPackage(QStringLiteral("b 2.zip"), QByteArray("package b\0\xff", 11));
  TMakerServerProcess maker(MakerArguments(R"({
    "currentVersion": "1.2.3.1",
    "runtimeErrors": [{"runtime": "102.", "title": "Chyba"}],
    "plugins": [
      {"pluginID": "cz.dorvex.a", "pluginName": "a", "displayName": "Plugin A", "author": "Dorvex",
       "description": "Popis A", "version": "1.0", "package": "packages/a-1.0.zip"},
      {"pluginID": "cz.dorvex.b", "pluginName": "b", "displayName": "Plugin B", "author": "Dorvex",
       "description": "Popis B", "version": "2.0", "package": "packages/b 2.zip"}
    ]})"));
  ASSERT_TRUE(maker.Started());
  // Only the first plugin counts as loaded, which makes the second one the news.
  FOwner.Loaded = {QStringLiteral("cz.dorvex.a")};
  // Addressed the way the main window addresses it: under the maker's base address.
  FEnvironment.Set("TARVO_MAKER_URL", maker.BaseURL().toUtf8());

  // ServerInfoURL() has to be called after the variable above is set, as it builds on that base
  // address.
  const TServerInfoResult result = Request(ServerInfoURL());
  ASSERT_TRUE(result.Success) << result.ErrorMsg.toStdString();
  EXPECT_EQ(result.StatusCode, 200);
  EXPECT_EQ(result.ErrorMsg, QString());
  EXPECT_EQ(result.CurrentVersion, QStringLiteral("1.2.3.1"));
  // The configured runtime "102." is the beginning of the Chromium version sent, so the answer
  // carries a link, and that link names the full version.
  EXPECT_EQ(result.RTErrorLink, maker.BaseURL() + u"runtime-errors.php?ver=102.0.5005.177");
  ASSERT_EQ(result.Plugins.size(), 2);
  const TPluginInfo &a = result.Plugins[0];
  EXPECT_EQ(a.PluginID, QStringLiteral("cz.dorvex.a"));
  EXPECT_EQ(a.PluginName, QStringLiteral("a"));
  EXPECT_EQ(a.DisplayName, QStringLiteral("Plugin A"));
  EXPECT_EQ(a.Author, QStringLiteral("Dorvex"));
  EXPECT_EQ(a.Description, QStringLiteral("Popis A"));
  EXPECT_EQ(a.ServerVersion, QStringLiteral("1.0"));
  EXPECT_EQ(a.URLDownload, maker.BaseURL() + u"packages/a-1.0.zip");
  EXPECT_EQ(a.SHA256, shaA);
  // The answer knows nothing of what is installed here; the installed mark appears only in the
  // list ApplyServerInfo hands over.
  EXPECT_EQ(a.InstalledVersion, QString());
  EXPECT_EQ(result.Plugins[1].URLDownload, maker.BaseURL() + u"packages/b%202.zip");
  EXPECT_EQ(result.Plugins[1].SHA256, shaB);

  // The addresses the answer lists hand out exactly the package that was hashed.
  for (const TPluginInfo &plugin : result.Plugins) {
    // The client takes host and port apart from the path, so scheme and authority are cut off. The
    // encoded form keeps the %20 of the second package, which a decoded path would lose.
    const QUrl url(plugin.URLDownload);
    httplib::Client client(url.host().toStdString(), url.port());
    const httplib::Result download =
        client.Get(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    ASSERT_TRUE(download) << plugin.URLDownload.toStdString();
    EXPECT_EQ(download->status, 200);
    EXPECT_EQ(Sha256Hex(QByteArray::fromStdString(download->body)), plugin.SHA256);
  }

  ApplyServerInfo(result, FOwner.Handlers());
  // The order counts too: version, runtime errors, then plugins, with 1 because the second plugin
  // is not installed.
  EXPECT_EQ(FOwner.Posted, (QList<TPost>{NewVersion, RuntimeErrors, PluginNews(1)}));
  EXPECT_EQ(AppVersion().VersionOnWeb, QStringLiteral("1.2.3.1"));
  EXPECT_TRUE(AppVersion().IsNewVersion);
  ASSERT_TRUE(FOwner.Available.has_value());
  ASSERT_EQ(FOwner.Available->size(), 2);
  EXPECT_TRUE(FOwner.Available->at(0).IsInstalled);
  EXPECT_FALSE(FOwner.Available->at(1).IsInstalled);
  EXPECT_EQ(FOwner.TabUpdates, 1);

  // Comparing the whole log also catches lines that are repeated, extra or out of order.
  EXPECT_EQ(ServerLogWithoutGuid(),
            (RequestLog() + QStringList{
                                QStringLiteral("SERVER RESPONSE | SUCCESS | OK"),
                                QStringLiteral("SERVER RESPONSE | RT-ERROR | ASSIGNED"),
                                QStringLiteral("SERVER RESPONSE | PLUGINS    | 2"),
                                QStringLiteral("PLUGIN | PLUGIN-NAME  | a"),
                                QStringLiteral("PLUGIN | DISPLAY-NAME | Plugin A"),
                                QStringLiteral("PLUGIN | VERSION      | 1.0"),
                                QStringLiteral("PLUGIN | PLUGIN-NAME  | b"),
                                QStringLiteral("PLUGIN | DISPLAY-NAME | Plugin B"),
                                QStringLiteral("PLUGIN | VERSION      | 2.0"),
                                QStringLiteral("SERVER | GET_NEW_VERSION | AVAILABLE"),
                            }));
}

TEST_F(ServerInfo, AnswerWithoutPluginsChecksTheVersionAndEmptiesThePluginList)
{
  // The server version has a fourth part of 0. Against 1.2.3 the missing part counts as 0, so the
  // versions are equal and nothing is new.
  TMakerServerProcess maker(MakerArguments(R"({"currentVersion": "1.2.3.0"})"));
  ASSERT_TRUE(maker.Started());
  const TServerInfoResult result = Request(maker.BaseURL() + u"GetServerInfo.php");
  // A missing "plugins" member is a failure that keeps the success of the answer.
  EXPECT_TRUE(result.Success);
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("Value 'plugins' not found"));
  EXPECT_EQ(result.RTErrorLink, QString());
  EXPECT_TRUE(result.Plugins.isEmpty());

  ApplyServerInfo(result, FOwner.Handlers());
  // The plugin message goes out even without plugins, with 0, so that an earlier notice can be
  // withdrawn.
  EXPECT_EQ(FOwner.Posted, QList<TPost>{PluginNews(0)});
  EXPECT_EQ(AppVersion().VersionOnWeb, QStringLiteral("1.2.3.0"));
  EXPECT_FALSE(AppVersion().IsNewVersion);
  // The list must be handed over empty, not left out; otherwise the plugins of an earlier answer
  // would stay on offer.
  ASSERT_TRUE(FOwner.Available.has_value());
  EXPECT_TRUE(FOwner.Available->isEmpty());
  EXPECT_EQ(ServerLogWithoutGuid(),
            (RequestLog() + QStringList{
                                QStringLiteral("SERVER RESPONSE | SUCCESS | OK"),
                                QStringLiteral("SERVER RESPONSE | RT-ERROR | NOT FOUND"),
                                QStringLiteral("SERVER RESPONSE | PLUGINS | NOT FOUND"),
                                QStringLiteral("SERVER | GET_NEW_VERSION | NOT_FOUND"),
                            }));
}

TEST_F(ServerInfo, AnswerThatIsNoJsonChangesNothing)
{
  TScriptedServer server;
  // A page with status 200 that is not JSON, with letters outside ASCII to show that RawJson is
  // decoded as UTF-8.
  server.Body = "<html>Údržba serveru</html>";
  const TServerInfoResult result = Request(server.URL());
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.StatusCode, 200);
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("Neplatný JSON"));
  EXPECT_EQ(result.RawJson, QStringLiteral("<html>Údržba serveru</html>"));

  ApplyServerInfo(result, FOwner.Handlers());
  EXPECT_TRUE(FOwner.Posted.isEmpty());
  // No list at all was handed over, so a failed request leaves the plugins already known
  // untouched.
  EXPECT_FALSE(FOwner.Available.has_value());
  EXPECT_EQ(FOwner.TabUpdates, 0);
  EXPECT_EQ(AppVersion().VersionOnWeb, QString());
  EXPECT_FALSE(AppVersion().IsNewVersion);
  // The request itself logs the FAILED line; the ERROR line comes from ApplyServerInfo.
  EXPECT_EQ(ServerLogWithoutGuid(), (RequestLog() + QStringList{
                                                        QStringLiteral("SERVER RESPONSE | SUCCESS | FAILED"),
                                                        QStringLiteral("SERVER | ERROR | Neplatný JSON"),
                                                    }));
}

TEST_F(ServerInfo, ServerErrorIsLoggedWithItsStatusTextOnly)
{
  // The maker's server answers 500 while its configuration is broken.
  TMakerServerProcess maker(MakerArguments("{ this is not json"));
  ASSERT_TRUE(maker.Started());
  const TServerInfoResult result = Request(maker.BaseURL() + u"GetServerInfo.php");
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.StatusCode, 500);
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("HTTP chyba: Internal Server Error"));

  ApplyServerInfo(result, FOwner.Handlers());
  EXPECT_TRUE(FOwner.Posted.isEmpty());
  EXPECT_FALSE(FOwner.Available.has_value());
  EXPECT_EQ(AppVersion().VersionOnWeb, QString());
  // Unlike a 200 with unreadable text, an error status logs no SERVER RESPONSE line.
  EXPECT_EQ(ServerLogWithoutGuid(),
            (RequestLog() + QStringList{
                                QStringLiteral("SERVER | ERROR | HTTP chyba: Internal Server Error"),
                            }));
}

TEST_F(ServerInfo, NoServerEndsInTheCallbackWithTheFailure)
{
  // Takes a port from a server that is then shut down, so the address is well formed but nobody
  // listens there.
  quint16 port = 0;
  {
    TLocalHttpServer closed;
    closed.Start();
    port = quint16(closed.Port());
  }
  const TServerInfoResult result =
      Request(QStringLiteral("http://127.0.0.1:%1/Tarvo/GetServerInfo.php").arg(port));
  EXPECT_FALSE(result.Success);
  // A status of 0 means that no complete HTTP answer was received.
  EXPECT_EQ(result.StatusCode, 0);
  EXPECT_FALSE(result.ErrorMsg.isEmpty());
  ApplyServerInfo(result, FOwner.Handlers());
  EXPECT_TRUE(FOwner.Posted.isEmpty());
  // The error text depends on the system and library, so the expected line is built from the
  // result itself.
  EXPECT_EQ(ServerLogWithoutGuid(), RequestLog() + QStringList{u"SERVER | ERROR | " + result.ErrorMsg});
}

TEST_F(ServerInfo, RequestStillOpenWhenTheProgramEndsIsDroppedThere)
{
  // A server that takes the connection and never answers.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  // Shared with the callback, which may still run after a failed assertion has left this test.
  auto results = std::make_shared<QList<TServerInfoResult>>();
  RequestServerInfoAsync(
      QStringLiteral("http://127.0.0.1:%1/Tarvo/GetServerInfo.php").arg(silent.serverPort()),
      [results](const TServerInfoResult &AResult) { results->append(AResult); });
  // Waits until the request has truly reached the server; quitting earlier could end it before
  // there was an open connection to drop.
  ASSERT_TRUE(WaitUntil([&]() { return silent.hasPendingConnections(); }, 30000));
  // Queued so that it runs inside exec(); a quit before the loop starts would have no effect.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec(); // returns only once the request has been dropped
  QCoreApplication::processEvents();
  // Dropping the request still calls the callback, exactly once and with a failure.
  ASSERT_EQ(results->size(), 1);
  EXPECT_FALSE(results->first().Success);
  EXPECT_EQ(results->first().StatusCode, 0);
}

TEST_F(ServerInfo, AnswerThatStallsEndsAtTheTimeOutAsAFailure)
{
  TStallingServer server;
  // Short, so that the test does not wait the program's quarter of a minute.
  const TServerInfoResult result = Request(server.URL(), 300);
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.StatusCode, 0) << "the head of an answer is no answer";
  EXPECT_EQ(result.ErrorMsg, QStringLiteral("time-out"));
  EXPECT_EQ(result.CurrentVersion, QString());
  // ApplyServerInfo is not called here, so no error line follows those of the request.
  EXPECT_EQ(ServerLogWithoutGuid(), RequestLog());
}

TEST_F(ServerInfo, AnswerLargerThanTheCapIsNoAnswer)
{
  // A valid answer whose "pad" string can be stretched to reach the wanted size.
  const QByteArray head = R"({"currentVersion": "1.2.3.1", "runtimeErrorLink": "", "plugins": [], "pad": ")";
  const QByteArray tail = "\"}";
  // The cap is inclusive and must hold in two ways: against a length announced in the header, and
  // by counting when the length is not told.
  const struct {
    const char *Name;
    qint64 Size;
    bool Chunked;
    bool Taken;
  } cases[] = {
      {"at the cap", ServerInfoMaxAnswerBytes, false, true},
      {"one byte past it", ServerInfoMaxAnswerBytes + 1, false, false},
      {"one byte past it, length not told", ServerInfoMaxAnswerBytes + 1, true, false},
      {"at the cap, length not told", ServerInfoMaxAnswerBytes, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedServer server;
    // Padding is what remains of the size after head and tail. They take 77 and 2 bytes, so an
    // answer of 1000 bytes would get 921 times "x".
    server.Body = head + QByteArray(c.Size - head.size() - tail.size(), 'x') + tail;
    server.Chunked = c.Chunked;
    const TServerInfoResult result = Request(server.URL());
    EXPECT_EQ(result.Success, c.Taken) << result.ErrorMsg.toStdString();
    // An answer over the cap is treated as none: the status is 0 although the server sent 200.
    EXPECT_EQ(result.StatusCode, c.Taken ? 200 : 0);
    EXPECT_EQ(result.CurrentVersion, c.Taken ? QStringLiteral("1.2.3.1") : QString());
    if (!c.Taken) {
      EXPECT_EQ(result.ErrorMsg, QStringLiteral("answer longer than %1 bytes").arg(ServerInfoMaxAnswerBytes));
    }
  }
}

TEST_F(ServerInfo, OddAnswersKeepWhatWasReadBeforeTheFailure)
{
  const QString ok = QStringLiteral("SERVER RESPONSE | SUCCESS | OK");
  const QString noLink = QStringLiteral("SERVER RESPONSE | RT-ERROR | NOT FOUND");
  const QString noPlugins = QStringLiteral("SERVER RESPONSE | PLUGINS | NOT FOUND");
  // Logs the number of entries in the array, including those that cannot be read.
  auto count = [](int AN) { return QStringLiteral("SERVER RESPONSE | PLUGINS    | %1").arg(AN); };
  auto plugin = [](const char *AName, const char *ADisplay, const char *AVersion) {
    return QStringList{u"PLUGIN | PLUGIN-NAME  | " + QString::fromUtf8(AName),
                       u"PLUGIN | DISPLAY-NAME | " + QString::fromUtf8(ADisplay),
                       u"PLUGIN | VERSION      | " + QString::fromUtf8(AVersion)};
  };
  // Success says only that the answer was a JSON object; a wrong member sets the error and keeps
  // what was read before it. Numbers, booleans and null are taken as text (1.5 gives "1.5", null
  // gives ""), arrays and objects are not. For the plugins [a, 5, c] reading stops at index 1,
  // counted from 0, so three entries come back and the last two are blank, although c is well
  // formed.
  const struct {
    const char *Body;
    bool Success;
    const char *Error;
    const char *CurrentVersion;
    QStringList PluginNames;
    QStringList Outcome; // log lines after the request lines
  } cases[] = {
      {"[1,2]", false, "The answer is not a JSON object", "", {}, {}},
      {"\"1.3\"", false, "The answer is not a JSON object", "", {}, {}},
      {"", false, "Neplatný JSON", "", {}, {QStringLiteral("SERVER RESPONSE | SUCCESS | FAILED")}},
      {R"({"currentVersion": 1.5, "runtimeErrorLink": true, "plugins": [], "other": {}})", true, "", "1.5",
       {},
       {ok, QStringLiteral("SERVER RESPONSE | RT-ERROR | ASSIGNED"), count(0)}},
      {R"({"currentVersion": null, "runtimeErrorLink": "", "plugins": []})", true, "", "", {},
       {ok, noLink, count(0)}},
      {R"({"currentVersion": {"v": 2}, "plugins": []})", true, "Value 'currentVersion' is not a text", "", {},
       {ok, noLink, noPlugins}},
      {R"({"currentVersion": "2.0", "plugins": {"a": 1}})", true, "Value 'plugins' is not an array", "2.0",
       {},
       {ok, noLink, noPlugins}},
      {R"({"currentVersion": "2.0",
           "plugins": [{"pluginName": "a", "displayName": "A", "version": 3}, 5, {"pluginName": "c"}]})",
       true, "Plugin 1 is not an object", "2.0", {QStringLiteral("a"), QString(), QString()},
       QStringList{ok, noLink, count(3)} + plugin("a", "A", "3") + plugin("", "", "") + plugin("", "", "")},
      {R"({"plugins": [{"pluginID": "cz.dorvex.x", "pluginName": ["x"]}]})", true,
       "Value 'pluginName' is not a text", "", {QString()},
       QStringList{ok, noLink, count(1)} + plugin("", "", "")},
  };
  TScriptedServer server;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Body);
    const qsizetype before = ServerLog().size();
    server.Body = c.Body;
    const TServerInfoResult result = Request(server.URL());
    EXPECT_EQ(result.Success, c.Success);
    EXPECT_EQ(result.StatusCode, 200);
    EXPECT_EQ(result.ErrorMsg, QString::fromUtf8(c.Error));
    EXPECT_EQ(result.CurrentVersion, QString::fromUtf8(c.CurrentVersion));
    QStringList names;
    for (const TPluginInfo &plugin : result.Plugins)
      names.append(plugin.PluginName);
    EXPECT_EQ(names, c.PluginNames);
    EXPECT_EQ(ServerLog().mid(before + RequestLog().size()), c.Outcome);
  }
}

TEST_F(ServerInfo, ConsumerComparesTheServerVersionWithTheApplications)
{
  // Parts are compared as numbers, so 1.10.0 is newer than 1.9.9. A part that is no number behaves
  // as 0: 1.2.x is not newer than 1.2.3, while 1.2.x.1 beats 1.2.0 by its fourth part.
  // AppVersion() is not reset between cases, so a false case after a true one also shows that the
  // flag is cleared.
  const struct {
    const char *App;
    const char *Current;
    bool IsNew;
  } cases[] = {
      {"1.2.3", "1.2.3.1", true}, {"1.2.3", "1.2.3.0", false}, {"1.2.3", "1.2.3", false},
      {"1.9.9", "1.10.0", true},  {"1.2.3", "1.2.x", false},   {"1.2.0", "1.2.x.1", true},
      {"1.2.3", "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.App) + " / " + c.Current);
    TOwnerProbe owner;
    AppVersion().VersionApp = QString::fromUtf8(c.App);
    TServerInfoResult result;
    // Needed because a result without success leaves the version data alone.
    result.Success = true;
    result.CurrentVersion = QString::fromUtf8(c.Current);
    ApplyServerInfo(result, owner.Handlers());
    EXPECT_EQ(AppVersion().IsNewVersion, c.IsNew);
    EXPECT_EQ(AppVersion().VersionOnWeb, QString::fromUtf8(c.Current));
    // Looks for the one message instead of comparing the list, since the plugin message is posted
    // as well.
    EXPECT_EQ(owner.Posted.contains(NewVersion), c.IsNew);
    EXPECT_EQ(ServerLog().last(), c.IsNew ? QStringLiteral("SERVER | GET_NEW_VERSION | AVAILABLE")
                                          : QStringLiteral("SERVER | GET_NEW_VERSION | NOT_FOUND"));
  }
}

TEST_F(ServerInfo, ConsumerWithoutAPluginHostStillRaisesTheNotifications)
{
  QList<TPost> posted;
  // Only PostMessage is set; the consumer has to check the other handlers before calling them.
  TServerInfoHandlers handlers;
  handlers.PostMessage = [&](QEvent::Type AMsg, int AWParam) { posted.append({int(AMsg), AWParam}); };
  TServerInfoResult result;
  result.Success = true;
  result.CurrentVersion = QStringLiteral("2.0");
  result.RTErrorLink = QStringLiteral("https://example.invalid/errors");
  // One plugin is in the answer, yet the message below carries 0, because there is no handler to
  // say whether it is news.
  result.Plugins.resize(1);
  ApplyServerInfo(result, handlers);
  EXPECT_EQ(posted, (QList<TPost>{NewVersion, RuntimeErrors, PluginNews(0)}));
}
