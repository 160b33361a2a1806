/*
 * Implements the browser interface on Qt WebEngine for one tab. CreateBrowser builds the view and
 * page, installs the message bridge and scripts and wires the signals; from then on engine events
 * are translated into the On... callbacks, and commands are forwarded to the page. Commands given
 * before that do nothing, except that program scripts are queued for the page. Navigation, zoom,
 * download and print state is kept in flags that several handlers share, and the destructor reads
 * the print flags to decide whether the page may go at once.
 */
#include "engine/uQtWebBrowser.h"
#include "engine/uPrintJobKeeper.h"

#include "app/uLogger.h"
#include "engine/uQtWebPage.h"
#include "engine/uQtWebView.h"
#include "engine/uStatusBubble.h"
#include "engine/uWebDownload.h"
#include "engine/uVirtualKey.h"
#include "engine/uWebEnvironment.h"
#include "engine/uWebMessageBridge.h"
#include "engine/uWebRequestInterceptor.h"

#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <utility>

std::unique_ptr<TWebBrowser> CreateWebBrowser(TWebEnvironment *AEnvironment)
{
  return std::make_unique<TQtWebBrowser>(AEnvironment);
}

namespace {

QWebEngineScript TopDocumentScript(const QString &AName, const QString &ASource, quint32 AWorld,
                                   QWebEngineScript::InjectionPoint APoint)
{
  QWebEngineScript script;
  script.setName(AName);
  script.setSourceCode(ASource);
  script.setInjectionPoint(APoint);
  script.setWorldId(AWorld);
  // Only the top document talks to the program.
  script.setRunsOnSubFrames(false);
  return script;
}

// Runs before the document's own scripts, so what it sets up is already there for them.
QWebEngineScript DocumentCreationScript(const QString &AName, const QString &ASource, quint32 AWorld)
{
  return TopDocumentScript(AName, ASource, AWorld, QWebEngineScript::DocumentCreation);
}

// Runs once the document's DOM is built, in a world whose variables the page's own scripts cannot
// see.
QWebEngineScript ProgramScript(const QString &AName, const QString &ASource)
{
  return TopDocumentScript(AName, ASource, QWebEngineScript::ApplicationWorld, QWebEngineScript::DocumentReady);
}

QString EncodedURL(const QUrl &AURL) { return AURL.toString(QUrl::FullyEncoded); }

// The member of the object a guarded script completes with when it threw.
const QString ScriptErrorMember = QStringLiteral("tarvoScriptThrew");

// The script inside a try statement: its completion value is the script's own, and a throw completes
// with a marked object instead, since the engine reports a throw as a null result. No eval, which a
// page's content security policy may forbid; the script's own line breaks keep a closing comment
// from swallowing the brace.
QString GuardedScript(const QString &AScript)
{
  return u"try {\n" + AScript + u"\n} catch {\n({" + ScriptErrorMember + u": true});\n}";
}

// Only a map holding the marker as true counts. A script that returns 5 fails the type test, and
// an object of its own without that member yields an invalid value, which converts to false.
bool ScriptThrew(const QVariant &AResult)
{
  return AResult.metaType().id() == QMetaType::QVariantMap && AResult.toMap().value(ScriptErrorMember).toBool();
}

// Answered later, as the engine answers its asynchronous calls.
void CompleteLater(QObject *AContext, TWebBrowser::TCompletionHandler AHandler, bool ASucceeded)
{
  // AContext bounds the wait: if it is destroyed before the timer fires, the handler is not
  // called.
  QTimer::singleShot(0, AContext, [handler = std::move(AHandler), ASucceeded]() {
    if (handler)
      handler(ASucceeded);
  });
}

} // namespace

TQtWebBrowser::TQtWebBrowser(TWebEnvironment *AEnvironment) : FEnvironment(AEnvironment)
{
  // Most pages load within a moment: their host never shows, as each appearance of the bubble
  // repaints the whole window.
  FLoadingHostDelay.setSingleShot(true);
  FLoadingHostDelay.setInterval(LoadingHostDelayMs);
  // A single-shot timer is already inactive when it fires, so ShowStatusText now picks the loading
  // host instead of an empty text.
  FLoadingHostDelay.callOnTimeout(this, [this]() { ShowStatusText(); });
}

