#include "server/WebVersion.h"

#include "app/AppConst.h"
#include "app/AppMsgConst.h"
#include "app/uCommon.h"
#include "app/uJsonText.h"
#include "app/uLogger.h"
#include "platform/uHttpClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>

#include <stdexcept>

namespace {

// A failure while reading an answer that already counts as JSON; what was read stays.
class TAnswerError : public std::runtime_error {
public:
  explicit TAnswerError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// A JSON text literal with every character below 32 and above 127 written as \uXXXX, so the
// body is plain ASCII whatever the versions contain.
QString JsonString(const QString &AText)
{
  QString out = QStringLiteral("\"");
  for (const QChar c : AText) {
    const char16_t code = c.unicode();
    if (code == u'"')
      out += QStringLiteral("\\\"");
    else if (code == u'\\')
      out += QStringLiteral("\\\\");
    else if (code < 32 || code > 127)
      out += QString::asprintf("\\u%04X", unsigned(code));
    else
      out += c;
  }
  return out + u'"';
}

QByteArray BuildRequestBody(const QString &AGuid, const TAppVersion &AVersion)
{
  const QString body = u"{\"protocolVersion\":1,\"machineGuid\":" + JsonString(AGuid) + u",\"publicIPv4\":" +
                       JsonString(AVersion.IPAddress) + u",\"tarvoVersion\":" +
                       JsonString(AVersion.VersionApp) + u",\"chromiumVersion\":" +
                       JsonString(AVersion.ChromiumVer) + u'}';
  return body.toUtf8();
}

// Strings as they are, numbers and Booleans by their text, absent or null as empty; an object
// or an array cannot be read as text.
QString MemberText(const QJsonObject &AObject, const QString &AKey)
{
  const std::optional<QString> text = JsonValueText(AObject.value(AKey));
  if (!text)
    throw TAnswerError(u"Value '" + AKey + u"' is not a text");
  return *text;
}

// Any JSON value at the top, not only objects and arrays, so that a scalar answer counts as JSON
// of the wrong kind rather than as no JSON at all.
bool ParseJsonValue(const QByteArray &AText, QJsonValue &AValue)
{
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson('[' + AText + ']', &error);
  if (error.error != QJsonParseError::NoError || document.array().size() != 1)
    return false;
  AValue = document.array().first();
  return true;
}

// Fills the result from the answer object; a failure leaves what was read so far in place.
void ReadAnswerObject(const QJsonObject &AObject, TServerInfoResult &AResult, bool &APluginsFound)
{
  AResult.CurrentVersion = MemberText(AObject, QStringLiteral("currentVersion"));
  AResult.RTErrorLink = MemberText(AObject, QStringLiteral("runtimeErrorLink"));
  const QJsonValue plugins = AObject.value(QStringLiteral("plugins"));
  if (plugins.isUndefined())
    throw TAnswerError(QStringLiteral("Value 'plugins' not found"));
  if (!plugins.isArray())
    throw TAnswerError(QStringLiteral("Value 'plugins' is not an array"));
  APluginsFound = true;
  const QJsonArray items = plugins.toArray();
  AResult.Plugins.resize(items.size());
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (!items.at(i).isObject())
      throw TAnswerError(QStringLiteral("Plugin %1 is not an object").arg(i));
    const QJsonObject item = items.at(i).toObject();
    TPluginInfo &plugin = AResult.Plugins[i];
    plugin.PluginID = MemberText(item, QStringLiteral("pluginID"));
    plugin.PluginName = MemberText(item, QStringLiteral("pluginName"));
    plugin.DisplayName = MemberText(item, QStringLiteral("displayName"));
    plugin.Author = MemberText(item, QStringLiteral("author"));
    plugin.Description = MemberText(item, QStringLiteral("description"));
    plugin.ServerVersion = MemberText(item, QStringLiteral("version"));
    plugin.URLDownload = MemberText(item, QStringLiteral("url"));
    plugin.SHA256 = MemberText(item, QStringLiteral("sha256"));
  }
}

void LogOutcome(const TServerInfoResult &AResult, bool APluginsFound)
{
  if (!AResult.Success) {
    LogLine(QStringLiteral("SERVER RESPONSE | SUCCESS | FAILED"));
    return;
  }
  LogLine(QStringLiteral("SERVER RESPONSE | SUCCESS | OK"));
  LogLine(AResult.RTErrorLink.isEmpty() ? QStringLiteral("SERVER RESPONSE | RT-ERROR | NOT FOUND")
                                        : QStringLiteral("SERVER RESPONSE | RT-ERROR | ASSIGNED"));
  if (!APluginsFound) {
    LogLine(QStringLiteral("SERVER RESPONSE | PLUGINS | NOT FOUND"));
    return;
  }
  LogLine(QStringLiteral("SERVER RESPONSE | PLUGINS    | %1").arg(AResult.Plugins.size()));
  for (const TPluginInfo &plugin : AResult.Plugins) {
    LogLine(u"PLUGIN | PLUGIN-NAME  | " + plugin.PluginName);
    LogLine(u"PLUGIN | DISPLAY-NAME | " + plugin.DisplayName);
    LogLine(u"PLUGIN | VERSION      | " + plugin.ServerVersion);
  }
}


// Runs on the request's own worker thread.
TServerInfoResult PostAndRead(const QString &AURL, const QByteArray &ABody, int ATimeoutMs)
{
  TServerInfoResult result;
  const HttpClient::TResponse answer = HttpClient::PostOnThisThread(
      AURL, QStringLiteral("application/json"), ABody, ATimeoutMs, ServerInfoMaxAnswerBytes);
  if (answer.Status != 0)
    ReadServerInfoAnswer(answer.Status, answer.StatusText, answer.Body, result);
  else
    result.ErrorMsg = answer.Error;
  return result;
}

} // namespace

