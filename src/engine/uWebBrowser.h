#pragma once
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class TWebDownload;
class TWebEnvironment;

// Kinds of web resource as the request filter reports them; wrkAll only selects in filters.
enum TWebResourceKind {
  wrkAll,
  wrkDocument,
  wrkStylesheet,
  wrkImage,
  wrkMedia,
  wrkFont,
  wrkScript,
  wrkXmlHttpRequest,
  wrkFetch,
  wrkTextTrack,
  wrkEventSource,
  wrkWebSocket,
  wrkManifest,
  wrkSignedExchange,
  wrkPing,
  wrkCspViolationReport,
  wrkOther
};

struct TWebResourceRequest {
  QString URL;
  TWebResourceKind Kind = wrkOther;
  bool TopLevelNavigation = false; // the request for the browser's own document
  // Set by the handler: the request gets an empty response and the resource does not load.
  bool Refused = false;
};

enum TKeyEventKind { kekKeyDown, kekKeyUp, kekSystemKeyDown, kekSystemKeyUp };

// Modifier bits as the key table stores them.
enum TKeyModifier { kmShift = 1, kmAlt = 2, kmCtrl = 4 };

struct TAcceleratorKey {
  int VirtualKey = 0; // Windows virtual-key code
  TKeyEventKind Kind = kekKeyDown;
  int Modifiers = 0; // TKeyModifier bits held when the key was pressed
  // Set by the handler: the page never sees the key.
  bool Handled = false;
};

enum TContextMenuTargetKind { cmtkPage, cmtkImage, cmtkSelectedText, cmtkAudio, cmtkVideo };

struct TContextMenuRequest {
  TContextMenuTargetKind Kind = cmtkPage;
  bool HasLinkUri = false;
  QString LinkUri;
  QString SourceUri; // the image's or medium's address
  bool HasSelection = false;
  bool IsEditable = false;
  QPoint Location; // in the browser widget
};

// The engine's own editing commands, on the page's selection or its focused field.
enum TEditCommand { ecCut, ecCopy, ecSelectAll };

// A message a page posted with chrome.webview.postMessage.
struct TWebMessage {
  QString Source; // address of the document that posted it, taken outside the page's reach
  bool IsString = false;
  QString Text; // the string, when a string was posted
  QString Json; // the message as JSON text (a string as a JSON string)
};

struct TDownloadStarting {
  TWebDownload *Download = nullptr;
  QString ResultFilePath; // where the file goes; the handler may change it
  // Set by the handler: the download is saved to ResultFilePath and nobody else sees it.
  bool Handled = false;
};

// One browser: everything the tabs and the auxiliary windows call on the web engine and every
// event they rely on. Events are raised on the main thread, each only when assigned; the engine
// never opens a window of its own and never shows a context menu of its own.
class TWebBrowser {
public:
  virtual ~TWebBrowser() = default;

  // Creates the browser inside AParent (filling it); asynchronous, OnAfterCreated follows.
  virtual void CreateBrowser(QWidget *AParent) = 0;
  virtual bool Initialized() const = 0;

  // Browser settings. The status bar is the bubble at the bottom-left of the page with the address
  // of the link under the mouse, or the host while a page loads.
  virtual void SetStatusBarEnabled(bool AValue) = 0;
  virtual void SetPasswordAutosave(bool AValue) = 0;
  virtual void SetGeneralAutofill(bool AValue) = 0;

  // Navigation.
  virtual void Navigate(const QString &AURL) = 0;
  virtual QString Source() const = 0;
  virtual QString DocumentTitle() const = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void Stop() = 0;

  // Scripts run in the page's own world. ExecuteScript runs one for its effect only;
  // ExecuteScriptWithResult hands its outcome to AHandler, unless the browser is gone by then. The
  // error code is 0, or ScriptErrorCode with the result "null" when the script threw; a script that
  // does not compile gives 0 and "null", as one returning null.
  using TScriptResultHandler = std::function<void(int AErrorCode, const QString &AResultJson)>;
  virtual void ExecuteScript(const QString &AScript) = 0;
  virtual void ExecuteScriptWithResult(const QString &AScript, TScriptResultHandler AHandler) = 0;

