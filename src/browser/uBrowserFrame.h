#pragma once
#include "browser/uHotKeyAction.h"
#include "browser/uPageSecurity.h"
#include "plugins/PluginCommon.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class TBrowserFrame;
class TFaviconCache;
class TPopupBlockedBar;
class TPopupBlocker;
class TWebBrowser;
struct TDownloadStarting;

// The tab events, each a single handler set by the main window.
using TNotifyEvent = std::function<void(TBrowserFrame *ASender)>;
using TBrowserFrameEvent = std::function<void(TBrowserFrame *ASender)>;
using TNewWindowEvent = std::function<void(TBrowserFrame *ASender, const QString &AURL)>;
using TStartupPageReadyEvent = std::function<void(TBrowserFrame *ASender, const QString &AURL)>;
using THistoryAddEvent =
    std::function<void(TBrowserFrame *ASender, const QString &AURL, const QString &ATitle)>;
using THotKeyEvent = std::function<void(THotKeyAction AAction)>;
using TStringEvent = std::function<void(const QString &AURL)>;
using TPluginInstallEvent = std::function<void(const QString &APluginName)>;
using TBrowserProcessDownload =
    std::function<void(TBrowserFrame *ASender, const QString &AInputFile, QString &AOutputFile)>;
using TBrowserContextMenuEvent =
    std::function<void(TBrowserFrame *ASender, int AHasSelection, int AIsEditable, const QString &AData)>;
using TBrowserPluginData = std::function<void(TBrowserFrame *ASender, const QHash<QString, QString> &AData)>;

// Which of the program's menus a right click in the page opens.
enum TContextMenuKind { cmkLink, cmkImage, cmkPage };

// Who may send a JSON message of a given type.
enum TWebMessageOrigin {
  wmoAnyPage,
  wmoMakerPages,   // only the maker's own pages: the messages that change settings or install code
  wmoInternalPages // only the program's own "edge:" pages: the download list and the history
};

// One tab: hosts one browser, navigates it, turns the engine's events into the tab events, and
// keeps the tab's address, loading, translation and security state.
//
// The owner frees a tab with deleteLater(), never from inside one of its events.
class TBrowserFrame : public QWidget {
  Q_OBJECT
public:
  // ABrowser: the tab's browser, on the real engine or a scripted one.
  TBrowserFrame(QWidget *AParent, std::unique_ptr<TWebBrowser> ABrowser);
  ~TBrowserFrame() override;

  void StartBrowser();
  void Navigate(const QString &AURL);
  void GoBack();
  void GoForward();
  void Reload();
  void ReloadIgnoreCache();
  void Print();
  void PrintToPDF(const QString &AFileName);
  void BeginClose();
  bool CanGoBack() const;
  bool CanGoForward() const;
  bool CanTranslate() const { return FCanTranslate; }
  QString GetDocumentTitle() const;
  QString GetFaviconID() const { return FFaviconID; }
  void SelectSection(const QString &ASection);
  // ToastType: "info", "warning" or "error"; the internal pages define showToast.
  void ShowToastWebView(const QString &AMsg, const QString &AToastType, int ADurationSec);
  void ShowWaiting(const QString &AText);
  void HideWaiting();
  // Opens the page in the translation service, in a new tab.
  void TranslatePage();