void ReadServerInfoAnswer(int AStatus, const QString &AStatusText, const QByteArray &ABody, TServerInfoResult &AResult)
{
  AResult.StatusCode = AStatus;
  AResult.RawJson = QString::fromUtf8(ABody);
  if (AStatus != 200) {
    AResult.ErrorMsg = u"HTTP chyba: " + AStatusText;
    return;
  }
  QJsonValue root;
  if (!ParseJsonValue(ABody, root)) {
    AResult.ErrorMsg = QStringLiteral("Neplatný JSON");
    LogOutcome(AResult, false);
    return;
  }
  if (!root.isObject()) {
    AResult.ErrorMsg = QStringLiteral("The answer is not a JSON object");
    return;
  }
  AResult.Success = true;
  bool pluginsFound = false;
  try {
    ReadAnswerObject(root.toObject(), AResult, pluginsFound);
  } catch (const TAnswerError &error) {
    AResult.ErrorMsg = error.Message();
  }
  LogOutcome(AResult, pluginsFound);
}

TAppVersion &AppVersion()
{
  static TAppVersion version;
  return version;
}

QString ServerInfoURL() { return AppConst::MakerBaseURL() + u"GetServerInfo.php"; }

void RequestServerInfoAsync(const QString &AURL, TServerInfoCallback ACallback, int ATimeoutMs)
{
  // Everything that waits on the network runs on the worker, the public-address look-up included,
  // so an offline station's window never waits for it.
  QThread *worker = QThread::create([AURL, snapshot = AppVersion(), ACallback, ATimeoutMs]() {
    TAppVersion version = snapshot;
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    version.IPAddress = TDebugLogger::LookUpPublicIP();
    const QByteArray body = BuildRequestBody(guid, version);
    LogLine(QStringLiteral("SERVER REQUEST | PROTOCOL-VERSION | 1"));
    LogLine(u"SERVER REQUEST | MACHINE-GUID     | " + guid.left(14) + u"...");
    LogLine(u"SERVER REQUEST | PUBLIC IPv4      | " + version.IPAddress);
    LogLine(u"SERVER REQUEST | TARVO-VERSION    | " + version.VersionApp);
    LogLine(u"SERVER REQUEST | CHROMIUM-VERSION | " + version.ChromiumVer);
    const TServerInfoResult result = PostAndRead(AURL, body, ATimeoutMs);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ACallback, result, ip = version.IPAddress]() {
          AppVersion().IPAddress = ip;
          ACallback(result);
        },
        Qt::QueuedConnection);
  });
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  // A request still open when the program ends is dropped there instead of running on into the
  // shutdown until its time-out.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, worker, [worker]() {
    worker->quit();
    worker->wait();
  });
  worker->start();
}

void ApplyServerInfo(const TServerInfoResult &AResult, const TServerInfoHandlers &AHandlers)
{
  if (!AResult.Success) {
    LogLine(u"SERVER | ERROR | " + AResult.ErrorMsg);
    return;
  }
  auto post = [&AHandlers](QEvent::Type AMsg, int AWParam) {
    if (AHandlers.PostMessage)
      AHandlers.PostMessage(AMsg, AWParam);
  };
  TAppVersion &version = AppVersion();
  version.VersionOnWeb = AResult.CurrentVersion;
  version.IsNewVersion = CompareVersions(AResult.CurrentVersion, version.VersionApp) > 0;
  if (version.IsNewVersion)
    post(AppMsg::WM_NEW_VERSION, 0);
  if (!AResult.RTErrorLink.isEmpty())
    post(AppMsg::WM_RUNTIME_ERRORS, 0);
  LogLine(version.IsNewVersion ? QStringLiteral("SERVER | GET_NEW_VERSION | AVAILABLE")
                               : QStringLiteral("SERVER | GET_NEW_VERSION | NOT_FOUND"));

  QList<TPluginInfo> plugins = AResult.Plugins;
  for (TPluginInfo &plugin : plugins)
    plugin.IsInstalled = AHandlers.PluginIDExists && AHandlers.PluginIDExists(plugin.PluginID);
  if (AHandlers.SetAvailablePlugins)
    AHandlers.SetAvailablePlugins(plugins);
  if (AHandlers.UpdateTabPlugins)
    AHandlers.UpdateTabPlugins();
  post(AppMsg::WM_PLUGIN_NEWS, AHandlers.HasPluginNews && AHandlers.HasPluginNews() ? 1 : 0);
}
