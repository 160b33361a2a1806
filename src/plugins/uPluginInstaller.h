#pragma once
#include "plugins/PluginCommon.h"
#include "plugins/uPluginPackage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QWidget;
class TPluginDownload;
class TPluginManager;
class TProgressForm;

// Called once per installation, on the main thread, after the progress window has closed.
using TPluginInstallCallback = std::function<void(bool ASuccess, const QString &AMessage)>;

// Installs plugin packages that the maker's server offers: download to a private file of the
// temporary folder, SHA-256 check, "manifest.json", unpacking into a staging folder beside the
// plugin's folder, then the swap and the load, shown in a progress window that cannot be closed.
// A plugin of the same identifier, or one loaded from the target folder, is unloaded just before
// the swap and loaded again when the new one fails. Success means the plugin is loaded.
//
// One per process, one installation at a time; it uses the host's plugins folder. Main thread.
class TPluginInstaller : public QObject {
  Q_OBJECT
public:
  struct TOptions {
    int TransferTimeoutMs = 30000; // no data for that long ends the download
    TPackageLimits Limits;
  };

  TPluginInstaller(TPluginManager *AHost, const QString &ATempFolder, const TOptions &AOptions,
                   QObject *AParent = nullptr);
  TPluginInstaller(TPluginManager *AHost, const QString &ATempFolder, QObject *AParent = nullptr);
  ~TPluginInstaller() override;

  // Installs the plugin the server entry describes (an update when its identifier is loaded)
  // with the progress window over AOwner; returns at once. While another installation runs the
  // callback gets the refusal at once.
  void InstallPlugin(const TPluginInfo &APlugin, QWidget *AOwner, TPluginInstallCallback ACallback);
  bool IsRunning() const { return FRunning; }

private:
  // The folders of a plugin: its own, the staging folder the package is unpacked into, and
  // where the old folder waits until the new plugin has loaded. Beside each other, on the same
  // file system, the last two under names the loader passes over.
  struct TPlaces {
    QString Folder;
    QString Staging;
    QString Backup;
  };
  TPlaces Places(const QString &APluginName) const;
  void Downloaded(bool ASuccess, const QString &AMessage);
  // The package's checks and its unpacking into the staging folder, both from the one open
  // APackage; false after Finish.
  bool Unpack(QFile &APackage, TPluginManifest &AManifest);
  // Unload, swap, load; the previous plugin restored when the new one does not load.
  void Replace(const TPluginManifest &AManifest);
  // The plugins to give way: the entry's identifier and whatever is loaded from AFolder.
  QStringList UnloadReplaced(const QString &AFolder);
  bool NewPluginLoaded(const QString &AFileName);
  // After a failed swap or load, with the old folder back in place: the replaced plugins loaded.
  void Restore(const QStringList &AReplaced);
  void UnloadFile(const QString &AFileName);
  void SetStatus(const QString &AText);
  // Closes the progress window, cleans the temporary folder, then the callback.
  void Finish(bool ASuccess, const QString &AMessage);

  TPluginManager *FHost;
  QString FTempFolder;
  TOptions FOptions;
  QNetworkAccessManager *FNetwork;
  // The running installation.
  TPluginInfo FPlugin;
  bool FIsUpdate = false;
  bool FRunning = false;
  TPluginInstallCallback FCallback;
  QPointer<TProgressForm> FProgress;
  TPluginDownload *FDownload = nullptr;
};
