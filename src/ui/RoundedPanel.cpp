/*
 * Paints a caption button around one current colour: the mouse entering or leaving overwrites it
 * with the hover or normal colour, and painting uses it unless the panel is disabled. The window
 * mask and the painted border work out the same radius, so a change of size or radius has to
 * rebuild the mask. A click is put together from a press and a release of the left button.
 */
#include "ui/RoundedPanel.h"

#include "ui/uSystemColors.h"
#include "ui/uWindowShape.h"

#include <QMouseEvent>
#include <QPainter>

// FColor can start from FNormalColor because that member is declared earlier and is already white.
TRoundedPanel::TRoundedPanel(QWidget *AParent)
    : QWidget(AParent), FHoverColor(SystemColor::Hover), FDisabledColor(SystemColor::ButtonFace),
      FColor(FNormalColor)
{
  QFont caption(QStringLiteral("Segoe UI"), 10);
  caption.setStyleStrategy(QFont::PreferAntialias);
  setFont(caption);
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, SystemColor::WindowText);
  setPalette(colours);
  resize(100, 40);
}

void TRoundedPanel::SetCaption(const QString &ACaption)
{
  FCaption = ACaption;
  update();
}

void TRoundedPanel::SetCornerRadius(int ARadius)
{
  FCornerRadius = ARadius;
  UpdateShape();
}

void TRoundedPanel::SetBorderColors(const QColor &ANormal, const QColor &AHover)
{
  FBorderColor = ANormal;
  FHoverBorderColor = AHover;
  update();
}

void TRoundedPanel::SetColor(const QColor &AColor)
{
  FColor = AColor;
  update();
}

void TRoundedPanel::UpdateShape()
{
  // Half the smaller side turns the short ends into half circles: 100 x 40 gives a radius of 20.
  const int radius = FCornerRadius < 0 ? qMin(width(), height()) / 2 : FCornerRadius;
  setMask(RoundRectRegion(0, 0, width() + 1, height() + 1, 2 * radius, 2 * radius));
}

void TRoundedPanel::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  UpdateShape();
}

void TRoundedPanel::enterEvent(QEnterEvent *AEvent)
{
  QWidget::enterEvent(AEvent);
  SetColor(FHoverColor);
}

void TRoundedPanel::leaveEvent(QEvent *AEvent)
{
  QWidget::leaveEvent(AEvent);
  SetColor(FNormalColor);
}

void TRoundedPanel::mousePressEvent(QMouseEvent *AEvent)
{
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TRoundedPanel::mouseReleaseEvent(QMouseEvent *AEvent)
{
  // A release outside the panel cancels the click; FPressed is read here before it is cleared.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click && OnClick)
    OnClick();
}

void TRoundedPanel::changeEvent(QEvent *AEvent)
{
  QWidget::changeEvent(AEvent);
  if (AEvent->type() == QEvent::EnabledChange)
    update();
}

void TRoundedPanel::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), isEnabled() ? FColor : FDisabledColor);
  const QColor border = underMouse() ? FHoverBorderColor : FBorderColor;
  if (border.isValid()) {
    const int radius = FCornerRadius < 0 ? qMin(width(), height()) / 2 : FCornerRadius;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(border);
    // Half a pixel inwards, the one-pixel pen runs along the middle of the edge pixels and is not
    // smeared over two rows.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  }
  painter.setFont(font());
  painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : SystemColor::GrayText);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, FCaption);
}
