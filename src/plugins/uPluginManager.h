#pragma once
#include "plugins/PluginCommon.h"
#include "plugins/uPlugin.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// The wanted state of a window's plugin column: shown at AWidth (0: the window's default), or
// hidden.
using TPluginPanelEvent = std::function<void(bool AVisible, int AWidth)>;

// The plugin host: one per process, shared by its main windows. It loads every "*.plugin" below
// the plugins folder, hands each the host panel and the callbacks, asks the plugins about the
// pages that the windows' active tabs finish, shows the active plugin's panel in the plugin
// column of the window that asked last, and keeps the plugins the maker's server offers.
//
// The host panel, the parent of every plugin's panel, moves into that window's column
// (UseColumn); a window gives it back before its column goes (ReleaseColumn). Plugins are
// addressed by index into the load-ordered list; an index out of range does nothing.
//
// Main thread only, except the callbacks the plugins get, which may be called from any thread.
class TPluginManager : public QObject {
  Q_OBJECT
public:
  // APluginsFolder: where installed plugins live; uninstalling never deletes anything outside it.
  // Before loading, a plugin's file and the folders from the program-data root (when the plugins
  // folder lies in it) down to it are checked: no links, nothing another user could change, not
  // the download folder (TPluginLibrary::UnsafeReason).
  explicit TPluginManager(const QString &APluginsFolder, QObject *AParent = nullptr);
  // Every plugin still loaded is destroyed and unloaded.
  ~TPluginManager() override;
  TPluginManager(const TPluginManager &) = delete;
  TPluginManager &operator=(const TPluginManager &) = delete;

  // The host of the process, or none.
  static TPluginManager *Instance();

  QString PluginsFolder() const { return FPluginsFolder; }
  // The parent of the plugins' panels (FHostPanel).
  QWidget *HostPanel() const { return FHostPanel; }

  void LoadPluginsFromFolder(const QString &AFolder);
  // Throws TPluginError when the plugin-info JSON cannot be read; every other failure is
  // logged and leaves the list as it was.
  void LoadPlugin(const QString &AFileName);
  // LoadPlugin with an error it raises logged ("PLUGIN | LOAD ERROR | <file> | <message>").
  void LoadPluginOrLog(const QString &AFileName);
  bool IsLoaded(const QString &AFileName) const;
  bool PluginIDExists(const QString &APluginID) const;
  int GetPluginIndexByID(const QString &APluginID) const;
  QString GetInstalledVersion(const QString &APluginID) const;
  QList<TPlugin> GetPlugins() const { return FPlugins; }
  QList<TPluginInfo> GetPluginInfos() const;
  QList<TPluginInfo> GetAvailablePlugins() const { return FAvailablePlugins; }
  void SetAvailablePlugins(const QList<TPluginInfo> &APlugins) { FAvailablePlugins = APlugins; }
  // The server entry of that name (ignoring case); an empty record when there is none.
  TPluginInfo GetPluginInfo(const QString &APluginName) const;
  bool HasPlugins() const { return !FPlugins.isEmpty(); }
  // Some offered plugin is not installed or has an update.
  bool HasPluginNews() const;
  void RefreshAvailablePlugins();

  // Asks the enabled plugins, in load order, about a finished page; the first that wants its
  // panel becomes the active one (shown when it was not already). None: no active plugin, and
  // the caller closes the column.
  TPluginPageResponse EvaluateURL(const QString &AURL);
  // The file as the first plugin that handled it successfully left it; AInputFile otherwise.
  QString ProcessFile(const QString &AInputFile);

  void ShowPlugin(int AIndex);
  // Every panel hidden, no active plugin, the column closed.
  void HidePlugins();
  void HideAll();
  int ActiveIndex() const { return FActiveIndex; }
  // The active plugin's panel while it exists.
  QWidget *GetActivePanelHandle() const;
  // The active panel gets a message (TPluginCopyDataEvent) synchronously: kind 3 the page's
  // HTML, kind 12 the form fields. A panel that is gone only logs.
  void SendToActivePanel(quint32 AKind, const QString &AText);
  // {"type":"form","payload":{...}} with every character outside 32..127 written as \uXXXX.
  static QString FormDataJson(const QHash<QString, QString> &AFields);

  void ShowSetupPlugin(const QString &APluginName);
  void SetPluginEnabled(int AIndex, bool AValue);
  void UnloadPlugin(int AIndex);
  void UnloadAll();
  void RestartPlugin(const QString &APluginID);
  // Unloads the plugin and deletes what it was installed as: the first folder below the plugins
  // folder that holds its file, or only the file when it lies in the plugins folder itself.
  // Refused (logged, nothing changed) for a file outside the plugins folder or when another
  // loaded plugin lives in the same folder.
  void UnistallPlugin(const QString &APluginID);
  // What uninstalling the plugin file AFileName deletes; empty when it lies outside APluginsFolder.
  static QString UninstallTarget(const QString &AFileName, const QString &APluginsFolder);

  // The column of the window whose active tab asks about its pages from now on: the host panel
  // moves into AColumn, whose visibility AOnPluginPanel sets. The window that had it before is
  // told to close its column when a panel was shown there.
  void UseColumn(QWidget *AColumn, TPluginPanelEvent AOnPluginPanel);
  QWidget *Column() const { return FColumn; }
  // AColumn is about to go: the host panel leaves it (nothing when it is elsewhere).
  void ReleaseColumn(QWidget *AColumn);

  // A plugin asked the window through the UI callback; AParam copied. Main thread.
  void HandleUIEvent(const QString &APluginID, int AEvent, const QString &AParam);

signals:
  // A plugin was installed or uninstalled: the installed and offered lists changed.
  void PluginListsChanged();

private:
  // Logs the reason, destroys what was made of the plugin and unloads it; the record is dropped.
  void SkipPlugin(TPlugin &APlugin, const QString &AReason);
  // DestroyPlugin (an error logged, naming the file while the host shuts down), a surviving
  // panel deleted, the library released.
  void ReleasePlugin(TPlugin &APlugin, bool AShuttingDown);
  // The optional exports, each logged when found.
  void AssignOptionalExports(TPlugin &APlugin);
  void RaisePluginPanel(bool AVisible, int AWidth);
  // After the plugin at AIndex left the list: the active index follows.
  void PluginRemoved(int AIndex);

  QList<TPlugin> FPlugins;
  QList<TPluginInfo> FAvailablePlugins;
  int FActiveIndex = -1;
  QPointer<QWidget> FHostPanel;
  TPluginPanelEvent FOnPluginPanel;
  QPointer<QWidget> FColumn;
  QString FPluginsFolder;
};
