#pragma once
#include "browser/uHotKeyAction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QStackedWidget;
class QWidget;
class TBrowserFrame;
class TChromeTabs;
class TFaviconCache;
class TTabSheet;
class TWebBrowser;

// The tabs of one main window: the tab strip (ChromeTabs1) and the page stack (PageControl1) kept
// in step. It makes, orders, activates and closes tabs and keeps each tab's caption, spinner and
// icon up to date itself. Of the tabs' own events it passes on only those of the active tab, plus
// the change of the active tab; what any tab asks of the window (open a tab, record a visit, a
// key) is passed on from every tab. It knows nothing of the window.
class TTabHost : public QObject {
  Q_OBJECT
public:
  // Makes the browser of each new tab; without one, tabs use the engine of the process.
  using TBrowserFactory = std::function<std::unique_ptr<TWebBrowser>()>;
  using TFrameEvent = std::function<void(TBrowserFrame *AFrame)>;

  // The strip and the stack are made as children of AStripParent and APagesParent, for the owner
  // to place. ACache is lent and must outlive the tabs.
  TTabHost(QWidget *AStripParent, QWidget *APagesParent, TFaviconCache *ACache, TBrowserFactory AFactory);
  ~TTabHost() override;

  TChromeTabs *Strip() const { return ChromeTabs1; }
  QStackedWidget *Pages() const { return PageControl1; }

  // A new tab at the end with its frame connected; AStart starts it (and sends it on its way)
  // before the tab becomes the strip's active tab.
  TBrowserFrame *AddTab(bool ABlank, const QString &ANavigationSection,
                        const std::function<void(TBrowserFrame *AFrame)> &AStart);
  // The last tab is never closed: OnLastTabClose is raised instead.
  void CloseTab(int AIndex);
  void CloseActiveTab();
  // Every tab, closed ones still waiting for deletion included, is closed and freed at once.
  void DestroyAll();

  int Count() const;
  int ActiveIndex() const;
  TTabSheet *ActivePage() const;
  TBrowserFrame *ActiveFrame() const;
  TBrowserFrame *FrameAt(int AIndex) const;
  int IndexOfFrame(const TBrowserFrame *AFrame) const;
  // In the strip's order.
  QList<TBrowserFrame *> Frames() const;

  void ActivatePage(TTabSheet *APage);
  // By offset from the active tab, wrapping around.
  void SwitchTab(int AOffset);
  // -1: the last tab.
  void ActivateTabByIndex(int AIndex);
  // Every tab on the address shows the icon.
  void SetTabIconForURL(const QString &AURL, int AImageIndex);

  // The active tab changed (none: no tab left); AAwaitingAddress: it is a blank tab shown for the
  // first time.
  std::function<void(TBrowserFrame *AFrame, bool AAwaitingAddress)> OnActiveTabChanged;
  // Events of the active tab only.
  TFrameEvent OnActiveURLChanged;
  TFrameEvent OnActiveNavStateChanged;
  TFrameEvent OnActiveLoadingStateChanged;
  TFrameEvent OnActiveCanTranslate;
  TFrameEvent OnActiveZoomChanged;
  TFrameEvent OnActiveSecurityChanged;
  std::function<void(TBrowserFrame *AFrame, const QString &AURL)> OnActiveNavigationStarting;
  std::function<void(TBrowserFrame *AFrame, const QString &AURL)> OnActivePageReady;
  std::function<void(TBrowserFrame *AFrame, const QHash<QString, QString> &AFields)> OnActivePluginData;
  // Any tab: an address changed, or a tab was closed.
  std::function<void()> OnAddressesChanged;
  std::function<void()> OnLastTabClose;
  std::function<void(const QString &AURL)> OnOpenTab;
  // A page asked for a new window.
  std::function<void(const QString &AURL)> OnPageOpensTab;
  std::function<void(const QString &AURL, const QString &ATitle)> OnHistoryAdd;
  std::function<void(THotKeyAction AAction)> OnHotKey;
  std::function<void(TBrowserFrame *AFrame, int AHasSelection, int AIsEditable, const QString &AData)>
      OnContextMenuAction;
  std::function<void(TBrowserFrame *AFrame, const QString &AURL)> OnStartupPageReady;
  // A downloaded file for the plugins; AOutputFile is what becomes of it.
  std::function<void(const QString &AInputFile, QString &AOutputFile)> OnProcessDownload;
  // The settings page of a tab asks to install or uninstall a plugin or to open its setup form.
  std::function<void(const QString &APluginName)> OnPluginInstall;
  std::function<void(const QString &APluginName)> OnPluginUninstall;
  std::function<void(const QString &APluginName)> OnPluginSetup;

private:
  void ConnectFrame(TBrowserFrame *AFrame);
  // AHandler with the frame, when it is the active one.
  template <typename THandler, typename... TArgs>
  void PassOnFromActive(const THandler &AHandler, TBrowserFrame *AFrame, TArgs &&...AArgs) const;
  void StripActiveTabChanged();
  void StripTabMoved(int AFrom, int ATo);
  void FrameTitleChanged(TBrowserFrame *AFrame);
  void FrameURLChanged(TBrowserFrame *AFrame);
  void FrameLoadingStateChanged(TBrowserFrame *AFrame);
  static TBrowserFrame *FrameOfPage(const QWidget *APage);

  TChromeTabs *const ChromeTabs1;
  QStackedWidget *const PageControl1;
  TFaviconCache *const FFaviconCache;
  TBrowserFactory FBrowserFactory;
};