TQtWebBrowser::~TQtWebBrowser()
{
  // An open print dialog uses the printer and the view.
  delete FPrintDialog;
  delete FPrintQuestion;
  // Pages go before their profile, and before the interceptor and channel they use.
  if (FPage)
    FEnvironment->RemoveDownloadHandler(FPage);
  delete FDevTools;
  // Covers a browser whose CreateBrowser never ran; deleting a null pointer does nothing.
  if (!FPage || !FView) {
    delete FView;
    delete FPage;
    return;
  }
  // The page may outlive this tab (a print under way, its dialog still open): without the tab's hooks.
  FPage->setUrlRequestInterceptor(nullptr);
  // The interceptor and the channel are children of this object and are destroyed right after this
  // body, so the page must have let go of them by then.
  FPage->setWebChannel(nullptr);
  // These handlers capture this object; a surviving view would otherwise call into a destroyed
  // browser.
  FView->KeyHandler = nullptr;
  FView->FocusHandler = nullptr;
  FView->ContextMenuHandler = nullptr;
  FView->ZoomWheelHandler = nullptr;
  // The two flags tell the keeper which end signals to wait for. The printer moves along with the
  // job, as the engine may still be printing into it.
  if (FPrintingToPdf || FPrinting)
    FEnvironment->PrintJobs().Keep(FView, FPage, std::move(FPrinter), FPrintingToPdf, FPrinting);
  else
    FPage->Release(FView);
}

QWebEngineView *TQtWebBrowser::View() const { return FView; }

