#pragma once
#include "engine/uWebBrowser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QKeyEvent;
class QMessageBox;
class QPrintDialog;
class QPrinter;
class TStatusBubble;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineView;
class TQtWebPage;
class TQtWebView;

// A browser on Qt WebEngine, in the profile of its environment.
class TQtWebBrowser : public QObject, public TWebBrowser {
  Q_OBJECT
public:
  explicit TQtWebBrowser(TWebEnvironment *AEnvironment);
  ~TQtWebBrowser() override;

  void CreateBrowser(QWidget *AParent) override;
  bool Initialized() const override { return FInitialized; }

  void SetStatusBarEnabled(bool AValue) override;
  void SetPasswordAutosave(bool AValue) override;
  void SetGeneralAutofill(bool AValue) override;

  void Navigate(const QString &AURL) override;
  QString Source() const override;
  QString DocumentTitle() const override;
  bool CanGoBack() const override;
  bool CanGoForward() const override;
  void GoBack() override;
  void GoForward() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void Stop() override;

  void ExecuteScript(const QString &AScript) override;
  void ExecuteScriptWithResult(const QString &AScript, TScriptResultHandler AHandler) override;
  void AddProgramScript(const QString &AName, const QString &ASource) override;
  void ExecuteProgramScript(const QString &AScript) override;
  QWidget *PageWidget() const override;
  void AddWebResourceRequestedFilter(const QString &AURIPattern, TWebResourceKind AKind) override;
  void GetFavicon(TFaviconHandler AHandler) override;

  void ShowPrintUI(std::function<void()> AFinished = nullptr) override;
  void PrintToPdf(const QString &AFileName) override;
  void ShowSaveAsUI() override;
  void OpenDevToolsWindow() override;
  void EditCommand(TEditCommand ACommand) override;

  void StartFind(const QString &AText) override;
  void FindNext() override;
  void FindPrevious() override;
  void StopFind() override;

  double ZoomFactor() const override;
  void SetZoomFactor(double AFactor) override;

  void ClearCache(TCompletionHandler AHandler) override;
  void DeleteAllCookies() override;
  void ClearBrowsingDataAll(TCompletionHandler AHandler) override;

  // The view, for tests and for the windows that place it.
  QWebEngineView *View() const;

  // True when AURL matches a filter pattern where "*" stands for any run of characters.
  static bool WildcardMatch(const QString &APattern, const QString &AURL);

private:
  void ConnectPage();
  // A QWebEnginePage::WebAction on the page, once there is one.
  void Trigger(int AAction);
  void LoadingChanged(const QWebEngineLoadingInfo &AInfo);
  void WindowCloseRequested();
  void MessagePosted(const QString &AKind, const QString &AData, const QString &ASource);
  bool KeyPressed(QKeyEvent *AEvent, bool ADeliver);
  void ContextMenuRequested();
  void ResourceRequested(TWebResourceRequest &ARequest);
  void DownloadRequested(TDownloadStarting &AArgs);
  void CheckZoomFactor();
  void ZoomWheelTurned();
  void ShowStatusText();
  void PagePrintRequested();
  void PrintFinished();

  struct TFilter {
    QString Pattern;
    TWebResourceKind Kind;
  };

  TWebEnvironment *FEnvironment;
  QPointer<TQtWebView> FView;
  TQtWebPage *FPage = nullptr;
  QPointer<QWebEngineView> FDevTools;
  std::unique_ptr<QPrinter> FPrinter; // from the print dialog until printing has finished
  QPointer<QPrintDialog> FPrintDialog;
  std::function<void()> FPrintFinished; // the handler of the print under way
  bool FPrinting = false;               // the view prints into FPrinter
  bool FPrintingToPdf = false;
  QPointer<QMessageBox> FPrintQuestion; // the page asked to print again
  int FPagePrints = 0;                  // the page's own print requests in this document
  bool FPagePrintsBlocked = false;      // the user stopped them for this document
  QPointer<TStatusBubble> FStatusBubble;
  bool FStatusBarEnabled = false;
  QString FHoveredLink;
  QString FLoadingHost; // while a document navigation runs
  static constexpr int LoadingHostDelayMs = 250;
  QTimer FLoadingHostDelay; // the host shows once it has run out
  QList<TFilter> FFilters;
  QList<QPair<QString, QString>> FProgramScripts; // name and source, until the page exists
  QString FFindText;
  double FLastZoomFactor = 1.0;
  bool FInitialized = false;
  bool FNavigating = false; // a document navigation has started and not yet ended
  bool FNavigationBecameDownload = false; // its answer was a download
};
