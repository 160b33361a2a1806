#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace {
// Wakes the wait now and then for what changes without an event of this thread (a server's
// thread, another process).
constexpr int PollMs = 20;
} // namespace

bool WaitUntil(const std::function<bool()> &APredicate, int ATimeoutMs)
{
  const QDeadlineTimer deadline(ATimeoutMs);
  QTimer poll;
  poll.start(PollMs);
  for (;;) {
    // As QTest::qWaitFor: what was deleted later goes before each look.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (APredicate())
      return true;
    if (deadline.hasExpired())
      return false;
    // Not a QEventLoop: once anything has asked the application to quit, a test's event loops
    // return at once, as no QCoreApplication::exec() runs to clear the request.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}
