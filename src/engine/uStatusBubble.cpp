/*
 * Shows a short text over the bottom-left corner of a view. ShowText keeps the full text and Place
 * cuts and positions it, again whenever the view is resized while the bubble is visible.
 */
#include "engine/uStatusBubble.h"

#include <QEvent>

namespace {
constexpr int MaxWidthShare = 3; // at most a third of the view's width
}

TStatusBubble::TStatusBubble(QWidget *AView) : QLabel(AView)
{
  setObjectName(QStringLiteral("StatusBubble"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setStyleSheet(QStringLiteral("QLabel { background: #F1F3F4; color: #202124; border: 1px solid #DADCE0;"
                               " border-top-right-radius: 4px; padding: 2px 6px; }"));
  hide();
  AView->installEventFilter(this);
}

void TStatusBubble::ShowText(const QString &AText)
{
  FText = AText;
  if (AText.isEmpty()) {
    hide();
    return;
  }
  Place();
  show();
  raise();
}

void TStatusBubble::Place()
{
  const QWidget *view = parentWidget();
  // A view 900 wide allows 300; one 150 wide would give 50 and gets 80.
  const int maxWidth = qMax(80, view->width() / MaxWidthShare);
  // The 14 matches the stylesheet's 6px padding and 1px border on both sides.
  const int frame = contentsMargins().left() + contentsMargins().right() + 14;
  setText(fontMetrics().elidedText(FText, Qt::ElideMiddle, maxWidth - frame));
  adjustSize();
  move(0, view->height() - height());
}

bool TStatusBubble::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize && isVisible())
    Place();
  return QLabel::eventFilter(AWatched, AEvent);
}
