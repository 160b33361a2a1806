#include "mainwindow/uMainForm.h"

#include "app/AppConst.h"
#include "app/AppMsgConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "browser/uTarvoRouter.h"
#include "engine/uVirtualKey.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "favorites/uFavoritesManager.h"
#include "history/uHistoryManager.h"
#include "history/uOmniboxOverlay.h"
#include "mainwindow/uAddressRules.h"
#include "mainwindow/uAppActivity.h"
#include "mainwindow/uAppNotification.h"
#include "mainwindow/uBankBranding.h"
#include "mainwindow/uBankWindows.h"
#include "mainwindow/uChromeTabs.h"
#include "mainwindow/uHotKey.h"
#include "mainwindow/uMainStatusBar.h"
#include "mainwindow/uTabSheet.h"
#include "mainwindow/uURLDisplay.h"
#include "server/WebVersion.h"
#include "ui/uGlyphButton.h"
#include "ui/uWindowEdgeResizer.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>

namespace {

const QString NewTabCaption = QStringLiteral("Nová karta");
const QString AboutBlank = QStringLiteral("about:blank");
const QColor FavoriteBlue(0x0B, 0x57, 0xD0);

// The security indicator by state: glyph (0 for the warning sign of the font in use), colour, hint.
struct TSecurityLook {
  char16_t Glyph;
  QColor Color;
  const char16_t *Hint;
};

TSecurityLook SecurityLook(TPageSecurityState AState)
{
  const QColor green(0x00, 0x80, 0x00), red(0xFF, 0x00, 0x00), olive(0x80, 0x80, 0x00),
      grey(0x80, 0x80, 0x80);
  switch (AState) {
  case pssSecure:
    return {IconFont::Glyph::Lock, green, u"Připojení je zabezpečené (HTTPS)"};
  case pssInsecure:
    return {0, red, u"Připojení není zabezpečené (HTTP)"};
  case pssMixedContent:
    return {0, olive, u"Stránka obsahuje nezabezpečené prvky. Některé mohou být blokovány."};
  case pssInsecureForm:
    return {0, red, u"Zadáváte data do nezabezpečeného formuláře (HTTP)"};
  case pssCertError:
    return {0, red, u"Certifikát serveru nelze ověřit"};
  default:
    return {IconFont::Glyph::Info, grey, u""};
  }
}

} // namespace

TMainForm::TMainForm(QWidget *AParent, TBrowserFactory ABrowserFactory)
    : QMainWindow(AParent), FBrowserFactory(std::move(ABrowserFactory))
{
  setWindowTitle(QString::fromUtf16(AppConst::AppTitle));
  setAttribute(Qt::WA_DeleteOnClose, false);
  CreateControls();

  // 1. Working list of start pages, start-up state cleared.
  FStartupURLs.clear();
  FStartupLoading = false;
  FStartupIndex = 0;

  // 2. The engine environment tells us when it is ready.
  if (TWebEnvironment *environment = WebEnvironment()) {
    environment->Start([form = QPointer<TMainForm>(this)]() {
      // The window exists with a handle by now (the call is queued); post like the others do.
      if (form)
        QCoreApplication::postEvent(form, new QEvent(AppMsg::WV_INITIALIZED));
    });
  }

  // 3. From here on every folder function creates its folder.
  Folders::SetCreateFolders(true);

  // 4. The log, with the process id in its name.
  TUserSetup &setup = UserSetup();
  setup.Log.FileName =
      Folders::Combine(Folders::LogsFolder(), QString::fromUtf16(AppConst::ProductFolderName) + u".log");
  FLogger = std::make_unique<TDebugLogger>(setup.Log.FileName, setup.Log.UseLog);
  SetDebugLogger(FLogger.get());

  // 5. Sizes scaled to the screen; the icon font in use.
  ApplyScaledSizes();
  LogFmt("APP INIT | FONT | Name = %s", qUtf8Printable(IconFont::IconFontName()));

  // 6. The icon font for the icon buttons (ApplyScaledSizes gives them their size).
  for (TGlyphButton *button : findChildren<TGlyphButton *>()) {
    QFont font = button->font();
    font.setFamily(IconFont::IconFontName());
    button->setFont(font);
  }

  // 7. Version record.
  FillAppVersion();

  // 8. Keys typed in the window's own controls go through the key table first.
  qApp->installEventFilter(this);

  // 9.-11. Favorites, history, favicons.
  CreateStores();
  // The other windows' messages, the window's title and icon by bank, the application hook.
  CreateBankServices();

  // 12. The favorites bar fills pnlFavorite once it exists; the panel stays empty until then.
  // 13. Tab strip.
  SetUpTabStrip();
  // 14. The plugin column stays closed until a plugin shows its panel.
  ShowPluginPanel(false, 0);

  // 15. Position from the settings.
  ApplyStartPosition();

  // 16. The environment may have been ready before the window was.
  if (WebEnvironment() && WebEnvironment()->IsReady()) {
    QCoreApplication::postEvent(this, new QEvent(AppMsg::WV_INITIALIZED));
    LogFmt("Odeslána WV_INITIALIZED pro MainForm.Handle: %llu", quint64(winId()));
  }

  // 17. Glyphs, status bar, layout.
  FinishLayout();
}

TMainForm::~TMainForm()
{
  // Nobody reaches the window any more while it is taken apart.
  FBankWindows.reset();
  FAppActivity.reset();
  qApp->removeEventFilter(this);
  FStartupLoading = false;
  // The tabs go first, closed ones still waiting for deletion included: their browsers use the
  // lent favicon cache and report to this window until they are gone.
  const auto pages = PageControl1->findChildren<TTabSheet *>(QString(), Qt::FindDirectChildrenOnly);
  for (TTabSheet *page : pages)
    if (TBrowserFrame *frame = FrameOfPage(page))
      frame->BeginClose();
  qDeleteAll(pages);

  FFaviconCache.reset();
  if (FHistoryManager) {
    FHistoryManager->SaveToFile(HistoryFileName);
    FHistoryManager.reset();
  }
  if (FLogger) {
    FLogger->Log(QStringLiteral("=============================="));
    FLogger->Log(QStringLiteral("SESSION END"));
    FLogger->Log(QStringLiteral("=============================="));
    SetDebugLogger(nullptr);
    FLogger.reset();
  }
  FStartupURLs.clear();
}