// A second call, or one without an environment, changes nothing. Otherwise the page must be
// complete, with its channel, scripts and signals, before anything is loaded: scripts set for
// document creation only reach documents that start afterwards.
void TQtWebBrowser::CreateBrowser(QWidget *AParent)
{
  if (FPage || !FEnvironment)
    return;
  // The page is constructed on the profile, so an environment that has none is started first.
  if (!FEnvironment->Profile())
    FEnvironment->Start(nullptr);

  FView = new TQtWebView(AParent);
  if (!AParent->layout()) {
    auto *layout = new QVBoxLayout(AParent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  AParent->layout()->addWidget(FView);

  FPage = new TQtWebPage(FEnvironment->Profile());
  auto *interceptor = new TWebRequestInterceptor(this);
  interceptor->Handler = [this](TWebResourceRequest &request) { ResourceRequested(request); };
  FPage->setUrlRequestInterceptor(interceptor);

  auto *bridge = new TWebMessageBridge([this](const QString &kind, const QString &data,
                                              const QString &source) { MessagePosted(kind, data, source); },
                                       this);
  // The channel is exposed in ApplicationWorld only, so the page's own scripts, which run in
  // MainWorld, do not get its transport directly.
  auto *channel = new QWebChannel(this);
  channel->registerObject(TWebMessageBridge::ObjectName(), bridge);
  FPage->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
  FPage->scripts().insert(DocumentCreationScript(
      QStringLiteral("tarvo-bridge"), TWebMessageBridge::BridgeScript(), QWebEngineScript::ApplicationWorld));
  FPage->scripts().insert(DocumentCreationScript(
      QStringLiteral("tarvo-webview"), TWebMessageBridge::PageScript(), QWebEngineScript::MainWorld));
  // These were added by AddProgramScript before there was a page. Later ones go straight into the
  // page's collection, so the queue is not needed again.
  for (const auto &[name, source] : std::as_const(FProgramScripts))
    FPage->scripts().insert(ProgramScript(name, source));
  FProgramScripts.clear();
  ConnectPage();
  FView->setPage(FPage);

  FView->KeyHandler = [this](QKeyEvent *event, bool deliver) { return KeyPressed(event, deliver); };
  FView->FocusHandler = [this]() {
    if (OnGotFocus)
      OnGotFocus();
  };
  FView->ContextMenuHandler = [this]() { ContextMenuRequested(); };
  FView->ZoomWheelHandler = [this]() { ZoomWheelTurned(); };
  FEnvironment->SetDownloadHandler(FPage, [this](TDownloadStarting &args) { DownloadRequested(args); });

  // Raised from the event loop, so the caller finishes its own setup before OnAfterCreated runs.
  // Destroying the browser first cancels it.
  QTimer::singleShot(0, this, [this]() {
    FInitialized = true;
    if (OnAfterCreated)
      OnAfterCreated();
  });
}

// Needs both FPage and FView. The connections use this object as context, so they end with the
// browser even when the page outlives it.
void TQtWebBrowser::ConnectPage()
{
  connect(FPage, &QWebEnginePage::loadingChanged, this, &TQtWebBrowser::LoadingChanged);
  connect(FPage, &QWebEnginePage::urlChanged, this, [this]() {
    if (OnSourceChanged)
      OnSourceChanged();
    // A document navigation reports its history change once it has completed (below), so the tab
    // records the visit under the address it arrived at; a same-document one has nothing to wait for.
    if (!FNavigating && OnHistoryChanged)
      OnHistoryChanged();
  });
  connect(FPage, &QWebEnginePage::titleChanged, this, [this]() {
    if (OnDocumentTitleChanged)
      OnDocumentTitleChanged();
  });
  connect(FPage, &QWebEnginePage::iconChanged, this, [this]() {
    if (OnFaviconChanged)
      OnFaviconChanged();
  });
  connect(FPage, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
    // Not opened: the program decides where the address goes.
    if (OnNewWindowRequested)
      OnNewWindowRequested(EncodedURL(request.requestedUrl()), request.isUserInitiated());
  });
  connect(FPage, &QWebEnginePage::windowCloseRequested, this, &TQtWebBrowser::WindowCloseRequested);
  connect(FPage, &QWebEnginePage::printRequested, this, &TQtWebBrowser::PagePrintRequested);
  // The flag falls before the callback, so a handler that closes the tab does not hand a finished
  // page to the print keeper.
  connect(FPage, &QWebEnginePage::pdfPrintingFinished, this, [this](const QString &, bool succeeded) {
    FPrintingToPdf = false;
    if (OnPrintToPdfCompleted)
      OnPrintToPdfCompleted(succeeded);
  });
  connect(FPage, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult &result) {
    if (OnFindResult)
      OnFindResult(result.numberOfMatches(), result.activeMatch());
  });
  connect(FView, &QWebEngineView::printFinished, this, [this]() { PrintFinished(); });
  connect(FPage, &QWebEnginePage::linkHovered, this, [this](const QString &url) {
    FHoveredLink = url;
    ShowStatusText();
  });
}

// Picks one text by rank: a hovered link wins, then the loading host once its delay has run out,
// then nothing. While a page loads and the pointer is on a link, the link is shown; when the
// pointer leaves, the host returns if the load is still going.
void TQtWebBrowser::ShowStatusText()
{
  QString text;
  if (FStatusBarEnabled && FView)
    text = !FHoveredLink.isEmpty() ? FHoveredLink : FLoadingHostDelay.isActive() ? QString() : FLoadingHost;
  // The bubble is created with the first text there is to show. Once it exists, an empty text must
  // reach it too, so that the old one goes away.
  if (!FStatusBubble && text.isEmpty())
    return;
  if (!FStatusBubble)
    FStatusBubble = new TStatusBubble(FView);
  FStatusBubble->ShowText(text);
}

