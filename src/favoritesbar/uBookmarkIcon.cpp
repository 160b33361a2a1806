/*
 * Turns a picture file into the bytes of a square icon: decoded by the file's extension, fitted
 * onto a clear canvas, then encoded. An unreadable file gives a null image and that gives empty
 * bytes, so a caller can chain both steps and check only the end.
 */
#include "favoritesbar/uBookmarkIcon.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace BookmarkIcon {

QImage LoadPicture(const QString &AFileName)
{
  const QString extension = QFileInfo(AFileName).suffix().toLower();
  QByteArray format = "bmp";
  if (extension == u"png")
    format = "png";
  else if (extension == u"jpg" || extension == u"jpeg")
    format = "jpeg";
  else if (extension == u"gif")
    format = "gif";
  QImageReader reader(AFileName, format);
  return reader.read();
}

QByteArray ToIconPng(const QImage &APicture, int ASize)
{
  if (APicture.isNull() || APicture.width() <= 0 || APicture.height() <= 0)
    return {};
  // A 64 x 32 picture for a 16 pixel icon: min(1, 0.25, 0.5) = 0.25, so it becomes 16 x 8, drawn
  // at (0, 4).
  const double scale =
      qMin(1.0, qMin(double(ASize) / APicture.width(), double(ASize) / APicture.height()));
  // A sliver of a picture keeps at least one pixel.
  const int width = qMax(1, qRound(APicture.width() * scale));
  const int height = qMax(1, qRound(APicture.height() * scale));
  QImage canvas(ASize, ASize, QImage::Format_ARGB32);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect((ASize - width) / 2, (ASize - height) / 2, width, height), APicture);
  // The painter has to let go of the canvas before the canvas is saved.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!canvas.save(&buffer, "PNG"))
    return {};
  return png;
}

} // namespace BookmarkIcon