// ---------------------------------------------------------------------------------------------
// Creation

TGlyphButton *TMainForm::CreateGlyphButton(const QString &AName, char16_t AGlyph, const QString &AHint)
{
  auto *button = new TGlyphButton(this);
  button->setObjectName(AName);
  button->SetGlyph(AGlyph);
  button->setToolTip(AHint);
  return button;
}

QWidget *TMainForm::CreateAddressRow()
{
  pnlAddress = new QWidget(this);
  pnlAddress->setObjectName(QStringLiteral("pnlAddress"));
  auto *row = new QHBoxLayout(pnlAddress);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);

  auto *pnlLeftButtons = new QWidget(pnlAddress);
  pnlLeftButtons->setObjectName(QStringLiteral("pnlLeftButtons"));
  auto *left = new QHBoxLayout(pnlLeftButtons);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);
  btnBack = CreateGlyphButton(QStringLiteral("btnBack"), IconFont::Glyph::Back,
                              QStringLiteral("Kliknutím se vrátíte zpět"));
  btnForward = CreateGlyphButton(QStringLiteral("btnForward"), IconFont::Glyph::Forward,
                                 QStringLiteral("Kliknutím přejdete vpřed"));
  btnReload = CreateGlyphButton(QStringLiteral("btnReload"), IconFont::Glyph::Reload,
                                QStringLiteral("Načíst tuto stránku znovu"));
  for (QWidget *button : {btnBack, btnForward, btnReload})
    left->addWidget(button);
  row->addWidget(pnlLeftButtons);

  URLDisplay = new TURLDisplay(pnlAddress);
  row->addWidget(URLDisplay, 1);

  auto *pnlRightButtons = new QWidget(pnlAddress);
  pnlRightButtons->setObjectName(QStringLiteral("pnlRightButtons"));
  auto *right = new QHBoxLayout(pnlRightButtons);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(2);
  btnWarning = CreateGlyphButton(QStringLiteral("btnWarning"), IconFont::Glyph::WarningMDL2,
                                 QStringLiteral("Upozornění"));
  btnWarning->SetGlyphColor(Qt::red);
  btnPluginInfo = CreateGlyphButton(QStringLiteral("btnPluginInfo"), IconFont::Glyph::Info,
                                    QStringLiteral("Nové rozšíření"));
  btnPluginInfo->SetGlyphColor(Qt::blue);
  btnNewVer = CreateGlyphButton(QStringLiteral("btnNewVer"), IconFont::Glyph::NewVersion,
                                QStringLiteral("Nová verze ke stažení"));
  btnNewVer->SetGlyphColor(Qt::blue);
  btnPrint =
      CreateGlyphButton(QStringLiteral("btnPrint"), IconFont::Glyph::Print, QStringLiteral("Tisk (Ctrl+P)"));
  btnDownload = CreateGlyphButton(QStringLiteral("btnDownload"), IconFont::Glyph::Download,
                                  QStringLiteral("Stažené soubory (Ctrl+J)"));
  btnMenu = CreateGlyphButton(QStringLiteral("btnMenu"), IconFont::Glyph::More,
                              QStringLiteral("Přizpůsobit Tarvo (F10)"));
  for (QWidget *button : {btnWarning, btnPluginInfo, btnNewVer, btnPrint, btnDownload, btnMenu})
    right->addWidget(button);
  row->addWidget(pnlRightButtons);

  pnlAddress->setStyleSheet(QStringLiteral("#pnlAddress { background: white; }"));
  pnlAddress->setAttribute(Qt::WA_StyledBackground);
  return pnlAddress;
}

void TMainForm::CreateControls()
{
  auto *client = new QWidget(this);
  client->setObjectName(QStringLiteral("pnlClient"));
  auto *column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  ChromeTabs1 = new TChromeTabs(client);
  ChromeTabs1->setObjectName(QStringLiteral("ChromeTabs1"));
  column->addWidget(ChromeTabs1);
  column->addWidget(CreateAddressRow());

  pnlFavorite = new QFrame(client);
  pnlFavorite->setObjectName(QStringLiteral("pnlFavorite"));
  pnlFavorite->setStyleSheet(
      QStringLiteral("#pnlFavorite { background: white; border-bottom: 1px solid #DADCE0; }"));
  column->addWidget(pnlFavorite);

  Splitter = new QSplitter(Qt::Horizontal, client);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(true);
  PageControl1 = new QStackedWidget(Splitter);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  pnlPlugin = new QWidget(Splitter);
  pnlPlugin->setObjectName(QStringLiteral("pnlPlugin"));
  Splitter->addWidget(PageControl1);
  Splitter->addWidget(pnlPlugin);
  Splitter->setStretchFactor(0, 1);
  column->addWidget(Splitter, 1);

  // Option holders between the settings and the tab strip; never shown.
  Panel1 = new QWidget(client);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *options = new QHBoxLayout(Panel1);
  chkDisplayTopTabsInTitleBar = new QCheckBox(QStringLiteral("Tabs in TitleBar"), Panel1);
  chkDisplayTopTabsInTitleBar->setObjectName(QStringLiteral("chkDisplayTopTabsInTitleBar"));
  chkDisplayTopTabsInTitleBar->setChecked(true);
  chkBackgroundDoubleClickMaxmise = new QCheckBox(QStringLiteral("Dbl click min/max form"), Panel1);
  chkBackgroundDoubleClickMaxmise->setObjectName(QStringLiteral("chkBackgroundDoubleClickMaxmise"));
  ckbSirkaTabText = new QCheckBox(QStringLiteral("Šířka Tab dle textu"), Panel1);
  ckbSirkaTabText->setObjectName(QStringLiteral("ckbSirkaTabText"));
  for (QCheckBox *option : {chkDisplayTopTabsInTitleBar, chkBackgroundDoubleClickMaxmise, ckbSirkaTabText})
    options->addWidget(option);
  Panel1->hide();
  column->addWidget(Panel1);
  setCentralWidget(client);

  StatusBar = new TMainStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);

  FEdgeResizer = new TWindowEdgeResizer(this, 5);

  connect(btnBack, &QAbstractButton::clicked, this, [this]() {
    if (TBrowserFrame *browser = GetActiveBrowser())
      browser->GoBack();
  });
  connect(btnForward, &QAbstractButton::clicked, this, [this]() {
    if (TBrowserFrame *browser = GetActiveBrowser())
      browser->GoForward();
  });
  connect(btnReload, &QAbstractButton::clicked, this, [this]() { ToggleReload(); });
  URLDisplay->CloseMenus = [this]() { CloseContextMenu(); };
  URLDisplay->Rules.GetActiveBrowser = [this]() { return GetActiveBrowser(); };
  URLDisplay->Rules.CreateNewTab = [this](const QString &url, bool allowSearch, const QString &section) {
    return CreateNewTab(url, allowSearch, section);
  };
  URLDisplay->Rules.OpenNewWindow = [this](const QString &url) { FBankWindows->OpenNewWindow(url); };
  connect(chkDisplayTopTabsInTitleBar, &QCheckBox::toggled, this, [this]() { ApplyTabOptions(); });
  connect(ckbSirkaTabText, &QCheckBox::toggled, this, [this]() { ApplyTabOptions(); });
  StatusBar->OnMouseDown = [this]() { CloseContextMenu(); };
  ChromeTabs1->OnActiveTabChanged = [this]() { ChromeTabsActiveTabChanged(); };
  ChromeTabs1->OnCloseButtonClick = [this](int index) { CloseTab(index); };
  ChromeTabs1->OnNewButtonClick = [this]() { CreateNewTab(AboutBlank); };
  ChromeTabs1->OnTabMoved = [this](int from, int to) { ChromeTabsTabMoved(from, to); };
}

