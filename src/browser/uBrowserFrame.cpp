#include "browser/uBrowserFrame.h"

#include "address/uAddressText.h"
#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uFreeFileName.h"
#include "app/uLogger.h"
#include "browser/uPopupBlockedBar.h"
#include "browser/uPopupBlocker.h"
#include "browser/uScriptText.h"
#include "browser/uSettingsPageScript.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebDownload.h"
#include "favicons/uFaviconCache.h"
#include "platform/uPlatform.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QUrl>

#include <exception>
#include <memory>

namespace {

const QString TranslateCheckScript =
    QStringLiteral("document.body ? document.body.innerText.trim().length.toString() : \"0\";");

bool IsKeyDown(TKeyEventKind AKind) { return AKind == kekKeyDown || AKind == kekSystemKeyDown; }

QString VirtualForm(const QString &AURL) { return TarvoRouter().ToVirtual(AURL); }

// The paths of the documents being written, by every tab: a name taken is not given twice.
QStringList &DocumentsUnderWay()
{
  static QStringList paths;
  return paths;
}

} // namespace

TBrowserFrame::TBrowserFrame(QWidget *AParent, std::unique_ptr<TWebBrowser> ABrowser)
    : QWidget(AParent), RestartProgram(&AppParams::RestartApplication),
      FBrowser(std::move(ABrowser))
{
  FSecurity.OnChanged = [this]() {
    if (OnSecurityChanged)
      OnSecurityChanged(this);
  };
  BindBrowserEvents();
}

TBrowserFrame::~TBrowserFrame()
{
  FClosing = true;
  // The browser goes first: its page must not outlive the handlers it calls.
  FBrowser.reset();
}

void TBrowserFrame::BindBrowserEvents()
{
  TWebBrowser &browser = *FBrowser;
  browser.OnAfterCreated = [this]() { DoAfterCreated(); };
  browser.OnNavigationStarting = [this](const QString &url) { DoNavigationStarting(url); };
  browser.OnNavigationCompleted = [this](bool succeeded) { DoNavigationCompleted(succeeded); };
  browser.OnNavigationBecameDownload = [this]() { DoNavigationBecameDownload(); };
  browser.OnSourceChanged = [this]() {
    FShownTarget.clear();
    if (!FClosing && OnURLChanged)
      OnURLChanged(this);
  };
  browser.OnDownloadStarting = [this](TDownloadStarting &args) { DoDownloadStarting(args); };
  browser.OnHistoryChanged = [this]() { DoHistoryChanged(); };
  browser.OnContentLoading = [this]() { DoContentLoading(); };
  browser.OnDOMContentLoaded = [this]() { DoDOMContentLoaded(); };
  browser.OnDocumentTitleChanged = [this]() { DoDocumentTitleChanged(); };
  browser.OnGotFocus = [this]() { DoBrowserGotFocus(); };
  browser.OnZoomFactorChanged = [this]() {
    if (OnZoomChanged)
      OnZoomChanged(this);
  };
  browser.OnFaviconChanged = [this]() { DoFaviconChanged(); };
  browser.OnWebMessageReceived = [this](const TWebMessage &message) { DoWebMessageReceived(message); };
  browser.OnWebResourceRequested = [this](TWebResourceRequest &request) { DoWebResourceRequested(request); };
  browser.OnNewWindowRequested = [this](const QString &url, bool userInitiated) {
    DoNewWindowRequested(url, userInitiated);
  };
  browser.OnWindowCloseRequested = [this]() { DoWindowCloseRequested(); };
  browser.OnAcceleratorKeyQuery = [this](const TAcceleratorKey &key) {
    THotKeyAction action;
    return LookUpHotKey(key, action);
  };
  browser.OnAcceleratorKeyPressed = [this](TAcceleratorKey &key) { DoAcceleratorKeyPressed(key); };
  browser.OnContextMenuRequested = [this](const TContextMenuRequest &request) {
    DoContextMenuRequested(request);
  };
}

