/*
 * Plays a web browser for tests without any web engine behind it. Calls made on it are recorded in
 * lists that a test can read, and the Simulate methods take the engine's part by raising the
 * events. Most outcomes are preset in fields or decided by the test, so nothing happens in the
 * background. An event without a handler is skipped.
 */
#include "fake/uFakeWebBrowser.h"

#include "fake/uFakeWebDownload.h"

#include <QVBoxLayout>

TFakeWebBrowser::TFakeWebBrowser() = default;

// Deleting a child widget also takes it out of its parent, so the parent does not delete it a
// second time.
TFakeWebBrowser::~TFakeWebBrowser() { delete FWidget; }

void TFakeWebBrowser::CreateBrowser(QWidget *AParent)
{
  // A second call changes nothing, so the parent gets one widget only.
  if (Created)
    return;
  Created = true;
  FWidget = new QWidget(AParent);
  // A layout constructed with a parent installs itself there, so the next line finds it.
  if (!AParent->layout())
    new QVBoxLayout(AParent);
  AParent->layout()->addWidget(FWidget);
}

// Creation has two steps, as CreateBrowser makes only the widget. The flag is set before the
// event, so a handler already sees a finished browser.
void TFakeWebBrowser::CompleteCreation()
{
  FInitialized = true;
  if (OnAfterCreated)
    OnAfterCreated();
}

void TFakeWebBrowser::ExecuteScript(const QString &AScript) { Scripts.append(AScript); }

void TFakeWebBrowser::ExecuteScriptWithResult(const QString &AScript, TScriptResultHandler AHandler)
{
  // The handler is kept and not called here, which leaves the time and content of the answer to
  // the test.
  ResultScripts.append({AScript, std::move(AHandler)});
}

void TFakeWebBrowser::AddWebResourceRequestedFilter(const QString &AURIPattern, TWebResourceKind AKind)
{
  Filters.append({AURIPattern, AKind});
}

void TFakeWebBrowser::GetFavicon(TFaviconHandler AHandler)
{
  Calls << QStringLiteral("GetFavicon");
  // Answers within the call. A failure passes empty bytes even when FaviconPNG is set.
  if (AHandler)
    AHandler(FaviconSucceeds, FaviconSucceeds ? FaviconPNG : QByteArray());
}

void TFakeWebBrowser::ShowPrintUI(std::function<void()> AFinished)
{
  Calls << QStringLiteral("ShowPrintUI");
  PrintFinished = std::move(AFinished);
}

void TFakeWebBrowser::SetZoomFactor(double AFactor)
{
  // Setting the same factor again raises no event, so a handler that sets the factor it was just
  // told of does not loop.
  if (AFactor == FZoomFactor)
    return;
  FZoomFactor = AFactor;
  if (OnZoomFactorChanged)
    OnZoomFactorChanged();
}

void TFakeWebBrowser::ClearCache(TCompletionHandler AHandler)
{
  Calls << QStringLiteral("ClearCache");
  if (AHandler)
    AHandler(ClearingSucceeds);
}

void TFakeWebBrowser::ClearBrowsingDataAll(TCompletionHandler AHandler)
{
  Calls << QStringLiteral("ClearBrowsingDataAll");
  if (AHandler)
    AHandler(ClearingSucceeds);
}

// A failed navigation raises only the starting and the completed event and leaves the address as
// it was.
void TFakeWebBrowser::SimulateNavigation(const QString &AURL, bool ASucceeded)
{
  if (OnNavigationStarting)
    OnNavigationStarting(AURL);
  if (!ASucceeded) {
    if (OnNavigationCompleted)
      OnNavigationCompleted(false);
    return;
  }
  // Set before the events, so handlers that ask for the address get the new one.
  FakeSource = AURL;
  // The list holds copies of the handlers made before the loop, so one that is replaced during an
  // event takes effect only in the next navigation.
  for (const auto &event : {OnSourceChanged, OnContentLoading, OnHistoryChanged, OnDOMContentLoaded})
    if (event)
      event();
  if (OnNavigationCompleted)
    OnNavigationCompleted(true);
}