void TMainForm::ApplyScaledSizes()
{
  pnlAddress->setFixedHeight(Scaled(42));
  for (TGlyphButton *button :
       {btnBack, btnForward, btnReload, btnWarning, btnPluginInfo, btnNewVer, btnPrint, btnDownload, btnMenu})
    button->setFixedSize(Scaled(32), Scaled(32));
  URLDisplay->SetButtonSize(QSize(Scaled(32), Scaled(28)));
  for (TGlyphButton *button : findChildren<TGlyphButton *>()) {
    QFont font = button->font();
    font.setPixelSize(Scaled(13));
    button->setFont(font);
  }
  pnlFavorite->setFixedHeight(Scaled(32));
  StatusBar->setFixedHeight(Scaled(19));
  ChromeTabs1->setFixedHeight(Scaled(30));
  ChromeTabs1->SetScale(Scaled(96) / 96.0);
  FEdgeResizer->SetMargin(Scaled(5));
}

void TMainForm::FillAppVersion()
{
  TAppVersion &version = AppVersion();
  const AppConst::TBuildVersion build = AppConst::BuildVersion();
  version.ProductName = QString::fromUtf16(AppConst::AppTitle);
#ifdef NDEBUG
  version.DebugBuild = false;
#else
  version.DebugBuild = true;
#endif
  version.PreRelease = false;
  version.VersionApp = QStringLiteral("%1.%2.%3").arg(build.Major).arg(build.Minor).arg(build.Release);
  version.FileVersion = version.VersionApp + u".0";
  version.ChromiumVer = TWebEnvironment::RuntimeVersion();
}

void TMainForm::CreateStores()
{
  BookmarksFileName = Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("Bookmarks"));
  FFavoritesManager = std::make_unique<TFavoritesManager>(BookmarksFileName);
  FFavoritesManager->Load();

  HistoryFileName = Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("history.json"));
  FHistoryManager = std::make_unique<THistoryManager>(HistoryFileName);
  FHistoryManager->LoadFromFile(HistoryFileName);

  ImageListFavicons = std::make_unique<TImageList>(16, 16);
  FFaviconCache = std::make_unique<TFaviconCache>(ImageListFavicons.get(), Folders::FaviconsFolder());
  FFaviconCache->OnReady = [this](const QString &url, int index) {
    SetTabIconForURL(url, index);
    URLDisplay->Omnibox()->NotifyFaviconReady(url, index);
  };
  FFaviconCache->PreloadFromDisk(GetHistoryURLsForPreload(FHistoryManager.get(), 300));
  URLDisplay->SetHistory(FHistoryManager.get());
  URLDisplay->SetFaviconCache(FFaviconCache.get());
}

void TMainForm::CreateBankServices()
{
  const int bank = AppParams::Bank();
  FBankWindows = std::make_unique<TBankWindows>(this, bank);
  FBankWindows->GetActiveBrowser = [this]() { return GetActiveBrowser(); };
  FBankWindows->CreateNewTab = [this](const QString &url) { CreateNewTab(url); };
  FBankWindows->UpdateFavoriteStar = [this]() { UpdateFavoriteButton(); };
  FBankWindows->Open(AppParams::WindowClassName(AppParams::LaunchMode()));

  FBankBranding = std::make_unique<TBankBranding>(this, bank);
  FBankBranding->ApplyBankBranding();

  FAppActivity = std::make_unique<TAppActivity>();
  FAppActivity->Overlay = [this]() -> QWidget * { return URLDisplay->Omnibox(); };
  FAppActivity->CloseOverlay = [this]() { URLDisplay->Omnibox()->CloseOverlay(); };
  FAppActivity->CloseMenus = [this]() { CloseContextMenu(); };
  FAppActivity->InstallHook();
}

void TMainForm::UpdateISTPState()
{
  QStringList urls;
  for (int i = 0; i < FCurrentTabs->TabCount(); ++i)
    if (const TBrowserFrame *frame = FrameOfPage(FCurrentTabs->TabData(i)))
      urls << frame->CurrentURL();
  FBankBranding->UpdateISTPState(urls);
}

