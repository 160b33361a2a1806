#pragma once
#include "app/uAppSettings.h"
#include "browser/uHotKeyAction.h"
#include "mainwindow/uAddressRow.h"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <memory>

class QFrame;
class QSplitter;
class TAppActivity;
class TBankBranding;
class TBankWindows;
class TBrowserFrame;
class TFindBar;
class TfrmFeedback;
class TfrmFullScreenView;
class TWindowZoom;
class TMainActions;
class TFavoritesBarFrame;
class TMainStatusBar;
class TPageCommands;
class TfrmBaseMenu;
class TfrmMainMenu;
class TProcessContext;
class TStartupPages;
class TTabHost;
class TTabSheet;
class TWebBrowser;
class TWindowEdgeResizer;
class TWindowDownloads;
class TWindowPlugins;

// What GetActiveBrowser last wrote to the log.
struct TActiveBrowserRec {
  int PageIndex = 0;
  QString Caption;
  int Controls = 0;
};

// How the tab strip is laid out and where it stands.
struct TTabStripOptions {
  bool InTitleBar = true;                  // the strip replaces the window's title bar
  bool BackgroundDblClickMaximise = false; // a double click on the empty strip maximises
  bool SizeTabsByContent = false;          // tab widths follow their titles
};

// A top-level window of the program: the tab strip, the address row, the favorites bar, the pages
// of the tabs with the plugin column beside them, and the status bar. The stores and services it
// uses belong to the process (TProcessContext) and outlive it. It opens the start pages once the
// engine is ready and keeps the address row and the status bar in step with the active tab.
//
// Controls carry their names as object names (btnReload, inlURL, ChromeTabs1, PageControl1...).
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Makes the browser of each new tab; without one, tabs use the engine of the process.
  using TBrowserFactory = std::function<std::unique_ptr<TWebBrowser>()>;

  // AStartURL: the address the window opens first, as the command line gives it; the start pages
  // when empty.
  explicit TMainForm(TProcessContext &AContext, TBrowserFactory ABrowserFactory = nullptr,
                     const QString &AStartURL = QString());
  ~TMainForm() override;

  // A new tab on aURL, active. AllowSearch: aURL is typed text for the address rules.
  TBrowserFrame *CreateNewTab(const QString &aURL, bool AllowSearch = false,
                              const QString &NavigationSection = QString());
  void ShowPluginPanel(bool Visible, int AWidth);
  // Opens an internal page ("tarvo://..."), with ASuffix empty, a "#section" or a "?query": the tab
  // that shows it already, else the active tab when it is blank or still loading, else a new tab.
  void OpenInternalPage(const QString &AVirtualURL, const QString &ASuffix = QString());

  // The frame of the active page, or none; logs what changed since the last call.
  TBrowserFrame *GetActiveBrowser();
  void ActivateTabSheet(TTabSheet *APage);
  void ActivateTabByIndex(int AIndex);
  void CloseContextMenu();
  // The main menu under its button: opens it, or closes it when open.
  void ShowMainMenu();
  void CloseMainMenu();
  // The quick bookmark dialog for the active page, under the star button.
  void EditBookmarkOfPage();
  // A view setting flipped: the favorites bar, the tabs in the title bar, the status bar, tabs as
  // wide as their titles. It is applied and saved at once.
  enum TViewToggle { vtBookmarksBar, vtTitleBar, vtStatusBar, vtTabWidth };
  void ToggleView(TViewToggle AToggle);
  // The window's own full-screen mode: bars hidden and the window maximised, or back.
  void ToggleUIFullScreen();
  // Carries out a keyboard command for the active tab; nothing without one.
  void ExecuteHotKey(THotKeyAction AAction);

  TWindowZoom &Zoom() const { return *FZoom; }
  // A new feedback window centred on this one.
  void ShowFeedback();
  // The active tab's address anew on a whole monitor.
  void OpenFullScreenView();
  TFindBar *FindBar() const { return FFindBar; }
  // The action list, the page commands and the open main menu (none when closed).
  TMainActions *Actions() const { return ActionManager; }
  TPageCommands *PageCommands() const { return FPageCommands; }
  TfrmMainMenu *MainMenu() const;

  TProcessContext &Context() const { return FContext; }
  TReloadMode ReloadMode() const { return pnlAddress->ReloadMode(); }
  bool StartupLoading() const;
  int PageCount() const;

  // Where the window is now, as the settings file stores it.
  TStartPositionSetup CurrentPlacement() const;
  // Scales a size given at 96 dots per inch to the screen's pixel density.
  int Scaled(int APixels) const;

