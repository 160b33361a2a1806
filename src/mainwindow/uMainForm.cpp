/*
 * Builds the browser's main window from its parts and carries events between them. The tab host,
 * the address row and the bank services report through callbacks set here, and this class passes
 * the news on to the find bar, the zoom, the plugins and the window's title. Menu items, buttons
 * and keys meet in shared commands such as ExecuteHotKey, ToggleView and OpenInternalPage, which
 * look up the active tab when they run. The start-up pages wait for the queued WV_INITIALIZED
 * event. Teardown has a fixed order: outside callers first, then the auxiliary windows, the tabs
 * and finally the plugins.
 */
#include "mainwindow/uMainForm.h"

#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/AppMsgConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "browser/uSettingsBridge.h"
#include "commands/uFindBar.h"
#include "commands/uHotKey.h"
#include "commands/uMainActions.h"
#include "commands/uPageCommands.h"
#include "engine/uVirtualKey.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "favicons/uFaviconCache.h"
#include "favoritesbar/uBookmarkEditing.h"
#include "favoritesbar/uFavoritesBarFrame.h"
#include "history/uHistoryManager.h"
#include "mainwindow/uAddressRules.h"
#include "mainwindow/uAppActivity.h"
#include "mainwindow/uAppNotification.h"
#include "mainwindow/uBankBranding.h"
#include "mainwindow/uBankWindows.h"
#include "mainwindow/uFeedback.h"
#include "mainwindow/uFullScreenView.h"
#include "mainwindow/uMainStatusBar.h"
#include "mainwindow/uProcessContext.h"
#include "mainwindow/uStartupPages.h"
#include "mainwindow/uTabHost.h"
#include "mainwindow/uTabSheet.h"
#include "mainwindow/uURLDisplay.h"
#include "mainwindow/uWindowDownloads.h"
#include "mainwindow/uWindowPlugins.h"
#include "mainwindow/uWindowZoom.h"
#include "menus/uImageContextMenu.h"
#include "menus/uLinkContextMenu.h"
#include "menus/uMainMenu.h"
#include "menus/uPageContextMenu.h"
#include "omnibox/uOmniboxOverlay.h"
#include "passwords/uSavedSitesPopup.h"
#include "passwords/uTabPasswords.h"
#include "server/WebVersion.h"
#include "ui/uChromeTabs.h"
#include "ui/uGlyphButton.h"
#include "ui/uWindowEdgeResizer.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {
// Stands for a blank tab: CreateNewTab tells the tab host about it by this text, and
// OpenInternalPage treats a tab showing it as free for use.
const QString AboutBlank = QStringLiteral("about:blank");

// A control that takes typed text: Backspace is its own there.
bool TakesText(const QWidget *AWidget)
{
  // The input-method query catches controls that take text without being a QLineEdit, such as
  // multi-line editors. No widget at all counts as taking no text.
  return AWidget && (qobject_cast<const QLineEdit *>(AWidget) || AWidget->inputMethodQuery(Qt::ImEnabled).toBool());
}
} // namespace

TMainForm::TMainForm(TProcessContext &AContext, TBrowserFactory ABrowserFactory, const QString &AStartURL)
    : FContext(AContext), FStartURL(AStartURL), FStartupPages(new TStartupPages(this))
{
  setWindowTitle(QString::fromUtf16(AppConst::AppTitle));
  // Closing does not destroy the object; its lifetime stays with the code that created it.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // The default factory keeps its own copy of the environment value, so it does not refer to
  // AContext later.
  if (!ABrowserFactory)
    ABrowserFactory = [environment = AContext.Environment()]() { return CreateWebBrowser(environment); };
  // A copy stays here for the feedback window and the full-screen view, since the tab host takes
  // the other one by move below.
  FBrowserFactory = ABrowserFactory;
  // Has to come first: the tab host is given the splitter, the zoom the address row, and the
  // plugins the panel, all made here.
  CreateControls();
  FTabs = new TTabHost(this, Splitter, AContext.FaviconCache(), std::move(ABrowserFactory));
  FZoom = new TWindowZoom(this, FTabs, pnlAddress);
  // The menu exists only while it is open, so there is often nothing to update.
  connect(FZoom, &TWindowZoom::zoomShown, this, [this](double factor) {
    if (FMainMenu)
      FMainMenu->UpdateZoomValue(factor);
  });
  FPlugins = std::make_unique<TWindowPlugins>(
      AContext.PluginManager(), pnlPlugin, [this](bool visible, int width) { ShowPluginPanel(visible, width); }, this,
      [this]() { return FTabs->Frames(); }, AContext.PluginInstaller(), [this]() { return GetActiveBrowser(); });
  // Index 0 puts the strip above the address row, which CreateControls has already added.
  static_cast<QVBoxLayout *>(centralWidget()->layout())->insertWidget(0, FTabs->Strip());
  // The pages go in front of the plugin panel. ShowPluginPanel relies on this order: the pages are
  // index 0, and the panel with its handle is index 1.
  Splitter->insertWidget(0, FTabs->Pages());
  Splitter->setStretchFactor(0, 1);
  ConnectTabHost();
  ConnectStartupPages();
  ConnectAddressRow();
  // CreateNewTab connects each new tab to this object, so it must exist before the first tab
  // opens.
  FDownloads = new TWindowDownloads(this, pnlAddress->btnDownload, AContext.Downloads(), AContext.History(),
                                    [this]() { OpenInternalPage(QStringLiteral("tarvo://downloads")); });
  connect(pnlAddress->btnDownload, &QAbstractButton::clicked, FDownloads, &TWindowDownloads::TogglePopup);

  // The engine tells the window when it is ready (the call is queued; the window exists by then).
  AContext.WhenEnvironmentReady(this, [this]() {
    // event() receives this from the queue and calls OnWVInitialized, which opens the start-up
    // pages.
    QCoreApplication::postEvent(this, new QEvent(AppMsg::WV_INITIALIZED));
    // The handle once the window has been shown: made here, it would hold up the first page.
    QTimer::singleShot(0, this, [this]() {
      LogFmt("Odeslána WV_INITIALIZED pro MainForm.Handle: %llu", quint64(winId()));
    });
  });

  // Sizes scaled to the screen, the icon font for the icon buttons.
  ApplyScaledSizes();
  // Each font is copied and only its family replaced, so the pixel size that ApplyScaledSizes has
  // just set is kept.
  for (TGlyphButton *button : findChildren<TGlyphButton *>()) {
    QFont font = button->font();
    font.setFamily(IconFont::IconFontName());
    button->setFont(font);
  }

  // Keys typed in the window's own controls go through the key table first.
  qApp->installEventFilter(this);

  pnlAddress->SetSuggestionSources(AContext.History(), AContext.FaviconCache());
  // One finished icon can concern three places: tabs that show the address, the omnibox list and
  // the favorites bar.
  AContext.AddFaviconListener(this, [this](const QString &url, int index) {
    FTabs->SetTabIconForURL(url, index);
    pnlAddress->Omnibox()->NotifyFaviconReady(url, index);
    FFavoritesBar->RefreshIcons();
  });
  // The other windows' messages, the window's title and icon by bank, the application hook.
  CreateBankServices();
  // The actions must exist before the window is first shown, because FormShow writes their
  // captions.
  CreateCommands();

  ConnectFavoritesBar();
  SetUpTabStrip();
  // The plugin column stays closed until a plugin shows its panel.
  ShowPluginPanel(false, 0);
  ApplyStartPosition();
  FinishLayout();
}

