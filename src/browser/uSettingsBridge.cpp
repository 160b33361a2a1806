/*
 * Connects a tab to its settings page: the constructor registers a fill script and one handler per
 * message type on the frame, and each handler answers through toasts or scripts run in the page. A
 * save goes through the shared user settings, then the settings file, then the launch-mode
 * markers, and the furthest-reaching change picks the closing toast. The clearing requests and the
 * version lookup show a waiting text first and must hide it on each way out. Plugin requests are
 * only passed on to the frame's events.
 */
#include "browser/uSettingsBridge.h"

#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "app/uPendingStorageClear.h"
#include "browser/uBrowserFrame.h"
#include "browser/uReceiptsAppMode.h"
#include "browser/uSettingsMessage.h"
#include "browser/uSettingsPageScript.h"
#include "engine/uWebBrowser.h"
#include "platform/uDefaultApplication.h"
#include "platform/uPeVersionReader.h"
#include "platform/uPlatform.h"
#include "server/WebVersion.h"

#include <QPointer>

#include <exception>

namespace {

const char *const WaitText = "Čekejte prosím...";
// The page asks through its own showConfirm and posts "restart" only after a yes; a refusal leaves
// the saved settings waiting for the next start.
const QString RestartQuestion =
    QStringLiteral("showConfirm(\"Chcete aplikaci restartovat pro načtení nové konfigurace?\").then(function(result)"
                   "{if(result){window.chrome.webview.postMessage(\"restart\");}});");

QString PluginName(const QJsonObject &AMessage)
{
  return TBrowserFrame::JsonMemberText(AMessage, QStringLiteral("pluginName"));
}

} // namespace

TSettingsBridge::TSettingsBridge(TBrowserFrame &AFrame)
    : QObject(&AFrame), ExecutablePath(Platform::ExecutablePath()),
      ProfileFolder(Folders::BankProfileFolder(AppParams::Bank())), FFrame(AFrame)
{
  // The callbacks stored in the frame from here on capture this bridge, so it must not be deleted
  // while the frame can still call them.
  FFrame.SettingsFillScript = [this]() { return FillScript(); };
  // Adapts a handler that needs only the message: the second argument the frame passes is dropped.
  // Registering through this helper also gives each type the same wmoMakerPages origin rule.
  const auto on = [this](const char *AType, std::function<void(const QJsonObject &)> AHandler) {
    FFrame.SetWebMessageHandler(QString::fromLatin1(AType), wmoMakerPages,
                                [handler = std::move(AHandler)](const QJsonObject &message, const QString &) {
                                  handler(message);
                                });
  };
  on("settings", [this](const QJsonObject &message) { ApplySettings(message); });
  on("pdf-action", [this](const QJsonObject &message) { PdfAction(message); });
  on("clearCache", [this](const QJsonObject &) { ClearCache(); });
  on("clearCookies", [this](const QJsonObject &) { ClearCookies(); });
  on("clearAllData", [this](const QJsonObject &) { ClearAllData(); });
  on("tryfindapp", [this](const QJsonObject &) { TryFindApp(); });
  // Without an OnPluginInstall handler the request ends after the log line, and the page gets no
  // answer from here.
  on("pluginInstall", [this](const QJsonObject &message) {
    const QString name = PluginName(message);
    LogLine(u"WEB_MESSAGE | INSTALL_PLUGIN | NAME=" + name);
    if (FFrame.OnPluginInstall)
      FFrame.OnPluginInstall(name);
  });
  on("pluginUninstall", [this](const QJsonObject &message) {
    const QString name = PluginName(message);
    LogLine(u"WEB_MESSAGE | UNINSTALL_PLUGIN | NAME=" + name);
    if (FFrame.OnPluginUninstall)
      FFrame.OnPluginUninstall(name);
  });
  on("pluginSetup", [this](const QJsonObject &message) {
    if (FFrame.OnPluginSetup)
      FFrame.OnPluginSetup(PluginName(message));
  });
}

QString TSettingsBridge::FillScript() const
{
  // The settings are read at each call, so a page filled after a save shows the values now in the
  // shared record.
  return SettingsPageScript::FillScript(UserSetup(), AppVersion(), AppParams::LaunchMode(), FFrame.PluginInfos(),
                                        FFrame.AvailablePlugins());
}

