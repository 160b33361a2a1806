/*
 * Installs or updates one plugin at a time behind a progress window. InstallPlugin starts the
 * download, and Downloaded passes the package to Unpack, which checks its hash, reads the manifest
 * and extracts it into a staging folder. Replace then unloads the old plugin, swaps the folders by
 * renaming and loads the new library, or puts the old one back. FRunning stays set throughout, and
 * each way out of these steps goes through Finish, which clears the state and runs the callback.
 */
#include "plugins/uPluginInstaller.h"

#include "app/uLogger.h"
#include "platform/uPlatform.h"
#include "plugins/uPluginDownload.h"
#include "plugins/uPluginManager.h"
#include "plugins/uZipArchive.h"
#include "ui/uProgressForm.h"
#include "ui/uShadowForm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {

const QString UnpackFailed = QStringLiteral("Selhalo rozbalení pluginu.");
const QString NotLoaded = QStringLiteral("Plugin se nepodařilo načíst.");

// A path this installer made from a checked name: a link is removed, never followed.
bool RemoveTree(const QString &APath)
{
  // The link test comes first, since exists() and isDir() look at a link's target: a link to a
  // folder would pass for a folder, a dangling one for nothing. A path that is not there counts as
  // removed.
  const QFileInfo info(APath);
  if (info.isSymLink() || (info.exists() && !info.isDir()))
    return QFile::remove(APath);
  return !info.exists() || QDir(APath).removeRecursively();
}

// exists() alone is false for a dangling link, though the name is taken.
bool PathExists(const QString &APath) { return QFileInfo(APath).exists() || QFileInfo(APath).isSymLink(); }

QString Sha256Hex(QFile &AFile)
{
  // The download leaves the file position at its end, so hashing has to go back to the start.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!AFile.seek(0) || !hash.addData(&AFile))
    return {};
  return QString::fromLatin1(hash.result().toHex());
}

} // namespace

TPluginInstaller::TPluginInstaller(TPluginManager *AHost, const QString &ATempFolder, const TOptions &AOptions,
                                   QObject *AParent)
    : QObject(AParent), FHost(AHost), FTempFolder(ATempFolder), FOptions(AOptions),
      FNetwork(new QNetworkAccessManager(this))
{
}

TPluginInstaller::TPluginInstaller(TPluginManager *AHost, const QString &ATempFolder, QObject *AParent)
    : TPluginInstaller(AHost, ATempFolder, TOptions(), AParent)
{
}

TPluginInstaller::~TPluginInstaller()
{
  // Deleted here, while FNetwork still lives: as a child object it goes later, in the QObject
  // destructor. The callback is not run.
  delete FDownload;
  delete FProgress.data();
}

void TPluginInstaller::InstallPlugin(const TPluginInfo &APlugin, QWidget *AOwner, TPluginInstallCallback ACallback)
{
  // Two installations would unload and swap each other's folders.
  if (IsRunning()) {
    // The running installation keeps its own callback; the refused caller is answered at once
    // through the one it passed.
    LogLine(u"PLUGIN | INSTALL | BUSY | " + APlugin.PluginName);
    if (ACallback)
      ACallback(false, QStringLiteral("Jiná instalace pluginu ještě probíhá."));
    return;
  }
  FRunning = true;
  FPlugin = APlugin;
  FCallback = std::move(ACallback);
  // Asked now, because after the swap the identifier exists in either case and the closing message
  // could not tell an update from a new plugin.
  FIsUpdate = FHost->PluginIDExists(APlugin.PluginID);
  FProgress = new TProgressForm(AOwner);
  FProgress->ShowWithShadow();
  const QString title = FIsUpdate ? QStringLiteral("Aktualizace pluginu") : QStringLiteral("Instalace pluginu");
  FProgress->ShowIndeterminateSpinner(title, u"Stahuji plugin " + APlugin.DisplayName, true);
  if (!PluginPackage::IsPlainFolderName(APlugin.PluginName)) {
    LogLine(u"PLUGIN | INVALID NAME | " + APlugin.PluginName);
    return Finish(false, QStringLiteral("Neplatný název pluginu."));
  }
  FDownload = new TPluginDownload(FNetwork, this);
  // Queued, so that the download object is no longer busy when the installation ends.
  FDownload->Start(APlugin.URLDownload, FTempFolder, APlugin.PluginName, FOptions.TransferTimeoutMs,
                   FOptions.Limits.MaxPackageBytes, [this](bool ASuccess, const QString &AMessage) {
                     QMetaObject::invokeMethod(this, [this, ASuccess, AMessage]() { Downloaded(ASuccess, AMessage); },
                                               Qt::QueuedConnection);
                   });
}

