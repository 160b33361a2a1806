/*
 * Lets a frameless window be resized by dragging its borders. An application-wide filter sees the
 * mouse events of the window and its children, shows a matching cursor over the margin and starts
 * a resize on a left press. The window system is asked to run the drag first; if it declines,
 * FResizing, the origin and the starting geometry carry a manual one.
 */
#include "ui/uWindowEdgeResizer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

TWindowEdgeResizer::TWindowEdgeResizer(QWidget *AWindow, int AMargin)
    : QObject(AWindow), FWindow(AWindow), FMargin(AMargin)
{
  // Installed on the application because child widgets covering the border receive the mouse
  // events instead of the window.
  qApp->installEventFilter(this);
}

// Takes back the override cursor, which would otherwise stay on for the whole application.
TWindowEdgeResizer::~TWindowEdgeResizer() { ShowCursor({}); }

bool TWindowEdgeResizer::Active() const
{
  return FWindow->isVisible() && (FWindow->windowFlags() & Qt::FramelessWindowHint) &&
         !(FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// With a margin of 6 and a width of 800, x from 0 to 5 is left and 794 to 799 is right. A corner
// yields two edges.
Qt::Edges TWindowEdgeResizer::EdgesAt(const QPoint &APos) const
{
  Qt::Edges edges;
  if (APos.x() >= 0 && APos.x() < FMargin)
    edges |= Qt::LeftEdge;
  if (APos.x() < FWindow->width() && APos.x() >= FWindow->width() - FMargin)
    edges |= Qt::RightEdge;
  if (APos.y() >= 0 && APos.y() < FMargin)
    edges |= Qt::TopEdge;
  if (APos.y() < FWindow->height() && APos.y() >= FWindow->height() - FMargin)
    edges |= Qt::BottomEdge;
  return edges;
}

void TWindowEdgeResizer::ShowCursor(Qt::Edges AEdges)
{
  if (!AEdges) {
    if (FCursorShown)
      QGuiApplication::restoreOverrideCursor();
    FCursorShown = false;
    return;
  }
  Qt::CursorShape shape = Qt::SizeHorCursor;
  if (AEdges == (Qt::LeftEdge | Qt::TopEdge) || AEdges == (Qt::RightEdge | Qt::BottomEdge))
    shape = Qt::SizeFDiagCursor;
  else if (AEdges == (Qt::RightEdge | Qt::TopEdge) || AEdges == (Qt::LeftEdge | Qt::BottomEdge))
    shape = Qt::SizeBDiagCursor;
  else if (AEdges == Qt::TopEdge || AEdges == Qt::BottomEdge)
    shape = Qt::SizeVerCursor;
  // Override cursors form a stack, so a shown one is changed rather than pushed again; a single
  // restore then suffices.
  if (FCursorShown)
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
  FCursorShown = true;
}

bool TWindowEdgeResizer::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const QEvent::Type type = AEvent->type();
  if (type == QEvent::Leave && AWatched == FWindow) {
    ShowCursor({});
    return false;
  }
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
    return false;
  auto *widget = qobject_cast<QWidget *>(AWatched);
  if (!widget || widget->window() != FWindow)
    return false;
  return MouseEvent(type, static_cast<QMouseEvent *>(AEvent));
}

bool TWindowEdgeResizer::MouseEvent(QEvent::Type AType, QMouseEvent *AEvent)
{
  const QPoint global = AEvent->globalPosition().toPoint();
  // A manual drag swallows every mouse event until a button is released. Each move is computed
  // from the starting geometry, so clamping errors do not add up.
  if (FResizing) {
    if (AType == QEvent::MouseButtonRelease) {
      FResizing = {};
      return true;
    }
    const QPoint delta = global - FResizeOrigin;
    QRect geometry = FResizeGeometry;
    if (FResizing & Qt::LeftEdge)
      geometry.setLeft(qMin(geometry.left() + delta.x(), geometry.right() - FWindow->minimumWidth()));
    if (FResizing & Qt::RightEdge)
      geometry.setRight(geometry.right() + delta.x());
    if (FResizing & Qt::TopEdge)
      geometry.setTop(qMin(geometry.top() + delta.y(), geometry.bottom() - FWindow->minimumHeight()));
    if (FResizing & Qt::BottomEdge)
      geometry.setBottom(geometry.bottom() + delta.y());
    FWindow->setGeometry(geometry);
    return true;
  }
  if (!Active() || (AEvent->buttons() & ~Qt::LeftButton)) {
    ShowCursor({});
    return false;
  }
  const Qt::Edges edges = EdgesAt(FWindow->mapFromGlobal(global));
  if (AType == QEvent::MouseMove && !(AEvent->buttons() & Qt::LeftButton)) {
    ShowCursor(edges);
    return false;
  }
  if (AType != QEvent::MouseButtonPress || AEvent->button() != Qt::LeftButton || !edges)
    return false;
  QWindow *handle = FWindow->windowHandle();
  // No native window, or a platform that declines, leads to the manual drag. Otherwise FResizing
  // stays empty. Either way the press is swallowed, so the widget beneath is not clicked.
  if (!handle || !handle->startSystemResize(edges)) {
    FResizing = edges;
    FResizeOrigin = global;
    FResizeGeometry = FWindow->geometry();
  }
  return true;
}