void TMainForm::SetUpTabStrip()
{
  FCurrentTabs = ChromeTabs1;
  FCurrentTabs->SetImages(ImageListFavicons.get());
  FCurrentTabs->SetInactiveTabOpacity(210);
  ReadTabOptions();
  // The window is created with the frame the settings ask for, so it never changes while it
  // first appears.
  chkDisplayTopTabsInTitleBar->setChecked(!UserSetup().Design.TitleBarVisible);
  ApplyTabOptions();
}

void TMainForm::ApplyStartPosition()
{
  resize(Scaled(1024), Scaled(700));
  const TStartPositionSetup &position = UserSetup().General.StartPosition;
  if (position.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  if (position.Width > 0 && position.Height > 0)
    resize(position.Width, position.Height);
  move(position.Left, position.Top);
}

void TMainForm::FinishLayout()
{
  const std::pair<TGlyphButton *, char16_t> glyphs[] = {
      {btnBack, IconFont::Glyph::Back},         {btnForward, IconFont::Glyph::Forward},
      {btnReload, IconFont::Glyph::Reload},     {btnMenu, IconFont::Glyph::More},
      {btnPrint, IconFont::Glyph::Print},       {btnDownload, IconFont::Glyph::Download},
      {btnNewVer, IconFont::Glyph::NewVersion}, {btnWarning, IconFont::WarningGlyph()},
      {btnPluginInfo, IconFont::Glyph::Info},   {URLDisplay->btnZoom, IconFont::Glyph::Zoom},
  };
  for (const auto &[button, glyph] : glyphs)
    button->SetGlyph(glyph);
  UpdateFavoriteButton();
  StatusBar->SetPluginMark(TFaviconCache::RenderGlyph(IconFont::Glyph::Puzzle, IconFont::IconFontName(), 12,
                                                      16, QColor(0x1A, 0x73, 0xE8)));
  StatusBar->SetBank(AppParams::Bank());
  UpdateNavButtons();
}

// ---------------------------------------------------------------------------------------------
// Showing, closing, window events

void TMainForm::showEvent(QShowEvent *AEvent)
{
  QMainWindow::showEvent(AEvent);
  // The native window is made anew when the title bar comes or goes.
  if (QWindow *handle = windowHandle(); handle && handle != FScaledWindow) {
    FScaledWindow = handle;
    connect(handle, &QWindow::screenChanged, this, [this]() { ApplyScaledSizes(); });
  }
  if (!FFormShown) {
    FFormShown = true;
    FormShow();
  }
}

void TMainForm::FormShow()
{
  FTitleBarColor = palette().color(QPalette::Highlight);
  const TDesignSetup &design = UserSetup().Design;
  ckbSirkaTabText->setChecked(design.ChromeTabWidth);
  StatusBar->setVisible(design.StatusBarVisible);
  pnlFavorite->setVisible(design.BookmarksBarVisible);
  // After the first paint: the request looks up the public address before it returns.
  QTimer::singleShot(0, this, [this]() { StartServerInfoRequest(); });
  StatusBar->SetPanelText(TMainStatusBar::spLaunchMode,
                          AppParams::LaunchModeStatusText(AppParams::LaunchMode()));
  StatusBar->SetBank(AppParams::Bank());
  btnWarning->hide();
  btnPluginInfo->hide();
  btnNewVer->hide();
}

void TMainForm::StartServerInfoRequest()
{
  QPointer<TMainForm> form(this);
  RequestServerInfoAsync(ServerInfoURL(), [form](const TServerInfoResult &result) {
    if (!form)
      return;
    TServerInfoHandlers handlers;
    handlers.PostMessage = [form](QEvent::Type message, int wParam) {
      TAppNotification::Post(form, message, wParam);
    };
    ApplyServerInfo(result, handlers);
  });
}

void TMainForm::resizeEvent(QResizeEvent *AEvent)
{
  QMainWindow::resizeEvent(AEvent);
  FormResize();
}

void TMainForm::FormResize() { CloseContextMenu(); }

TStartPositionSetup TMainForm::CurrentPlacement() const
{
  const QRect frame = frameGeometry();
  return {isMaximized(), frame.left(), frame.top(), frame.width(), frame.height()};
}

int TMainForm::Scaled(int APixels) const
{
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;
  return APixels * dpi / 96;
}

bool TMainForm::event(QEvent *AEvent)
{
  if (AEvent->type() == AppMsg::WV_INITIALIZED) {
    OnWVInitialized();
    return true;
  }
  // The news page is opened by the page commands, once they exist.
  if (TAppNotification::Handle(AEvent,
                               {btnNewVer, btnWarning, btnPluginInfo, nullptr, [this]() { FormResize(); }}))
    return true;
  return QMainWindow::event(AEvent);
}

void TMainForm::closeEvent(QCloseEvent *AEvent)
{
  if (!FSettingsSaved) {
    FSettingsSaved = true;
    try {
      SaveSettings(UserSetup(), CurrentPlacement(), SettingsFileName());
    } catch (const std::exception &error) {
      // The window closes all the same; the user's file stays as it was.
      LogFmt("SETTINGS | SAVE FAILED | %s", error.what());
    }
  }
  // An open omnibox is a window of its own and would keep the program running.
  URLDisplay->Omnibox()->CloseOverlay();
  AEvent->accept();
}

bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AEvent->type() == QEvent::ShortcutOverride || AEvent->type() == QEvent::KeyPress) {
    auto *widget = qobject_cast<QWidget *>(AWatched);
    const QWidget *focus = QApplication::focusWidget();
    // Pages report their keys through their tab.
    if (widget && widget->window() == this && !(focus && PageControl1->isAncestorOf(focus)) &&
        KeyPreview(AEvent))
      return true;
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TMainForm::KeyPreview(QEvent *AEvent)
{
  auto *key = static_cast<QKeyEvent *>(AEvent);
  // Keys that type or edit (Backspace among them) stay with the focused control.
  if (!VirtualKey::IsAccelerator(key->key(), key->modifiers(), key->text()))
    return false;
  const int virtualKey = VirtualKey::FromQtKey(key->key(), key->nativeScanCode());
  THotKeyAction action;
  if (virtualKey == 0 || !HotKey::FindHotKey(virtualKey, VirtualKey::ModifierBits(key->modifiers()), action))
    return false;
  if (AEvent->type() == QEvent::ShortcutOverride) {
    AEvent->accept(); // no shortcut and no edit control claims it; the key press follows
    return true;
  }
  ExecuteHotKey(action);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up pages

void TMainForm::OnWVInitialized()
{
  LogLine(QStringLiteral("STARTUP | WV_INITIALIZED"));
  if (PageControl1->count() > 0)
    return;
  const QString startURL = AppParams::CleanStartURL(AppParams::GetURLParam());
  if (!startURL.isEmpty()) {
    CreateNewTab(startURL, false, QString());
    return;
  }
  FStartupURLs = UserSetup().StartupURLs;
  FStartupIndex = 0;
  if (FStartupURLs.isEmpty()) {
    CreateNewTab(AboutBlank, false, QString());
    return;
  }
  FStartupLoading = true;
  OpenNextStartupURL();
}

void TMainForm::OpenNextStartupURL()
{
  if (TBrowserFrame *active = GetActiveBrowser())
    LogFmt("STARTUP | ACTIVE_FRAME=%p | URL=%s", static_cast<void *>(active),
           qUtf8Printable(active->CurrentURL()));
  else
    LogLine(QStringLiteral("STARTUP | ACTIVE BROWSER | NIL"));
  LogFmt("STARTUP | INDEX/COUNT | %d/%d", FStartupIndex, int(FStartupURLs.size()));
  if (FStartupIndex >= FStartupURLs.size()) {
    FStartupLoading = false;
    LogLine(QStringLiteral("STARTUP | NEXT_URL | NO NEXT URL - SUCCESS"));
    QTimer::singleShot(0, this, [this]() { btnMenu->setFocus(Qt::OtherFocusReason); });
    return;
  }
  const QString url = FStartupURLs.at(FStartupIndex);
  LogLine(u"STARTUP | NEXT_URL | " + url);
  CreateNewTab(url, false, QString());
  ++FStartupIndex;
  const QWidget *focus = focusWidget();
  QString control = QStringLiteral("NIL");
  if (focus)
    control = focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                            : focus->objectName();
  LogLine(u"FOCUS | ActiveControl=" + control);
}

// ---------------------------------------------------------------------------------------------
// Tabs

int TMainForm::PageCount() const { return PageControl1->count(); }

TTabSheet *TMainForm::ActivePage() const { return qobject_cast<TTabSheet *>(PageControl1->currentWidget()); }

TBrowserFrame *TMainForm::FrameOfPage(const QWidget *APage) const
{
  return APage ? APage->findChild<TBrowserFrame *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int TMainForm::TabIndexOfFrame(const TBrowserFrame *AFrame) const
{
  for (int i = 0; i < FCurrentTabs->TabCount(); ++i)
    if (FrameOfPage(FCurrentTabs->TabData(i)) == AFrame)
      return i;
  return -1;
}

bool TMainForm::IsActiveFrame(const TBrowserFrame *AFrame) { return AFrame && GetActiveBrowser() == AFrame; }

TBrowserFrame *TMainForm::CreateNewTab(const QString &aURL, bool AllowSearch,
                                       const QString &NavigationSection)
{
  auto *page = new TTabSheet(PageControl1);
  page->SetCaption(NewTabCaption);
  page->SetTag(aURL == AboutBlank ? 1 : 0);
  PageControl1->addWidget(page);
  PageControl1->setCurrentWidget(page);

  const int index = FCurrentTabs->AddTab(page->Caption(), page);

  auto *frame = new TBrowserFrame(page, FBrowserFactory ? FBrowserFactory() : nullptr);
  frame->SetFaviconCache(FFaviconCache.get());
  frame->SetNavigationSection(NavigationSection);
  frame->FindHotKey = &HotKey::FindHotKey;
  page->AddFilling(frame);
  ConnectFrameEvents(frame);
  frame->StartBrowser();
  if (AllowSearch)
    URLDisplay->Rules.NavigateInput(aURL, frame, amCurrentTab);
  else
    frame->Navigate(aURL);

  FCurrentTabs->SetActiveTabIndex(index);
  FCurrentTabs->SetTabImageIndex(index, aURL == AboutBlank ? FFaviconCache->NewTabIconIndex()
                                                           : FFaviconCache->DefaultPageIconIndex());
  return frame;
}

void TMainForm::ConnectFrameEvents(TBrowserFrame *AFrame)
{
  AFrame->OnTitleChanged = [this](TBrowserFrame *sender) { BrowserTitleChanged(sender); };
  AFrame->OnURLChanged = [this](TBrowserFrame *sender) { BrowserURLChanged(sender); };
  AFrame->OnNavStateChanged = [this](TBrowserFrame *sender) { BrowserNavStateChanged(sender); };
  AFrame->OnNewWindow = [this](TBrowserFrame *sender, const QString &url) { BrowserNewWindow(sender, url); };
  AFrame->OnSecurityChanged = [this](TBrowserFrame *sender) { BrowserSecurityChanged(sender); };
  AFrame->OnHistoryAdd = [this](TBrowserFrame *sender, const QString &url, const QString &title) {
    BrowserHistoryAdd(sender, url, title);
  };
  AFrame->OnHotKey = [this](THotKeyAction action) { ExecuteHotKey(action); };
  AFrame->OnOpenTab = [this](const QString &url) { BrowserOpenTab(url); };
  AFrame->OnZoomChanged = [this](TBrowserFrame *sender) { BrowserZoomChanged(sender); };
  AFrame->OnCloseRequest = [this](TBrowserFrame *sender) { BrowserCloseRequest(sender); };
  AFrame->OnCanTranslate = [this](TBrowserFrame *sender) { BrowserCanTranslate(sender); };
  AFrame->OnNavigationStarting = [this](TBrowserFrame *sender, const QString &url) {
    BrowserNavigationStarting(sender, url);
  };
  AFrame->OnLoadingStateChanged = [this](TBrowserFrame *sender) { BrowserLoadingStateChanged(sender); };
  AFrame->OnContextMenuAction = [this](TBrowserFrame *sender, int selection, int editable,
                                       const QString &data) {
    BrowserContextMenuAction(sender, selection, editable, data);
  };
  AFrame->OnStartupPageReady = [this](TBrowserFrame *sender, const QString &url) {
    BrowserStartupPageReady(sender, url);
  };
  AFrame->OnExeScriptCompleted = [this](TBrowserFrame *, int, const QString &result, int executionID) {
    FBankWindows->HandleScriptResult(executionID, result);
  };
}

void TMainForm::CloseTab(int AIndex)
{
  auto *page = qobject_cast<TTabSheet *>(FCurrentTabs->TabData(AIndex));
  if (!page)
    return;
  // The last tab is never closed: the window goes instead.
  if (FCurrentTabs->TabCount() == 1) {
    close();
    return;
  }
  if (TBrowserFrame *frame = FrameOfPage(page))
    frame->BeginClose();
  PageControl1->removeWidget(page);
  // Later: the request may come from inside one of the tab's own events.
  page->deleteLater();
  FCurrentTabs->DeleteTab(AIndex);
  UpdateISTPState();
  UpdateNavButtons();
  UpdateReloadButton();
}

void TMainForm::CloseActiveTab()
{
  const int index = FCurrentTabs->ActiveTabIndex();
  if (index >= 0)
    CloseTab(index);
}

void TMainForm::ChromeTabsActiveTabChanged()
{
  if (auto *page = qobject_cast<TTabSheet *>(FCurrentTabs->TabData(FCurrentTabs->ActiveTabIndex())))
    PageControl1->setCurrentWidget(page);
  if (TTabSheet *page = ActivePage(); page && page->Tag() == 1) {
    // A new blank tab waits for an address.
    page->SetTag(0);
    BeginAddressEditing();
  }
  if (TBrowserFrame *browser = GetActiveBrowser()) {
    UpdateAddressBar(TarvoRouter().ToVirtual(browser->CurrentURL()));
    SetSecurityIndicator(browser->SecurityState());
  } else {
    URLDisplay->inlURL->clear();
  }
  if (!URLDisplay->Omnibox()->isVisible())
    RenderURLDisplay(URLDisplay->inlURL->text());
  UpdateZoomIndicator();
  UpdateReloadButton();
  UpdateTranslateButton();
}

void TMainForm::ChromeTabsTabMoved(int AFrom, int ATo)
{
  // Pages keep the strip's order, which tab switching by offset relies on.
  QWidget *page = PageControl1->widget(AFrom);
  QWidget *current = PageControl1->currentWidget();
  PageControl1->removeWidget(page);
  PageControl1->insertWidget(ATo, page);
  PageControl1->setCurrentWidget(current);
}

void TMainForm::ActivateTabSheet(TTabSheet *APage)
{
  if (!APage)
    return;
  if (PageControl1->currentWidget() != APage)
    PageControl1->setCurrentWidget(APage);
  const int index = FCurrentTabs->IndexOfData(APage);
  if (index >= 0 && FCurrentTabs->ActiveTabIndex() != index)
    FCurrentTabs->SetActiveTabIndex(index);
}

void TMainForm::SwitchTab(int AOffset)
{
  const int count = PageControl1->count();
  if (count < 2)
    return;
  const int index = ((PageControl1->currentIndex() + AOffset) % count + count) % count;
  PageControl1->setCurrentIndex(index);
  FCurrentTabs->SetActiveTabIndex(index);
}

void TMainForm::ActivateTabByIndex(int AIndex)
{
  const int count = FCurrentTabs->TabCount();
  if (count == 0)
    return;
  const int index = AIndex < 0 ? count - 1 : AIndex;
  if (index >= count)
    return;
  ActivateTabSheet(qobject_cast<TTabSheet *>(FCurrentTabs->TabData(index)));
}

TBrowserFrame *TMainForm::GetActiveBrowser()
{
  const int pageIndex = PageControl1->currentIndex();
  if (pageIndex != FActiveBrowserRec.PageIndex) {
    FActiveBrowserRec.PageIndex = pageIndex;
    LogFmt("ACTIVE_BROWSER | ACTIVE_PAGE_IDX | %d", pageIndex);
  }
  const TTabSheet *page = ActivePage();
  if (!page) {
    LogLine(QStringLiteral("ACTIVE_BROWSER | ACTIVE_TAB | NIL"));
    return nullptr;
  }
  if (page->Caption() != FActiveBrowserRec.Caption) {
    FActiveBrowserRec.Caption = page->Caption();
    LogLine(u"ACTIVE_BROWSER | ACTIVE_TAB | " + page->Caption());
  }
  const int controls = int(page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size());
  if (controls != FActiveBrowserRec.Controls) {
    FActiveBrowserRec.Controls = controls;
    LogFmt("ACTIVE_BROWSER | CONTROLS | %d", controls);
  }
  return FrameOfPage(page);
}

void TMainForm::SetTabIconForURL(const QString &AURL, int AImageIndex)
{
  for (int i = 0; i < FCurrentTabs->TabCount(); ++i) {
    const TBrowserFrame *frame = FrameOfPage(FCurrentTabs->TabData(i));
    if (frame && frame->CurrentURL().compare(AURL, Qt::CaseInsensitive) == 0) {
      FCurrentTabs->SetTabImageIndex(i, AImageIndex);
      return;
    }
  }
}

void TMainForm::CloseContextMenu()
{
  TBrowserFrame *browser = GetActiveBrowser();
  if (browser && browser->ContextMenu) {
    browser->ContextMenu->close();
    browser->ContextMenu = nullptr;
  }
}

void TMainForm::ShowPluginPanel(bool Visible, int AWidth)
{
  ExecuteHotKey(hkaHideMenu);
  const int total = Splitter->width();
  // A hidden column takes its splitter handle with it.
  pnlPlugin->setVisible(Visible);
  Splitter->handle(1)->setEnabled(Visible);
  if (Visible) {
    const int width = AWidth == 0 ? 300 : AWidth;
    Splitter->setHandleWidth(3);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: red; }"));
    Splitter->setSizes({qMax(0, total - width), width});
  } else {
    Splitter->setHandleWidth(0);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(button); }"));
    Splitter->setSizes({total, 0});
  }
}

// ---------------------------------------------------------------------------------------------
// Toolbar

void TMainForm::UpdateAddressBar(const QString &aURL)
{
  URLDisplay->UpdateAddressBar(aURL);
  UpdateNavButtons();
}

void TMainForm::UpdateNavButtons()
{
  TBrowserFrame *browser = GetActiveBrowser();
  btnBack->setEnabled(browser && browser->CanGoBack());
  btnForward->setEnabled(browser && browser->CanGoForward());
}

void TMainForm::UpdateReloadButton()
{
  TBrowserFrame *browser = GetActiveBrowser();
  const int index = FCurrentTabs->ActiveTabIndex();
  if (!browser || index < 0)
    return;
  const bool loading = browser->IsLoading();
  FCurrentTabs->SetTabSpinning(index, loading);
  FReloadMode = loading ? rmStop : rmReload;
  btnReload->SetGlyph(loading ? IconFont::Glyph::Stop : IconFont::Glyph::Reload);
}

void TMainForm::ToggleReload()
{
  TBrowserFrame *browser = GetActiveBrowser();
  if (!browser)
    return;
  if (FReloadMode == rmStop)
    browser->Browser()->Stop();
  else
    browser->Reload();
}

void TMainForm::UpdateFavoriteButton()
{
  TBrowserFrame *browser = GetActiveBrowser();
  const bool favorite = browser && FFavoritesManager->IsFavorite(browser->CurrentURL());
  URLDisplay->btnFavorite->SetGlyph(favorite ? IconFont::Glyph::FilledStar : IconFont::Glyph::Star);
  URLDisplay->btnFavorite->SetGlyphColor(favorite ? FavoriteBlue : QColor(Qt::black));
}

void TMainForm::UpdateTranslateButton()
{
  TBrowserFrame *browser = GetActiveBrowser();
  if (browser && FCurrentTabs->ActiveTabIndex() >= 0)
    URLDisplay->btnTranslate->setVisible(browser->CanTranslate());
}

void TMainForm::UpdateZoomIndicator()
{
  TBrowserFrame *browser = GetActiveBrowser();
  if (!browser || !browser->Browser()->Initialized())
    return;
  URLDisplay->btnZoom->setToolTip(QString::asprintf("Lupa: %.0f %%", browser->Browser()->ZoomFactor() * 100));
}

// ---------------------------------------------------------------------------------------------
// Tab-strip options

void TMainForm::ReadTabOptions()
{
  if (FUpdatingProperties)
    return;
  FUpdatingProperties = true;
  ckbSirkaTabText->setChecked(FCurrentTabs->SizeTabsByContent());
  chkBackgroundDoubleClickMaxmise->setChecked(FCurrentTabs->BackgroundDblClickMaximise());
  FUpdatingProperties = false;
}

void TMainForm::ApplyTabOptions()
{
  if (FUpdatingProperties)
    return;
  const bool inTitleBar = chkDisplayTopTabsInTitleBar->isChecked();
  FCurrentTabs->BeginUpdate();
  FCurrentTabs->SetSizeTabsByContent(ckbSirkaTabText->isChecked());
  FCurrentTabs->SetBackgroundDblClickMaximise(chkBackgroundDoubleClickMaxmise->isChecked());
  FCurrentTabs->SetSpinner(20, 135);
  FCurrentTabs->SetHideImagesWhileSpinning(true);
  FCurrentTabs->SetTitleBarMode(inTitleBar);
  FCurrentTabs->EndUpdate();
  // In the title bar the strip is the window's top edge: the window goes without a frame of its
  // own and the strip brings the window buttons.
  if (bool(windowFlags() & Qt::FramelessWindowHint) != inTitleBar) {
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, inTitleBar);
    if (visible)
      show();
  }
}

