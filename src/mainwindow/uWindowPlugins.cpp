/*
 * Connects one window to a plugin host that other windows use too. PageReady and Setup claim the
 * host's column for this window; PluginData and PageSource send to the panel only while
 * HoldsColumn confirms the claim, since another window may have taken over in between. List
 * changes run the other way, from the host's signal through RefreshTabs to the tabs. Without a
 * host the calls have no effect, and ProcessDownload returns the path it was given.
 */
#include "mainwindow/uWindowPlugins.h"

#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "mainwindow/uAppNotification.h"
#include "mainwindow/uPageSource.h"
#include "plugins/uPluginInstaller.h"
#include "server/WebVersion.h"

#include <QWidget>

namespace {

// Passed on when no plugin wants the page; the hidden column ignores it.
constexpr int HiddenColumnWidth = 360;

} // namespace

TWindowPlugins::TWindowPlugins(TPluginManager *AHost, QWidget *AColumn, TPluginPanelEvent AShowPluginPanel,
                               QObject *AWindow, TFramesFunc AFrames, TPluginInstaller *AInstaller,
                               TActiveFrameFunc AActiveFrame)
    : FHost(AHost), FColumn(AColumn), FShowPluginPanel(std::move(AShowPluginPanel)), FWindow(AWindow),
      FFrames(std::move(AFrames)), FInstaller(AInstaller), FActiveFrame(std::move(AActiveFrame))
{
  // The lambda is connected without a receiver object whose end Qt could notice. The connection is
  // therefore kept and cut in the destructor, or a later signal would call RefreshTabs on a
  // destroyed object.
  if (FHost)
    FListsChanged = QObject::connect(FHost, &TPluginManager::PluginListsChanged, [this]() { RefreshTabs(); });
}

TWindowPlugins::~TWindowPlugins()
{
  QObject::disconnect(FListsChanged);
  if (FHost)
    FHost->ReleaseColumn(FColumn);
}

// The test of FColumn matters when the column is destroyed: a host with no column would otherwise
// compare equal to it, null against null.
bool TWindowPlugins::HoldsColumn() const { return FHost && FColumn && FHost->Column() == FColumn; }

void TWindowPlugins::PageReady(TBrowserFrame *AFrame, const QString &AURL)
{
  if (!FHost || !FColumn)
    return;
  // The column is claimed before the page is evaluated, so it belongs to this window even when no
  // plugin wants the page and it is hidden again.
  FHost->UseColumn(FColumn, FShowPluginPanel);
  const TPluginPageResponse response = FHost->EvaluateURL(AURL);
  if (!response.ShowForm) {
    FShowPluginPanel(false, HiddenColumnWidth);
    return;
  }
  TWebBrowser *browser = AFrame->Browser();
  if (!browser)
    return;
  // The source comes back through the callback, where PageSource checks the column again, as it
  // may have changed hands by then. An empty result is dropped and the panel hears nothing.
  if (response.SendSource)
    browser->ExecuteScriptWithResult(QString::fromUtf16(PageSource::SourceScript), [this](int, const QString &result) {
      if (const QString html = PageSource::HTMLOf(result); !html.isEmpty())
        this->PageSource(html);
    });
  if (!response.JSObserver.isEmpty())
    browser->ExecuteScript(response.JSObserver);
}

void TWindowPlugins::PluginData(const QHash<QString, QString> &AFields)
{
  if (HoldsColumn() && FHost->GetActivePanelHandle())
    FHost->SendToActivePanel(cdkPluginFormData, TPluginManager::FormDataJson(AFields));
}

void TWindowPlugins::PageSource(const QString &AHTML)
{
  if (HoldsColumn())
    FHost->SendToActivePanel(cdkPluginPageSource, AHTML);
}

QString TWindowPlugins::ProcessDownload(const QString &AInputFile) const
{
  return FHost ? FHost->ProcessFile(AInputFile) : AInputFile;
}

void TWindowPlugins::Install(const QString &APluginName)
{
  if (!FHost || !FInstaller)
    return;
  // The window may be gone when the installation ends; the host refreshes every window's tabs.
  QPointer<QObject> window = FWindow;
  // The callback tests window first, and the short circuit keeps it from reading FActiveFrame, a
  // member of this object, once the window is gone. With no active tab the outcome is neither
  // logged nor shown.
  FInstaller->InstallPlugin(FHost->GetPluginInfo(APluginName), FColumn ? FColumn->window() : nullptr,
                            [this, window](bool ASuccess, const QString &AMessage) {
                              TBrowserFrame *active = window && FActiveFrame ? FActiveFrame() : nullptr;
                              if (!active)
                                return;
                              if (ASuccess) {
                                LogLine(QStringLiteral("PLUGIN | INSTALL | SUCCESS"));
                                active->ShowToastWebView(QStringLiteral("Plugin byl úspěšně nainstalován."),
                                                         QStringLiteral("info"), 2);
                              } else {
                                LogLine(u"PLUGIN | INSTALL | FAILED: " + AMessage);
                                active->ShowToastWebView(AMessage, QStringLiteral("error"), 3);
                              }
                            });
}

void TWindowPlugins::Uninstall(const QString &APluginName)
{
  if (FHost)
    FHost->UnistallPlugin(FHost->GetPluginInfo(APluginName).PluginID);
}

void TWindowPlugins::Setup(const QString &APluginName)
{
  if (!FHost || !FColumn)
    return;
  // The setup form opens in this window's column.
  FHost->UseColumn(FColumn, FShowPluginPanel);
  FHost->ShowSetupPlugin(APluginName);
}

void TWindowPlugins::RefreshTabs() const
{
  // Runs only from the host's own signal, hence no test of FHost here. The tabs are collected
  // once, so both steps below work on the same list.
  const QList<TBrowserFrame *> frames = FFrames ? FFrames() : QList<TBrowserFrame *>();
  RefreshTabPlugins(FWindow, frames, FHost->GetPluginInfos(), FHost->GetAvailablePlugins(), FHost->HasPluginNews());
  for (TBrowserFrame *frame : frames)
    frame->UpdateBrowserPlugins();
}

void TWindowPlugins::CopyLists(TBrowserFrame *AFrame) const
{
  if (!FHost)
    return;
  AFrame->SetPluginInfos(FHost->GetPluginInfos());
  AFrame->SetAvailablePlugins(FHost->GetAvailablePlugins());
}

void TWindowPlugins::SetServerInfoHandlers(TServerInfoHandlers &AHandlers) const
{
  if (!FHost)
    return;
  QPointer<TPluginManager> host = FHost;
  // The three hooks into the host carry their own QPointer rather than this object. Once the host
  // is gone the two queries answer false and the setter does nothing.
  AHandlers.PluginIDExists = [host](const QString &AID) { return host && host->PluginIDExists(AID); };
  AHandlers.SetAvailablePlugins = [host](const QList<TPluginInfo> &APlugins) {
    if (host)
      host->SetAvailablePlugins(APlugins);
  };
  AHandlers.HasPluginNews = [host]() { return host && host->HasPluginNews(); };
  // The tabs are asked for at each call, so those opened after the hooks were set get the lists
  // too.
  AHandlers.UpdateTabPlugins = [this]() {
    if (FFrames)
      for (TBrowserFrame *frame : FFrames())
        CopyLists(frame);
  };
}
