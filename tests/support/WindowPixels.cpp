/*
 * Paints a widget into an offscreen image and lists or counts pixels in it, so a test can judge
 * painting from plain numbers.
 */
#include "support/WindowPixels.h"

#include <QWidget>

QImage RenderOverTransparent(QWidget &AWindow)
{
  QImage image(AWindow.size(), QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so without this fill unpainted places would have
  // random alpha.
  image.fill(Qt::transparent);
  AWindow.render(&image);
  return image;
}

QStringList TranslucentPixels(const QImage &AImage, const QRect &AArea, int AMax)
{
  QStringList places;
  // Clipping keeps pixel() inside the image; an area wholly outside becomes empty and neither loop
  // runs.
  const QRect area = AArea.intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom() && places.size() < AMax; ++y)
    for (int x = area.left(); x <= area.right() && places.size() < AMax; ++x)
      if (qAlpha(AImage.pixel(x, y)) < 255)
        places << QStringLiteral("%1,%2").arg(x).arg(y);
  return places;
}

int DarkPixels(const QImage &AImage, const QRect &AArea)
{
  int count = 0;
  const QRect area = AArea.intersected(AImage.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qGray(AImage.pixel(x, y)) < 128)
        ++count;
  return count;
}
