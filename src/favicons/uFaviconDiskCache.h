#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Page icons kept between runs, one file per address: the SHA-1 of the address key in hex, with
// the extension of the data's kind. Failures go to the debugger output only.
class TFaviconDiskCache {
public:
  // Creates the folder (with missing parents); throws std::invalid_argument for an empty path.
  explicit TFaviconDiskCache(const QString &ABasePath);

  // The full path without extension.
  QString GetFileName(const QString &AURL) const;
  // Writes PNG, ICO or SVG data unchanged; other data is not saved.
  void Save(const QString &AURL, const QByteArray &ABytes) const;
  // The cached PNG, else the cached ICO, as a 32-bit image.
  bool TryLoad(const QString &AURL, QImage &ABitmap) const;

  // ".png", ".ico", ".svg" from the first bytes, or empty.
  static QString ExtensionFor(const QByteArray &ABytes);

private:
  QString FBasePath;
};
