/*
 * Draws a form's shadow as a second, plain black window whose opacity makes it look soft.
 * ShowNewBehind creates it where a compositor runs, ShowBehind places, clips and shows it, and the
 * form's owner then calls UpdatePosition after each change.
 */
#include "ui/uShadowForm.h"

#include "platform/uCompositor.h"
#include "ui/uWindowShape.h"

#include <QPainter>

TFormShadow::TFormShadow(QWidget *AParent)
    : QWidget(AParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint)
{
  setObjectName(QStringLiteral("FormShadow"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowOpacity(Alpha / 255.0);
}

TFormShadow *TFormShadow::ShowNewBehind(QWidget *AParentForm, int AOffsetX, int AOffsetY)
{
  if (!AParentForm || !Platform::HasCompositor())
    return nullptr;
  auto *shadow = new TFormShadow(AParentForm->parentWidget());
  shadow->ShowBehind(AParentForm, AOffsetX, AOffsetY);
  return shadow;
}

void TFormShadow::ShowBehind(QWidget *AParentForm, int AOffsetX, int AOffsetY)
{
  if (!AParentForm)
    return;
  AParentForm->winId();
  winId();
  UpdatePosition(AParentForm, AOffsetX, AOffsetY);
  // The mask is built from the size that UpdatePosition has just set, so it has to come after it.
  setMask(RoundRectRegion(0, 0, width(), height(), 20, 20));
  show();
  // Top-level windows have no "directly below": the form goes back on top of its shadow.
  if (AParentForm->isVisible())
    AParentForm->raise();
}

void TFormShadow::UpdatePosition(QWidget *AParentForm, int AOffsetX, int AOffsetY)
{
  if (!AParentForm)
    return;
  const QRect form = AParentForm->frameGeometry();
  // With offsets of 5, a 395 x 162 form at (100, 100) gets a 401 x 168 shadow at (99, 99),
  // reaching 5 pixels past its right and bottom.
  setGeometry(form.left() - 1, form.top() - 1, form.width() + AOffsetX + 1, form.height() + AOffsetY + 1);
}

void TFormShadow::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
}
