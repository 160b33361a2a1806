/*
 * Draws the button and turns mouse events into click, edit and drag callbacks. A left press only
 * records where it happened; the moves after it decide whether a drag begins, and the release ends
 * the drag or reports a click. Setters that change the look store the value and ask for a repaint,
 * and paintEvent draws from those fields and the hover flag.
 */
#include "favoritesbar/FavoriteTabButton.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

TFavoriteTabButton::TFavoriteTabButton(QWidget *AParent) : QWidget(AParent)
{
  QFont font(QStringLiteral("Segoe UI"), 9);
  font.setStyleStrategy(QFont::PreferAntialias);
  setFont(font);
  resize(140, 36);
  setAttribute(Qt::WA_Hover);
  // An empty icon until one is given.
  FIcon = QImage(16, 16, QImage::Format_ARGB32);
  FIcon.fill(Qt::transparent);
}

void TFavoriteTabButton::SetCaption(const QString &ACaption)
{
  FCaption = ACaption;
  AdjustWidth();
  update();
}

void TFavoriteTabButton::SetIcon(const QImage &AIcon)
{
  FIcon = AIcon;
  update();
}

void TFavoriteTabButton::SetNormalColor(const QColor &AColor)
{
  FNormalColor = AColor;
  update();
}

void TFavoriteTabButton::SetHoverColor(const QColor &AColor)
{
  FHoverColor = AColor;
  update();
}

void TFavoriteTabButton::SetBorderColor(const QColor &AColor)
{
  FBorderColor = AColor;
  update();
}

void TFavoriteTabButton::SetHoverBorderColor(const QColor &AColor)
{
  FHoverBorderColor = AColor;
  update();
}

void TFavoriteTabButton::SetRoundedRadius(int ARadius)
{
  FCornerRadius = ARadius;
  update();
}

void TFavoriteTabButton::SetAutoSize(bool AValue)
{
  // Switching it off leaves the button at its current width.
  FAutoSize = AValue;
  AdjustWidth();
}

void TFavoriteTabButton::SetBorder(bool AValue)
{
  FBorder = AValue;
  update();
}

void TFavoriteTabButton::AdjustWidth()
{
  if (!FAutoSize)
    return;
  // The text begins 40 pixels from the left and paintEvent keeps 8 free on the right, so 56 leaves
  // 8 to spare: a caption 100 wide gives a width of 156 and a text area of 108.
  resize(FCaption.isEmpty() ? 40 : QFontMetrics(font()).horizontalAdvance(FCaption) + 56, height());
}

void TFavoriteTabButton::enterEvent(QEnterEvent *AEvent)
{
  QWidget::enterEvent(AEvent);
  FHover = true;
  update();
}

void TFavoriteTabButton::leaveEvent(QEvent *AEvent)
{
  QWidget::leaveEvent(AEvent);
  FHover = false;
  update();
}

void TFavoriteTabButton::mousePressEvent(QMouseEvent *AEvent)
{
  AEvent->accept();
  if (AEvent->button() != Qt::LeftButton)
    return;
  // The index counts all child objects of the parent, not just buttons; it is -1 without a parent.
  FButtonIndex = parentWidget() ? int(parentWidget()->children().indexOf(this)) : -1;
  FMouseDownPos = AEvent->position().toPoint();
  FLeftDown = true;
  FDragging = false;
}

void TFavoriteTabButton::mouseMoveEvent(QMouseEvent *AEvent)
{
  AEvent->accept();
  if (!FLeftDown || !(AEvent->buttons() & Qt::LeftButton))
    return;
  const QPoint moved = AEvent->position().toPoint() - FMouseDownPos;
  // Each axis is tested alone: a move by (4, 4) is still a click, one by (5, 0) starts a drag.
  // Once started, the drag goes on even when the pointer returns to its origin.
  if (!FDragging && (qAbs(moved.x()) >= DragDistance || qAbs(moved.y()) >= DragDistance)) {
    FDragging = true;
    setCursor(Qt::ClosedHandCursor);
  }
  // The move that starts the drag is reported too. Screen coordinates keep their meaning if the
  // owner moves the button meanwhile.
  if (FDragging && OnDragMove)
    OnDragMove(this, AEvent->globalPosition().toPoint());
}

void TFavoriteTabButton::mouseReleaseEvent(QMouseEvent *AEvent)
{
  AEvent->accept();
  const Qt::MouseButton button = AEvent->button();
  const QPoint globalPos = AEvent->globalPosition().toPoint();
  if (button == Qt::LeftButton)
    FLeftDown = false;
  // A release during a drag reaches neither the click handlers nor OnEditFavorite. The flag is
  // cleared first, so Dragging() is already false inside OnDragEnd.
  if (FDragging) {
    FDragging = false;
    unsetCursor();
    if (button == Qt::LeftButton && OnDragEnd)
      OnDragEnd(this, globalPos);
    return;
  }
  // The handlers may open a dialog during which the favorites change and this button goes.
  QPointer<TFavoriteTabButton> self(this);
  if (button == Qt::LeftButton) {
    if (OnMouseDown)
      OnMouseDown(this, AEvent->modifiers(), AEvent->position().toPoint());
    // OnClick is a member, so it may be read only if the button outlived OnMouseDown.
    if (self && OnClick)
      OnClick();
  } else if (button == Qt::RightButton && OnEditFavorite) {
    OnEditFavorite(this);
  }
}

void TFavoriteTabButton::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QRectF area = rect();
  if (FBorder) {
    // The pen is 2 wide and centred on the outline; the inset of 1 keeps its outer half inside the
    // widget.
    area.adjust(1, 1, -1, -1);
    painter.setPen(QPen(FHover ? FHoverBorderColor : FBorderColor, 2));
  } else {
    painter.setPen(Qt::NoPen);
  }
  painter.setBrush(FHover ? FHoverColor : FNormalColor);
  painter.drawRoundedRect(area, FCornerRadius, FCornerRadius);

  if (!FIcon.isNull() && FIcon.width() > 0 && FIcon.height() > 0) {
    const int box = qMin(height() - 8, 24);
    // The smaller ratio keeps the proportions. At height 36 the box is 24, so a 48 x 32 icon is
    // scaled by 0.5 to 24 x 16 and drawn from y 10 to 26; a 16 x 16 icon is enlarged to 24 x 24.
    const double scale = qMin(double(box) / FIcon.height(), double(box) / FIcon.width());
    const int drawnWidth = qRound(FIcon.width() * scale);
    const int drawnHeight = qRound(FIcon.height() * scale);
    const int top = (height() - drawnHeight) / 2;
    const int bottom = (height() + drawnHeight) / 2;
    painter.drawImage(QRect(8, top, drawnWidth, bottom - top), FIcon);
  }

  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  // Clamped at 0 because a button narrower than 48 has no room left for text.
  const QRect text(40, 0, qMax(0, width() - 48), height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(FCaption, Qt::ElideRight, text.width()));
}