TMainForm::~TMainForm()
{
  // Nobody reaches the window any more while it is taken apart.
  disconnect(qApp, nullptr, this, nullptr);
  // The callbacks in both objects reach into this window's controls, so they go while those
  // controls still stand.
  FBankWindows.reset();
  FAppActivity.reset();
  qApp->removeEventFilter(this);
  FStartupPages->Stop();
  // Their pages use the profile as the tabs do.
  CloseAuxiliaryWindows();
  // A feedback window closed just now deletes itself only later, from the event loop. Deleting it
  // directly ends its browser before the tabs go; a pointer whose window is already gone is null,
  // and deleting that does nothing.
  for (const QPointer<TfrmFeedback> &feedback : std::as_const(FFeedbackWindows))
    delete feedback.data();
  delete FFullScreenView.data();
  // The tabs go first: their browsers use the process's favicon cache and report to this window
  // until they are gone.
  FTabs->DestroyAll();
  // The plugin column is a child of this window: the host panel leaves it first.
  FPlugins.reset();
}

// ---------------------------------------------------------------------------------------------
// Creation

void TMainForm::CreateControls()
{
  // The rows are added from top to bottom: address, favorites, find bar and splitter. The tab
  // strip is put on top later, when the tab host exists.
  auto *client = new QWidget(this);
  client->setObjectName(QStringLiteral("pnlClient"));
  auto *column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlAddress = new TAddressRow(client, FContext.Favorites());
  column->addWidget(pnlAddress);

  pnlFavorite = new QFrame(client);
  pnlFavorite->setObjectName(QStringLiteral("pnlFavorite"));
  pnlFavorite->setStyleSheet(
      QStringLiteral("#pnlFavorite { background: white; border-bottom: 1px solid #DADCE0; }"));
  column->addWidget(pnlFavorite);
  auto *favorites = new QVBoxLayout(pnlFavorite);
  favorites->setContentsMargins(0, 0, 0, 1); // the edge line stays visible
  favorites->setSpacing(0);
  FFavoritesBar = new TFavoritesBarFrame(pnlFavorite);
  favorites->addWidget(FFavoritesBar, 0, Qt::AlignTop);

  FFindBar = new TFindBar(client);
  column->addWidget(FFindBar);

  Splitter = new QSplitter(Qt::Horizontal, client);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setChildrenCollapsible(true);
  // For now the only widget in the splitter; the constructor inserts the pages before it.
  pnlPlugin = new QWidget(Splitter);
  pnlPlugin->setObjectName(QStringLiteral("pnlPlugin"));
  Splitter->addWidget(pnlPlugin);
  // The stretch factor gives the splitter the height the rows above leave over.
  column->addWidget(Splitter, 1);
  setCentralWidget(client);

  StatusBar = new TMainStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  setStatusBar(StatusBar);
  // A press on the status bar counts as a press outside the menus.
  StatusBar->OnMouseDown = [this]() { CloseMenus(); };

  FEdgeResizer = new TWindowEdgeResizer(this, 5);
}

void TMainForm::ConnectTabHost()
{
  // The callbacks named "Active" concern the tab on show, so they may update the address row and
  // the zoom directly. The rest, such as history entries or page-opened tabs, act on the window's
  // data.
  FTabs->OnActiveTabChanged = [this](TBrowserFrame *frame, bool awaitingAddress) {
    ActiveTabChanged(frame, awaitingAddress);
  };
  FTabs->OnActiveURLChanged = [this](TBrowserFrame *) { pnlAddress->ShowURL(); };
  FTabs->OnActiveNavStateChanged = [this](TBrowserFrame *) {
    pnlAddress->UpdateNavButtons();
    pnlAddress->UpdateFavoriteButton();
  };
  FTabs->OnActiveLoadingStateChanged = [this](TBrowserFrame *) {
    pnlAddress->UpdateReloadButton();
    // A new tab's browser is made after it became active: its zoom shows once it loads.
    FZoom->UpdateDisplays();
  };
  // The address the user or the program asked for shows while it loads.
  FTabs->OnActiveNavigationStarting = [this](TBrowserFrame *, const QString &) { pnlAddress->ShowURL(); };
  FTabs->OnActiveCanTranslate = [this](TBrowserFrame *) { pnlAddress->UpdateTranslateButton(); };
  FTabs->OnActiveZoomChanged = [this](TBrowserFrame *) { FZoom->UpdateDisplays(); };
  FTabs->OnActiveSecurityChanged = [this](TBrowserFrame *frame) { ActiveSecurityChanged(frame); };
  FTabs->OnAddressesChanged = [this]() { UpdateISTPState(); };
  FTabs->OnLastTabClose = [this]() { close(); };
  FTabs->OnOpenTab = [this](const QString &url) { CreateNewTab(url); };
  // The mark tells this tab from one the user opened. CreateNewTab may give no tab, and then there
  // is nothing to mark.
  FTabs->OnPageOpensTab = [this](const QString &url) {
    if (TBrowserFrame *tab = CreateNewTab(url))
      tab->SetOpenedByPage();
  };
  FTabs->OnHistoryAdd = [this](const QString &url, const QString &title) { FContext.History()->Add(url, title); };
  FTabs->OnHotKey = [this](THotKeyAction action) { ExecuteHotKey(action); };
  // The two flags come as integers; anything but 0 counts as true.
  FTabs->OnContextMenuAction = [this](TBrowserFrame *frame, int selection, int editable, const QString &data) {
    ContextMenuTarget(frame, selection != 0, editable != 0, data);
  };
  FTabs->OnActivePageReady = [this](TBrowserFrame *frame, const QString &url) { FPlugins->PageReady(frame, url); };
  FTabs->OnActivePluginData = [this](TBrowserFrame *, const QHash<QString, QString> &fields) {
    FPlugins->PluginData(fields);
  };
  FTabs->OnProcessDownload = [this](const QString &input, QString &output) { output = FPlugins->ProcessDownload(input); };
  FTabs->OnPluginInstall = [this](const QString &name) { FPlugins->Install(name); };
  FTabs->OnPluginUninstall = [this](const QString &name) { FPlugins->Uninstall(name); };
  FTabs->OnPluginSetup = [this](const QString &name) { FPlugins->Setup(name); };
  FTabs->Strip()->OnNewButtonClick = [this]() { CreateNewTab(AboutBlank); };
}

void TMainForm::ConnectAddressRow()
{
  pnlAddress->SetCloseMenus([this]() { CloseMenus(); });
  // A reference, so the callbacks set below land in the address row's own rules and not in a copy.
  TAddressRules &rules = pnlAddress->Rules();
  rules.GetActiveBrowser = [this]() { return GetActiveBrowser(); };
  rules.CreateNewTab = [this](const QString &url, bool allowSearch, const QString &section) {
    return CreateNewTab(url, allowSearch, section);
  };
  // FBankWindows does not exist yet at this point; the lambda looks it up when it is called, after
  // CreateBankServices has run.
  rules.OpenNewWindow = [this](const QString &url) { FBankWindows->OpenNewWindow(url); };
  connect(pnlAddress->URLDisplay->btnZoom, &QAbstractButton::clicked, FZoom, &TWindowZoom::ShowPopup);
  connect(pnlAddress->URLDisplay->btnPasswords, &QAbstractButton::clicked, this, &TMainForm::ShowSavedPasswords);
}