void TSettingsBridge::Toast(const char *AText, const char *AType, int ASeconds)
{
  FFrame.ShowToastWebView(QString::fromUtf8(AText), QString::fromLatin1(AType), ASeconds);
}

// ---------------------------------------------------------------------------------------------
// Saving

void TSettingsBridge::ApplySettings(const QJsonObject &AMessage)
{
  TUserSetup &setup = UserSetup();
  // Apply writes straight into the shared record, so the new values are already in use in this run
  // when the file is written below.
  const TSettingsMessage message = TSettingsMessage::Apply(AMessage, setup);
  // Switched before saving, so the log lines of this very save already follow the new choice.
  if (TDebugLogger *logger = DebugLogger())
    logger->SetUseLog(setup.Log.UseLog);

  // The file first: a save that fails leaves the launch mode as it was, too.
  try {
    if (SaveSettings)
      SaveSettings();
    else
      ::SaveSettings(setup, setup.General.StartPosition, SettingsFileName());
  } catch (const std::exception &error) {
    LogFmt("WEB_MESSAGE | SETTINGS | SAVE FAILED | %s", error.what());
    Toast("Nastavení se nepodařilo uložit", "error", 5);
    return;
  }
  // The level says when the change takes effect: 0 at once, 1 in a new tab, 2 after a restart. If
  // a password switch and the launch mode both change, 2 replaces 1, since a restart opens new
  // tabs anyway.
  int level = message.PasswordsChanged() ? 1 : 0;
  bool markerFailed = false;
  // Apply has lower-cased the form name, and this comparison is case-sensitive, so the names it is
  // compared with have to be lower case too.
  if (message.FormName() != AppParams::LaunchModeName(AppParams::LaunchMode())) {
    level = 2;
    QString error;
    // A failure here does not undo the saved file; it only changes the toast and drops the restart
    // question.
    if (!AppParams::WriteLaunchModeMarkers(ExecutablePath, message.FormName(), &error)) {
      LogLine(u"WEB_MESSAGE | SETTINGS | LAUNCH MODE FAILED | " + error);
      markerFailed = true;
    }
  }
  LogFmt("WEB_MESSAGE | SETTINGS | SAVED | LEVEL=%d", level);
  ReportSaved(level, markerFailed);
}