// Keeps the navigation flags in step with the engine and raises one start and one outcome for a
// load. The flags change before the callbacks, so handlers see the new state.
void TQtWebBrowser::LoadingChanged(const QWebEngineLoadingInfo &AInfo)
{
  switch (AInfo.status()) {
  case QWebEngineLoadingInfo::LoadStartedStatus:
    FNavigating = true;
    // The limit on print requests counts per document, so a new load gives the next page a fresh
    // start.
    FPagePrints = 0;
    FPagePrintsBlocked = false;
    FLoadingHost = AInfo.url().host();
    FLoadingHostDelay.start();
    ShowStatusText();
    // Clears what an earlier download may have left, so that a real failure of this load is
    // reported as one.
    FNavigationBecameDownload = false;
    if (OnNavigationStarting)
      OnNavigationStarting(EncodedURL(AInfo.url()));
    break;
  case QWebEngineLoadingInfo::LoadSucceededStatus: {
    FNavigating = false;
    FLoadingHost.clear();
    FLoadingHostDelay.stop();
    ShowStatusText();
    // The zoom may have changed with the new address, without SetZoomFactor having been called.
    CheckZoomFactor();
    // The completion handler may destroy this browser. The guard is tested before any member is
    // read again.
    const QPointer<TQtWebBrowser> alive(this);
    if (OnNavigationCompleted)
      OnNavigationCompleted(true);
    if (alive && OnHistoryChanged)
      OnHistoryChanged();
    break;
  }
  case QWebEngineLoadingInfo::LoadStoppedStatus:
  case QWebEngineLoadingInfo::LoadFailedStatus:
    FNavigating = false;
    FLoadingHost.clear();
    FLoadingHostDelay.stop();
    ShowStatusText();
    // Reads the flag set by DownloadRequested and clears it in one step. A load that turned into a
    // download therefore raises OnNavigationBecameDownload and not a failed completion.
    if (std::exchange(FNavigationBecameDownload, false)) {
      if (OnNavigationBecameDownload)
        OnNavigationBecameDownload();
    } else if (OnNavigationCompleted) {
      OnNavigationCompleted(false);
    }
    break;
  }
}

void TQtWebBrowser::WindowCloseRequested()
{
  // Later: the handler may close the tab, which frees this page.
  QTimer::singleShot(0, this, [this]() {
    if (OnWindowCloseRequested)
      OnWindowCloseRequested();
  });
}

// Sorts a bridge message by its kind. Kinds with the program's prefix lose it and go to
// OnProgramMessage; of the rest, only string and json reach OnWebMessageReceived, and unknown
// kinds are dropped.
void TQtWebBrowser::MessagePosted(const QString &AKind, const QString &AData, const QString &ASource)
{
  if (AKind == u"contentLoading") {
    if (OnContentLoading)
      OnContentLoading();
  } else if (AKind == u"domContentLoaded") {
    if (OnDOMContentLoaded)
      OnDOMContentLoaded();
  } else if (AKind == u"close") {
    WindowCloseRequested();
  } else if (AKind.startsWith(TWebMessageBridge::ProgramKindPrefix())) {
    if (OnProgramMessage)
      OnProgramMessage(AKind.mid(TWebMessageBridge::ProgramKindPrefix().size()), AData, ASource);
  } else if (OnWebMessageReceived && (AKind == u"string" || AKind == u"json")) {
    // A string message fills both fields, the raw text and its JSON form. A json message is passed
    // on as it came in Json, and its Text stays empty.
    TWebMessage message;
    message.Source = ASource;
    message.IsString = AKind == u"string";
    message.Text = message.IsString ? AData : QString();
    message.Json = message.IsString ? ScriptResultJson(AData) : AData;
    OnWebMessageReceived(message);
  }
}

// Called in two modes. With ADeliver false it only asks through OnAcceleratorKeyQuery whether the
// program wants the key; with ADeliver true it hands the key over and returns what the handler
// left in Handled. Keys that are no accelerator, or have no virtual key code, give false in both.
bool TQtWebBrowser::KeyPressed(QKeyEvent *AEvent, bool ADeliver)
{
  if (!VirtualKey::IsAccelerator(AEvent->key(), AEvent->modifiers(), AEvent->text()))
    return false;
  TAcceleratorKey key;
  key.VirtualKey = VirtualKey::FromQtKey(AEvent->key(), AEvent->nativeScanCode());
  if (key.VirtualKey == 0)
    return false;
  // The event carries the modifiers held when the key went down.
  key.Modifiers = VirtualKey::ModifierBits(AEvent->modifiers());
  // Alt in any combination makes it a system key: Alt+Left and Ctrl+Alt+T do, Ctrl+T does not.
  key.Kind = (key.Modifiers & kmAlt) ? kekSystemKeyDown : kekKeyDown;
  if (!ADeliver)
    return OnAcceleratorKeyQuery && OnAcceleratorKeyQuery(key);
  if (OnAcceleratorKeyPressed)
    OnAcceleratorKeyPressed(key);
  return key.Handled;
}