void TPluginInstaller::Downloaded(bool ASuccess, const QString &AMessage)
{
  if (!ASuccess)
    return Finish(false, AMessage);
  TPluginManifest manifest;
  // On false, Unpack has already called Finish, so nothing is left to do here.
  if (Unpack(*FDownload->Package(), manifest))
    Replace(manifest);
}

// Finish deletes the download and APackage with it, so every failing branch returns right after
// calling it. The installed plugin is untouched up to the end of this method.
bool TPluginInstaller::Unpack(QFile &APackage, TPluginManifest &AManifest)
{
  SetStatus(QStringLiteral("Kontrola SHA256..."));
  // Compared before the archive is opened. The computed digest is in lower-case hexadecimal and
  // the comparison minds case, so the expected one must be lower-case too.
  if (Sha256Hex(APackage) != FPlugin.SHA256) {
    Finish(false, QStringLiteral("Nesouhlasí SHA256 pluginu."));
    return false;
  }
  LogLine(QStringLiteral("PLUGIN | SHA256 | SUCCESS"));

  SetStatus(QStringLiteral("Načítám manifest..."));
  TZipArchive archive;
  QString error;
  if (!archive.Open(APackage))
    error = archive.Error();
  else
    PluginPackage::ReadManifest(archive, FOptions.Limits, AManifest, error);
  if (!error.isEmpty()) {
    LogLine(u"PLUGIN | MANIFEST ERROR | " + error);
    Finish(false, QStringLiteral("Nenalezen soubor \"manifest.json\"."));
    return false;
  }
  LogLine(QStringLiteral("PLUGIN | MANIFEST | SUCCESS"));

  SetStatus(QStringLiteral("Rozbaluji plugin..."));
  // Leftovers of an interrupted run are removed first, or their files would mix with the new ones.
  const QString staging = Places(AManifest.PluginName).Staging;
  if (!Platform::MakePrivateFolder(FHost->PluginsFolder()) || !RemoveTree(staging) ||
      !PluginPackage::CreateFolder(staging))
    error = u"cannot create " + staging;
  else if (!PluginPackage::Extract(archive, staging, FOptions.Limits, error))
    RemoveTree(staging);
  if (!error.isEmpty()) {
    LogLine(u"PLUGIN | EXTRACT ERROR | " + error);
    Finish(false, UnpackFailed);
    return false;
  }
  LogLine(QStringLiteral("PLUGIN | EXTRACT | SUCCESS"));
  LogLine(QStringLiteral("PLUGIN | EXTRACT-PLUGIN | SUCCESS"));
  // Checked before the installed plugin gives way to it.
  if (!QFileInfo(staging + u'/' + AManifest.MainPlugin).isFile()) {
    LogLine(u"PLUGIN | MAIN PLUGIN MISSING | " + AManifest.MainPlugin);
    RemoveTree(staging);
    Finish(false, NotLoaded);
    return false;
  }
  return true;
}

TPluginInstaller::TPlaces TPluginInstaller::Places(const QString &APluginName) const
{
  // For "notes" in /p these are /p/notes, /p/.notes.new and /p/.notes.old. Sharing one parent
  // folder lets the swap work by renaming, without copying files.
  const QString plugins = QDir::cleanPath(FHost->PluginsFolder());
  return {plugins + u'/' + APluginName, plugins + u"/." + APluginName + u".new",
          plugins + u"/." + APluginName + u".old"};
}

