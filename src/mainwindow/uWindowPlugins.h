#pragma once
#include "plugins/uPluginManager.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TBrowserFrame;
struct TServerInfoHandlers;

// One main window's side of the process's plugin host: the plugins asked about the pages its
// active tab finishes, the page source and the form fields sent to the active panel while the
// window holds the plugin column, downloads handed to the plugins, the settings page's plugin
// requests, and the plugin lists of its tabs. Without a host (a context not opened) everything
// is left undone.
class TWindowPlugins {
public:
  using TFramesFunc = std::function<QList<TBrowserFrame *>()>;
  // The outcome of an installation: success, and the message (Czech) for the page.
  using TInstallDone = std::function<void(bool ASuccess, const QString &AMessage)>;

  // AColumn: the window's pnlPlugin; AShowPluginPanel: the window's column, shown or hidden;
  // AWindow gets the plugin-news notification; AFrames gives the window's tabs.
  TWindowPlugins(TPluginManager *AHost, QWidget *AColumn, TPluginPanelEvent AShowPluginPanel, QObject *AWindow,
                 TFramesFunc AFrames);
  // The host panel leaves the column, which goes with the window.
  ~TWindowPlugins();
  TWindowPlugins(const TWindowPlugins &) = delete;
  TWindowPlugins &operator=(const TWindowPlugins &) = delete;

  bool HasPlugins() const { return FHost && FHost->HasPlugins(); }

  // The active tab finished a page: the plugins evaluate it; the column closes when none wants
  // it, else the page source is asked for and the observer script runs, as the plugin wants.
  void PageReady(TBrowserFrame *AFrame, const QString &AURL);
  // The active tab's form fields.
  void PluginData(const QHash<QString, QString> &AFields);
  // The result of the page-source script started for the plugin.
  void PageSource(const QString &AHTML);
  // The file as the plugins leave it.
  QString ProcessDownload(const QString &AInputFile) const;
  // The settings page asks to install the offered plugin of that name: its server entry goes to
  // InstallPlugin; the outcome is logged and shown in the page of the window's active tab.
  void Install(const QString &APluginName);
  // The settings page asks to uninstall the offered plugin of that name, or for its setup form.
  void Uninstall(const QString &APluginName);
  void Setup(const QString &APluginName);
  // A new tab gets the installed and the offered plugins.
  void CopyLists(TBrowserFrame *AFrame) const;
  // The server-info consumer's hooks into the host.
  void SetServerInfoHandlers(TServerInfoHandlers &AHandlers) const;

  // Set by the window. Installs APlugin (a server entry) and calls ADone once, on the main
  // thread; without it installations are refused.
  std::function<void(const TPluginInfo &APlugin, TInstallDone ADone)> InstallPlugin;
  // The window's active tab, or none.
  std::function<TBrowserFrame *()> ActiveFrame;

private:
  // The host panel is in this window's column.
  bool HoldsColumn() const;
  // After an uninstallation: every tab gets the lists, the settings page shows them, the window
  // learns whether there is plugin news.
  void RefreshTabs() const;
  void InstallFinished(bool ASuccess, const QString &AMessage) const;

  QPointer<TPluginManager> FHost;
  QPointer<QWidget> FColumn;
  TPluginPanelEvent FShowPluginPanel;
  QPointer<QObject> FWindow;
  TFramesFunc FFrames;
  QMetaObject::Connection FListsChanged;
  // Outlives this object in the installation callbacks, which may come after the window closed.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};