// ---------------------------------------------------------------------------------------------
// Operations

void TBrowserFrame::StartBrowser()
{
  if (!FClosing && !FBrowser->Initialized())
    FBrowser->CreateBrowser(this);
}

void TBrowserFrame::Navigate(const QString &AURL)
{
  if (FClosing)
    return;
  const QString url = AddressText::Normalize(AURL);
  if (url.isEmpty())
    return;
  FPendingURL = url;
  FProgramTarget = url;
  if (FBrowser->Initialized())
    LoadPendingURL();
}

void TBrowserFrame::LoadPendingURL() { FBrowser->Navigate(FPendingURL); }

void TBrowserFrame::GoBack()
{
  if (CanGoBack())
    FBrowser->GoBack();
}

void TBrowserFrame::GoForward()
{
  if (CanGoForward())
    FBrowser->GoForward();
}

void TBrowserFrame::Reload()
{
  if (FBrowser->Initialized())
    FBrowser->Reload();
}

void TBrowserFrame::ReloadIgnoreCache()
{
  if (FBrowser->Initialized())
    FBrowser->ReloadIgnoreCache();
}

void TBrowserFrame::Print()
{
  if (!FClosing && FBrowser->Initialized())
    FBrowser->ShowPrintUI();
}

void TBrowserFrame::PrintToPDF(const QString &AFileName)
{
  if (FBrowser->Initialized())
    FBrowser->PrintToPdf(AFileName);
}

void TBrowserFrame::BeginClose() { FClosing = true; }

void TBrowserFrame::AddTopBar(QWidget *ABar)
{
  // The browser puts its page into the same column.
  if (!layout())
    new QVBoxLayout(this);
  auto *column = static_cast<QBoxLayout *>(layout());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->insertWidget(0, ABar);
}

bool TBrowserFrame::CanGoBack() const { return FBrowser->Initialized() && FBrowser->CanGoBack(); }
bool TBrowserFrame::CanGoForward() const { return FBrowser->Initialized() && FBrowser->CanGoForward(); }

QString TBrowserFrame::GetDocumentTitle() const
{
  return FBrowser->Initialized() ? FBrowser->DocumentTitle() : QString();
}

void TBrowserFrame::RunScript(const QString &AScript)
{
  if (FBrowser->Initialized())
    FBrowser->ExecuteScript(AScript);
}

QString TBrowserFrame::EscapeScriptText(const QString &AText) { return ScriptText::Escape(AText); }

QString TBrowserFrame::QuoteScriptText(const QString &AText) { return ScriptText::Quote(AText); }

QString TBrowserFrame::PluginListScript(const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable)
{
  return SettingsPageScript::PluginListLines(AInstalled, AAvailable).join(u'\n');
}

void TBrowserFrame::SelectSection(const QString &ASection)
{
  RunScript(QStringLiteral("selectSection(\"%1\");").arg(EscapeScriptText(ASection)));
}

void TBrowserFrame::UpdateBrowserPlugins()
{
  if (VirtualForm(FCurrentURL).compare(u"tarvo://settings", Qt::CaseInsensitive) != 0)
    return;
  RunScript(QStringLiteral("clearInstalledPlugins();\nclearAvailablePlugins();\n") +
            PluginListScript(FPlugins, FAvailablePlugins));
}

void TBrowserFrame::ShowToastWebView(const QString &AMsg, const QString &AToastType, int ADurationSec)
{
  RunScript(QStringLiteral("showToast(%1, %2, %3);")
                .arg(QuoteScriptText(AMsg), QuoteScriptText(AToastType), QString::number(ADurationSec)));
}

void TBrowserFrame::ShowWaiting(const QString &AText)
{
  RunScript(QStringLiteral("showWaiting(%1);").arg(QuoteScriptText(AText)));
}

void TBrowserFrame::HideWaiting() { RunScript(QStringLiteral("hideWaiting();")); }