  QString CurrentURL() const { return FCurrentURL; }
  // The address the address bar shows: while a navigation the user or the program asked for (Navigate)
  // loads, its target; otherwise the engine's address of the page in the tab, which changes when a
  // navigation commits (an error page and a page still loading too). CurrentURL follows completed loads.
  QString ShownURL() const;
  bool CloseRequested() const { return FCloseRequested; }
  bool ProtocolDownloadActive() const { return FProtocolDwnlActive; }
  bool ISTPDocument() const { return FISTPDocument; }
  QString NavigationSection() const { return FNavigationSection; }
  void SetNavigationSection(const QString &AValue) { FNavigationSection = AValue; }
  TPageSecurityState SecurityState() const { return FSecurity.State(); }
  // The security flags of the page, for the indicator and the mixed-content notice.
  const TPageSecurity &Security() const { return FSecurity; }
  bool MixedContentDialog() const { return FSecurity.MixedContentDialog(); }
  void SetMixedContentDialog(bool AValue) { FSecurity.SetMixedContentDialog(AValue); }
  bool IsLoading() const { return FIsLoading; }
  const QHash<QString, QString> &FieldValues() const { return FFieldValues; }
  // The program's favicon cache, lent by the main window.
  TFaviconCache *FaviconCache() const { return FFaviconCache; }
  void SetFaviconCache(TFaviconCache *ACache) { FFaviconCache = ACache; }
  // The installed plugins and those the server offers, as the settings page shows them.
  const QList<TPluginInfo> &PluginInfos() const { return FPlugins; }
  void SetPluginInfos(const QList<TPluginInfo> &APlugins) { FPlugins = APlugins; }
  const QList<TPluginInfo> &AvailablePlugins() const { return FAvailablePlugins; }
  void SetAvailablePlugins(const QList<TPluginInfo> &APlugins) { FAvailablePlugins = APlugins; }
  // The settings page, when the tab shows it, gets both lists anew.
  void UpdateBrowserPlugins();
  // The tab's browser, for the commands that act on it directly (zoom, find, developer tools...).
  TWebBrowser *Browser() const { return FBrowser.get(); }
  // Runs a script in the page, fire and forget; nothing before the browser exists.
  void RunScript(const QString &AScript);
  // The tab was opened by a page (a new window it asked for): its page may close it.
  void SetOpenedByPage() { FOpenedByPage = true; }
  // Decides which pages may open windows on their own; without one, none may.
  TPopupBlocker *PopupBlocker = nullptr;
  // Puts ABar above the page, across the tab (a bar that asks something about the page).
  void AddTopBar(QWidget *ABar);

  // JSON messages whose "type" is AType go to AHandler with the sending page's address;
  // with wmoMakerPages (wmoInternalPages), messages from any other page are dropped.
  using TWebMessageHandler = std::function<void(const QJsonObject &AMessage, const QString &ASource)>;
  void SetWebMessageHandler(const QString &AType, TWebMessageOrigin AOrigin, TWebMessageHandler AHandler);

  // A text for between double quotes in a page script.
  static QString EscapeScriptText(const QString &AText);
  // A text as a single-quoted script string.
  static QString QuoteScriptText(const QString &AText);
  // The settings page's lines for the installed plugins, then for the offered ones that are not
  // installed or have an update, one line each.
  static QString PluginListScript(const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable);
  // Top-left corner of a menu of ASize opened at ACursor, kept inside AWorkArea.
  static QPoint PlaceMenu(const QPoint &ACursor, const QSize &ASize, const QRect &AWorkArea);
  // A member of a JSON message as text: a string as it is, a number by its digits, a Boolean as
  // "true" or "false", anything else (and a missing member) as the empty text.
  static QString JsonMemberText(const QJsonObject &AObject, const QString &AName);
  static QString JsonValueText(const QJsonValue &AValue);
  // Only a PDF that is not a program goes to the desktop's viewer.
  static bool MayOpenWithDesktop(const QString &AFileName);

  // Events.
  TNotifyEvent OnTitleChanged;
  TNotifyEvent OnURLChanged; // CurrentURL or ShownURL changed, or a navigation ended
  TNotifyEvent OnNavStateChanged;
  TNewWindowEvent OnPageReady;
  TNewWindowEvent OnNewWindow;
  THistoryAddEvent OnHistoryAdd;
  THotKeyEvent OnHotKey;
  TStringEvent OnOpenTab;
  TPluginInstallEvent OnPluginInstall;
  TPluginInstallEvent OnPluginUninstall;
  TPluginInstallEvent OnPluginSetup;
  TStartupPageReadyEvent OnStartupPageReady;
  TNotifyEvent OnSecurityChanged;
  TNewWindowEvent OnNavigationStarting;
  TBrowserFrameEvent OnLoadingStateChanged;
  TBrowserProcessDownload OnProcessDownload;
  TBrowserFrameEvent OnCloseRequest;
  TNotifyEvent OnCanTranslate;
  TNotifyEvent OnZoomChanged;
  TBrowserContextMenuEvent OnContextMenuAction;
  TBrowserPluginData OnPluginData;

