#include "app/uFolders.h"

#include "app/AppConst.h"
#include "platform/uPlatform.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace Folders {

static std::atomic<bool> GCreateFolders{false};

void SetCreateFolders(bool AValue) { GCreateFolders = AValue; }
bool CreateFoldersEnabled() { return GCreateFolders; }

QString Combine(const QString &ABase, const QString &AName)
{
  if (ABase.isEmpty())
    return AName;
  if (ABase.endsWith(u'/'))
    return ABase + AName;
  return ABase + u'/' + AName;
}

// The known folder + "Dorvex/Tarvo" + ASubfolders. With the switch on each folder below the known
// one is made private, those on the way too: another user who may write to "Dorvex" could move
// "Tarvo" away and put one of his own there. The known folder is the user's or the machine's.
static QString Prepared(Platform::TKnownFolder AKnown, const QStringList &ASubfolders = {})
{
  QString path = Platform::KnownFolderPath(AKnown);
  const QStringList names = QStringList{QString::fromUtf16(AppConst::MakerFolderName),
                                        QString::fromUtf16(AppConst::ProductFolderName)} +
                            ASubfolders;
  for (const QString &name : names) {
    path = Combine(path, name);
    if (GCreateFolders)
      Platform::MakePrivateFolder(path);
  }
  return path;
}

QString RoamingDataFolder() { return Prepared(Platform::TKnownFolder::RoamingAppData); }
QString FaviconsFolder() { return Prepared(Platform::TKnownFolder::RoamingAppData, {QStringLiteral("Favicons")}); }
QString LocalDataFolder() { return Prepared(Platform::TKnownFolder::LocalAppData); }
QString DocumentsFolder() { return Prepared(Platform::TKnownFolder::LocalAppData, {QStringLiteral("Documents")}); }
QString SharedDataFolder() { return Prepared(Platform::TKnownFolder::ProgramData); }
QString PluginsFolder() { return Prepared(Platform::TKnownFolder::ProgramData, {QStringLiteral("Plugins")}); }
QString PluginFolder(const QString &AName)
{
  return Prepared(Platform::TKnownFolder::ProgramData, {QStringLiteral("Plugins"), AName});
}
QString LogsFolder() { return Prepared(Platform::TKnownFolder::ProgramData, {QStringLiteral("Logs")}); }
QString TempFolder() { return Prepared(Platform::TKnownFolder::ProgramData, {QStringLiteral("Temp")}); }

QString BankProfileFolder(int ABank)
{
  return Combine(LocalDataFolder(), QStringLiteral("Cache/Bank") + QString::number(ABank));
}

QString ProgramFilesFolder(const QString &AExecutablePath)
{
  const QString executableFolder = QFileInfo(AExecutablePath).absolutePath();
  // The install rules place the files at this path relative to the executable's folder.
  const QString installed = QDir::cleanPath(Combine(executableFolder, QStringLiteral(TARVO_PROGRAM_FILES_FROM_BIN)));
  return QFileInfo(installed).isDir() ? installed : executableFolder;
}

} // namespace Folders
