/*
 * Turns SIGTERM and SIGINT into an ordinary event-loop call through a socket pair. The signal
 * handler writes one byte to end 0; a notifier owned by the application object watches end 1, and
 * its slot reads the bytes before running the handler.
 */
#include "platform/uTermination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {
int GSignalPipe[2] = {-1, -1};

void OnSignal(int)
{
  // Only async-signal-safe work here: wake the main thread through the socket.
  const char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(GSignalPipe[0], &byte, 1);
}
} // namespace

void InstallTerminationHandler(std::function<void()> AHandler)
{
  // Made before the signals are hooked, so OnSignal has a descriptor to write to.
  if (GSignalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, GSignalPipe) != 0)
    return;
  auto *notifier = new QSocketNotifier(GSignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(AHandler)]() {
    char buffer[16];
    // Takes up to 16 waiting bytes at once, so a burst of signals may run the handler just once.
    [[maybe_unused]] ssize_t got = ::read(GSignalPipe[1], buffer, sizeof buffer);
    handler();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

} // namespace Platform
