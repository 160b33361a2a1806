#pragma once
#include <QByteArray>

#include <sys/types.h>

// An X server of the test's own (Xvfb on a free display number) that stands in for the shared one
// while it lives: tests that type with xdotool on one server take each other's keyboard focus.
class TPrivateDisplay {
public:
  TPrivateDisplay();
  ~TPrivateDisplay();
  TPrivateDisplay(const TPrivateDisplay &) = delete;
  TPrivateDisplay &operator=(const TPrivateDisplay &) = delete;

  // False when Xvfb could not start; the shared display then stays.
  bool IsRunning() const { return FPid > 0; }

private:
  pid_t FPid = -1;
  QByteArray FSharedDisplay;
};
