/*
 * Paints a flat button entirely by itself, without the native style. The glyph is kept as the base
 * button's text, and each colour or radius setter stores its value and asks for a repaint, so the
 * setters can be called in any order. paintEvent reads the pressed, hovered and focused state at
 * paint time and draws the background, the glyph and the focus ring in that order.
 */
#include "ui/uGlyphButton.h"

#include "app/SegoeFonts.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor DisabledGlyph(0xBD, 0xC1, 0xC6);
}

TGlyphButton::TGlyphButton(QWidget *AParent)
    : QAbstractButton(AParent), FHoverColor(0xE1, 0xE5, 0xEA), FDownColor(0xCD, 0xD2, 0xD9)
{
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
}

void TGlyphButton::SetGlyph(char16_t AGlyph) { setText(QString(QChar(AGlyph))); }

// Returns 0 when no glyph is set, otherwise the first UTF-16 unit of the text.
char16_t TGlyphButton::Glyph() const { return text().isEmpty() ? 0 : text().at(0).unicode(); }

void TGlyphButton::SetGlyphColor(const QColor &AColor)
{
  FGlyphColor = AColor;
  update();
}

void TGlyphButton::SetNormalColor(const QColor &AColor)
{
  FNormalColor = AColor;
  update();
}

void TGlyphButton::SetHoverColor(const QColor &AColor)
{
  FHoverColor = AColor;
  update();
}

void TGlyphButton::SetDownColor(const QColor &AColor)
{
  FDownColor = AColor;
  update();
}

void TGlyphButton::SetCornerRadius(int ARadius)
{
  FCornerRadius = ARadius;
  update();
}

QSize TGlyphButton::sizeHint() const { return {32, 32}; }

void TGlyphButton::enterEvent(QEnterEvent *AEvent)
{
  QAbstractButton::enterEvent(AEvent);
  update();
}

void TGlyphButton::leaveEvent(QEvent *AEvent)
{
  QAbstractButton::leaveEvent(AEvent);
  update();
}

void TGlyphButton::focusInEvent(QFocusEvent *AEvent)
{
  // Focus set from code or by the window becoming active carries another reason and leaves the
  // ring off.
  FFocusVisible = AEvent->reason() == Qt::TabFocusReason || AEvent->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(AEvent);
}

void TGlyphButton::focusOutEvent(QFocusEvent *AEvent)
{
  FFocusVisible = false;
  QAbstractButton::focusOutEvent(AEvent);
}

void TGlyphButton::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor background = FNormalColor;
  // Pressed is tested before hovered, since the mouse is usually over a pressed button too. A
  // disabled button keeps its resting colour.
  if (isEnabled() && isDown())
    background = FDownColor;
  else if (isEnabled() && underMouse())
    background = FHoverColor;
  if (background.alpha() > 0) {
    // The rounded shape of the button's window region: one pixel in from every edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Half the shorter side is the limit: at 32 by 32 the default 15 equals 30 / 2, a full circle;
    // at 16 by 16 it scales to 7.5 and is cut to 7.
    const qreal radius = qMin<qreal>(FCornerRadius * height() / 32.0, qMin(area.width(), area.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    painter.fillPath(path, background);
  }
  painter.setPen(isEnabled() ? FGlyphColor : DisabledGlyph);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
  if (hasFocus() && FFocusVisible) {
    QPen pen(QColor(0x0B, 0x57, 0xD0), 1.5);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
}

TGlyphButton *TGlyphButton::NewCross(QWidget *AParent, const QString &AObjectName, const QString &AToolTip, int ASize,
                                     int APixels)
{
  auto *button = new TGlyphButton(AParent);
  button->setObjectName(AObjectName);
  button->SetGlyph(IconFont::Glyph::Stop);
  button->setToolTip(AToolTip);
  button->SetHoverColor(QColor(0xDA, 0xDC, 0xE0));
  button->setFixedSize(ASize, ASize);
  QFont glyphFont(IconFont::IconFontName());
  glyphFont.setPixelSize(APixels);
  button->setFont(glyphFont);
  return button;
}