void TQtWebBrowser::ContextMenuRequested()
{
  // The request belongs to the view, so what the program needs is copied into a structure of its
  // own.
  const QWebEngineContextMenuRequest *menu = FView->lastContextMenuRequest();
  if (!menu || !OnContextMenuRequested)
    return;
  TContextMenuRequest request;
  switch (menu->mediaType()) {
  case QWebEngineContextMenuRequest::MediaTypeImage:
    request.Kind = cmtkImage;
    break;
  case QWebEngineContextMenuRequest::MediaTypeAudio:
    request.Kind = cmtkAudio;
    break;
  case QWebEngineContextMenuRequest::MediaTypeVideo:
    request.Kind = cmtkVideo;
    break;
  // Selected text decides the kind only when no image, audio or video was hit. An image clicked
  // while text is selected stays cmtkImage, and HasSelection still reports the selection.
  default:
    request.Kind = menu->selectedText().isEmpty() ? cmtkPage : cmtkSelectedText;
    break;
  }
  request.HasLinkUri = !menu->linkUrl().isEmpty();
  request.LinkUri = EncodedURL(menu->linkUrl());
  request.SourceUri = EncodedURL(menu->mediaUrl());
  request.HasSelection = !menu->selectedText().isEmpty();
  request.IsEditable = menu->isContentEditable();
  request.Location = menu->position();
  OnContextMenuRequested(request);
}

// Reports a request once at most: the first filter that fits in both kind and address ends the
// search, however many others would fit. With no filters added, nothing is reported.
void TQtWebBrowser::ResourceRequested(TWebResourceRequest &ARequest)
{
  if (!OnWebResourceRequested)
    return;
  for (const TFilter &filter : std::as_const(FFilters)) {
    if ((filter.Kind == wrkAll || filter.Kind == ARequest.Kind) &&
        WildcardMatch(filter.Pattern, ARequest.URL)) {
      OnWebResourceRequested(ARequest);
      return;
    }
  }
}

// Sets the mark that LoadingChanged reads when the load stops. Saving a page during a load must
// not set it, as that load is still a navigation of its own.
void TQtWebBrowser::DownloadRequested(TDownloadStarting &AArgs)
{
  // The document under way is this download: its navigation stops without being a failure.
  if (FNavigating && !AArgs.Download->IsSavePageDownload())
    FNavigationBecameDownload = true;
  if (OnDownloadStarting)
    OnDownloadStarting(AArgs);
}

// Reports a change against the last factor reported, whoever caused it, so calling it too often is
// harmless.
void TQtWebBrowser::CheckZoomFactor()
{
  const double factor = FPage->zoomFactor();
  if (qFuzzyCompare(factor, FLastZoomFactor))
    return;
  // Stored before the callback: a handler that sets the same factor again finds no difference, and
  // the calls do not go round in circles.
  FLastZoomFactor = factor;
  if (OnZoomFactorChanged)
    OnZoomFactorChanged();
}

// If the factor moves from 1.0 to 1.1 after 30 ms, the reading at 0 finds nothing, the one at 50
// reports it, and those at 150 and 400 stay silent.
void TQtWebBrowser::ZoomWheelTurned()
{
  // The page zooms once the wheel has been through its renderer: the factor is read a few times,
  // and each reading reports only a change.
  for (const int delay : {0, 50, 150, 400})
    QTimer::singleShot(delay, this, [this]() {
      if (FPage)
        CheckZoomFactor();
    });
}

// The engine draws no status bubble of its own: the browser shows its own.
void TQtWebBrowser::SetStatusBarEnabled(bool AValue)
{
  FStatusBarEnabled = AValue;
  ShowStatusText();
}

