/*
 * Turns a requested path into the name of a servable file or the reason for refusing it, without
 * reading the file. Lookup judges the text of the path, then tries the mounted folder and the root
 * through LookupIn, which resolves links and compares the result with the folder. Mount belongs
 * before the first Lookup that should see it.
 */
#include "uContentFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

// The canonical path of a missing folder is empty; Lookup then refuses every path and
// TMakerServer::Bind reports it.
TContentFolder::TContentFolder(const QString &ARoot) : FRoot(QFileInfo(ARoot).canonicalFilePath()) {}

void TContentFolder::Mount(const QString &ASubfolder, const QString &AFolder)
{
  FMountPoint = ASubfolder;
  // There is one mount: a second call replaces the first.
  FMountRoot = QFileInfo(AFolder).isDir() ? QFileInfo(AFolder).canonicalFilePath() : QString();
}

TContentFolder::TLookup TContentFolder::Lookup(const QString &ARelPath) const
{
  if (FRoot.isEmpty() || ARelPath.contains(u'\\') || ARelPath.contains(QChar(0)) || ARelPath.startsWith(u'/'))
    return {TKind::BadPath, {}};
  QStringList segments = ARelPath.split(u'/');
  // "plugins/" splits into "plugins" and "", so an empty last segment marks a folder; an empty
  // path leaves no segments and means the root.
  const bool wantsFolder = segments.last().isEmpty();
  if (wantsFolder)
    segments.removeLast();
  for (const QString &segment : segments) {
    if (segment.isEmpty() || segment == u"." || segment == u"..")
      return {TKind::BadPath, {}};
    if (segment.startsWith(u'.'))
      return {TKind::NotFound, {}};
  }
  // "packages/a.zip" is looked up as "a.zip" in the mount. Only NotFound falls through to the
  // root; a Forbidden from the mount is final.
  if (!FMountRoot.isEmpty() && segments.size() > 1 && segments.first() == FMountPoint) {
    const TLookup mounted = LookupIn(FMountRoot, segments.mid(1), wantsFolder);
    if (mounted.Kind != TKind::NotFound)
      return mounted;
  }
  return LookupIn(FRoot, segments, wantsFolder);
}

TContentFolder::TLookup TContentFolder::LookupIn(const QString &ARoot, const QStringList &ASegments, bool AWantsFolder)
{
  QFileInfo info(ARoot + u'/' + ASegments.join(u'/'));
  if (!info.exists())
    return {TKind::NotFound, {}};
  // A link may point anywhere; only what really lies inside the folder is served.
  QString canonical = info.canonicalFilePath();
  // The added "/" keeps a sibling such as "/srv/www-old" from passing as part of "/srv/www".
  if (canonical != ARoot && !canonical.startsWith(ARoot + u'/'))
    return {TKind::Forbidden, {}};
  if (info.isDir()) {
    if (!AWantsFolder)
      return {TKind::Directory, {}};
    // index.html may itself be a link, so its canonical path is taken anew and checked below.
    info.setFile(canonical + u"/index.html");
    canonical = info.canonicalFilePath();
  } else if (AWantsFolder) {
    return {TKind::NotFound, {}};
  }
  if (!info.isFile() || IsTemplate(canonical) || !canonical.startsWith(ARoot + u'/'))
    return {TKind::NotFound, {}};
  return {TKind::File, canonical};
}

QByteArray TContentFolder::ContentType(const QString &AFileName)
{
  static const QHash<QString, QByteArray> types = {
      {QStringLiteral("html"), "text/html; charset=utf-8"},
      {QStringLiteral("htm"), "text/html; charset=utf-8"},
      {QStringLiteral("css"), "text/css; charset=utf-8"},
      {QStringLiteral("js"), "text/javascript; charset=utf-8"},
      {QStringLiteral("json"), "application/json; charset=utf-8"},
      {QStringLiteral("txt"), "text/plain; charset=utf-8"},
      {QStringLiteral("svg"), "image/svg+xml"},
      {QStringLiteral("png"), "image/png"},
      {QStringLiteral("jpg"), "image/jpeg"},
      {QStringLiteral("jpeg"), "image/jpeg"},
      {QStringLiteral("gif"), "image/gif"},
      {QStringLiteral("ico"), "image/x-icon"},
      {QStringLiteral("webp"), "image/webp"},
      {QStringLiteral("woff2"), "font/woff2"},
      {QStringLiteral("zip"), "application/zip"},
  };
  return types.value(QFileInfo(AFileName).suffix().toLower(), "application/octet-stream");
}

QString TContentFolder::EncodePath(const QString &ARelPath)
{
  // Encoded segment by segment, since encoding the whole path would turn "/" into "%2F".
  QStringList segments = ARelPath.split(u'/');
  for (QString &segment : segments)
    segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
  return segments.join(u'/');
}
