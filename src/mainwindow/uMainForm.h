#pragma once
#include "app/uAppSettings.h"
#include "browser/uHotKeyAction.h"
#include "browser/uPageSecurity.h"

#include <QColor>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QSplitter;
class QStackedWidget;
class TAppActivity;
class TBankBranding;
class TBankWindows;
class TBrowserFrame;
class TChromeTabs;
class TDebugLogger;
class TFaviconCache;
class TFavoritesManager;
class TGlyphButton;
class THistoryManager;
class TImageList;
class TMainStatusBar;
class TTabSheet;
class TURLDisplay;
class TWebBrowser;
class TWindowEdgeResizer;

enum TReloadMode { rmReload, rmStop };

// What GetActiveBrowser last wrote to the log.
struct TActiveBrowserRec {
  int PageIndex = 0;
  QString Caption;
  int Controls = 0;
};

// The program's one top-level window per process: the tab strip, the address row, the favorites
// bar, the pages of the tabs with the plugin column beside them, and the status bar. It owns the
// per-process stores and services, creates them in a fixed order and frees them in reverse when it
// is destroyed; it opens the start pages once the engine is ready and keeps the toolbar, the tab
// strip and the status bar in step with the active tab.
//
// Controls carry their names as object names (btnReload, inlURL, ChromeTabs1, PageControl1...).
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  // Makes the browser of each new tab; without one, tabs use the engine of the process.
  using TBrowserFactory = std::function<std::unique_ptr<TWebBrowser>()>;

  explicit TMainForm(QWidget *AParent = nullptr, TBrowserFactory ABrowserFactory = nullptr);
  ~TMainForm() override;

  // A new tab on aURL, active. AllowSearch: aURL is typed text for the address rules.
  TBrowserFrame *CreateNewTab(const QString &aURL, bool AllowSearch = false,
                              const QString &NavigationSection = QString());
  void UpdateAddressBar(const QString &aURL);
  void UpdateNavButtons();
  void UpdateReloadButton();
  void UpdateFavoriteButton();
  void UpdateTranslateButton();
  void UpdateZoomIndicator();
  void ShowPluginPanel(bool Visible, int AWidth);

  // The frame of the active page, or none; logs what changed since the last call.
  TBrowserFrame *GetActiveBrowser();
  void OpenNextStartupURL();
  void CloseActiveTab();
  void SetTabIconForURL(const QString &AURL, int AImageIndex);
  void ReadTabOptions();
  void ApplyTabOptions();
  void ActivateTabSheet(TTabSheet *APage);
  void SwitchTab(int AOffset);
  void ActivateTabByIndex(int AIndex);
  void CloseContextMenu();
  // Carries out a keyboard command for the active tab; nothing without one.
  void ExecuteHotKey(THotKeyAction AAction);
  void BeginAddressEditing();
  void RenderURLDisplay(const QString &AText);

  TFavoritesManager *FavoritesManager() const { return FFavoritesManager.get(); }
  THistoryManager *HistoryManager() const { return FHistoryManager.get(); }
  TFaviconCache *FaviconCache() const { return FFaviconCache.get(); }
  QColor TitleBarColor() const { return FTitleBarColor; }
  TReloadMode ReloadMode() const { return FReloadMode; }
  bool StartupLoading() const { return FStartupLoading; }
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
  QWidget *CreateAddressRow();
  TGlyphButton *CreateGlyphButton(const QString &AName, char16_t AGlyph, const QString &AHint);
  void ApplyScaledSizes();
  void FillAppVersion();
  void CreateStores();
  void SetUpTabStrip();
  void ApplyStartPosition();
  void FinishLayout();
  void FormShow();
  void StartServerInfoRequest();
  void FormResize();
  void OnWVInitialized();

  TTabSheet *ActivePage() const;
  TBrowserFrame *FrameOfPage(const QWidget *APage) const;
  int TabIndexOfFrame(const TBrowserFrame *AFrame) const;
  void ConnectFrameEvents(TBrowserFrame *AFrame);
  void CreateBankServices();
  // Title and icon follow whether any tab shows an ISTP page.
  void UpdateISTPState();
  bool IsActiveFrame(const TBrowserFrame *AFrame);
  void CloseTab(int AIndex);
  void ChromeTabsActiveTabChanged();
  void ChromeTabsTabMoved(int AFrom, int ATo);
  void SetSecurityIndicator(TPageSecurityState AState);
  void ToggleReload();
  bool KeyPreview(QEvent *AEvent);

  // Tab events.
  void BrowserTitleChanged(TBrowserFrame *ASender);
  void BrowserURLChanged(TBrowserFrame *ASender);
  void BrowserNavStateChanged(TBrowserFrame *ASender);
  void BrowserLoadingStateChanged(TBrowserFrame *ASender);
  void BrowserNavigationStarting(TBrowserFrame *ASender, const QString &AURL);
  void BrowserNewWindow(TBrowserFrame *ASender, const QString &AURL);
  void BrowserOpenTab(const QString &AURL);
  void BrowserCloseRequest(TBrowserFrame *ASender);
  void BrowserCanTranslate(TBrowserFrame *ASender);
  void BrowserHistoryAdd(TBrowserFrame *ASender, const QString &AURL, const QString &ATitle);
  void BrowserZoomChanged(TBrowserFrame *ASender);
  void BrowserContextMenuAction(TBrowserFrame *ASender, int AHasSelection, int AIsEditable,
                                const QString &AData);
  void BrowserStartupPageReady(TBrowserFrame *ASender, const QString &AURL);
  void BrowserSecurityChanged(TBrowserFrame *ASender);

  TBrowserFactory FBrowserFactory;

  // Controls, top to bottom.
  TChromeTabs *ChromeTabs1 = nullptr;
  QWidget *pnlAddress = nullptr;
  TGlyphButton *btnBack = nullptr;
  TGlyphButton *btnForward = nullptr;
  TGlyphButton *btnReload = nullptr;
  TURLDisplay *URLDisplay = nullptr; // pnlAddrBkg: indicator, address, zoom, favorite, translate
  TGlyphButton *btnWarning = nullptr;
  TGlyphButton *btnPluginInfo = nullptr;
  TGlyphButton *btnNewVer = nullptr;
  TGlyphButton *btnPrint = nullptr;
  TGlyphButton *btnDownload = nullptr;
  TGlyphButton *btnMenu = nullptr;
  QFrame *pnlFavorite = nullptr;
  QSplitter *Splitter = nullptr;
  QStackedWidget *PageControl1 = nullptr;
  QWidget *pnlPlugin = nullptr;
  TMainStatusBar *StatusBar = nullptr;
  QWidget *Panel1 = nullptr;
  QCheckBox *chkDisplayTopTabsInTitleBar = nullptr;
  QCheckBox *chkBackgroundDoubleClickMaxmise = nullptr;
  QCheckBox *ckbSirkaTabText = nullptr;
  TWindowEdgeResizer *FEdgeResizer = nullptr;

  // Stores and services, freed in reverse order; the bank windows go first of all.
  std::unique_ptr<TBankWindows> FBankWindows;
  std::unique_ptr<TBankBranding> FBankBranding;
  std::unique_ptr<TAppActivity> FAppActivity;
  std::unique_ptr<TDebugLogger> FLogger;
  std::unique_ptr<TFavoritesManager> FFavoritesManager;
  std::unique_ptr<THistoryManager> FHistoryManager;
  std::unique_ptr<TImageList> ImageListFavicons;
  std::unique_ptr<TFaviconCache> FFaviconCache;

  QString HistoryFileName;
  QString BookmarksFileName;
  TPageSecurityState FLastSecurityState = pssUnknown;
  bool FUpdatingProperties = false;
  TChromeTabs *FCurrentTabs = nullptr;
  QColor FTitleBarColor;
  TReloadMode FReloadMode = rmReload;
  QString FBrowserURL;
  bool FStartupLoading = false;
  int FStartupIndex = 0;
  QStringList FStartupURLs;
  TActiveBrowserRec FActiveBrowserRec;

  bool FSettingsSaved = false;
  bool FFormShown = false;
  QPointer<QWindow> FScaledWindow; // the native window whose screen changes rescale the sizes
};