// The engine has no password store or form autofill of its own: nothing to switch.
void TQtWebBrowser::SetPasswordAutosave(bool) {}
void TQtWebBrowser::SetGeneralAutofill(bool) {}

void TQtWebBrowser::Navigate(const QString &AURL)
{
  if (FPage)
    FPage->load(QUrl(AURL));
}

QString TQtWebBrowser::Source() const { return FPage ? EncodedURL(FPage->url()) : QString(); }
QString TQtWebBrowser::DocumentTitle() const { return FPage ? FPage->title() : QString(); }
bool TQtWebBrowser::CanGoBack() const { return FPage && FPage->history()->canGoBack(); }
bool TQtWebBrowser::CanGoForward() const { return FPage && FPage->history()->canGoForward(); }

// AAction is a QWebEnginePage::WebAction value passed as an int.
void TQtWebBrowser::Trigger(int AAction)
{
  if (FPage)
    FPage->triggerAction(QWebEnginePage::WebAction(AAction));
}

void TQtWebBrowser::GoBack() { Trigger(QWebEnginePage::Back); }
void TQtWebBrowser::GoForward() { Trigger(QWebEnginePage::Forward); }
void TQtWebBrowser::Reload() { Trigger(QWebEnginePage::Reload); }
void TQtWebBrowser::ReloadIgnoreCache() { Trigger(QWebEnginePage::ReloadAndBypassCache); }
void TQtWebBrowser::Stop() { Trigger(QWebEnginePage::Stop); }

// Runs in the page's own world, so the script sees the page's variables. The result is dropped,
// and a throw ends inside the guard.
void TQtWebBrowser::ExecuteScript(const QString &AScript)
{
  if (FPage)
    FPage->runJavaScript(GuardedScript(AScript), QWebEngineScript::MainWorld);
}

void TQtWebBrowser::ExecuteScriptWithResult(const QString &AScript, TScriptResultHandler AHandler)
{
  if (!FPage)
    return;
  // The page can outlive the browser while it prints, and this callback is not tied to the
  // browser's lifetime, so it checks for itself. A script that threw is answered with
  // ScriptErrorCode and null, any other with 0 and its result as JSON.
  QPointer<TQtWebBrowser> self(this);
  FPage->runJavaScript(GuardedScript(AScript), QWebEngineScript::MainWorld,
                       [self, handler = std::move(AHandler)](const QVariant &result) {
                         if (!self || !handler)
                           return;
                         if (ScriptThrew(result))
                           handler(ScriptErrorCode, QStringLiteral("null"));
                         else
                           handler(0, ScriptResultJson(result));
                       });
}

// Takes effect with the next document; the one already loaded is not touched. ExecuteProgramScript
// is the way to reach that one.
void TQtWebBrowser::AddProgramScript(const QString &AName, const QString &ASource)
{
  if (FPage)
    FPage->scripts().insert(ProgramScript(AName, ASource));
  else
    FProgramScripts.append({AName, ASource});
}

// Runs at once in ApplicationWorld, beside the program scripts. Unlike ExecuteScript it has no
// guard and reports nothing back.
void TQtWebBrowser::ExecuteProgramScript(const QString &AScript)
{
  if (FPage)
    FPage->runJavaScript(AScript, QWebEngineScript::ApplicationWorld);
}

QWidget *TQtWebBrowser::PageWidget() const { return FView; }

bool TQtWebBrowser::WildcardMatch(const QString &APattern, const QString &AURL)
{
  QStringList parts = APattern.split(u'*');
  for (QString &part : parts)
    part = QRegularExpression::escape(part);
  const QRegularExpression expression(QRegularExpression::anchoredPattern(parts.join(u".*")),
                                      QRegularExpression::CaseInsensitiveOption);
  return expression.match(AURL).hasMatch();
}

void TQtWebBrowser::AddWebResourceRequestedFilter(const QString &AURIPattern, TWebResourceKind AKind)
{
  FFilters.append({AURIPattern, AKind});
}

