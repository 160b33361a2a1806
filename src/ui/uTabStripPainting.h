#pragma once
#include <QColor>

class QFont;
class QPainter;
class QPointF;
class QRect;
class QString;

// Drawing pieces of the tab strip that need nothing of the strip's state.
namespace TabStripPainting {

// An "x" of two round-capped strokes, AHalf from its centre in each direction.
void PaintCross(QPainter &APainter, const QPointF &ACentre, qreal AHalf, const QColor &AColor, qreal AWidth);
// The loading arc inside ARect, starting at AAngle degrees and ASweep long, turning clockwise.
void PaintSpinner(QPainter &APainter, const QRect &ARect, qreal AAngle, int ASweep, qreal AScale,
                  const QColor &AColor);
// One line of text, left and vertically centred; a text that does not fit fades out over its last
// AFadeWidth pixels instead of ending in an ellipsis.
void PaintFadingText(QPainter &APainter, const QFont &AFont, qreal ADevicePixelRatio, const QString &AText,
                     const QRect &ARect, const QColor &AColor, int AFadeWidth);

} // namespace TabStripPainting