void TBrowserFrame::TranslatePage()
{
  // The user's own command: a new window of the program's, not one the page opens (and that the
  // popup blocking would stop).
  if (!FBrowser->Initialized())
    return;
  OpenNewWindow(QStringLiteral("https://%1/translate?u=%2")
                    .arg(AppConst::TranslateHost(), QString::fromLatin1(QUrl::toPercentEncoding(FBrowser->Source()))));
}

void TBrowserFrame::SetWebMessageHandler(const QString &AType, TWebMessageOrigin AOrigin,
                                         TWebMessageHandler AHandler)
{
  FMessageRoutes.insert(AType, {AOrigin, std::move(AHandler)});
}

// ---------------------------------------------------------------------------------------------
// The state handler of a download the tab cares about: an ISTP document (processed by the
// plugins, shown in a new tab, the tab closed), or any other download that started while the tab
// waited for a protocol (only to end the waiting). Downloads outlive their tab, so the tab is held
// weakly: a document whose tab was closed meanwhile is still processed and shown while its window
// exists.

class TDownloadStateChangedHandler {
public:
  TDownloadStateChangedHandler(TBrowserFrame *AOwner, bool ADocument);

  // A new handler listens to ADownload for as long as the download exists.
  static void Subscribe(TBrowserFrame *AOwner, TWebDownload *ADownload, bool ADocument);

  void Invoke(TWebDownload *ADownload);

private:
  void DocumentEnded(TWebDownload *ADownload);
  void OtherDownloadEnded();
  void ShowDocument(const QString &AFileName);

  QPointer<TBrowserFrame> FOwner;
  // The tab's window and its events, for a document whose tab is gone.
  QPointer<QWidget> FWindow;
  TBrowserProcessDownload FProcessDownload;
  TStringEvent FOpenTab;
  bool FDocument;
  bool FEnded = false;
};

TDownloadStateChangedHandler::TDownloadStateChangedHandler(TBrowserFrame *AOwner, bool ADocument)
    : FOwner(AOwner), FWindow(AOwner->window()), FProcessDownload(AOwner->OnProcessDownload),
      FOpenTab(AOwner->OnOpenTab), FDocument(ADocument)
{
}

void TDownloadStateChangedHandler::Subscribe(TBrowserFrame *AOwner, TWebDownload *ADownload, bool ADocument)
{
  auto handler = std::make_shared<TDownloadStateChangedHandler>(AOwner, ADocument);
  ADownload->AddStateListener([handler](TWebDownload *download) { handler->Invoke(download); });
}

void TDownloadStateChangedHandler::Invoke(TWebDownload *ADownload)
{
  if (FEnded || ADownload->State() == wdsInProgress)
    return;
  FEnded = true;
  if (FDocument) {
    DocumentsUnderWay().removeOne(ADownload->ResultFilePath());
    DocumentEnded(ADownload);
  } else {
    OtherDownloadEnded();
  }
}

void TDownloadStateChangedHandler::OtherDownloadEnded()
{
  TBrowserFrame *frame = FOwner;
  if (!frame)
    return;
  frame->FProtocolDwnlActive = false;
  // A page outside the ignore list asked to close while the download ran: now it may.
  if (frame->FCloseRequested && !IsIgnoredCloseURL(UserSetup(), frame->FLastURL))
    frame->QueueCloseRequest();
}