void TMainForm::ConnectFavoritesBar()
{
  FFavoritesBar->AttachManager(FContext.Favorites(), FContext.FaviconCache());
  FFavoritesBar->OnFavoriteClick = [this](const QString &url, quint8 bank, TFavoriteOpenMode mode) {
    FBankWindows->OpenFavorite(url, mode, bank);
  };
  // The item is passed on by its ID, and the dialog opens at the mouse.
  FFavoritesBar->OnFavoriteEdit = [this](TFavoriteItem *item) {
    BookmarkEditing::EditFavorite(this, *FContext.Favorites(), FContext.FaviconCache(), item->ID, QCursor::pos());
  };
}

void TMainForm::ApplyScaledSizes()
{
  // Runs in the constructor and again whenever the window changes screen, so each size is worked
  // out from its 96-dpi value and not from the current one. At 120 dpi the favorites row becomes
  // 32 * 120 / 96 = 40 pixels high.
  pnlAddress->ApplyScaledSizes([this](int pixels) { return Scaled(pixels); });
  for (TGlyphButton *button : findChildren<TGlyphButton *>()) {
    QFont font = button->font();
    font.setPixelSize(Scaled(13));
    button->setFont(font);
  }
  pnlFavorite->setFixedHeight(Scaled(32));
  StatusBar->setFixedHeight(Scaled(19));
  FTabs->Strip()->setFixedHeight(Scaled(30));
  // Turns the integer scaling back into a factor: at 120 dpi Scaled(96) is 120, which gives 1.25.
  FTabs->Strip()->SetScale(Scaled(96) / 96.0);
  FEdgeResizer->SetMargin(Scaled(5));
}

void TMainForm::CreateBankServices()
{
  const int bank = AppParams::Bank();
  FBankWindows = std::make_unique<TBankWindows>(this, bank);
  // The callbacks are set before Open makes the window reachable, so the first message already
  // finds them.
  FBankWindows->GetActiveBrowser = [this]() { return GetActiveBrowser(); };
  FBankWindows->CreateNewTab = [this](const QString &url) { CreateNewTab(url); };
  FBankWindows->OpenWindow = [this](const QString &url) { FContext.OpenWindow(url); };
  FBankWindows->UpdateFavoriteStar = [this]() { pnlAddress->UpdateFavoriteButton(); };
  // The result can be ignored: Open logs its own failure, and the window works without the
  // messenger, only unreachable for the others.
  FBankWindows->Open(AppParams::WindowClassName(AppParams::LaunchMode()));

  FBankBranding = std::make_unique<TBankBranding>(this, bank);
  // No tab exists yet, so with bank colours on this sets the default title and icon.
  FBankBranding->ApplyBankBranding();

  FAppActivity = std::make_unique<TAppActivity>();
  FAppActivity->Overlay = [this]() -> QWidget * { return pnlAddress->Omnibox(); };
  FAppActivity->CloseOverlay = [this]() { pnlAddress->Omnibox()->CloseOverlay(); };
  FAppActivity->CloseMenus = [this]() {
    // A press closes the menu before its target sees it: when that target is the menu button,
    // its release must not open the menu again. The mark lasts while the press is delivered.
    if (FMainMenu) {
      // The menu button's pressed handler copies this mark, because the timer clears it again
      // before the mouse is released.
      FMenuClosedByPress = true;
      QTimer::singleShot(0, this, [this]() { FMenuClosedByPress = false; });
    }
    CloseMenus();
  };
  FAppActivity->MainMenu = [this]() -> QWidget * { return FMainMenu; };
  // The submenu belongs to the main menu, so without that menu there is none to ask for.
  FAppActivity->SubMenu = [this]() -> QWidget * { return FMainMenu ? FMainMenu->SubMenu() : nullptr; };
  FAppActivity->WatchPopup(pnlAddress->Omnibox());
}

void TMainForm::UpdateISTPState()
{
  // The addresses of all tabs are gathered, not just the active one's: an ISTP page in a
  // background tab counts too.
  QStringList urls;
  for (const TBrowserFrame *frame : FTabs->Frames())
    urls << frame->CurrentURL();
  FBankBranding->UpdateISTPState(urls);
}

void TMainForm::SetUpTabStrip()
{
  TChromeTabs *strip = FTabs->Strip();
  strip->SetInactiveTabOpacity(210);
  // These two start from the strip's own values. FormShow replaces the first if the settings
  // differ.
  FTabOptions.SizeTabsByContent = strip->SizeTabsByContent();
  FTabOptions.BackgroundDblClickMaximise = strip->BackgroundDblClickMaximise();
  // The window is created with the frame the settings ask for, so it never changes while it
  // first appears.
  FTabOptions.InTitleBar = !UserSetup().Design.TitleBarVisible;
  ApplyTabOptions();
}

void TMainForm::ApplyTabOptions()
{
  TChromeTabs *strip = FTabs->Strip();
  // The changes between BeginUpdate and EndUpdate belong together as one update of the strip.
  strip->BeginUpdate();
  strip->SetSizeTabsByContent(FTabOptions.SizeTabsByContent);
  strip->SetBackgroundDblClickMaximise(FTabOptions.BackgroundDblClickMaximise);
  strip->SetSpinner(20, 135);
  strip->SetHideImagesWhileSpinning(true);
  strip->SetTitleBarMode(FTabOptions.InTitleBar);
  strip->EndUpdate();
  // In the title bar the strip is the window's top edge: the window goes without a frame of its
  // own and the strip brings the window buttons.
  if (bool(windowFlags() & Qt::FramelessWindowHint) != FTabOptions.InTitleBar) {
    // Changing a window flag hides a visible window, so it is shown again, but only if it was
    // visible. In the constructor it therefore stays hidden. The comparison above avoids this
    // whole step when the frame is already right.
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, FTabOptions.InTitleBar);
    if (visible)
      show();
  }
}

