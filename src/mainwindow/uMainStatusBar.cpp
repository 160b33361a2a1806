/*
 * Paints a four-panel status bar by hand and shows a tooltip for the panel under the mouse. The
 * setters store state and request a repaint; the painting, the hit test and the hints all take
 * their geometry from one list of widths. That list is recomputed on construction, resize and font
 * change, so drawing and mouse handling agree on where a panel lies.
 */
#include "mainwindow/uMainStatusBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const QColor BarColor(0xF3, 0xF4, 0xF6);
const QColor EdgeColor(0xD6, 0xDA, 0xE0);
const QColor Bank1Color(0x00, 0x00, 0x80); // navy
constexpr int PluginPanelWidth = 24;
} // namespace

TMainStatusBar::TMainStatusBar(QWidget *AParent) : QStatusBar(AParent), FTexts(spCount), FWidths(spCount, 0)
{
  // Without mouse tracking, move events would arrive only while a button is held, and the hints
  // depend on them.
  setSizeGripEnabled(false);
  setMouseTracking(true);
  SetBank(0);
  UpdatePanelWidths();
}

void TMainStatusBar::SetPanelText(int APanel, const QString &AText)
{
  if (APanel < 0 || APanel >= spCount)
    return;
  FTexts[APanel] = AText;
  update();
}

void TMainStatusBar::SetBank(int ABank)
{
  FBank = ABank;
  SetPanelText(spBank, u"B:#" + QString::number(ABank));
}

void TMainStatusBar::SetPluginsLoaded(bool AValue)
{
  FPluginsLoaded = AValue;
  update();
}

void TMainStatusBar::SetPluginMark(const QImage &AImage)
{
  FPluginMark = AImage;
  update();
}

void TMainStatusBar::UpdatePanelWidths()
{
  // The first two widths come from sample texts in the current font, not from the texts now set.
  // The last panel takes what is left plus 4 pixels: at width 800 with fixed panels of 200, 50 and
  // 24 it gets 530 and ends at 804.
  const QFontMetrics metrics = fontMetrics();
  FWidths[spLaunchMode] = metrics.horizontalAdvance(QStringLiteral("  Spuštěno v módu Vantry  "));
  FWidths[spBank] = metrics.horizontalAdvance(QStringLiteral("  B:#1  "));
  FWidths[spPlugins] = PluginPanelWidth;
  FWidths[spRest] = width() - (FWidths[spLaunchMode] + FWidths[spBank] + FWidths[spPlugins]) + 4;
  update();
}

QRect TMainStatusBar::PanelRect(int APanel) const
{
  // A panel starts where the widths before it end. An index outside the list yields a zero-width
  // rectangle, which contains no point, so PanelAt cannot hit it.
  int left = 0;
  for (int i = 0; i < APanel && i < spCount; ++i)
    left += FWidths[i];
  return QRect(left, 0, FWidths.value(APanel), height());
}

int TMainStatusBar::PanelAt(const QPoint &APos) const
{
  for (int i = 0; i < spCount; ++i)
    if (PanelRect(i).contains(APos))
      return i;
  return -1;
}

QString TMainStatusBar::PanelHint(int APanel) const
{
  switch (APanel) {
  case spBank:
    return FBank != 0 ? QStringLiteral("Paměťový prostor 1") : QStringLiteral("Paměťový prostor 0");
  case spPlugins:
    return FPluginsLoaded ? QStringLiteral("Některá rozšíření byla načtena") : QString();
  default:
    return QString();
  }
}

void TMainStatusBar::resizeEvent(QResizeEvent *AEvent)
{
  QStatusBar::resizeEvent(AEvent);
  UpdatePanelWidths();
}

void TMainStatusBar::changeEvent(QEvent *AEvent)
{
  QStatusBar::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange)
    UpdatePanelWidths();
}

void TMainStatusBar::ShowHint(const QPoint &APos, const QPoint &AGlobalPos)
{
  const QString hint = PanelHint(PanelAt(APos));
  // Moves within one panel give the same hint and stop here, so the tooltip is not shown again at
  // each pixel.
  if (hint == FShownHint)
    return;
  // A new hint replaces the old one at once, where the mouse is.
  QToolTip::hideText();
  FShownHint = hint;
  if (!hint.isEmpty())
    QToolTip::showText(AGlobalPos, hint, this);
}

void TMainStatusBar::mouseMoveEvent(QMouseEvent *AEvent)
{
  ShowHint(AEvent->position().toPoint(), AEvent->globalPosition().toPoint());
  QStatusBar::mouseMoveEvent(AEvent);
}

void TMainStatusBar::leaveEvent(QEvent *AEvent)
{
  // Forgetting the hint lets it appear again when the mouse comes back to the same panel.
  FShownHint.clear();
  QStatusBar::leaveEvent(AEvent);
}

void TMainStatusBar::mousePressEvent(QMouseEvent *AEvent)
{
  if (OnMouseDown)
    OnMouseDown();
  QStatusBar::mousePressEvent(AEvent);
}

bool TMainStatusBar::event(QEvent *AEvent)
{
  if (AEvent->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(AEvent);
    // Cleared so that ShowHint does not take the hint for one already on display; returning true
    // keeps the base class from handling the request too.
    FShownHint.clear();
    ShowHint(help->pos(), help->globalPos());
    return true;
  }
  return QStatusBar::event(AEvent);
}

void TMainStatusBar::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), BarColor);
  painter.setPen(EdgeColor);
  painter.drawLine(0, 0, width(), 0);

  // The top pixel row is left out of each panel, so that fills do not cover the edge line.
  const QRect mode = PanelRect(spLaunchMode).adjusted(0, 1, 0, 0);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(mode, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, FTexts[spLaunchMode]);

  const QRect bank = PanelRect(spBank).adjusted(0, 1, 0, 0);
  painter.fillRect(bank, FBank == 1 ? Bank1Color : palette().color(QPalette::Button));
  painter.setPen(FBank == 1 ? QColor(Qt::white) : palette().color(QPalette::WindowText));
  painter.drawText(bank, Qt::AlignCenter | Qt::TextSingleLine, FTexts[spBank]);

  const QRect plugins = PanelRect(spPlugins).adjusted(0, 1, 0, 0);
  if (FPluginsLoaded && !FPluginMark.isNull())
    painter.drawImage(plugins.topLeft() + QPoint(2, 2), FPluginMark);

  painter.setPen(EdgeColor);
  for (int i = spLaunchMode; i < spRest; ++i) {
    // right() is the last pixel column inside the panel, so each separator belongs to the panel on
    // its left.
    const int x = PanelRect(i).right();
    painter.drawLine(x, 4, x, height() - 4);
  }
  const QRect rest = PanelRect(spRest).adjusted(4, 1, 0, 0);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, FTexts[spRest]);
}