void TQtWebBrowser::GetFavicon(TFaviconHandler AHandler)
{
  // Answered later, as the engine answers: the caller's state is complete by then.
  QTimer::singleShot(0, this, [this, handler = std::move(AHandler)]() {
    if (!handler)
      return;
    if (!FPage) {
      // False means there is no page. A page without an icon answers true with empty bytes, so
      // callers have to check both.
      handler(false, {});
      return;
    }
    const QIcon icon = FPage->icon();
    QByteArray png;
    if (!icon.isNull()) {
      // The icon lists hold 16 x 16 images and keep the top-left corner of anything larger.
      QBuffer buffer(&png);
      // The ratio of 1.0 keeps the image within 16 pixels on scaled screens too.
      buffer.open(QIODevice::WriteOnly);
      icon.pixmap(QSize(16, 16), 1.0).toImage().save(&buffer, "PNG");
    }
    handler(true, png);
  });
}

// FPrinter doubles as the busy mark: it is set from here until PrintFinished, so a second call
// during that time opens nothing and calls its AFinished at once.
void TQtWebBrowser::ShowPrintUI(std::function<void()> AFinished)
{
  if (!FView || FPrinter) {
    if (AFinished)
      AFinished();
    return;
  }
  FPrintFinished = std::move(AFinished);
  FPrinter = std::make_unique<QPrinter>();
  // Without a loop of its own: the tab may close while the dialog is open, and the dialog goes first.
  auto *dialog = new QPrintDialog(FPrinter.get(), FView);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  FPrintDialog = dialog;
  // An accepted dialog only starts the print, and PrintFinished follows with the view's
  // printFinished signal. A cancelled one prints nothing, so PrintFinished is called directly.
  connect(dialog, &QDialog::finished, this, [this](int AResult) {
    if (AResult == QDialog::Accepted && FView) {
      FPrinting = true;
      FView->print(FPrinter.get()); // the printer stays until printFinished
    } else
      PrintFinished();
  });
  dialog->open();
}

void TQtWebBrowser::PagePrintRequested()
{
  // A page that asks again and again (print() on a timer) would reopen the dialog without end: from
  // its second request on the user is asked first, and may stop it until the page changes.
  if (FPagePrintsBlocked || FPrinter || FPrintQuestion) {
    LogLine(QStringLiteral("PRINT | PAGE REQUEST IGNORED"));
    return;
  }
  // The count rises with each request that gets this far. The first of a document opens the dialog
  // directly; the second and later ones come to the question below.
  if (FPagePrints++ == 0) {
    ShowPrintUI();
    return;
  }
  auto *box = new QMessageBox(FView);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowTitle(QStringLiteral("Tisk"));
  box->setText(QStringLiteral("Tato stránka znovu žádá o tisk."));
  QPushButton *print = box->addButton(QStringLiteral("Tisknout"), QMessageBox::AcceptRole);
  QPushButton *block = box->addButton(QStringLiteral("Blokovat tisk z této stránky"), QMessageBox::RejectRole);
  // Blocking is the default, so pressing Enter does not start another print.
  box->setDefaultButton(block);
  box->setWindowModality(Qt::WindowModal);
  // The print dialog is opened from the event loop, after the question's own click handling has
  // returned.
  connect(box, &QMessageBox::buttonClicked, this, [this, print](QAbstractButton *button) {
    if (button == print)
      QTimer::singleShot(0, this, [this]() { ShowPrintUI(); });
    else
      FPagePrintsBlocked = true;
  });
  FPrintQuestion = box;
  box->open();
}

void TQtWebBrowser::PrintFinished()
{
  FPrinting = false;
  FPrinter.reset();
  // The printer is gone and the callback emptied before it is called, so a handler may call
  // ShowPrintUI again and its new callback is not lost.
  if (const std::function<void()> finished = std::exchange(FPrintFinished, nullptr))
    finished();
}

void TQtWebBrowser::PrintToPdf(const QString &AFileName)
{
  if (!FPage)
    return;
  // Stays set until pdfPrintingFinished. If the tab closes meanwhile, the destructor sees it and
  // hands the page to the print keeper.
  FPrintingToPdf = true;
  FPage->printToPdf(AFileName);
}