void TDownloadStateChangedHandler::DocumentEnded(TWebDownload *ADownload)
{
  TBrowserFrame *frame = FOwner;
  const QString path = ADownload->ResultFilePath();
  if (ADownload->State() != wdsCompleted || !QFileInfo(path).isFile()) {
    // A partial or older file of that name is no protocol: nothing goes on, the tab stays.
    LogLine(u"DOWNLOAD | DOCUMENT INTERRUPTED | " + path + u" | " + ADownload->InterruptReason());
    if (frame) {
      frame->FProtocolDwnlActive = false;
      frame->FISTPDocument = false;
      if (frame->FPendingProtocolFile.compare(QFileInfo(path).fileName(), Qt::CaseInsensitive) == 0)
        frame->FPendingProtocolFile.clear();
    }
    return;
  }
  if (frame && QFileInfo(path).fileName().compare(frame->FPendingProtocolFile, Qt::CaseInsensitive) != 0) {
    // An earlier document of the tab, overtaken by a later one.
    if (TBrowserFrame::MayOpenWithDesktop(path))
      Platform::OpenFileWithDesktop(path);
    else
      LogLine(u"DOWNLOAD | NOT OPENED | " + path);
    return;
  }
  if (frame)
    frame->FProtocolDwnlActive = false;
  ShowDocument(path);
  if (!frame)
    return;
  frame->FPendingProtocolFile.clear();
  if (frame->FISTPDocument)
    frame->FCloseRequested = true;
  if (frame->FCloseRequested) {
    frame->FISTPDocument = false;
    frame->QueueCloseRequest();
  }
}

void TDownloadStateChangedHandler::ShowDocument(const QString &AFileName)
{
  // The tab's events reach its window; without the window there is nobody to show it.
  if (!FWindow)
    return;
  QString output = AFileName;
  if (FProcessDownload)
    FProcessDownload(FOwner, AFileName, output);
  if (FOpenTab)
    FOpenTab(QUrl::fromLocalFile(output).toString(QUrl::FullyEncoded));
}

// ---------------------------------------------------------------------------------------------
// Browser creation and navigation

void TBrowserFrame::DoAfterCreated()
{
  FBrowser->AddWebResourceRequestedFilter(QStringLiteral("*"), wrkAll);
  // The link-address bubble: the engine has none, the browser draws its own.
  FBrowser->SetStatusBarEnabled(true);
  const TSecuritySetup &security = UserSetup().Security;
  FBrowser->SetPasswordAutosave(security.SavePassword);
  FBrowser->SetGeneralAutofill(security.AutoFillPassword);
  if (!FPendingURL.isEmpty() && !FClosing)
    LoadPendingURL();
}

QString TBrowserFrame::ShownURL() const { return FShownTarget.isEmpty() ? FBrowser->Source() : FShownTarget; }

namespace {
// The engine reports "https://host/" for "https://host", and encodes what was asked for its own way.
QUrl ComparableAddress(const QString &AURL)
{
  QUrl url = QUrl(AURL).adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
  if (url.path().isEmpty())
    url.setPath(QStringLiteral("/"));
  return url;
}

bool SameAddress(const QString &A, const QString &B) { return ComparableAddress(A) == ComparableAddress(B); }
} // namespace

void TBrowserFrame::DoNavigationStarting(const QString &AURL)
{
  if (FClosing)
    return;
  // What the user or the program asked for shows while it loads; what a page starts, only once it
  // commits: a page cannot put another site's address over its own content.
  FShownTarget = !FProgramTarget.isEmpty() && SameAddress(FProgramTarget, AURL) ? AURL : QString();
  FProgramTarget.clear();
  FIsLoading = true;
  if (OnLoadingStateChanged)
    OnLoadingStateChanged(this);
  if (OnNavigationStarting)
    OnNavigationStarting(this, AURL);
}

