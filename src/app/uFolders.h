#pragma once
#include <QString>

// Where every file of the program lives. With the create-folders switch on, each function
// creates its folder (with missing parents) before returning it, closed to other users
// (Platform::MakePrivateFolder) as are the program's own folders on the way.
namespace Folders {

void SetCreateFolders(bool AValue);
bool CreateFoldersEnabled();

QString Combine(const QString &ABase, const QString &AName);

QString RoamingDataFolder(); // settings, Bookmarks, history.json
QString FaviconsFolder();    // favicon disk cache
QString LocalDataFolder();   // engine profiles ("Cache/Bank<N>")
QString DocumentsFolder();   // the state system's documents as downloaded, under LocalDataFolder
QString SharedDataFolder();  // machine-wide: parent of the next three
QString PluginsFolder();
QString PluginFolder(const QString &AName);
QString LogsFolder();
QString TempFolder();

// The engine profile folder of a bank: LocalDataFolder/Cache/Bank<N>.
QString BankProfileFolder(int ABank);

// The program's own read-only files (the icon font): <prefix>/share/tarvo of an installed
// program, found from the executable's folder; else the executable's folder itself (the build
// tree, a copied program). Never created.
QString ProgramFilesFolder(const QString &AExecutablePath);

} // namespace Folders
