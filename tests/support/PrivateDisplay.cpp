#include "support/PrivateDisplay.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The size the shared server has in CI (test.sh).
constexpr const char *ScreenSize = "1600x1000x24";
constexpr int StartTimeoutMs = 15000;
} // namespace

TPrivateDisplay::TPrivateDisplay() : FSharedDisplay(qgetenv("DISPLAY"))
{
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0)
    return;
  const pid_t test = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The server ends with the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != test)
      ::_exit(127);
    // -displayfd: the server picks a free number and writes it there once it accepts clients.
    ::fcntl(pipe[1], F_SETFD, 0);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(pipe[1]);
    // -r: no auto-repeat; a test's key press stays one press however long the machine stalls
    // between its press and its release.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", ScreenSize, "-nolisten", "tcp", "-noreset",
             "-r", static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ::close(pipe[1]);
  if (pid < 0) {
    ::close(pipe[0]);
    return;
  }
  std::string number;
  pollfd wait{pipe[0], POLLIN, 0};
  while (::poll(&wait, 1, StartTimeoutMs) > 0) {
    char c;
    if (::read(pipe[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  ::close(pipe[0]);
  if (number.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return;
  }
  FPid = pid;
  qputenv("DISPLAY", QByteArray::fromStdString(":" + number));
}

TPrivateDisplay::~TPrivateDisplay()
{
  if (FPid <= 0)
    return;
  ::kill(FPid, SIGTERM);
  while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
  qputenv("DISPLAY", FSharedDisplay);
}