void TBrowserFrame::DoNavigationCompleted(bool ASucceeded)
{
  if (FClosing)
    return;
  FIsLoading = false;
  FShownTarget.clear();
  if (OnLoadingStateChanged)
    OnLoadingStateChanged(this);
  if (!ASucceeded) {
    FSecurity.NavigationFailed();
    // An address typed for the navigation gives way to the page still shown.
    if (OnURLChanged)
      OnURLChanged(this);
    return;
  }
  const QString url = FBrowser->Source();
  if (url.isEmpty())
    return;
  FCurrentURL = url;
  FLastURL = url;
  if (FBrowser->Initialized())
    RequestFavicon();

  const QString virtualURL = VirtualForm(url);
  if (virtualURL.compare(u"tarvo://settings", Qt::CaseInsensitive) == 0)
    FillSettingsPage();
  if (virtualURL.compare(u"tarvo://news", Qt::CaseInsensitive) == 0) {
    const AppConst::TBuildVersion version = AppConst::BuildVersion();
    const QString text =
        QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Release);
    RunScript(QStringLiteral("setAppVersion(\"%1\");").arg(EscapeScriptText(text)));
  }

  if (FSecurity.NavigationCompleted(url))
    RunScript(TPageSecurity::FormGuardScript());

  if (OnURLChanged)
    OnURLChanged(this);
  if (OnSecurityChanged)
    OnSecurityChanged(this);
  if (OnNavStateChanged)
    OnNavStateChanged(this);
  FFieldValues.clear();
  if (OnPageReady)
    OnPageReady(this, url);
  if (OnStartupPageReady)
    OnStartupPageReady(this, url);
}

void TBrowserFrame::DoNavigationBecameDownload()
{
  // Not a failure: the page stays as it was, only the loading ends, and so does an address typed for it.
  if (FClosing)
    return;
  FIsLoading = false;
  FShownTarget.clear();
  if (OnLoadingStateChanged)
    OnLoadingStateChanged(this);
  if (OnURLChanged)
    OnURLChanged(this);
}

void TBrowserFrame::FillSettingsPage()
{
  QString script = SettingsFillScript ? SettingsFillScript() : QString();
  if (!FNavigationSection.isEmpty()) {
    if (!script.isEmpty())
      script += u'\n';
    script += SettingsPageScript::SelectSectionLine(FNavigationSection);
  }
  FNavigationSection.clear();
  if (!script.isEmpty())
    RunScript(script);
}

// ---------------------------------------------------------------------------------------------
// Requests of the page

void TBrowserFrame::DoNewWindowRequested(const QString &AURL, bool AUserInitiated)
{
  if (AURL.isEmpty())
    return;
  // The program's own pages open only from the program: a page would reach settings and
  // internals through them.
  if (TTarvoRouter::IsInternal(AURL) && !AURL.startsWith(u"about:", Qt::CaseInsensitive)) {
    LogFmt("NEW_WINDOW | REFUSED | %s | SOURCE=%s", qUtf8Printable(AURL), qUtf8Printable(FBrowser->Source()));
    return;
  }
  if (IsIgnoredCloseURL(UserSetup(), AURL)) {
    // A print page: it loads here, so its document download starts in this tab.
    FPendingURL = AURL;
    LoadPendingURL();
    return;
  }
  if (!AUserInitiated && !(PopupBlocker && PopupBlocker->Allows(FBrowser->Source()))) {
    BlockPopup(AURL);
    return;
  }
  OpenNewWindow(AURL);
}

void TBrowserFrame::OpenNewWindow(const QString &AURL)
{
  if (!OnNewWindow)
    return;
  // After the engine's handler has returned; the tab may be closing or gone by then.
  QTimer::singleShot(0, this, [this, url = AURL]() {
    if (!FClosing && OnNewWindow)
      OnNewWindow(this, url);
  });
}

void TBrowserFrame::BlockPopup(const QString &AURL)
{
  LogFmt("NEW_WINDOW | BLOCKED | %s | SOURCE=%s", qUtf8Printable(AURL), qUtf8Printable(FBrowser->Source()));
  // The latest few, for when the user allows the site; a page that opens hundreds keeps no more.
  constexpr qsizetype MaxBlockedPopups = 8;
  if (FBlockedPopups.size() == MaxBlockedPopups)
    FBlockedPopups.removeFirst();
  FBlockedPopups.append(AURL);
  if (!FPopupBar) {
    FPopupBar = new TPopupBlockedBar(this);
    FPopupBar->OnAllow = [this]() {
      if (PopupBlocker)
        PopupBlocker->AllowSite(FBrowser->Source());
      for (const QString &url : std::exchange(FBlockedPopups, {}))
        OpenNewWindow(url);
    };
    AddTopBar(FPopupBar);
  }
  FPopupBar->show();
}

