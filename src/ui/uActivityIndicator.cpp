/*
 * Draws a ring of dots and turns it by moving the dark dot on one place every 80 ms; when stopped,
 * the ring stays painted at its last frame.
 */
#include "ui/uActivityIndicator.h"

#include <QPainter>

#include <cmath>
#include <numbers>

TActivityIndicator::TActivityIndicator(QWidget *AParent) : QWidget(AParent)
{
  resize(sizeHint());
  FTimer.setInterval(80);
  connect(&FTimer, &QTimer::timeout, this, &TActivityIndicator::Step);
}

void TActivityIndicator::SetAnimate(bool AValue)
{
  if (AValue)
    FTimer.start();
  else
    FTimer.stop();
}

void TActivityIndicator::Step()
{
  FFrame = (FFrame + 1) % Dots;
  update();
}

void TActivityIndicator::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double side = qMin(width(), height());
  const double dot = side / 6;
  const double ring = side / 2 - dot / 2 - 1;
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < Dots; ++i) {
    // The dots behind the dark one fade out, like a trail.
    const int behind = (FFrame - i + Dots) % Dots;
    QColor colour(0, 103, 192);
    // With FFrame 2, dot 1 is one behind and gets 255 - 25 = 230; dot 3 is seven behind and gets
    // 255 - 175 = 80.
    colour.setAlpha(255 - behind * 200 / Dots);
    painter.setBrush(colour);
    // The quarter turn taken off puts dot 0 at the top.
    const double angle = 2 * std::numbers::pi * i / Dots - std::numbers::pi / 2;
    painter.drawEllipse(centre + QPointF(ring * std::cos(angle), ring * std::sin(angle)), dot / 2, dot / 2);
  }
}