// ---------------------------------------------------------------------------------------------
// Address bar and security indicator

void TMainForm::BeginAddressEditing()
{
  URLDisplay->BeginAddressEditing();
  URLDisplay->inlURL->setFocus(Qt::OtherFocusReason);
  URLDisplay->inlURL->selectAll();
}

void TMainForm::RenderURLDisplay(const QString &AText) { URLDisplay->RenderURLDisplay(AText); }

void TMainForm::SetSecurityIndicator(TPageSecurityState AState)
{
  const TSecurityLook look = SecurityLook(AState);
  URLDisplay->SetSecurityIndicator(look.Glyph ? look.Glyph : IconFont::WarningGlyph(), look.Color,
                                   QString::fromUtf16(look.Hint));
}

// ---------------------------------------------------------------------------------------------
// Keyboard commands

void TMainForm::ExecuteHotKey(THotKeyAction AAction)
{
  TBrowserFrame *browser = GetActiveBrowser();
  if (!browser)
    return;
  LogFmt("HOTKEY | Frame=%p | Action=%s", static_cast<void *>(this),
         qUtf8Printable(HotKey::HotKeyActionName(AAction)));
  // The main menu opens and closes by its own command.
  if (AAction == hkaShowMenu)
    return;
  CloseContextMenu();
  switch (AAction) {
  case hkaNewTab:
    CreateNewTab(AboutBlank);
    break;
  case hkaNewWindow:
    FBankWindows->OpenNewWindow(QString());
    break;
  case hkaCloseTab:
    CloseActiveTab();
    break;
  case hkaCloseApp:
    close();
    break;
  case hkaNextTab:
    SwitchTab(1);
    break;
  case hkaPrevTab:
    SwitchTab(-1);
    break;
  case hkaFocusAddressBar:
    BeginAddressEditing();
    break;
  case hkaTab1:
  case hkaTab2:
  case hkaTab3:
  case hkaTab4:
  case hkaTab5:
  case hkaTab6:
  case hkaTab7:
  case hkaTab8:
    ActivateTabByIndex(AAction - hkaTab1);
    break;
  case hkaLastTab:
    ActivateTabByIndex(-1);
    break;
  case hkaReload:
    browser->Reload();
    break;
  case hkaReloadIgnoreCache:
    browser->ReloadIgnoreCache();
    break;
  case hkaGoBack:
    browser->GoBack();
    break;
  case hkaGoForward:
    browser->GoForward();
    break;
  case hkaPrint:
    browser->Print();
    break;
  case hkaDevTools:
    if (browser->Browser()->Initialized())
      browser->Browser()->OpenDevToolsWindow();
    break;
  case hkaViewSource:
    CreateNewTab(u"view-source:" + browser->CurrentURL());
    break;
  default:
    // hkaHideMenu only closes the menus; the commands of the menus, favorites, other windows,
    // find, translation and full screen are carried out by their own parts.
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Tab events

void TMainForm::BrowserTitleChanged(TBrowserFrame *ASender)
{
  const int index = TabIndexOfFrame(ASender);
  if (index < 0)
    return;
  const QString title = ASender->GetDocumentTitle();
  static_cast<TTabSheet *>(FCurrentTabs->TabData(index))->SetCaption(title.isEmpty() ? NewTabCaption : title);
  FCurrentTabs->SetTabCaption(index, title);
}

void TMainForm::BrowserURLChanged(TBrowserFrame *ASender)
{
  UpdateISTPState();
  // While the user types, the address stays as typed.
  if (!IsActiveFrame(ASender) || URLDisplay->Omnibox()->isVisible())
    return;
  URLDisplay->UpdateAddressBar(TarvoRouter().ToVirtual(ASender->CurrentURL()));
  RenderURLDisplay(URLDisplay->inlURL->text());
}

void TMainForm::BrowserNavStateChanged(TBrowserFrame *ASender)
{
  if (!IsActiveFrame(ASender))
    return;
  btnBack->setEnabled(ASender->CanGoBack());
  btnForward->setEnabled(ASender->CanGoForward());
  UpdateFavoriteButton();
}

void TMainForm::BrowserLoadingStateChanged(TBrowserFrame *ASender)
{
  const int index = TabIndexOfFrame(ASender);
  if (index >= 0)
    FCurrentTabs->SetTabSpinning(index, ASender->IsLoading());
  if (IsActiveFrame(ASender))
    UpdateReloadButton();
}

void TMainForm::BrowserNavigationStarting(TBrowserFrame *ASender, const QString &AURL)
{
  if (IsActiveFrame(ASender))
    URLDisplay->inlURL->setText(AURL);
}

void TMainForm::BrowserNewWindow(TBrowserFrame *ASender, const QString &AURL)
{
  Q_UNUSED(ASender);
  CreateNewTab(AURL, false, QString());
}

void TMainForm::BrowserOpenTab(const QString &AURL) { CreateNewTab(AURL, false, QString()); }

void TMainForm::BrowserCloseRequest(TBrowserFrame *ASender)
{
  const int index = TabIndexOfFrame(ASender);
  if (index >= 0)
    CloseTab(index);
}

void TMainForm::BrowserCanTranslate(TBrowserFrame *ASender)
{
  if (IsActiveFrame(ASender))
    URLDisplay->btnTranslate->setVisible(ASender->CanTranslate());
}

void TMainForm::BrowserHistoryAdd(TBrowserFrame *ASender, const QString &AURL, const QString &ATitle)
{
  Q_UNUSED(ASender);
  FHistoryManager->Add(AURL, ATitle);
}

void TMainForm::BrowserZoomChanged(TBrowserFrame *ASender)
{
  Q_UNUSED(ASender);
  UpdateZoomIndicator();
}

void TMainForm::BrowserContextMenuAction(TBrowserFrame *ASender, int AHasSelection, int AIsEditable,
                                         const QString &AData)
{
  Q_UNUSED(ASender);
  Q_UNUSED(AHasSelection);
  Q_UNUSED(AIsEditable);
  FBrowserURL = AData;
}

void TMainForm::BrowserStartupPageReady(TBrowserFrame *ASender, const QString &AURL)
{
  LogFmt("STARTUP | PAGE_READY | FRAME=%p", static_cast<void *>(ASender));
  LogLine(u"STARTUP | PAGE_READY | URL=" + AURL);
  LogFmt("STARTUP | PAGE_READY | INDEX=%d", FStartupIndex);
  LogLine(u"STARTUP | PAGE_READY | BROWSER=" +
          QStringLiteral("%1").arg(quintptr(ASender), 8, 16, QLatin1Char('0')).toUpper());
  LogFmt("STARTUP | PAGE_READY | FStartupLoading=%d", FStartupLoading ? 1 : 0);
  // The next tab is made after the engine's completion callback has returned.
  if (FStartupLoading)
    QTimer::singleShot(0, this, [this]() {
      if (FStartupLoading)
        OpenNextStartupURL();
    });
}

void TMainForm::BrowserSecurityChanged(TBrowserFrame *ASender)
{
  if (!IsActiveFrame(ASender))
    return;
  const TPageSecurityState state = ASender->SecurityState();
  SetSecurityIndicator(state);
  if (state == pssMixedContent && UserSetup().Security.BlockMixedContent && !ASender->MixedContentDialog()) {
    ASender->SetMixedContentDialog(true);
    // Not from inside the engine's request handling, which must not wait for the user.
    QTimer::singleShot(0, this, [this]() {
      QMessageBox box(QMessageBox::Warning, QStringLiteral("Zabezpečení stránky"),
                      QStringLiteral("Některé nezabezpečené prvky stránky byly zablokovány.\r\n\r\n"
                                     "Důvod: stránka je HTTPS, ale snažila se načíst HTTP obsah.\r\n"
                                     "Chování stránky může být omezené."),
                      QMessageBox::Ok, this);
      box.exec();
    });
  }
  if (state != FLastSecurityState) {
    FLastSecurityState = state;
    if (!URLDisplay->UserEditingURL())
      RenderURLDisplay(URLDisplay->inlURL->text());
  }
}
