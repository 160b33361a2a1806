#include "plugins/uPluginPackage.h"

#include "app/uJsonText.h"
#include "plugins/uZipArchive.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace PluginPackage {

namespace {

const QString ManifestName = QStringLiteral("manifest.json");

constexpr QFile::Permissions FolderPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                 QFile::ExeOther;
constexpr QFile::Permissions FilePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther;
constexpr QFile::Permissions ExecutablePermissions = FolderPermissions;

bool HasControlCharacter(const QString &AText)
{
  for (const QChar c : AText)
    if (c.unicode() < 32 || c.unicode() == 127)
      return true;
  return false;
}

// The folders of ARelative (a path checked by SafeRelativePath) made below AFolder.
bool MakeFolders(const QString &AFolder, const QString &ARelative, QString &AError)
{
  QString path = AFolder;
  for (const QString &part : ARelative.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
      continue;
    if (!CreateFolder(path)) {
      AError = u"cannot create folder " + ARelative;
      return false;
    }
  }
  return true;
}

// All entries described and checked before anything is written.
bool CheckEntries(TZipArchive &AArchive, const TPackageLimits &ALimits, QList<TZipArchive::TEntry> &AEntries,
                  QString &AError)
{
  const qint64 count = AArchive.Count();
  if (count > ALimits.MaxEntries) {
    AError = QStringLiteral("more than %1 entries").arg(ALimits.MaxEntries);
    return false;
  }
  quint64 total = 0;
  for (qint64 i = 0; i < count; ++i) {
    TZipArchive::TEntry entry;
    if (!AArchive.Entry(i, entry)) {
      AError = AArchive.Error();
      return false;
    }
    if (SafeRelativePath(entry.Name).isEmpty()) {
      AError = u"unsafe path " + entry.Name;
      return false;
    }
    if (entry.IsSymLink) {
      AError = u"symbolic link " + entry.Name;
      return false;
    }
    total += entry.Size;
    if (total > quint64(ALimits.MaxUnpackedBytes)) {
      AError = QStringLiteral("more than %1 bytes unpacked").arg(ALimits.MaxUnpackedBytes);
      return false;
    }
    AEntries << entry;
  }
  return true;
}

} // namespace

bool CreateFolder(const QString &APath) { return QDir().mkdir(APath, FolderPermissions); }

bool IsPlainFolderName(const QString &AName)
{
  return !AName.isEmpty() && !AName.startsWith(u'.') && !AName.contains(u'/') && !AName.contains(u'\\') &&
         !HasControlCharacter(AName);
}

QString SafeRelativePath(const QString &AName)
{
  if (AName.isEmpty() || AName.startsWith(u'/') || AName.contains(u'\\') || HasControlCharacter(AName))
    return {};
  if (AName.size() >= 2 && AName.at(1) == u':' && AName.at(0).isLetter())
    return {};
  // A folder's own entry ends with "/"; no other part may be empty.
  QStringList parts = AName.split(u'/');
  if (AName.endsWith(u'/'))
    parts.removeLast();
  for (const QString &part : parts)
    if (part.isEmpty() || part == u"." || part == u"..")
      return {};
  return AName;
}

bool ParseManifest(const QByteArray &AText, TPluginManifest &AManifest, QString &AError)
{
  QByteArray text = AText;
  if (text.startsWith("\xEF\xBB\xBF"))
    text.remove(0, 3);
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  if (!document.isObject()) {
    AError = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not an object");
    return false;
  }
  const QJsonObject object = document.object();
  bool texts = true;
  auto member = [&object, &texts](const char *AKey) {
    const std::optional<QString> value = JsonValueText(object.value(QLatin1String(AKey)));
    texts = texts && value.has_value();
    return value.value_or(QString());
  };
  TPluginManifest manifest;
  manifest.PluginName = member("pluginName");
  manifest.DisplayName = member("displayName");
  manifest.Version = member("version");
  manifest.MainPlugin = member("mainPlugin");
  manifest.Author = member("author");
  manifest.Description = member("description");
  manifest.RequiredTarvoVersion = member("requiredTarvoVersion");
  const QJsonValue files = object.value(QStringLiteral("files"));
  for (const QJsonValue &file : files.toArray())
    manifest.Files << JsonValueText(file).value_or(QString());
  if (!texts) {
    AError = QStringLiteral("a member is not a text");
    return false;
  }
  if (manifest.PluginName.isEmpty() || manifest.DisplayName.isEmpty() || manifest.Version.isEmpty() ||
      manifest.MainPlugin.isEmpty() || !files.isArray() || manifest.Files.isEmpty()) {
    AError = QStringLiteral("a required member is missing or empty");
    return false;
  }
  if (!IsPlainFolderName(manifest.PluginName)) {
    AError = u"invalid plugin name " + manifest.PluginName;
    return false;
  }
  const QString mainPlugin = SafeRelativePath(manifest.MainPlugin);
  if (mainPlugin.isEmpty() || mainPlugin.endsWith(u'/')) {
    AError = u"main plugin outside the plugin's folder: " + manifest.MainPlugin;
    return false;
  }
  AManifest = manifest;
  return true;
}

bool ReadManifest(TZipArchive &AArchive, const TPackageLimits &ALimits, TPluginManifest &AManifest, QString &AError)
{
  const qint64 index = AArchive.Locate(ManifestName, true);
  if (index < 0) {
    AError = QStringLiteral("no manifest.json at the root");
    return false;
  }
  QBuffer text;
  text.open(QIODevice::WriteOnly);
  if (!AArchive.Read(index, text, ALimits.MaxManifestBytes)) {
    AError = u"manifest.json: " + AArchive.Error();
    return false;
  }
  return ParseManifest(text.data(), AManifest, AError);
}

bool Extract(TZipArchive &AArchive, const QString &AFolder, const TPackageLimits &ALimits, QString &AError)
{
  QList<TZipArchive::TEntry> entries;
  if (!CheckEntries(AArchive, ALimits, entries, AError))
    return false;
  qint64 budget = ALimits.MaxUnpackedBytes;
  for (qint64 i = 0; i < entries.size(); ++i) {
    const TZipArchive::TEntry &entry = entries.at(i);
    if (entry.Name.endsWith(u'/')) {
      if (!MakeFolders(AFolder, entry.Name, AError))
        return false;
      continue;
    }
    if (!MakeFolders(AFolder, entry.Name.section(u'/', 0, -2), AError))
      return false;
    // A new file only: an entry named twice, or a name taken by a folder, is refused.
    QFile file(AFolder + u'/' + entry.Name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   entry.IsExecutable ? ExecutablePermissions : FilePermissions)) {
      AError = entry.Name + u": " + file.errorString();
      return false;
    }
    qint64 written = 0;
    const bool read = AArchive.Read(i, file, budget, &written);
    budget -= written;
    if (!read) {
      AError = entry.Name + u": " + AArchive.Error();
      return false;
    }
    if (!file.flush()) {
      AError = entry.Name + u": " + file.errorString();
      return false;
    }
  }
  return true;
}

} // namespace PluginPackage