void TFakeWebBrowser::SimulateTitle(const QString &ATitle)
{
  FakeTitle = ATitle;
  if (OnDocumentTitleChanged)
    OnDocumentTitleChanged();
}

void TFakeWebBrowser::SimulateStringMessage(const QString &ASource, const QString &AText)
{
  if (!OnWebMessageReceived)
    return;
  // A text message carries both the text and its JSON form; a JSON message leaves the text empty.
  OnWebMessageReceived({ASource, true, AText, ScriptResultJson(AText)});
}

void TFakeWebBrowser::SimulateJsonMessage(const QString &ASource, const QString &AJson)
{
  if (OnWebMessageReceived)
    OnWebMessageReceived({ASource, false, QString(), AJson});
}

bool TFakeWebBrowser::SimulateResourceRequest(const QString &AURL, TWebResourceKind AKind,
                                              bool ATopLevelNavigation)
{
  TWebResourceRequest request{AURL, AKind, ATopLevelNavigation, false};
  // Without a registered filter the event is not raised and the request counts as not refused.
  // Patterns and kinds are not compared, so any filter lets every request through to the handler.
  if (OnWebResourceRequested && !Filters.isEmpty())
    OnWebResourceRequested(request);
  return request.Refused;
}

void TFakeWebBrowser::SimulateNewWindow(const QString &AURL, bool AUserInitiated)
{
  if (OnNewWindowRequested)
    OnNewWindowRequested(AURL, AUserInitiated);
}

void TFakeWebBrowser::SimulateWindowClose()
{
  if (OnWindowCloseRequested)
    OnWindowCloseRequested();
}

void TFakeWebBrowser::SimulateFocus()
{
  if (OnGotFocus)
    OnGotFocus();
}

void TFakeWebBrowser::SimulateFaviconChanged()
{
  if (OnFaviconChanged)
    OnFaviconChanged();
}

void TFakeWebBrowser::SimulateContextMenu(const TContextMenuRequest &ARequest)
{
  if (OnContextMenuRequested)
    OnContextMenuRequested(ARequest);
}

bool TFakeWebBrowser::QueryKey(int AVirtualKey, int AModifiers, TKeyEventKind AKind)
{
  // Here the answer is the handler's return value, while SimulateKey reads it from the Handled
  // field.
  return OnAcceleratorKeyQuery && OnAcceleratorKeyQuery({AVirtualKey, AKind, AModifiers, false});
}

bool TFakeWebBrowser::SimulateKey(int AVirtualKey, int AModifiers, TKeyEventKind AKind)
{
  TAcceleratorKey key{AVirtualKey, AKind, AModifiers, false};
  if (OnAcceleratorKeyPressed)
    OnAcceleratorKeyPressed(key);
  return key.Handled;
}

TFakeWebDownload *TFakeWebBrowser::SimulateDownloadStarting(const QString &AResultFilePath, bool *AHandled,
                                                            const QString &AURL)
{
  // The browser owns the download. The returned pointer stays valid when the list grows, because
  // the list holds pointers and not the objects.
  FDownloads.push_back(std::make_unique<TFakeWebDownload>(AResultFilePath, AURL));
  TFakeWebDownload *download = FDownloads.back().get();
  TDownloadStarting args{download, AResultFilePath, false};
  if (OnDownloadStarting)
    OnDownloadStarting(args);
  // The handler may have changed the path in args, so the download takes it over only after the
  // event.
  download->SetResultFilePath(args.ResultFilePath);
  if (AHandled)
    *AHandled = args.Handled;
  return download;
}

void TFakeWebBrowser::SimulateNavigationBecameDownload()
{
  if (OnNavigationBecameDownload)
    OnNavigationBecameDownload();
}
