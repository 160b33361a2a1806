#pragma once
#include <QWebEngineView>

#include <functional>

class QKeyEvent;

// The engine's view with the program's hands on it: keys reach KeyHandler before the page, focus
// is reported, and the engine's own context menu gives way to ContextMenuHandler.
class TQtWebView : public QWebEngineView {
  Q_OBJECT
public:
  explicit TQtWebView(QWidget *AParent = nullptr);

  // Asked twice per key press: at ShortcutOverride with ADeliver false (only whether the key would
  // be taken, so that neither a window shortcut nor the page's editing keys claim it first), then
  // at KeyPress with ADeliver true. True means taken: the page does not see the key.
  std::function<bool(QKeyEvent *AEvent, bool ADeliver)> KeyHandler;
  std::function<void()> FocusHandler;
  // A wheel turned with Ctrl held over the page, which the engine zooms by itself without saying
  // so; the wheel still goes to the page.
  std::function<void()> ZoomWheelHandler;
  std::function<void()> ContextMenuHandler;

protected:
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
  void WatchChild(QObject *AChild);
};
