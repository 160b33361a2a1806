#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

// The main thread's share of work that a worker does and hands back through the event loop: the
// time of AStart and of the event loop passes until ADone holds, in seconds.
inline double MainThreadSeconds(const std::function<void()> &AStart, const std::function<bool()> &ADone)
{
  QElapsedTimer clock;
  clock.start();
  AStart();
  qint64 busy = clock.nsecsElapsed();
  while (!ADone()) {
    clock.restart();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    busy += clock.nsecsElapsed();
    QThread::usleep(200);
  }
  return double(busy) / 1e9;
}