  // The program's own world, which the page's scripts can neither see nor reach, in the top
  // document only. AddProgramScript injects ASource into every top document once its DOM is ready
  // (it may be called before CreateBrowser); there, tarvoProgram.post(kind, data) with two strings
  // raises OnProgramMessage with the document's address. ExecuteProgramScript runs a script in that
  // world of the current top document.
  virtual void AddProgramScript(const QString &AName, const QString &ASource) = 0;
  virtual void ExecuteProgramScript(const QString &AScript) = 0;
  // The widget that shows the page, for placing things over it; none before CreateBrowser.
  virtual QWidget *PageWidget() const = 0;

  // Requests whose address matches the wildcard pattern ("*" for all) and kind reach
  // OnWebResourceRequested.
  virtual void AddWebResourceRequestedFilter(const QString &AURIPattern, TWebResourceKind AKind) = 0;

  // The page's favicon as PNG bytes (none when the page has no icon); ASucceeded is false when the
  // engine could not answer.
  using TFaviconHandler = std::function<void(bool ASucceeded, const QByteArray &APNG)>;
  virtual void GetFavicon(TFaviconHandler AHandler) = 0;

  // The print dialog; AFinished, when given, follows once the dialog is cancelled or printing ends.
  virtual void ShowPrintUI(std::function<void()> AFinished = nullptr) = 0;
  // Default print settings; OnPrintToPdfCompleted follows.
  virtual void PrintToPdf(const QString &AFileName) = 0;
  virtual void ShowSaveAsUI() = 0;
  virtual void OpenDevToolsWindow() = 0;
  virtual void EditCommand(TEditCommand ACommand) = 0;

  // Find in page; OnFindResult reports the matches.
  virtual void StartFind(const QString &AText) = 0;
  virtual void FindNext() = 0;
  virtual void FindPrevious() = 0;
  virtual void StopFind() = 0;

  virtual double ZoomFactor() const = 0;
  virtual void SetZoomFactor(double AFactor) = 0;

  // Browsing data of the whole profile (the bank), not only of this browser.
  using TCompletionHandler = std::function<void(bool ASucceeded)>;
  virtual void ClearCache(TCompletionHandler AHandler) = 0;
  virtual void DeleteAllCookies() = 0;
  virtual void ClearBrowsingDataAll(TCompletionHandler AHandler) = 0;

  // Events.
  std::function<void()> OnAfterCreated;
  std::function<void(const QString &AURL)> OnNavigationStarting;
  std::function<void(bool ASucceeded)> OnNavigationCompleted;
  // Raised instead of a failed completion when the navigation's answer was a download.
  std::function<void()> OnNavigationBecameDownload;
  std::function<void()> OnSourceChanged;
  std::function<void()> OnHistoryChanged;
  std::function<void()> OnContentLoading;
  std::function<void()> OnDOMContentLoaded;
  std::function<void()> OnDocumentTitleChanged;
  std::function<void()> OnGotFocus;
  std::function<void()> OnZoomFactorChanged;
  std::function<void()> OnFaviconChanged;
  std::function<void(const TWebMessage &AMessage)> OnWebMessageReceived;
  std::function<void(const QString &AKind, const QString &AData, const QString &ASource)> OnProgramMessage;
  std::function<void(TWebResourceRequest &ARequest)> OnWebResourceRequested;
  std::function<void(TDownloadStarting &AArgs)> OnDownloadStarting;
  // AUserInitiated: the user's own click or key in the page asked for it, not a script alone.
  std::function<void(const QString &AURL, bool AUserInitiated)> OnNewWindowRequested;
  // Raised after the page's own script has returned, so the handler may free the browser's owner
  // (with deleteLater).
  std::function<void()> OnWindowCloseRequested;
  std::function<void(TAcceleratorKey &AKey)> OnAcceleratorKeyPressed;
  // Asked first, while the engine still decides who gets a key: true when OnAcceleratorKeyPressed
  // will take it, so that neither a window shortcut nor the page's editing keys claim it before.
  std::function<bool(const TAcceleratorKey &AKey)> OnAcceleratorKeyQuery;
  std::function<void(const TContextMenuRequest &ARequest)> OnContextMenuRequested;
  std::function<void(bool ASucceeded)> OnPrintToPdfCompleted;
  std::function<void(int AMatches, int AActiveMatch)> OnFindResult;
};

// The error code of a script that threw (the script engine's "error reported").
inline constexpr int ScriptErrorCode = int(0x80020101u);

// A value as the engine reports script results and messages in JSON: "null" for nothing.
QString ScriptResultJson(const QVariant &AValue);

// A browser on the real engine in the environment's profile (the bank's).
std::unique_ptr<TWebBrowser> CreateWebBrowser(TWebEnvironment *AEnvironment);