// The order is target to backup, staging to target, load, and only then delete the backup. Until
// the new library has proved to load, the old folder can be renamed back and its plugins loaded
// again.
void TPluginInstaller::Replace(const TPluginManifest &AManifest)
{
  const auto [target, staging, backup] = Places(AManifest.PluginName);
  const QString fileName = QDir::cleanPath(target + u'/' + AManifest.MainPlugin);

  // A loaded library is never written over: it goes, then its folder moves aside whole.
  const QStringList replaced = UnloadReplaced(target);
  const bool hadFolder = PathExists(target);
  QString error;
  if (!RemoveTree(backup))
    error = u"cannot remove " + backup;
  else if (hadFolder && !QDir().rename(target, backup))
    error = u"cannot move " + target + u" aside";
  else if (!QDir().rename(staging, target)) {
    error = u"cannot move " + staging + u" to " + target;
    // The old folder must be back in place before Restore loads from it by the same file names.
    if (hadFolder)
      QDir().rename(backup, target);
  }
  if (!error.isEmpty()) {
    LogLine(u"PLUGIN | EXTRACT ERROR | " + error);
    RemoveTree(staging);
    Restore(replaced);
    return Finish(false, UnpackFailed);
  }

  SetStatus(QStringLiteral("Načítám plugin..."));
  if (!NewPluginLoaded(fileName)) {
    LogLine(u"PLUGIN | NOT LOADED | " + fileName);
    // One that loaded under another identifier goes too.
    UnloadFile(fileName);
    // The target has to be gone before the backup can take its name again, as a rename does not
    // replace a filled folder.
    RemoveTree(target);
    if (hadFolder)
      QDir().rename(backup, target);
    Restore(replaced);
    return Finish(false, NotLoaded);
  }
  // The way back ends here. If the removal fails, the next installation under this name tries it
  // again before moving anything.
  RemoveTree(backup);
  FHost->RefreshAvailablePlugins();
  emit FHost->PluginListsChanged();
  Finish(true, FIsUpdate ? QStringLiteral("Plugin byl aktualizován.")
                         : QStringLiteral("Plugin byl úspěšně nainstalován."));
}

QStringList TPluginInstaller::UnloadReplaced(const QString &AFolder)
{
  // Names are gathered before the first unload, because positions in the host's list may shift
  // with each one. The slash added to AFolder keeps /p/notes from matching /p/notes2/x.so.
  QStringList files;
  for (const TPlugin &plugin : FHost->GetPlugins())
    if (plugin.VersionInfo.PluginID.compare(FPlugin.PluginID, Qt::CaseInsensitive) == 0 ||
        plugin.FileName.startsWith(AFolder + u'/'))
      files << plugin.FileName;
  if (!files.isEmpty())
    SetStatus(QStringLiteral("Odstraňuji původní plugin..."));
  for (const QString &file : std::as_const(files))
    UnloadFile(file);
  return files;
}

void TPluginInstaller::UnloadFile(const QString &AFileName)
{
  // The index is looked up afresh for each file and used once, as this copy of the list is out of
  // date after the unload. A file that is not loaded is passed over.
  const QList<TPlugin> loaded = FHost->GetPlugins();
  for (int i = 0; i < loaded.size(); ++i)
    if (loaded.at(i).FileName == AFileName)
      return FHost->UnloadPlugin(i);
}

bool TPluginInstaller::NewPluginLoaded(const QString &AFileName)
{
  FHost->LoadPluginOrLog(AFileName);
  // Both are needed: a package may load well and yet report another identifier than the one chosen
  // for installation.
  return FHost->IsLoaded(AFileName) && FHost->PluginIDExists(FPlugin.PluginID);
}

void TPluginInstaller::Restore(const QStringList &AReplaced)
{
  // Works by file name, so the old folder must already stand at its original path.
  for (const QString &file : AReplaced)
    FHost->LoadPluginOrLog(file);
  if (!AReplaced.isEmpty())
    LogLine(u"PLUGIN | RESTORED | " + FPlugin.PluginID);
}

void TPluginInstaller::SetStatus(const QString &AText)
{
  if (FProgress)
    FProgress->UpdateStatus(AText);
}

void TPluginInstaller::Finish(bool ASuccess, const QString &AMessage)
{
  if (FProgress) {
    FProgress->SetCriticalOperation(false);
    FProgress->close();
  }
  // The package file goes with the download.
  delete FDownload;
  FDownload = nullptr;
  FPlugin = TPluginInfo();
  FRunning = false;
  // FRunning and FCallback are cleared before the call, so the callback may start the next
  // installation at once.
  if (TPluginInstallCallback callback = std::exchange(FCallback, nullptr))
    callback(ASuccess, AMessage);
}
