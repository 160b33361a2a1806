#include "ui/uWindowShape.h"

#include <QBitmap>
#include <QPainter>

QRegion RoundRectRegion(int ALeft, int ATop, int ARight, int ABottom, int AEllipseWidth, int AEllipseHeight)
{
  if (ARight <= ALeft || ABottom <= ATop)
    return QRegion();
  // Drawn without smoothing, pixel by pixel as the window will show it: the corners come out
  // alike on all four sides.
  QBitmap bits(ARight, ABottom);
  bits.fill(Qt::color0);
  QPainter painter(&bits);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  painter.drawRoundedRect(QRectF(ALeft, ATop, ARight - ALeft, ABottom - ATop), AEllipseWidth / 2.0,
                          AEllipseHeight / 2.0);
  painter.end();
  return QRegion(bits);
}
