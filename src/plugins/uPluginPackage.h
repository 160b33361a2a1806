#pragma once
#include <QString>
#include <QStringList>

class TZipArchive;

// The contents of a package's "manifest.json".
struct TPluginManifest {
  QString PluginName;  // the plugin's folder under the plugins folder
  QString DisplayName;
  QString Version;
  QString MainPlugin;  // the file that is loaded, relative to the plugin's folder
  QString Author;
  QString Description;
  QString RequiredTarvoVersion; // read only, never compared
  QStringList Files;
};

// What a package may hold; anything beyond is refused before a file is written.
struct TPackageLimits {
  qint64 MaxPackageBytes = 256 * 1024 * 1024; // the downloaded archive
  qint64 MaxEntries = 1000;
  qint64 MaxUnpackedBytes = 256 * 1024 * 1024; // all entries together
  qint64 MaxManifestBytes = 1024 * 1024;
};

// The rules of a plugin package (a ZIP archive with "manifest.json" at its root) and its
// unpacking. Nothing here is written outside the folder a package is unpacked into.
namespace PluginPackage {

// One plain folder name: not empty, no separator, no control character, not starting with ".".
bool IsPlainFolderName(const QString &AName);

// AName as a relative path below a folder ("a/b.txt", a folder ending with "/"); empty when it
// is absolute, has a drive letter, a backslash, an empty, "." or ".." part.
QString SafeRelativePath(const QString &AName);

// The root "manifest.json" (letter case ignored), read and checked: the required members, a
// plain plugin name and a main plugin file inside the plugin's folder. False with the reason.
bool ReadManifest(TZipArchive &AArchive, const TPackageLimits &ALimits, TPluginManifest &AManifest, QString &AError);
// The manifest's text read into AManifest; false when it is no valid manifest.
bool ParseManifest(const QByteArray &AText, TPluginManifest &AManifest, QString &AError);

// A new folder, rwxr-xr-x at most; false when it cannot be made (or exists).
bool CreateFolder(const QString &APath);

// Every entry unpacked into AFolder, which exists and is empty. Refused, with the reason and
// before anything is written, when an entry's path is unsafe, an entry is a symbolic link, or
// the limits are exceeded; the unpacked sizes are counted again while writing. Folders are made
// rwxr-xr-x, files rw-r--r-- (rwxr-xr-x when the archive marks them executable).
bool Extract(TZipArchive &AArchive, const QString &AFolder, const TPackageLimits &ALimits, QString &AError);

} // namespace PluginPackage