void TMainForm::ApplyStartPosition()
{
  // The fallback size. It stays when the window starts maximised or when the saved width or height
  // is not above zero; in the second case the saved position is still used.
  resize(Scaled(1024), Scaled(700));
  const TStartPositionSetup &position = UserSetup().General.StartPosition;
  if (position.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  // The same geometry as saved: the window's own area, without the frame the desktop adds.
  if (position.Width > 0 && position.Height > 0)
    setGeometry(position.Left, position.Top, position.Width, position.Height);
  else
    move(position.Left, position.Top);
}

void TMainForm::FinishLayout()
{
  // Runs at the end of the constructor, when the plugins and the address row it asks are ready.
  pnlAddress->ApplyGlyphs();
  StatusBar->SetPluginMark(TFaviconCache::RenderGlyph(IconFont::Glyph::Puzzle, IconFont::IconFontName(), 12,
                                                      16, QColor(0x1A, 0x73, 0xE8)));
  StatusBar->SetBank(AppParams::Bank());
  StatusBar->SetPluginsLoaded(FPlugins->HasPlugins());
}

// ---------------------------------------------------------------------------------------------
// Showing, closing, window events

void TMainForm::showEvent(QShowEvent *AEvent)
{
  QMainWindow::showEvent(AEvent);
  // The native window is made anew when the title bar comes or goes.
  if (QWindow *handle = windowHandle(); handle && handle != FScaledWindow) {
    // Remembered so that showing the same native window again does not connect screenChanged a
    // second time.
    FScaledWindow = handle;
    connect(handle, &QWindow::screenChanged, this, [this]() { ApplyScaledSizes(); });
  }
  // Show events also come after a restore or a change of the frame; the settings are applied at
  // the first one only.
  if (!FFormShown) {
    FFormShown = true;
    FormShow();
  }
}

void TMainForm::FormShow()
{
  const TDesignSetup &design = UserSetup().Design;
  // The strip is rebuilt only when the setting differs from the value SetUpTabStrip took from it.
  if (FTabOptions.SizeTabsByContent != design.ChromeTabWidth) {
    FTabOptions.SizeTabsByContent = design.ChromeTabWidth;
    ApplyTabOptions();
  }
  StatusBar->setVisible(design.StatusBarVisible);
  pnlFavorite->setVisible(design.BookmarksBarVisible);
  // The captions depend on the settings just applied, so they follow them.
  UpdateToggleCaptions();
  // Its worker would compete with the first page for the processor.
  FContext.AfterFirstPage(this, [this]() { StartServerInfoRequest(); });
  StatusBar->SetPanelText(TMainStatusBar::spLaunchMode,
                          AppParams::LaunchModeStatusText(AppParams::LaunchMode()));
  StatusBar->SetBank(AppParams::Bank());
  pnlAddress->HideNotifications();
}

void TMainForm::StartServerInfoRequest()
{
  // The answer comes later, and the window may have been deleted by then. The guarded pointer
  // turns null in that case and the result is dropped.
  QPointer<TMainForm> form(this);
  RequestServerInfoAsync(ServerInfoURL(), [form](const TServerInfoResult &result) {
    if (!form)
      return;
    TServerInfoHandlers handlers;
    handlers.PostMessage = [form](QEvent::Type message, int wParam) {
      TAppNotification::Post(form, message, wParam);
    };
    // The plugins get the handlers before the result is applied, so both report through the same
    // route to this window.
    form->FPlugins->SetServerInfoHandlers(handlers);
    ApplyServerInfo(result, handlers);
  });
}

void TMainForm::resizeEvent(QResizeEvent *AEvent)
{
  QMainWindow::resizeEvent(AEvent);
  FormResize();
}

// An open menu was placed for the old layout, so it is closed instead of moved.
// TAppNotification::Handle gets this method as a callback as well.
void TMainForm::FormResize() { CloseMenus(); }

TStartPositionSetup TMainForm::CurrentPlacement() const
{
  // Where the window returns to from maximised; its frame is the desktop's and not saved, so a
  // window with a title bar does not grow by it at every start.
  const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
  // The order is that of TStartPositionSetup: maximised, left, top, width, height.
  // ApplyStartPosition reads the same values back.
  return {isMaximized(), normal.left(), normal.top(), normal.width(), normal.height()};
}

int TMainForm::Scaled(int APixels) const
{
  // The integer division drops the fraction: 13 pixels at 120 dpi give 1560 / 96 = 16. With no
  // screen at all the density is taken as 96, which leaves sizes unchanged.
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
  // Events arrive before CreateControls has made the address row: setting the title in the
  // constructor already sends one. Hence the test of the pointer first.
  if (pnlAddress && TAppNotification::Handle(AEvent, {pnlAddress->btnNewVer, pnlAddress->btnWarning,
                                                      pnlAddress->btnPluginInfo,
                                                      [this]() { OpenInternalPage(QStringLiteral("tarvo://news")); },
                                                      [this]() { FormResize(); }}))
    return true;
  return QMainWindow::event(AEvent);
}

void TMainForm::closeEvent(QCloseEvent *AEvent)
{
  // A window can be asked to close more than once; the settings are written the first time.
  if (!FSettingsSaved) {
    FSettingsSaved = true;
    // The window closes all the same when the file cannot be written.
    SaveUserSetup();
  }
  // An open omnibox is a window of its own and would keep the program running; so would the
  // feedback windows and the full-screen view.
  pnlAddress->Omnibox()->CloseOverlay();
  // The same call is made in the destructor for a window that is deleted without being closed.
  CloseAuxiliaryWindows();
  AEvent->accept();
}

bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // Qt sends ShortcutOverride first and the key press after it; both have to pass KeyPreview for a
  // window key to win over a control's own use of it.
  if (AEvent->type() == QEvent::ShortcutOverride || AEvent->type() == QEvent::KeyPress) {
    // The application's filter also sees events of objects that are not widgets, such as the
    // native window. The cast gives null for them, so they pass through.
    auto *widget = qobject_cast<QWidget *>(AWatched);
    const QWidget *focus = QApplication::focusWidget();
    // Pages report their keys through their tab. The address is typed in the overlay, a window of
    // its own: its keys are the window's too.
    const bool ours = widget && (widget->window() == this || widget->window() == pnlAddress->Omnibox());
    // With the focus inside a page the tab reports the key through OnHotKey. Handling it here too
    // would run the command twice.
    if (ours && !(focus && FTabs->Pages()->isAncestorOf(focus)) &&
        KeyPreview(AEvent))
      return true;
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

bool TMainForm::KeyPreview(QEvent *AEvent)
{
  auto *key = static_cast<QKeyEvent *>(AEvent);
  // Keys that type or edit stay with the focused control; Backspace alone goes back only where
  // no text is typed (pages never pass it on).
  const bool backspaceBack = key->key() == Qt::Key_Backspace && !(key->modifiers() & ~Qt::KeypadModifier) &&
                             !TakesText(QApplication::focusWidget());
  if (!backspaceBack && !VirtualKey::IsAccelerator(key->key(), key->modifiers(), key->text()))
    return false;
  // 0 means the key has no virtual-key code, and it is then left to the focused control.
  const int virtualKey = VirtualKey::FromQtKey(key->key(), key->nativeScanCode());
  // Holds nothing useful until FindHotKey has returned true, and is read only after that.
  THotKeyAction action;
  if (virtualKey == 0 || !HotKey::FindHotKey(virtualKey, VirtualKey::ModifierBits(key->modifiers()), action))
    return false;
  if (AEvent->type() == QEvent::ShortcutOverride) {
    AEvent->accept(); // no shortcut and no edit control claims it; the key press follows
    return true;
  }
  // Reached for the key press only, so one stroke runs the command once although two events came.
  ExecuteHotKey(action);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Start-up pages

bool TMainForm::StartupLoading() const { return FStartupPages->Loading(); }

void TMainForm::OnWVInitialized()
{
  LogLine(QStringLiteral("STARTUP | WV_INITIALIZED"));
  // Start-up pages open only in a window that has no tab yet, so a repeated or late event adds
  // nothing.
  if (FTabs->Count() == 0)
    FStartupPages->Begin(AppParams::CleanStartURL(FStartURL), UserSetup().StartupURLs);
}

void TMainForm::ConnectStartupPages()
{
  // The three signals mark the stages of start-up: a log entry before a page is opened, a tab for
  // each address, and the focus at the end.
  connect(FStartupPages, &TStartupPages::aboutToOpen, this, [this]() {
    if (TBrowserFrame *active = GetActiveBrowser())
      LogFmt("STARTUP | ACTIVE_FRAME=%p | URL=%s", static_cast<void *>(active),
             qUtf8Printable(active->CurrentURL()));
    else
      LogLine(QStringLiteral("STARTUP | ACTIVE BROWSER | NIL"));
  });
  connect(FStartupPages, &TStartupPages::openTab, this, [this](const QString &url) {
    CreateNewTab(url);
    const QWidget *focus = focusWidget();
    QString control = QStringLiteral("NIL");
    // The log names the focused control by its object name, or by its class when it has none;
    // "NIL" stands for no focus at all.
    if (focus)
      control = focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className())
                                              : focus->objectName();
    LogLine(u"FOCUS | ActiveControl=" + control);
  });
  connect(FStartupPages, &TStartupPages::finished, this, [this]() {
    // Run from the event loop, after the other handlers of this signal have finished, so that the
    // menu button is the last to take the focus.
    QTimer::singleShot(0, this, [this]() { pnlAddress->btnMenu->setFocus(Qt::OtherFocusReason); });
  });
  // Two parties wait for this report: the start-up sequence and the process context.
  FTabs->OnStartupPageReady = [this](TBrowserFrame *frame, const QString &url) {
    FStartupPages->PageReady(frame, url);
    FContext.PageReady();
  };
}

// ---------------------------------------------------------------------------------------------
// Tabs

int TMainForm::PageCount() const { return FTabs->Count(); }

TBrowserFrame *TMainForm::CreateNewTab(const QString &aURL, bool AllowSearch,
                                       const QString &NavigationSection)
{
  // The lambda sets up the tab and refers to the arguments by reference, so it is valid only while
  // AddTab runs. Inside it the plugin lists, passwords, pop-up blocker and downloads are attached
  // before StartBrowser, and the address is loaded last.
  return FTabs->AddTab(aURL == AboutBlank, NavigationSection, [&](TBrowserFrame *frame) {
    FPlugins->CopyLists(frame);
    frame->CreateContextMenu = [this](TContextMenuKind kind) -> QWidget * { return CreateContextMenu(kind); };
    // The settings page's save keeps the window where it is now.
    auto *settingsBridge = new TSettingsBridge(*frame);
    // An exception from SaveSettings passes on to the bridge; SaveUserSetup, by contrast, catches
    // and logs it.
    settingsBridge->SaveSettings = [this]() {
      SaveSettings(UserSetup(), CurrentPlacement(), SettingsFileName());
    };
    AttachPasswords(frame);
    frame->PopupBlocker = FContext.PopupBlocker();
    FDownloads->ConnectFrame(frame);
    frame->StartBrowser();
    // With AllowSearch the text goes through the same rules as input typed in the address row;
    // otherwise it is loaded as it stands.
    if (AllowSearch)
      pnlAddress->Rules().NavigateInput(aURL, frame, amCurrentTab);
    else
      frame->Navigate(aURL);
  });
}

void TMainForm::AttachPasswords(TBrowserFrame *AFrame)
{
  // Without a password store the tab gets no password handling, and ShowSavedPasswords does
  // nothing either.
  if (!FContext.Passwords())
    return;
  const TSecuritySetup &security = UserSetup().Security;
  auto *passwords = new TTabPasswords(AFrame, FContext.Passwords(), security.SavePassword, security.AutoFillPassword);
  // A background tab reports here too, but the address row shows the key of the active tab alone.
  connect(passwords, &TTabPasswords::KeyIconChanged, this, [this, AFrame]() {
    if (AFrame == FTabs->ActiveFrame())
      pnlAddress->UpdatePasswordButton();
  });
}

void TMainForm::ShowSavedPasswords()
{
  if (!FContext.Passwords())
    return;
  TGlyphButton *key = pnlAddress->URLDisplay->btnPasswords;
  auto *popup = new TSavedSitesPopup(this, FContext.Passwords());
  // The popup hangs from the lower left corner of the key button.
  popup->ShowAt(key->mapToGlobal(QPoint(0, key->height())));
}

void TMainForm::OpenInternalPage(const QString &AVirtualURL, const QString &ASuffix)
{
  const TTarvoRouter &router = TarvoRouter();
  // Resolving and then turning the result back into the virtual form gives one spelling to compare
  // with, whichever form the caller used.
  const QString resolved = router.Resolve(AVirtualURL);
  const QString wanted = router.ToVirtual(resolved);
  // Only a "#section" is a section; a "?query" just goes with the address.
  const QString section = ASuffix.startsWith(u'#') ? ASuffix.mid(1) : QString();
  // An empty address counts as blank as well, as a tab has before its first page.
  const auto isBlank = [](const QString &AURL) { return AURL.isEmpty() || AURL == AboutBlank; };
  // The page is looked for in three steps: a tab that already shows it is activated, a blank or
  // still loading active tab is reused, and only then is a new tab made.
  for (int i = 0; i < FTabs->Count(); ++i) {
    TBrowserFrame *frame = FTabs->FrameAt(i);
    const QString url = frame ? frame->CurrentURL() : QString();
    if (isBlank(url) || router.ToVirtual(url).compare(wanted, Qt::CaseInsensitive) != 0)
      continue;
    FTabs->ActivateTabByIndex(i);
    // A tab found here is not loaded again. The suffix "#oaplikaci" selects the section
    // "oaplikaci" in it, while a "?" suffix has no effect on it.
    if (!section.isEmpty())
      frame->SelectSection(section);
    return;
  }
  TBrowserFrame *active = GetActiveBrowser();
  if (active && (isBlank(active->CurrentURL()) || active->IsLoading())) {
    // Stored before Navigate, so the section is known when the page loads.
    if (!section.isEmpty())
      active->SetNavigationSection(section);
    active->Navigate(resolved + ASuffix);
    return;
  }
  CreateNewTab(resolved + ASuffix, false, section);
}

void TMainForm::ActiveTabChanged(TBrowserFrame *AFrame, bool AAwaitingAddress)
{
  // A new blank tab waits for an address.
  if (AAwaitingAddress)
    pnlAddress->BeginAddressEditing();
  // The address row, the find bar, the zoom and the actions all describe the active tab, so each
  // must be switched over here.
  pnlAddress->ShowFrame(AFrame);
  FFindBar->Attach(AFrame);
  FZoom->UpdateDisplays();
  UpdateActionStates();
}

void TMainForm::ActivateTabSheet(TTabSheet *APage) { FTabs->ActivatePage(APage); }

void TMainForm::ActivateTabByIndex(int AIndex) { FTabs->ActivateTabByIndex(AIndex); }

TBrowserFrame *TMainForm::GetActiveBrowser()
{
  // The lookup itself is the last line; the rest is for the log. This method is called very often,
  // so FActiveBrowserRec keeps the last logged values and a line is written only when one changes.
  // The result is null when no page is active, and callers have to test it.
  const int pageIndex = FTabs->Pages()->currentIndex();
  if (pageIndex != FActiveBrowserRec.PageIndex) {
    FActiveBrowserRec.PageIndex = pageIndex;
    LogFmt("ACTIVE_BROWSER | ACTIVE_PAGE_IDX | %d", pageIndex);
  }
  const TTabSheet *page = FTabs->ActivePage();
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
  return FTabs->ActiveFrame();
}

void TMainForm::CloseContextMenu()
{
  TBrowserFrame *browser = GetActiveBrowser();
  // The pointer is cleared after closing, so a second call finds nothing to close.
  if (browser && browser->ContextMenu) {
    browser->ContextMenu->close();
    browser->ContextMenu = nullptr;
  }
}

void TMainForm::ShowPluginPanel(bool Visible, int AWidth)
{
  // Closes open menus through the common command. When the constructor calls this method there is
  // no tab yet, and ExecuteHotKey returns without doing anything.
  ExecuteHotKey(hkaHideMenu);
  const int total = Splitter->width();
  // A hidden column takes its splitter handle with it.
  pnlPlugin->setVisible(Visible);
  // Handle 1 is the one in front of the splitter's second widget, the plugin panel.
  Splitter->handle(1)->setEnabled(Visible);
  if (Visible) {
    // A width of 0 asks for the default. With 1000 pixels in all, the sizes become 700 and 300; a
    // panel wider than the total leaves the pages 0 and not a negative size.
    const int width = AWidth == 0 ? 300 : AWidth;
    Splitter->setHandleWidth(3);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: red; }"));
    Splitter->setSizes({qMax(0, total - width), width});
  } else {
    // The handle's width and colour are both undone, so no stripe stays at the edge.
    Splitter->setHandleWidth(0);
    Splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: palette(button); }"));
    Splitter->setSizes({total, 0});
  }
}

