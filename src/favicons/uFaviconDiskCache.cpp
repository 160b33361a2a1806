/*
 * Maps each page address to one base path under FBasePath and adds an extension chosen from the
 * bytes themselves. Save and TryLoad both build names through GetFileName, so they agree as long
 * as the address key stays the same. Nothing is held in memory: each call goes to the disk, and
 * errors are reported and swallowed.
 */
#include "favicons/uFaviconDiskCache.h"

#include "favicons/uFaviconKeys.h"
#include "platform/uPlatform.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <stdexcept>

TFaviconDiskCache::TFaviconDiskCache(const QString &ABasePath) : FBasePath(ABasePath)
{
  if (ABasePath.isEmpty())
    throw std::invalid_argument("FaviconDiskCache: BasePath is empty");
  Platform::MakePrivateFolder(ABasePath);
}

QString TFaviconDiskCache::GetFileName(const QString &AURL) const
{
  const QByteArray digest =
      QCryptographicHash::hash(FaviconKeys::AddressKey(AURL).toUtf8(), QCryptographicHash::Sha1).toHex();
  return FBasePath + u'/' + QString::fromLatin1(digest);
}

QString TFaviconDiskCache::ExtensionFor(const QByteArray &ABytes)
{
  if (ABytes.size() < 4)
    return {};
  if (ABytes.startsWith("\x89PNG"))
    return QStringLiteral(".png");
  // The length is passed because the literal starts with a zero byte, where a plain C string would
  // end.
  if (ABytes.startsWith(QByteArray("\x00\x00\x01\x00", 4)))
    return QStringLiteral(".ico");
  if (ABytes.startsWith('<'))
    return QStringLiteral(".svg");
  return {};
}

void TFaviconDiskCache::Save(const QString &AURL, const QByteArray &ABytes) const
{
  if (AURL.isEmpty() || ABytes.isEmpty())
    return;
  const QString extension = ExtensionFor(ABytes);
  if (extension.isEmpty())
    return;
  QSaveFile file(GetFileName(AURL) + extension);
  // Data reaches the final name at commit, so a failed write leaves an earlier icon in place.
  if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) < 0 || !file.commit())
    Platform::DebugOutput(u"FaviconDiskCache SAVE ERROR: " + file.errorString());
}

bool TFaviconDiskCache::TryLoad(const QString &AURL, QImage &ABitmap) const
{
  if (AURL.isEmpty())
    return false;
  const QString base = GetFileName(AURL);
  for (const char *format : {"png", "ico"}) {
    // Opened straight away: asking first whether the file exists costs as much as the opening.
    QFile file(base + u'.' + QLatin1String(format));
    const bool opened = file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // A missing file moves on to the next format; one that exists but won't open falls through to
    // the error report.
    if (!opened && !file.exists())
      continue;
    QImage image;
    QString error = file.errorString();
    if (opened) {
      QBuffer bytes;
      bytes.setData(file.readAll());
      QImageReader reader(&bytes, format);
      image = reader.read();
      error = reader.errorString();
    }
    if (image.isNull()) {
      Platform::DebugOutput(u"FaviconDiskCache LOAD ERROR: " + error);
      // A damaged PNG ends the lookup here, without trying the ICO.
      return false;
    }
    ABitmap = image.convertToFormat(QImage::Format_ARGB32);
    return true;
  }
  return false;
}
