/*
 * Tests for the PNG signature and decodes with the reader fixed to PNG, so data of another format
 * fails.
 */
#include "favicons/uFaviconPng.h"

#include <QBuffer>
#include <QImageReader>

namespace FaviconPng {

bool HasSignature(const QByteArray &ABytes)
{
  static const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
  return ABytes.startsWith(signature);
}

QImage Decode(const QByteArray &ABytes, QString &AError)
{
  QBuffer buffer;
  buffer.setData(ABytes);
  QImageReader reader(&buffer, "png");
  const QImage image = reader.read();
  if (image.isNull())
    AError = reader.errorString();
  // A null image stays null through the conversion.
  return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace FaviconPng
