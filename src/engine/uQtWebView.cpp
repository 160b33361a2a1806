#include "engine/uQtWebView.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWheelEvent>

TQtWebView::TQtWebView(QWidget *AParent) : QWebEngineView(AParent)
{
  for (QObject *child : children())
    WatchChild(child);
}

void TQtWebView::WatchChild(QObject *AChild)
{
  // The engine replaces its input widget (the focus proxy) now and then, for example when the
  // page moves to another process; every widget child is watched, so a new one is covered at once.
  if (AChild->isWidgetType()) {
    AChild->removeEventFilter(this);
    AChild->installEventFilter(this);
  }
}

bool TQtWebView::event(QEvent *AEvent)
{
  if (AEvent->type() == QEvent::ChildAdded)
    WatchChild(static_cast<QChildEvent *>(AEvent)->child());
  return QWebEngineView::event(AEvent);
}

bool TQtWebView::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  switch (AEvent->type()) {
  case QEvent::ShortcutOverride:
    if (KeyHandler && KeyHandler(static_cast<QKeyEvent *>(AEvent), false)) {
      // Accepted: no window shortcut fires, and the KeyPress that follows comes here.
      AEvent->accept();
      return true;
    }
    break;
  case QEvent::KeyPress:
    if (KeyHandler && KeyHandler(static_cast<QKeyEvent *>(AEvent), true))
      return true;
    break;
  case QEvent::FocusIn:
    if (FocusHandler)
      FocusHandler();
    break;
  case QEvent::Wheel:
    if (ZoomWheelHandler && (static_cast<QWheelEvent *>(AEvent)->modifiers() & Qt::ControlModifier))
      ZoomWheelHandler();
    break;
  default:
    break;
  }
  return QWebEngineView::eventFilter(AWatched, AEvent);
}

void TQtWebView::contextMenuEvent(QContextMenuEvent *AEvent)
{
  AEvent->accept();
  if (ContextMenuHandler)
    ContextMenuHandler();
}
