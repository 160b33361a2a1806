#include "ui/ModernSwitch.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
const QColor TrackOn(0, 107, 200);
const QColor TrackOff(204, 204, 204);
constexpr int HoverDarkening = 15;

QColor Darker(const QColor &AColor)
{
  return QColor(qMax(0, AColor.red() - HoverDarkening), qMax(0, AColor.green() - HoverDarkening),
                qMax(0, AColor.blue() - HoverDarkening));
}
} // namespace

TModernSwitch::TModernSwitch(QWidget *AParent) : QWidget(AParent)
{
  resize(36, 18);
  setCursor(Qt::PointingHandCursor);
  FTimer.setInterval(15);
  connect(&FTimer, &QTimer::timeout, this, &TModernSwitch::AnimateStep);
}

void TModernSwitch::SetChecked(bool AChecked)
{
  if (FChecked == AChecked)
    return;
  FChecked = AChecked;
  FTargetPos = AChecked ? 1.0f : 0.0f;
  FTimer.start();
  if (OnChange)
    OnChange();
}

void TModernSwitch::AnimateStep()
{
  FAnimPos += (FTargetPos - FAnimPos) * 0.2f;
  if (std::fabs(FTargetPos - FAnimPos) < 0.01f) {
    FAnimPos = FTargetPos;
    FTimer.stop();
  }
  update();
}

void TModernSwitch::enterEvent(QEnterEvent *AEvent)
{
  QWidget::enterEvent(AEvent);
  FHover = true;
  update();
}

void TModernSwitch::leaveEvent(QEvent *AEvent)
{
  QWidget::leaveEvent(AEvent);
  FHover = false;
  update();
}

void TModernSwitch::mousePressEvent(QMouseEvent *AEvent)
{
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TModernSwitch::mouseReleaseEvent(QMouseEvent *AEvent)
{
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click)
    SetChecked(!FChecked);
}

void TModernSwitch::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF inner = QRectF(rect()).adjusted(1, 2, -1, -2);
  const int h = int(inner.height());
  const QColor track = FChecked ? TrackOn : TrackOff;
  painter.setBrush(FHover ? Darker(track) : track);
  // The corner ellipse is (h div 2) across: a radius of half that.
  painter.drawRoundedRect(inner, (h / 2) / 2.0, (h / 2) / 2.0);
  const int d = h - 4;
  const double travel = inner.width() - d - 6;
  const int x = int(std::lround(travel * FAnimPos + 3));
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(inner.left() + x, inner.top() + 2, d, d));
}