protected:
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void CreateControls();
  void ConnectTabHost();
  void ConnectAddressRow();
  void ConnectFavoritesBar();
  void ApplyScaledSizes();
  void CreateBankServices();
  void SetUpTabStrip();
  void ApplyTabOptions();
  void ApplyStartPosition();
  void FinishLayout();
  void FormShow();
  void StartServerInfoRequest();
  void FormResize();
  void OnWVInitialized();
  bool KeyPreview(QEvent *AEvent);

  // Title and icon follow whether any tab shows an ISTP page.
  void UpdateISTPState();
  void ActiveTabChanged(TBrowserFrame *AFrame, bool AAwaitingAddress);
  void ActiveSecurityChanged(TBrowserFrame *AFrame);
  void ConnectStartupPages();
  void CloseAuxiliaryWindows();

  // Commands and menus.
  void CreateCommands();
  void ConnectWindowActions();
  void ConnectAddressButtons();
  void CloseMenus();
  TfrmBaseMenu *CreateContextMenu(int AKind);
  void ContextMenuTarget(TBrowserFrame *AFrame, bool AHasSelection, bool AIsEditable, const QString &AData);
  void UpdateActionStates();
  void UpdateToggleCaptions();
  void SaveUserSetup();
  void ShowPluginSetup(int AIndex);
  // Saved passwords: the tab's part (with the settings of now) and the key icon's list.
  void AttachPasswords(TBrowserFrame *AFrame);
  void ShowSavedPasswords();

  TProcessContext &FContext;
  QString FStartURL;
  TBrowserFactory FBrowserFactory; // also for the feedback window and the full-screen view

  // Controls, top to bottom.
  TTabHost *FTabs = nullptr; // ChromeTabs1 and PageControl1
  TAddressRow *pnlAddress = nullptr;
  QFrame *pnlFavorite = nullptr;
  TFavoritesBarFrame *FFavoritesBar = nullptr; // fills pnlFavorite
  QSplitter *Splitter = nullptr;
  QWidget *pnlPlugin = nullptr;
  TMainStatusBar *StatusBar = nullptr;
  TWindowEdgeResizer *FEdgeResizer = nullptr;
  TFindBar *FFindBar = nullptr;
  TWindowZoom *FZoom = nullptr;
  // Windows of their own with a page in this window's profile: closed with the window.
  QList<QPointer<TfrmFeedback>> FFeedbackWindows;
  QPointer<TfrmFullScreenView> FFullScreenView;
  TTabStripOptions FTabOptions;

  // The window's services, freed first of all.
  std::unique_ptr<TBankWindows> FBankWindows;
  std::unique_ptr<TBankBranding> FBankBranding;
  std::unique_ptr<TAppActivity> FAppActivity;
  std::unique_ptr<TWindowPlugins> FPlugins; // gives the plugin column back before it goes
  TWindowDownloads *FDownloads = nullptr;    // a child of the window

  QString FBrowserURL;
  TMainActions *ActionManager = nullptr;
  TPageCommands *FPageCommands = nullptr;
  QPointer<TfrmMainMenu> FMainMenu;
  bool FMenuClosedByPress = false;  // a press outside closed the main menu just now
  bool FMenuClosedByButton = false; // that press was on the menu button: its release does not reopen
  bool FUIFullScreen = false;
  bool FWasMaximized = false; // before the window's own full-screen mode
  TStartupPages *const FStartupPages;
  TActiveBrowserRec FActiveBrowserRec;

  bool FSettingsSaved = false;
  bool FFormShown = false;
  QPointer<QWindow> FScaledWindow; // the native window whose screen changes rescale the sizes
};