void TMainForm::ActiveSecurityChanged(TBrowserFrame *AFrame)
{
  // The state is shown on every change; the message box below appears only for mixed content that
  // the settings block.
  pnlAddress->ShowSecurityState();
  if (AFrame->SecurityState() != pssMixedContent || !UserSetup().Security.BlockMixedContent ||
      AFrame->MixedContentDialog())
    return;
  // Set before the box is queued, so further security changes in the meantime do not queue another
  // one for this tab.
  AFrame->SetMixedContentDialog(true);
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

// ---------------------------------------------------------------------------------------------
// Commands that the menus, the buttons and the keyboard share

void TMainForm::ShowMainMenu()
{
  LogFmt("MENU_OPEN | USER_EDITING=%d", pnlAddress->URLDisplay->hasFocus() ? 1 : 0);
  LogFmt("MENU_OPEN | OMNIBOX_VISIBLE=%d", pnlAddress->Omnibox()->isVisible() ? 1 : 0);
  // The command works as a switch: with the menu open it closes it and stops.
  if (FMainMenu) {
    CloseMainMenu();
    return;
  }
  TMainMenuSources sources;
  if (FPlugins->HasPlugins()) {
    // The entries keep the order of GetPlugins, because the menu hands back only an index, and
    // both callbacks below use it on that same list.
    for (const TPlugin &plugin : FContext.PluginManager()->GetPlugins())
      sources.Plugins.append({QPixmap::fromImage(plugin.Icon), plugin.VersionInfo.DisplayName, plugin.Enabled});
    sources.OnPluginToggle = [this](int index, bool enabled) {
      FContext.PluginManager()->SetPluginEnabled(index, enabled);
    };
    sources.OnPluginClick = [this](int index) { ShowPluginSetup(index); };
  }
  sources.ZoomIn = [this]() { FZoom->Step(1); };
  sources.ZoomOut = [this]() { FZoom->Step(-1); };
  sources.ZoomFullScr = [this]() { ExecuteHotKey(hkaFullScreenWindow); };
  sources.IsAdmin = UserSetup().IsAdmin;
  FMainMenu = TfrmBaseMenu::Create<TfrmMainMenu>(this, *ActionManager, std::move(sources));
  // Clears the pointer when the menu closes by itself, so that later zoom updates and
  // CloseMainMenu do not touch it.
  FMainMenu->OnClose = [this]() { FMainMenu = nullptr; };
  // The activity watcher has to know the menu before it appears.
  FAppActivity->WatchPopup(FMainMenu);
  FMainMenu->ShowBelow(pnlAddress->btnMenu);
  // The menu has just been made and does not know the zoom yet; later changes reach it through
  // zoomShown.
  if (TBrowserFrame *frame = GetActiveBrowser())
    FMainMenu->UpdateZoomValue(frame->Browser()->ZoomFactor());
}

TfrmMainMenu *TMainForm::MainMenu() const { return FMainMenu; }

void TMainForm::CloseMainMenu()
{
  if (!FMainMenu)
    return;
  FMainMenu->close();
  // OnClose may have cleared this already; setting it again leaves it null in either case.
  FMainMenu = nullptr;
}

void TMainForm::CloseMenus()
{
  CloseMainMenu();
  CloseContextMenu();
}

void TMainForm::EditBookmarkOfPage()
{
  // A tab without an address has nothing to bookmark.
  TBrowserFrame *frame = GetActiveBrowser();
  if (!frame || frame->CurrentURL().isEmpty())
    return;
  pnlAddress->UpdateFavoriteButton();
  const TGlyphButton *star = pnlAddress->URLDisplay->btnFavorite;
  // The window may be gone when the dialog returns.
  QPointer<TMainForm> self(this);
  // The dialog gets the lower right corner of the star as its position, in screen coordinates.
  BookmarkEditing::EditPageBookmark(this, *FContext.Favorites(), FContext.FaviconCache(), frame->CurrentURL(),
                                    frame->GetDocumentTitle(), star->mapToGlobal(QPoint(star->width(), star->height())));
  if (self)
    pnlAddress->UpdateFavoriteButton();
}

void TMainForm::ToggleView(TViewToggle AToggle)
{
  // The menu goes first, as its captions are about to change.
  CloseMenus();
  TDesignSetup &design = UserSetup().Design;
  switch (AToggle) {
  case vtBookmarksBar:
    design.BookmarksBarVisible = !design.BookmarksBarVisible;
    pnlFavorite->setVisible(design.BookmarksBarVisible);
    break;
  case vtStatusBar:
    design.StatusBarVisible = !design.StatusBarVisible;
    StatusBar->setVisible(design.StatusBarVisible);
    break;
  case vtTitleBar:
    // The setting and the option are opposites: tabs in the title bar mean that TitleBarVisible is
    // false. ApplyTabOptions then changes the frame.
    FTabOptions.InTitleBar = !FTabOptions.InTitleBar;
    design.TitleBarVisible = !FTabOptions.InTitleBar;
    ApplyTabOptions();
    break;
  case vtTabWidth:
    design.ChromeTabWidth = !design.ChromeTabWidth;
    FTabOptions.SizeTabsByContent = design.ChromeTabWidth;
    ApplyTabOptions();
    break;
  }
  // Kept at once, and the menu names what the next click does.
  SaveUserSetup();
  UpdateToggleCaptions();
}

void TMainForm::ToggleUIFullScreen()
{
  CloseMenus();
  FUIFullScreen = !FUIFullScreen;
  // The design settings are read but not changed, so on the way back the favorites and status bars
  // return only if the user had them on.
  const TDesignSetup &design = UserSetup().Design;
  FTabs->Strip()->setVisible(!FUIFullScreen);
  pnlAddress->setVisible(!FUIFullScreen);
  pnlFavorite->setVisible(!FUIFullScreen && design.BookmarksBarVisible);
  StatusBar->setVisible(!FUIFullScreen && design.StatusBarVisible);
  if (FUIFullScreen) {
    // Noted before the window is maximised. On leaving, a window that was maximised before stays
    // so, and any other returns to its normal size.
    FWasMaximized = isMaximized();
    showMaximized();
  } else if (!FWasMaximized) {
    showNormal();
  }
}

void TMainForm::UpdateToggleCaptions()
{
  const TDesignSetup &design = UserSetup().Design;
  ActionManager->actToggleBookmarksBar->setText(TMainActions::BookmarksBarCaption(design.BookmarksBarVisible));
  // This caption is chosen by the tabs-in-title-bar option, the opposite of the stored setting;
  // the other three take their settings as stored.
  ActionManager->actToggleTitleBar->setText(TMainActions::TitleBarCaption(FTabOptions.InTitleBar));
  ActionManager->actToggleStatusBar->setText(TMainActions::StatusBarCaption(design.StatusBarVisible));
  ActionManager->actToggleTabWidth->setText(TMainActions::TabWidthCaption(design.ChromeTabWidth));
}

void TMainForm::SaveUserSetup()
{
  // Callers go on after a failure: ToggleView still updates the captions and closeEvent still
  // closes.
  try {
    SaveSettings(UserSetup(), CurrentPlacement(), SettingsFileName());
  } catch (const std::exception &error) {
    // The user's file stays as it was.
    LogFmt("SETTINGS | SAVE FAILED | %s", error.what());
  }
}

void TMainForm::ShowPluginSetup(int AIndex)
{
  TPluginManager *host = FContext.PluginManager();
  // A copy of the list, so the entry used below stays the same while the menus close. An index
  // outside it, or a plugin without a setup form, does nothing.
  const QList<TPlugin> plugins = host->GetPlugins();
  if (AIndex < 0 || AIndex >= plugins.size() || !plugins.at(AIndex).ShowSetupForm)
    return;
  CloseMenus();
  // The setup form opens in this window's column, whatever the plugin's capabilities say.
  host->UseColumn(pnlPlugin, [this](bool visible, int width) { ShowPluginPanel(visible, width); });
  // The column is opened before the form is shown in it. A ShowWidth of 0 gives the default of 300
  // pixels.
  ShowPluginPanel(true, plugins.at(AIndex).ShowWidth);
  plugins.at(AIndex).ShowSetupForm();
}

// ---------------------------------------------------------------------------------------------
// The action list, the address-row buttons and the context menus

void TMainForm::CreateCommands()
{
  ActionManager = new TMainActions(this);
  ActionManager->setObjectName(QStringLiteral("ActionManager"));
  // Actions that stand for a key's command run through the same dispatcher as the key itself.
  ActionManager->ExecuteHotKey = [this](THotKeyAction action) { ExecuteHotKey(action); };
  // The key table's keys reach the commands through the keyboard dispatcher; the others are the
  // actions' own shortcuts.
  addActions(ActionManager->LiveShortcuts());

  // The page commands see the window only through these callbacks, which read its state when a
  // command runs.
  TCommandHost host;
  host.Window = this;
  host.GetActiveBrowser = [this]() { return GetActiveBrowser(); };
  // Returns the data of the last context-menu request, stored by ContextMenuTarget.
  host.BrowserURL = [this]() { return FBrowserURL; };
  host.CloseMenus = [this]() { CloseMenus(); };
  host.CloseContextMenu = [this]() { CloseContextMenu(); };
  host.CreateNewTab = [this](const QString &url) { CreateNewTab(url); };
  host.OpenNewWindow = [this](const QString &url) { FBankWindows->OpenNewWindow(url); };
  host.OpenInternalPage = [this](const QString &url, const QString &suffix) { OpenInternalPage(url, suffix); };
  FPageCommands = new TPageCommands(*ActionManager, std::move(host), this);

  ConnectWindowActions();
  ConnectAddressButtons();
  // The destructor cuts this connection first, because the focus also moves while the window is
  // being taken apart.
  connect(qApp, &QApplication::focusChanged, this, [this]() { UpdateActionStates(); });
  UpdateActionStates();
}

void TMainForm::ConnectWindowActions()
{
  TMainActions &a = *ActionManager;
  connect(a.actToggleTitleBar, &QAction::triggered, this, [this]() { ToggleView(vtTitleBar); });
  connect(a.actToggleStatusBar, &QAction::triggered, this, [this]() { ToggleView(vtStatusBar); });
  connect(a.actToggleTabWidth, &QAction::triggered, this, [this]() { ToggleView(vtTabWidth); });
  connect(a.actSaveSource, &QAction::triggered, this, [this]() {
    // The menus go before the page's script starts and the file dialog follows.
    CloseMenus();
    FBankWindows->SavePageSource();
  });
  connect(a.actWarning, &QAction::triggered, this, [this]() {
    OpenInternalPage(QStringLiteral("tarvo://errors"), u"?ver=" + AppVersion().ChromiumVer);
  });
  connect(a.actNewVerAvailable, &QAction::triggered, this, [this]() {
    // The button is shown only if a newer version is known. A click on it then takes the same path
    // as the user's, to the news page.
    pnlAddress->btnNewVer->setVisible(AppVersion().IsNewVersion);
    if (pnlAddress->btnNewVer->isVisible())
      pnlAddress->btnNewVer->click();
  });
}

void TMainForm::ConnectAddressButtons()
{
  TAddressRow &row = *pnlAddress;
  // A disabled action ignores trigger(), so these buttons follow the state of their actions.
  connect(row.btnPrint, &QAbstractButton::clicked, ActionManager->actPrint, &QAction::trigger);
  connect(row.btnDownload, &QAbstractButton::clicked, ActionManager->actDownloads, &QAction::trigger);
  connect(row.btnWarning, &QAbstractButton::clicked, ActionManager->actWarning, &QAction::trigger);
  connect(row.btnNewVer, &QAbstractButton::clicked, this,
          [this]() { OpenInternalPage(QStringLiteral("tarvo://news")); });
  connect(row.btnPluginInfo, &QAbstractButton::clicked, this,
          [this]() { OpenInternalPage(QStringLiteral("tarvo://settings"), QStringLiteral("#oaplikaci")); });
  connect(row.btnMenu, &QAbstractButton::pressed, this, [this]() {
    LogFmt("MENU_OPEN | ACTIVE_BROWSER | %d", FTabs->ActiveFrame() ? 1 : 0);
    // The press is the moment to look: by the release the timer has cleared FMenuClosedByPress.
    FMenuClosedByButton = FMenuClosedByPress;
  });
  connect(row.btnMenu, &QAbstractButton::clicked, this, [this]() {
    // Reads and resets the mark in one step, so a press that closed the menu suppresses just its
    // own click and the next one opens the menu again.
    if (!std::exchange(FMenuClosedByButton, false))
      ShowMainMenu();
  });
  // The star and the translate button close the menus on their press (the address display's own
  // handling); their release acts.
  connect(row.URLDisplay->btnFavorite, &QAbstractButton::clicked, this, [this]() { EditBookmarkOfPage(); });
  connect(row.URLDisplay->btnTranslate, &QAbstractButton::clicked, this, [this]() {
    CloseMenus();
    if (TBrowserFrame *frame = GetActiveBrowser())
      frame->TranslatePage();
  });
}

TfrmBaseMenu *TMainForm::CreateContextMenu(int AKind)
{
  TfrmBaseMenu *menu = nullptr;
  // Any kind other than link and image gets the page menu, so the result is not left null by an
  // unknown value.
  switch (AKind) {
  case cmkLink:
    menu = TfrmBaseMenu::Create<TfrmLinkContextMenu>(this, *ActionManager);
    break;
  case cmkImage:
    menu = TfrmBaseMenu::Create<TfrmImageContextMenu>(this, *ActionManager);
    break;
  default:
    menu = TfrmBaseMenu::Create<TfrmPageContextMenu>(this, *ActionManager);
    break;
  }
  // The tab places it at the mouse; then it is rounded and gets its shadow there.
  QTimer::singleShot(0, menu, [menu]() { menu->ShowWithShadow(); });
  return menu;
}

void TMainForm::ContextMenuTarget(TBrowserFrame *AFrame, bool AHasSelection, bool AIsEditable, const QString &AData)
{
  // Kept for the link and image commands, which run after this call has returned and read it
  // through the command host.
  FBrowserURL = AData;
  TMainActions &a = *ActionManager;
  // Text selected on a read-only page, for example, allows Copy but not Cut or Paste, and "print
  // selection" takes the place of "print". Paste also needs text on the clipboard.
  a.actPageCut->setEnabled(AHasSelection && AIsEditable);
  a.actPageCopy->setEnabled(AHasSelection);
  a.actPagePaste->setEnabled(AIsEditable && !QApplication::clipboard()->text().isEmpty());
  a.actPagePrint->setVisible(!AHasSelection);
  a.actPagePrintSelected->setVisible(AHasSelection);
  a.actPageTranslate->setEnabled(AFrame->CanTranslate());
}

void TMainForm::UpdateActionStates()
{
  const bool page = FTabs->ActiveFrame() != nullptr;
  const QWidget *focus = QApplication::focusWidget();
  // The casts accept a null focus and give null for it, so no focus counts as no text box.
  const bool textBox = qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus) ||
                       qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus);
  // While the user is typing in the omnibox or another text control, the page's clipboard actions
  // are off, so that they do not act on the page behind.
  const bool clipboard = page && !pnlAddress->Omnibox()->isVisible() && !textBox;
  TMainActions &a = *ActionManager;
  for (QAction *action : {a.actPageCut, a.actPageCopy, a.actPagePaste, a.actPageSelectAll})
    action->setEnabled(clipboard);
  a.actPrint->setEnabled(page);
  // The button is not tied to the action's state by itself, so it is copied here.
  pnlAddress->btnPrint->setEnabled(a.actPrint->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Keyboard commands

void TMainForm::ExecuteHotKey(THotKeyAction AAction)
{
  // Without an active tab no command runs, not even those that need no page. In return, the cases
  // below can use the browser without testing it.
  TBrowserFrame *browser = GetActiveBrowser();
  if (!browser)
    return;
  LogFmt("HOTKEY | Frame=%p | Action=%s", static_cast<void *>(this),
         qUtf8Printable(HotKey::HotKeyActionName(AAction)));
  // The main menu opens and closes by its own command.
  if (AAction == hkaShowMenu) {
    // Has to be handled before the menus are closed below; otherwise an open menu would be closed
    // there and opened again by ShowMainMenu.
    ShowMainMenu();
    return;
  }
  // These two lines are all there is to hkaHideMenu, which is why its case below is empty.
  CloseMainMenu();
  CloseContextMenu();
  switch (AAction) {
  case hkaAddFavorite:
    EditBookmarkOfPage();
    break;
  case hkaNewTab:
    CreateNewTab(AboutBlank);
    break;
  case hkaNewWindow:
    FBankWindows->OpenNewWindow(QString());
    break;
  case hkaCloseTab:
    FTabs->CloseActiveTab();
    break;
  case hkaHistory:
    OpenInternalPage(QStringLiteral("tarvo://history"));
    break;
  case hkaDownloads:
    OpenInternalPage(QStringLiteral("tarvo://downloads"));
    break;
  case hkaHelp:
    OpenInternalPage(QStringLiteral("tarvo://help"));
    break;
  case hkaCloseApp:
    close();
    break;
  case hkaFeedback:
    ShowFeedback();
    break;
  case hkaNextTab:
    FTabs->SwitchTab(1);
    break;
  case hkaPrevTab:
    FTabs->SwitchTab(-1);
    break;
  case hkaFocusAddressBar:
    pnlAddress->BeginAddressEditing();
    break;
  case hkaTab1:
  case hkaTab2:
  case hkaTab3:
  case hkaTab4:
  case hkaTab5:
  case hkaTab6:
  case hkaTab7:
  case hkaTab8:
    // Relies on hkaTab1 to hkaTab8 being consecutive values: hkaTab3 then gives 2, the third tab
    // counted from 0.
    FTabs->ActivateTabByIndex(AAction - hkaTab1);
    break;
  case hkaLastTab:
    // An index of -1 asks for the last tab, however many there are.
    FTabs->ActivateTabByIndex(-1);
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
    // The tab may be there before its browser has been created, and then there are no tools to
    // open.
    if (browser->Browser()->Initialized())
      browser->Browser()->OpenDevToolsWindow();
    break;
  case hkaViewSource:
    CreateNewTab(u"view-source:" + browser->CurrentURL());
    break;
  case hkaFullScreen:
    ToggleUIFullScreen();
    break;
  case hkaFullScreenWindow:
    OpenFullScreenView();
    break;
  case hkaToggleBookmarksBar:
    ToggleView(vtBookmarksBar);
    break;
  case hkaFind:
    FFindBar->Open();
    break;
  case hkaFindNext:
    FFindBar->FindNext();
    break;
  case hkaFindPrev:
    FFindBar->FindPrevious();
    break;
  case hkaTranslate:
    browser->TranslatePage();
    break;
  case hkaShowMenu: // handled above
  case hkaHideMenu:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Windows of their own

void TMainForm::ShowFeedback()
{
  auto *feedback = new TfrmFeedback(this, palette().color(QPalette::Highlight), FBrowserFactory());
  // Centred over the main window: with its left edge at 100 and a width of 1024, the feedback
  // window of 656 goes to 100 + 184 = 284.
  const QRect main = frameGeometry();
  feedback->move(main.left() + (main.width() - feedback->width()) / 2,
                 main.top() + (main.height() - feedback->height()) / 2);
  // Windows closed since the last time have left null pointers, which are dropped before the new
  // one is added. Several feedback windows may be open together.
  FFeedbackWindows.removeIf([](const QPointer<TfrmFeedback> &AWindow) { return AWindow.isNull(); });
  FFeedbackWindows << feedback;
  feedback->ShowWithShadow();
}

void TMainForm::OpenFullScreenView()
{
  TBrowserFrame *frame = GetActiveBrowser();
  if (!frame)
    return;
  // One view at a time: F11 from the main window again brings the open one back.
  if (FFullScreenView) {
    FFullScreenView->raise();
    FFullScreenView->activateWindow();
    return;
  }
  FFullScreenView = new TfrmFullScreenView(this, FBrowserFactory());
  // LoadURL only stores the address, so it has to come before ShowView, which starts the browser
  // that reads it.
  FFullScreenView->LoadURL(frame->Browser()->Source());
  FFullScreenView->ShowView();
}

void TMainForm::CloseAuxiliaryWindows()
{
  // Called on closing and again from the destructor, so every window here may already be gone.
  FZoom->ClosePopup();
  for (const QPointer<TfrmFeedback> &feedback : std::as_const(FFeedbackWindows))
    if (feedback)
      feedback->close();
  // The view has no parent that would close it along with the main window.
  if (FFullScreenView)
    FFullScreenView->close();
}