void TSettingsBridge::ReportSaved(int ALevel, bool AMarkerFailed)
{
  // A launch mode that did not change must not be promised for the restart.
  if (AMarkerFailed) {
    Toast("Nastavení bylo uloženo, ale režim spuštění se nepodařilo změnit", "error", 5);
    return;
  }
  switch (ALevel) {
  case 0:
    Toast("Nastavení bylo úspěšně uloženo", "info", 3);
    break;
  case 1:
    Toast("Nastavení bylo úspěšně uloženo. Změny se projeví po otevření nové karty", "info", 5);
    break;
  default:
    Toast("Nastavení bylo úspěšně uloženo. Změny se projeví po restartu aplikace Tarvo", "info", 5);
    FFrame.RunScript(RestartQuestion);
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// The PDF handler

void TSettingsBridge::PdfAction(const QJsonObject &AMessage)
{
  // Any other value is ignored without a toast.
  if (TBrowserFrame::JsonMemberText(AMessage, QStringLiteral("value")) != u"settings")
    return;
  // No desktop offers a settings page for one file type that a program could open.
  LogLine(QStringLiteral("WEB_MESSAGE | PDF_ACTION | NOT AVAILABLE"));
  // The callback holds the tab weakly and does not capture this bridge, so an answer that arrives
  // after the tab is destroyed is dropped.
  QPointer<TBrowserFrame> frame(&FFrame);
  DefaultApplication::Query(QStringLiteral("application/pdf"), &FFrame, [frame](const QString &name) {
    if (!frame)
      return;
    QString text = QStringLiteral("Výchozí aplikaci pro soubory PDF nastavíte v nastavení systému, "
                                  "v části Výchozí aplikace.");
    // An empty name leaves just the general advice, without the sentence about the current
    // application.
    if (!name.isEmpty())
      text += u" Nyní je nastavena aplikace " + name + u'.';
    frame->ShowToastWebView(text, QStringLiteral("info"), 8);
  });
}

// ---------------------------------------------------------------------------------------------
// Browsing data of the bank

void TSettingsBridge::ClearCache()
{
  FFrame.ShowWaiting(QString::fromUtf8(WaitText));
  // The outcome is known only in the callback, so the waiting text is hidden there, before the
  // toast and for both results.
  FFrame.Browser()->ClearCache([this](bool succeeded) {
    FFrame.HideWaiting();
    LogLine(succeeded ? QStringLiteral("WEB_MESSAGE | CLEAR_CACHE | DONE") : QStringLiteral("WEB_MESSAGE | CLEAR_CACHE | FAILED"));
    if (succeeded)
      Toast("Cache prohlížeče byla vymazána", "info", 3);
    else
      Toast("Nepodařilo se vymazat cache prohlížeče", "error", 5);
  });
}

void TSettingsBridge::ClearCookies()
{
  FFrame.ShowWaiting(QString::fromUtf8(WaitText));
  // This call reports no result here, so the success toast follows without a check.
  FFrame.Browser()->DeleteAllCookies();
  FFrame.HideWaiting();
  LogLine(QStringLiteral("WEB_MESSAGE | CLEAR_COOKIES | DONE"));
  Toast("Všechny cookies byly odstraněny", "info", 3);
}

void TSettingsBridge::ClearAllData()
{
  FFrame.ShowWaiting(QString::fromUtf8(WaitText));
  FFrame.Browser()->ClearBrowsingDataAll([this](bool succeeded) {
    // The engine clears cache, cookies and visited links now; the site data waits for the next start.
    QString error = QStringLiteral("the engine refused");
    // The order matters: the profile is marked for the next start only after the engine has
    // cleared its part. If the engine fails, Mark is not called and the preset error text is
    // logged; if Mark fails, its own error is logged, and the user sees a failure although the
    // engine's part is already cleared.
    if (succeeded && PendingStorageClear::Mark(ProfileFolder, &error)) {
      LogLine(QStringLiteral("WEB_MESSAGE | CLEAR_ALL_DATA | DONE | SITE DATA AT NEXT START"));
      FFrame.HideWaiting();
      Toast("Data prohlížeče byla vymazána. Uložená data stránek se odstraní po restartu aplikace Tarvo", "info", 5);
      return;
    }
    LogLine(u"WEB_MESSAGE | CLEAR_ALL_DATA | FAILED | " + error);
    FFrame.HideWaiting();
    Toast("Nepodařilo se vymazat data prohlížeče", "error", 5);
  });
}

// ---------------------------------------------------------------------------------------------
// The receipts application

void TSettingsBridge::TryFindApp()
{
  FFrame.ShowWaiting(QString::fromUtf8(WaitText));
  // The version is read from the program file itself, so the receipts application does not have to
  // be running.
  const TPeVersionReader::TResult version = TPeVersionReader::ReadFileVersion(ReceiptsAppMode::ProgramFileName());
  FFrame.HideWaiting();
  if (!version.Found) {
    LogLine(u"WEB_MESSAGE | TRYFINDAPP | FAILED | " + version.Error);
    Toast("Nepodařilo se zjistit verzi aplikace VRX-Účtenky", "error", 5);
    return;
  }
  const ReceiptsAppMode::TSuggestion suggestion = ReceiptsAppMode::Suggest(version.FileVersion);
  LogLine(u"WEB_MESSAGE | TRYFINDAPP | VERSION=" + version.FileVersion + u" | MODE=" + suggestion.Mode);
  FFrame.ShowToastWebView(suggestion.Toast, suggestion.ToastType, 5);
  // This only preselects the mode in the page and enables its save button. Nothing is stored until
  // the page sends a "settings" message, which is why the last toast reminds the user to save.
  FFrame.RunScript(SettingsPageScript::CheckRadio(QStringLiteral("gen_formName"), suggestion.Mode) +
                   QStringLiteral(" enableSaveButton();"));
  Toast("Při změně módu spuštění nezapomeňte uložit změny nastavení!", "warning", 5);
}
