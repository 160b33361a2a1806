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

static QString Prepared(const QString &APath)
{
  if (GCreateFolders && !APath.isEmpty())
    QDir().mkpath(APath);
  return APath;
}

static QString ProductFolder(Platform::TKnownFolder AKnown)
{
  const QString maker = QString::fromUtf16(AppConst::MakerFolderName);
  const QString product = QString::fromUtf16(AppConst::ProductFolderName);
  return Combine(Combine(Platform::KnownFolderPath(AKnown), maker), product);
}

QString RoamingDataFolder() { return Prepared(ProductFolder(Platform::TKnownFolder::RoamingAppData)); }
QString FaviconsFolder()
{
  return Prepared(Combine(ProductFolder(Platform::TKnownFolder::RoamingAppData), QStringLiteral("Favicons")));
}
QString LocalDataFolder() { return Prepared(ProductFolder(Platform::TKnownFolder::LocalAppData)); }
QString DocumentsFolder()
{
  return Prepared(Combine(ProductFolder(Platform::TKnownFolder::LocalAppData), QStringLiteral("Documents")));
}
QString SharedDataFolder() { return Prepared(ProductFolder(Platform::TKnownFolder::ProgramData)); }

static QString SharedSub(const QString &AName)
{
  return Combine(ProductFolder(Platform::TKnownFolder::ProgramData), AName);
}

QString PluginsFolder() { return Prepared(SharedSub(QStringLiteral("Plugins"))); }
QString PluginFolder(const QString &AName) { return Prepared(Combine(SharedSub(QStringLiteral("Plugins")), AName)); }
QString LogsFolder() { return Prepared(SharedSub(QStringLiteral("Logs"))); }
QString TempFolder() { return Prepared(SharedSub(QStringLiteral("Temp"))); }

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
