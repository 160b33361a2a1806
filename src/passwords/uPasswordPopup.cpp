/*
 * A frameless list window that closes itself. An event filter on the whole application watches for
 * mouse presses outside the window, Escape arrives as a key event, and closing also frees the
 * object. Subclasses add their rows to the layout before ShowAt measures and places the window.
 */
#include "passwords/uPasswordPopup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

TPasswordPopup::TPasswordPopup(QWidget *AOwner)
    : QFrame(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FRows(new QVBoxLayout(this))
{
  // The popup must be created with new, and a pointer kept to it goes stale after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::Box);
  setStyleSheet(QStringLiteral("TPasswordPopup, QFrame#pnlPasswordPopup { background: white; border: 1px solid #DADCE0; }"
                               "QPushButton { text-align: left; padding: 4px 10px; border: none; background: white; }"
                               "QPushButton:hover { background: #E8F0FE; }"));
  setObjectName(QStringLiteral("pnlPasswordPopup"));
  FRows->setContentsMargins(1, 4, 1, 4);
  FRows->setSpacing(0);
  // A tool window, unlike a real popup, is not told of presses elsewhere, hence the filter on the
  // application.
  qApp->installEventFilter(this);
}

TPasswordPopup::~TPasswordPopup() { qApp->removeEventFilter(this); }

void TPasswordPopup::ShowAt(const QPoint &AGlobalPos)
{
  // Sized first, because the limits below use width() and height().
  adjustSize();
  QPoint position = AGlobalPos;
  if (const QScreen *screen = QGuiApplication::screenAt(AGlobalPos)) {
    const QRect area = screen->availableGeometry();
    // On a screen spanning 0 to 1919, a popup 200 wide asked for at 1900 moves to 1719. The inner
    // qMax keeps the bounds in order when the popup is larger than the screen, which then aligns
    // it to the left or top edge.
    position.setX(qBound(area.left(), position.x(), qMax(area.left(), area.right() - width())));
    position.setY(qBound(area.top(), position.y(), qMax(area.top(), area.bottom() - height())));
  }
  move(position);
  show();
  raise();
  activateWindow();
}

bool TPasswordPopup::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AEvent->type() == QEvent::MouseButtonPress && isVisible()) {
    const auto *press = static_cast<QMouseEvent *>(AEvent);
    // A top-level window's geometry is in screen coordinates, like the press. The event is not
    // consumed, so the press still reaches the widget under it.
    if (!geometry().contains(press->globalPosition().toPoint()))
      close();
  }
  return QFrame::eventFilter(AWatched, AEvent);
}

void TPasswordPopup::keyPressEvent(QKeyEvent *AEvent)
{
  if (AEvent->key() == Qt::Key_Escape)
    close();
  else
    QFrame::keyPressEvent(AEvent);
}