  // Set by the owner.
  // The key table: true (and the command) when the virtual key with the TKeyModifier bits maps to one.
  std::function<bool(int AVirtualKey, int AModifiers, THotKeyAction &AAction)> FindHotKey;
  // The script that fills the settings page when it has loaded; selectSection is added to it.
  std::function<QString()> SettingsFillScript;
  // Makes the context menu of a kind (not shown yet); without it the tab only records the request.
  std::function<QWidget *(TContextMenuKind AKind)> CreateContextMenu;
  // Starts the program anew; the settings page asks for it with the message "restart".
  std::function<void()> RestartProgram;

  // The context menu shown for this tab, or none; cleared when it is freed.
  QPointer<QWidget> ContextMenu;

  // The last context menu the tab asked for.
  struct TContextMenuShow {
    TContextMenuKind Kind = cmkPage;
    QPoint Cursor;
  };
  const std::optional<TContextMenuShow> &LastContextMenu() const { return FLastContextMenu; }

private:
  friend class TDownloadStateChangedHandler;

  void BindBrowserEvents();
  void DoAfterCreated();
  void DoNavigationStarting(const QString &AURL);
  void DoNavigationCompleted(bool ASucceeded);
  void DoNavigationBecameDownload();
  void DoDownloadStarting(TDownloadStarting &AArgs);
  // OnCloseRequest after the engine's handler has returned; not when the tab is gone by then.
  void QueueCloseRequest();
  void DoNewWindowRequested(const QString &AURL, bool AUserInitiated);
  void OpenNewWindow(const QString &AURL);
  void BlockPopup(const QString &AURL);
  void DoWindowCloseRequested();
  bool LookUpHotKey(const TAcceleratorKey &AKey, THotKeyAction &AAction) const;
  void DoAcceleratorKeyPressed(TAcceleratorKey &AKey);
  void DoContextMenuRequested(const TContextMenuRequest &ARequest);
  void ShowContextMenu(TContextMenuKind AKind);
  void DoFaviconChanged();
  void RequestFavicon();
  void DoGetFaviconCompleted(bool ASucceeded, const QByteArray &APNG);
  void DoWebMessageReceived(const TWebMessage &AMessage);
  void DoStringMessage(const QString &AText, const QString &ASource);
  void DoFieldMessage(const QString &AText);
  void DispatchJsonMessage(const QJsonObject &AMessage, const QString &ASource);
  void DoContentLoading();
  void DoDOMContentLoaded();
  void DoTranslateCheckCompleted(int AErrorCode, const QString &AResultJson);
  void DoDocumentTitleChanged();
  void DoHistoryChanged();
  void DoBrowserGotFocus();
  void DoWebResourceRequested(TWebResourceRequest &ARequest);
  void FillSettingsPage();
  void LoadPendingURL();

  bool FClosing = false;
  bool FCloseRequested = false;
  bool FOpenedByPage = false;
  QString FProgramTarget; // asked for by Navigate, until its navigation starts
  QString FShownTarget;   // that navigation's target, until it commits or ends
  QStringList FBlockedPopups;
  TPopupBlockedBar *FPopupBar = nullptr;
  bool FProtocolDwnlActive = false;
  bool FISTPDocument = false;
  bool FExpectProtocolDwnl = false;
  QString FPendingURL;
  QString FCurrentURL;
  QString FPendingProtocolFile;
  QString FLastURL;
  QString FNavigationSection;
  TFaviconCache *FFaviconCache = nullptr;
  QString FFaviconID;
  TPageSecurity FSecurity;
  bool FIsLoading = false;
  bool FCanTranslate = false;
  QHash<QString, QString> FFieldValues;
  QList<TPluginInfo> FPlugins;
  QList<TPluginInfo> FAvailablePlugins;

  struct TMessageRoute {
    TWebMessageOrigin Origin;
    TWebMessageHandler Handler;
  };
  QHash<QString, TMessageRoute> FMessageRoutes;
  std::optional<TContextMenuShow> FLastContextMenu;
  std::unique_ptr<TWebBrowser> FBrowser;
};
