#pragma once
#include "engine/uWebBrowser.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class TFakeWebDownload;

// A browser without an engine, for tests of what sits above it: it records every call and raises
// the events a test asks for, in the engine's order.
class TFakeWebBrowser : public TWebBrowser {
public:
  TFakeWebBrowser();
  ~TFakeWebBrowser() override;

  // What was called.
  struct TResultScriptCall {
    QString Script;
    TScriptResultHandler Handler;
  };
  QStringList Navigations;                // every Navigate
  QStringList Scripts;                    // every ExecuteScript
  QList<TResultScriptCall> ResultScripts; // every ExecuteScriptWithResult, answered by the test
  QStringList ProgramScripts;             // names given to AddProgramScript
  QStringList ProgramScriptRuns;          // every ExecuteProgramScript
  QStringList Calls;                      // other operations by name, with their argument after ":"
  QList<QPair<QString, TWebResourceKind>> Filters;
  std::function<void()> PrintFinished; // the last ShowPrintUI's handler, for the test to raise
  bool StatusBarEnabled = true;
  bool PasswordAutosave = false;
  bool GeneralAutofill = false;
  bool Created = false; // CreateBrowser was called

  // The state the browser reports.
  QString FakeSource;
  QString FakeTitle;
  bool FakeCanGoBack = false;
  bool FakeCanGoForward = false;
  QByteArray FaviconPNG;
  bool FaviconSucceeds = true;

  void CreateBrowser(QWidget *AParent) override;
  bool Initialized() const override { return FInitialized; }
  void SetStatusBarEnabled(bool AValue) override { StatusBarEnabled = AValue; }
  void SetPasswordAutosave(bool AValue) override { PasswordAutosave = AValue; }
  void SetGeneralAutofill(bool AValue) override { GeneralAutofill = AValue; }
  void Navigate(const QString &AURL) override { Navigations << AURL; }
  QString Source() const override { return FakeSource; }
  QString DocumentTitle() const override { return FakeTitle; }
  bool CanGoBack() const override { return FakeCanGoBack; }
  bool CanGoForward() const override { return FakeCanGoForward; }
  void GoBack() override { Calls << QStringLiteral("GoBack"); }
  void GoForward() override { Calls << QStringLiteral("GoForward"); }
  void Reload() override { Calls << QStringLiteral("Reload"); }
  void ReloadIgnoreCache() override { Calls << QStringLiteral("ReloadIgnoreCache"); }
  void Stop() override { Calls << QStringLiteral("Stop"); }
  void ExecuteScript(const QString &AScript) override;
  void ExecuteScriptWithResult(const QString &AScript, TScriptResultHandler AHandler) override;
  void AddProgramScript(const QString &AName, const QString &ASource) override { ProgramScripts << AName; }
  void ExecuteProgramScript(const QString &AScript) override { ProgramScriptRuns << AScript; }
  QWidget *PageWidget() const override { return FWidget; }
  void AddWebResourceRequestedFilter(const QString &AURIPattern, TWebResourceKind AKind) override;
  void GetFavicon(TFaviconHandler AHandler) override;
  void ShowPrintUI(std::function<void()> AFinished = nullptr) override;
  void PrintToPdf(const QString &AFileName) override { Calls << u"PrintToPdf:" + AFileName; }
  void ShowSaveAsUI() override { Calls << QStringLiteral("ShowSaveAsUI"); }
  void OpenDevToolsWindow() override { Calls << QStringLiteral("OpenDevToolsWindow"); }
  void EditCommand(TEditCommand ACommand) override { Calls << u"EditCommand:" + QString::number(ACommand); }
  void StartFind(const QString &AText) override { Calls << u"StartFind:" + AText; }
  void FindNext() override { Calls << QStringLiteral("FindNext"); }
  void FindPrevious() override { Calls << QStringLiteral("FindPrevious"); }
  void StopFind() override { Calls << QStringLiteral("StopFind"); }
  double ZoomFactor() const override { return FZoomFactor; }
  void SetZoomFactor(double AFactor) override;
  void ClearCache(TCompletionHandler AHandler) override;
  void DeleteAllCookies() override { Calls << QStringLiteral("DeleteAllCookies"); }
  void ClearBrowsingDataAll(TCompletionHandler AHandler) override;

  // The engine's side, driven by the test.
  // What the clearing calls report.
  bool ClearingSucceeds = true;
  // The browser is ready: OnAfterCreated.
  void CompleteCreation();
  // A whole navigation: start, address, content, history, DOM, completion. On failure only the
  // start and the failed completion.
  void SimulateNavigation(const QString &AURL, bool ASucceeded = true);
  void SimulateTitle(const QString &ATitle);
  void SimulateStringMessage(const QString &ASource, const QString &AText);
  void SimulateJsonMessage(const QString &ASource, const QString &AJson);
  // True when the request was refused.
  bool SimulateResourceRequest(const QString &AURL, TWebResourceKind AKind, bool ATopLevelNavigation = false);
  void SimulateNewWindow(const QString &AURL, bool AUserInitiated = true);
  void SimulateWindowClose();
  void SimulateFocus();
  void SimulateFaviconChanged();
  void SimulateContextMenu(const TContextMenuRequest &ARequest);
  // The engine's two questions about a key: whether it will be taken (before anyone else sees it),
  // then the delivery; each returns whether the key is taken.
  bool QueryKey(int AVirtualKey, int AModifiers, TKeyEventKind AKind = kekKeyDown);
  bool SimulateKey(int AVirtualKey, int AModifiers, TKeyEventKind AKind = kekKeyDown);
  // A download of AURL starts; the returned download belongs to the fake.
  TFakeWebDownload *SimulateDownloadStarting(const QString &AResultFilePath, bool *AHandled = nullptr,
                                             const QString &AURL = QString());
  // The navigation under way turned into a download.
  void SimulateNavigationBecameDownload();

private:
  QPointer<QWidget> FWidget;
  std::vector<std::unique_ptr<TFakeWebDownload>> FDownloads;
  double FZoomFactor = 1.0;
  bool FInitialized = false;
};
