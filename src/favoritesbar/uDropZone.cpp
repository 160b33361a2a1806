/*
 * Paints a gap marker as a plain block of colour while it is highlighted, and asks for a repaint
 * only when that state changes.
 */
#include "favoritesbar/uDropZone.h"

#include <QPainter>

namespace {
const QColor HighlightColor(0xB4, 0xD2, 0xFF);
} // namespace

TDropZone::TDropZone(QWidget *AParent, int AGapIndex) : QWidget(AParent), FGapIndex(AGapIndex)
{
  // Only the width is settled here; the bar's layout gives the height and the place.
  resize(ZoneWidth, height());
}

void TDropZone::SetHighlighted(bool AValue)
{
  if (FHighlighted == AValue)
    return;
  FHighlighted = AValue;
  update();
}

void TDropZone::paintEvent(QPaintEvent *)
{
  // Otherwise the strip's background shows through.
  if (FHighlighted)
    QPainter(this).fillRect(rect(), HighlightColor);
}
