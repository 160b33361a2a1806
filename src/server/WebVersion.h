#pragma once
#include "plugins/PluginCommon.h"

#include <QEvent>
#include <QList>
#include <QString>

#include <functional>

// The outcome of one server-info request.
struct TServerInfoResult {
  bool Success = false; // status 200 with a JSON object as body
  QString ErrorMsg;
  int StatusCode = 0; // 0 when no answer arrived
  QString RTErrorLink;
  QString CurrentVersion;
  QList<TPluginInfo> Plugins;
  QString RawJson;
};

using TServerInfoCallback = std::function<void(const TServerInfoResult &AResult)>;

// The application's version and update state; one record per process, main thread only.
struct TAppVersion {
  QString ProductName;
  bool DebugBuild = false;
  bool PreRelease = false;
  QString VersionApp; // major.minor.release
  QString FileVersion;
  QString VersionOnWeb;
  bool IsNewVersion = false;
  QString ChromiumVer;
  QString IPAddress; // public IPv4 found for the server-info request
};

TAppVersion &AppVersion();

// The server-info endpoint under the maker's base address.
QString ServerInfoURL();

// Reads the server's answer into AResult: HTTP status, then the JSON body; what was read before a
// failure stays. Logs the outcome.
void ReadServerInfoAnswer(int AStatus, const QString &AStatusText, const QByteArray &ABody,
                          TServerInfoResult &AResult);

// The request gets this long as a whole, and an answer this large at most; past either it fails.
inline constexpr int ServerInfoTimeoutMs = 15000;
inline constexpr qint64 ServerInfoMaxAnswerBytes = 1024 * 1024;

// Posts the program's description to AURL and returns at once; ACallback runs later on the
// main thread, exactly once. The public-IP look-up runs on the request's worker thread too.
void RequestServerInfoAsync(const QString &AURL, TServerInfoCallback ACallback,
                            int ATimeoutMs = ServerInfoTimeoutMs);

// What the answer's consumer reaches in its owner: the main window's message queue and the
// plugin host. Handlers left empty are skipped (no plugin host yet, for example).
struct TServerInfoHandlers {
  // Posts a notification of AppMsgConst.h to the main window; AWParam as the message carries it.
  std::function<void(QEvent::Type AMsg, int AWParam)> PostMessage;
  std::function<bool(const QString &APluginID)> PluginIDExists;
  std::function<void(const QList<TPluginInfo> &APlugins)> SetAvailablePlugins;
  // Copies the plugin host's installed and offered lists into every tab.
  std::function<void()> UpdateTabPlugins;
  std::function<bool()> HasPluginNews;
};

// The consumer of the answer (main thread): updates AppVersion() and raises the new-version,
// runtime-errors and plugin-news notifications.
void ApplyServerInfo(const TServerInfoResult &AResult, const TServerInfoHandlers &AHandlers);