void TBrowserFrame::DoWindowCloseRequested()
{
  if (IsIgnoredCloseURL(UserSetup(), FLastURL)) {
    FCloseRequested = true;
    FExpectProtocolDwnl = true;
    return;
  }
  // As in other browsers, a page closes only a tab that a page opened.
  if (!FOpenedByPage) {
    LogFmt("WINDOW_CLOSE | REFUSED | %s", qUtf8Printable(FLastURL));
    return;
  }
  FCloseRequested = true;
  if (!FProtocolDwnlActive && OnCloseRequest)
    OnCloseRequest(this);
}

void TBrowserFrame::QueueCloseRequest()
{
  QTimer::singleShot(0, this, [this]() {
    if (OnCloseRequest)
      OnCloseRequest(this);
  });
}

// ---------------------------------------------------------------------------------------------
// Downloads

void TBrowserFrame::DoDownloadStarting(TDownloadStarting &AArgs)
{
  TWebDownload *download = AArgs.Download;
  // A page the user saves keeps its path. A document shown from disk, or anything coming from a
  // tab that shows one, is never a new protocol: that would open tab after tab.
  if (FClosing || !download || download->IsSavePageDownload() ||
      download->URL().startsWith(u"file:", Qt::CaseInsensitive) ||
      FCurrentURL.startsWith(u"file:", Qt::CaseInsensitive))
    return;
  if (FExpectProtocolDwnl)
    FProtocolDwnlActive = true;
  if (AArgs.ResultFilePath.isEmpty())
    return;
  const QString name = QFileInfo(AArgs.ResultFilePath).fileName();
  if (IsISTPDocumentName(UserSetup(), name)) {
    // The engine's path comes from the server or the page and may lead anywhere: a document goes
    // to the program's own folder under a safe name that no file has yet.
    const QString folder = Folders::DocumentsFolder();
    Platform::MakePrivateFolder(folder);
    AArgs.ResultFilePath = FreeFileName(folder, name, DocumentsUnderWay());
    FISTPDocument = true;
    FProtocolDwnlActive = true;
    AArgs.Handled = true;
    FPendingProtocolFile = QFileInfo(AArgs.ResultFilePath).fileName();
    DocumentsUnderWay().append(AArgs.ResultFilePath);
    LogLine(u"DOWNLOAD | DOCUMENT | " + AArgs.ResultFilePath);
    TDownloadStateChangedHandler::Subscribe(this, download, true);
  } else if (FProtocolDwnlActive) {
    // Saved as any download; its end ends the waiting.
    TDownloadStateChangedHandler::Subscribe(this, download, false);
  }
}

bool TBrowserFrame::MayOpenWithDesktop(const QString &AFileName)
{
  const QFileInfo file(AFileName);
  return file.suffix().compare(u"pdf", Qt::CaseInsensitive) == 0 && file.isFile() && !file.isExecutable();
}

bool TBrowserFrame::LookUpHotKey(const TAcceleratorKey &AKey, THotKeyAction &AAction) const
{
  return IsKeyDown(AKey.Kind) && FindHotKey && FindHotKey(AKey.VirtualKey, AKey.Modifiers, AAction);
}

void TBrowserFrame::DoAcceleratorKeyPressed(TAcceleratorKey &AKey)
{
  THotKeyAction action;
  if (!LookUpHotKey(AKey, action))
    return;
  AKey.Handled = true;
  if (OnHotKey)
    OnHotKey(action);
}

