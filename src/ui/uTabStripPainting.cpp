/*
 * Paints a cross, a spinner arc and fading text with the caller's painter. The pen and brush set
 * here are not restored afterwards.
 */
#include "ui/uTabStripPainting.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QString>

namespace TabStripPainting {

void PaintCross(QPainter &APainter, const QPointF &ACentre, qreal AHalf, const QColor &AColor, qreal AWidth)
{
  APainter.setPen(QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap));
  APainter.drawLine(ACentre + QPointF(-AHalf, -AHalf), ACentre + QPointF(AHalf, AHalf));
  APainter.drawLine(ACentre + QPointF(-AHalf, AHalf), ACentre + QPointF(AHalf, -AHalf));
}

void PaintSpinner(QPainter &APainter, const QRect &ARect, qreal AAngle, int ASweep, qreal AScale,
                  const QColor &AColor)
{
  const qreal pen = qMax<qreal>(1.5, 2 * AScale);
  // Inset by the pen width so that the stroke and its round caps stay inside ARect.
  const QRectF arc = QRectF(ARect).adjusted(pen, pen, -pen, -pen);
  APainter.setPen(QPen(AColor, pen, Qt::SolidLine, Qt::RoundCap));
  APainter.setBrush(Qt::NoBrush);
  // Forwards: clockwise, which is a negative angle for the painter.
  APainter.drawArc(arc, qRound(-AAngle * 16), qRound(-ASweep * 16.0));
}

// Text that fits is drawn directly in the painter's current font, so APainter must already carry
// AFont, which is used for measuring.
void PaintFadingText(QPainter &APainter, const QFont &AFont, qreal ADevicePixelRatio, const QString &AText,
                     const QRect &ARect, const QColor &AColor, int AFadeWidth)
{
  if (ARect.width() <= 0 || AText.isEmpty())
    return;
  const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
  if (QFontMetrics(AFont).horizontalAdvance(AText) <= ARect.width()) {
    APainter.setPen(AColor);
    APainter.drawText(ARect, flags, AText);
    return;
  }
  // Drawn apart, since fading directly on APainter would also erase the background. At a ratio of
  // 1.5, 100 units take 150 pixels.
  QImage image(ARect.size() * ADevicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ADevicePixelRatio);
  image.fill(Qt::transparent);
  QPainter text(&image);
  text.setFont(AFont);
  text.setPen(AColor);
  const QRect area(QPoint(0, 0), ARect.size());
  text.drawText(area, flags, AText);
  // Keeps the text in proportion to the gradient's alpha: with width 100 and fade 20 it is full up
  // to 80, half at 90 and gone at 100.
  text.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  QLinearGradient fade(ARect.width() - AFadeWidth, 0, ARect.width(), 0);
  fade.setColorAt(0, Qt::black);
  fade.setColorAt(1, Qt::transparent);
  text.fillRect(area, fade);
  text.end();
  APainter.drawImage(ARect.topLeft(), image);
}

} // namespace TabStripPainting
