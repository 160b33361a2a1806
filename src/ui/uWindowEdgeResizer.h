#pragma once
#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

// Lets the user resize a window without a frame by its edges: watches the mouse over the window's
// widgets, shows the sizing cursor near an edge and hands a press there to the window manager (or
// resizes the window itself where the window manager cannot). Inactive while the window has a
// frame of its own, is maximised or full screen.
class TWindowEdgeResizer : public QObject {
  Q_OBJECT
public:
  // AMargin: the width of the sensitive band inside each edge, in pixels.
  TWindowEdgeResizer(QWidget *AWindow, int AMargin);
  ~TWindowEdgeResizer() override;

  void SetMargin(int AMargin) { FMargin = AMargin; }
  // The edges a point of the window (in its own coordinates) lies on.
  Qt::Edges EdgesAt(const QPoint &APos) const;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  bool Active() const;
  void ShowCursor(Qt::Edges AEdges);
  bool MouseEvent(QEvent::Type AType, QMouseEvent *AEvent);

  QWidget *FWindow;
  int FMargin;
  bool FCursorShown = false;
  Qt::Edges FResizing;   // edges being dragged by us
  QPoint FResizeOrigin;  // global mouse position at the press
  QRect FResizeGeometry; // window geometry at the press
};
