#pragma once
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keys that close a small window wherever its focus is, also inside a page, which would
// otherwise take them: a press of one of AKeys without modifiers in AWindow or any of its
// children runs AAction once the key's own handling is over; the key goes no further. Lives as a
// child of AWindow. Main thread.
class TWindowKeyHook : public QObject {
  Q_OBJECT
public:
  TWindowKeyHook(QWidget *AWindow, QList<int> AKeys, std::function<void()> AAction);
  ~TWindowKeyHook() override;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  QPointer<QWidget> FWindow;
  QList<int> FKeys;
  std::function<void()> FAction;
};