void TQtWebBrowser::ShowSaveAsUI()
{
  if (!FPage)
    return;
  QString name = FPage->title();
  // Replaces characters that Windows does not allow in file names, so the title A/B: C? becomes
  // A_B_ C_. A title that is empty or only blanks falls back to a fixed name.
  name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
  if (name.trimmed().isEmpty())
    name = QStringLiteral("stranka");
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  const QString fileName =
      QFileDialog::getSaveFileName(FView, QStringLiteral("Uložit jako"), folder + u'/' + name + u".html",
                                   QStringLiteral("Webová stránka (*.html *.htm)"));
  // An empty name means the dialog was cancelled.
  if (!fileName.isEmpty())
    FPage->save(fileName, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void TQtWebBrowser::EditCommand(TEditCommand ACommand)
{
  switch (ACommand) {
  case ecCut:
    Trigger(QWebEnginePage::Cut);
    break;
  case ecCopy:
    Trigger(QWebEnginePage::Copy);
    break;
  case ecSelectAll:
    Trigger(QWebEnginePage::SelectAll);
    break;
  }
}

void TQtWebBrowser::OpenDevToolsWindow()
{
  if (!FPage)
    return;
  // An open tools window is reused and only brought to the front. Its page is a child of the view
  // and is deleted with it.
  if (!FDevTools) {
    FDevTools = new QWebEngineView();
    FDevTools->setAttribute(Qt::WA_DeleteOnClose);
    auto *page = new QWebEnginePage(FEnvironment->Profile(), FDevTools);
    FDevTools->setPage(page);
    FPage->setDevToolsPage(page);
    FDevTools->resize(1000, 700);
  }
  FDevTools->show();
  FDevTools->raise();
  FDevTools->activateWindow();
}

void TQtWebBrowser::StartFind(const QString &AText)
{
  // Stored even when empty, which leaves FindNext and FindPrevious with nothing to search for.
  FFindText = AText;
  if (FPage && !AText.isEmpty())
    FPage->findText(AText);
}

// Repeating the same text makes the engine move on to the next match.
void TQtWebBrowser::FindNext()
{
  if (FPage && !FFindText.isEmpty())
    FPage->findText(FFindText);
}

void TQtWebBrowser::FindPrevious()
{
  if (FPage && !FFindText.isEmpty())
    FPage->findText(FFindText, QWebEnginePage::FindBackward);
}

void TQtWebBrowser::StopFind()
{
  FFindText.clear();
  // Searching for an empty string is how the engine is told to drop the highlights.
  if (FPage)
    FPage->findText(QString());
}

double TQtWebBrowser::ZoomFactor() const { return FPage ? FPage->zoomFactor() : 1.0; }

void TQtWebBrowser::SetZoomFactor(double AFactor)
{
  if (!FPage)
    return;
  FPage->setZoomFactor(AFactor);
  // Reads the factor back from the page, so what is reported is the value the engine accepted, and
  // nothing if it stayed the same.
  CheckZoomFactor();
}

// The cache belongs to the profile, so other pages on that profile lose it too. The answer tells
// whether there was a page to clear through, not that the clearing has ended.
void TQtWebBrowser::ClearCache(TCompletionHandler AHandler)
{
  if (FPage)
    FPage->profile()->clearHttpCache();
  CompleteLater(this, std::move(AHandler), FPage != nullptr);
}

void TQtWebBrowser::DeleteAllCookies()
{
  if (FPage)
    FPage->profile()->cookieStore()->deleteAllCookies();
}

// Covers the HTTP cache, the cookies and the visited links of the whole profile; the handler is
// answered as in ClearCache.
void TQtWebBrowser::ClearBrowsingDataAll(TCompletionHandler AHandler)
{
  if (FPage) {
    QWebEngineProfile *profile = FPage->profile();
    profile->clearHttpCache();
    profile->cookieStore()->deleteAllCookies();
    profile->clearAllVisitedLinks();
  }
  CompleteLater(this, std::move(AHandler), FPage != nullptr);
}