void TBrowserFrame::DoContextMenuRequested(const TContextMenuRequest &ARequest)
{
  // The link test comes first: a linked image gets the link menu.
  if (ARequest.HasLinkUri) {
    if (OnContextMenuAction)
      OnContextMenuAction(this, 0, 0, ARequest.LinkUri);
    ShowContextMenu(cmkLink);
  } else if (ARequest.Kind == cmtkImage) {
    if (OnContextMenuAction)
      OnContextMenuAction(this, 0, 0, ARequest.SourceUri);
    ShowContextMenu(cmkImage);
  } else {
    if (OnContextMenuAction)
      OnContextMenuAction(this, ARequest.HasSelection ? 1 : 0, ARequest.IsEditable ? 1 : 0, QString());
    ShowContextMenu(cmkPage);
  }
}

QPoint TBrowserFrame::PlaceMenu(const QPoint &ACursor, const QSize &ASize, const QRect &AWorkArea)
{
  QPoint at = ACursor;
  const int workRight = AWorkArea.x() + AWorkArea.width();
  const int workBottom = AWorkArea.y() + AWorkArea.height();
  if (at.x() + ASize.width() > workRight)
    at.setX(workRight - ASize.width());
  if (at.y() + ASize.height() > workBottom)
    at.setY(workBottom - ASize.height());
  if (at.x() < AWorkArea.x())
    at.setX(AWorkArea.x());
  if (at.y() < AWorkArea.y())
    at.setY(AWorkArea.y());
  return at;
}

void TBrowserFrame::ShowContextMenu(TContextMenuKind AKind)
{
  const QPoint cursor = QCursor::pos();
  FLastContextMenu = TContextMenuShow{AKind, cursor};
  if (!CreateContextMenu)
    return;
  QWidget *menu = CreateContextMenu(AKind);
  if (!menu)
    return;
  ContextMenu = menu;
  // Shown first, so that it has its rows and its outer size when it is placed.
  menu->show();
  menu->adjustSize();
  const QScreen *screen = QGuiApplication::screenAt(cursor);
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  menu->move(screen ? PlaceMenu(cursor, menu->frameGeometry().size(), screen->availableGeometry()) : cursor);
}

// ---------------------------------------------------------------------------------------------
// Favicons

void TBrowserFrame::DoFaviconChanged()
{
  if (FClosing || FCurrentURL.isEmpty() || !FBrowser->Initialized())
    return;
  RequestFavicon();
}

void TBrowserFrame::RequestFavicon()
{
  FBrowser->GetFavicon(
      [this](bool succeeded, const QByteArray &png) { DoGetFaviconCompleted(succeeded, png); });
}

void TBrowserFrame::DoGetFaviconCompleted(bool ASucceeded, const QByteArray &APNG)
{
  if (!ASucceeded || FClosing || FCurrentURL.isEmpty() || APNG.isEmpty())
    return;
  if (!FFaviconCache)
    return;
  FFaviconCache->EnqueueFromWebView(FCurrentURL, APNG);
  FFaviconID = FFaviconCache->GetFaviconIDForURL(FCurrentURL);
}

// ---------------------------------------------------------------------------------------------
// Web messages

QString TBrowserFrame::JsonMemberText(const QJsonObject &AObject, const QString &AName)
{
  return JsonValueText(AObject.value(AName));
}

QString TBrowserFrame::JsonValueText(const QJsonValue &AValue)
{
  switch (AValue.type()) {
  case QJsonValue::String:
    return AValue.toString();
  case QJsonValue::Bool:
    return AValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case QJsonValue::Double:
    return ScriptResultJson(AValue.toDouble()); // the shortest text: "5", "2.5"

  default:
    return QString();
  }
}

void TBrowserFrame::DoWebMessageReceived(const TWebMessage &AMessage)
{
  if (FClosing)
    return;
  if (AMessage.IsString) {
    DoStringMessage(AMessage.Text, AMessage.Source);
    return;
  }
  const QJsonDocument document = QJsonDocument::fromJson(AMessage.Json.toUtf8());
  if (document.isObject())
    DispatchJsonMessage(document.object(), AMessage.Source);
}

