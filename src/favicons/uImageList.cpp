/*
 * Keeps images of one size by index; Draw ignores indexes outside the list, including the -1 from
 * a refused Add.
 */
#include "favicons/uImageList.h"

#include <QPainter>

int TImageList::Add(const QImage &AImage)
{
  if (AImage.isNull() || AImage.width() != FWidth || AImage.height() != FHeight)
    return -1;
  FImages.append(AImage.convertToFormat(QImage::Format_ARGB32));
  return Count() - 1;
}

void TImageList::Draw(QPainter &APainter, int AX, int AY, int AIndex) const
{
  if (AIndex >= 0 && AIndex < Count())
    APainter.drawImage(AX, AY, FImages[AIndex]);
}