void TBrowserFrame::DoStringMessage(const QString &AText, const QString &ASource)
{
  if (AText == u"restart") {
    if (!TarvoRouter().IsMakerPage(ASource)) {
      LogFmt("WEB_MESSAGE | REJECTED | restart | SOURCE=%s", qUtf8Printable(ASource));
      return;
    }
    try {
      if (RestartProgram)
        RestartProgram();
    } catch (const std::exception &error) {
      // The program keeps running; the reason is in the log.
      LogFmt("WEB_MESSAGE | RESTART FAILED | %s", error.what());
    }
    return;
  }
  if (FSecurity.FormMessage(AText))
    return;
  if (AText.startsWith(u'{'))
    DoFieldMessage(AText);
}

void TBrowserFrame::DoFieldMessage(const QString &AText)
{
  const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8());
  if (!document.isObject())
    return;
  const QJsonObject message = document.object();
  const QString type = JsonMemberText(message, QStringLiteral("type"));
  if (type != u"init" && type != u"fieldChanged")
    return;
  const QString logicalId = JsonMemberText(message, QStringLiteral("logicalId"));
  if (logicalId.isEmpty())
    return;
  FFieldValues.insert(logicalId, JsonMemberText(message, QStringLiteral("value")));
  if (OnPluginData)
    OnPluginData(this, FFieldValues);
}

void TBrowserFrame::DispatchJsonMessage(const QJsonObject &AMessage, const QString &ASource)
{
  const QString type = JsonMemberText(AMessage, QStringLiteral("type"));
  const auto route = FMessageRoutes.constFind(type);
  if (route == FMessageRoutes.constEnd())
    return;
  if ((route->Origin == wmoMakerPages && !TarvoRouter().IsMakerPage(ASource)) ||
      (route->Origin == wmoInternalPages && !ASource.startsWith(u"edge:", Qt::CaseInsensitive))) {
    LogFmt("WEB_MESSAGE | REJECTED | %s | SOURCE=%s", qUtf8Printable(type), qUtf8Printable(ASource));
    return;
  }
  route->Handler(AMessage, ASource);
}

// ---------------------------------------------------------------------------------------------
// Translation check and the other handlers

void TBrowserFrame::DoContentLoading()
{
  FCanTranslate = false;
  if (OnCanTranslate)
    OnCanTranslate(this);
}

void TBrowserFrame::DoDOMContentLoaded()
{
  FBrowser->ExecuteScriptWithResult(TranslateCheckScript, [this](int errorCode, const QString &json) {
    DoTranslateCheckCompleted(errorCode, json);
  });
}

void TBrowserFrame::DoTranslateCheckCompleted(int AErrorCode, const QString &AResultJson)
{
  if (AErrorCode != 0)
    return;
  QString text = AResultJson;
  text.remove(u'"');
  FCanTranslate = text.toInt() > 0; // 0 when it is not a number
  if (OnCanTranslate)
    OnCanTranslate(this);
}

void TBrowserFrame::DoDocumentTitleChanged()
{
  LogFmt("DocumentTitleChanged | Frame=%p | Title=%s", static_cast<void *>(this),
         qUtf8Printable(GetDocumentTitle()));
  if (OnTitleChanged)
    OnTitleChanged(this);
}

void TBrowserFrame::DoHistoryChanged()
{
  if (OnNavStateChanged)
    OnNavStateChanged(this);
  if (OnHistoryAdd)
    OnHistoryAdd(this, FCurrentURL, GetDocumentTitle());
}

void TBrowserFrame::DoBrowserGotFocus()
{
  LogFmt("BROWSER_FOCUS | FRAME=%p | URL=%s", static_cast<void *>(this), qUtf8Printable(FCurrentURL));
  if (OnHotKey)
    OnHotKey(hkaHideMenu);
}

void TBrowserFrame::DoWebResourceRequested(TWebResourceRequest &ARequest)
{
  if (FClosing || ARequest.URL.isEmpty())
    return;
  if (FSecurity.RequestSeen(FCurrentURL, ARequest, UserSetup().Security.BlockMixedContent))
    ARequest.Refused = true;
}
