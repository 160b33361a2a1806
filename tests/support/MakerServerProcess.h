#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// The maker's server program (build/tarvo-maker) on a free loopback port for one test. Its
// request log goes to the test's stderr.
class TMakerServerProcess {
public:
  // AArguments: further options (--root, --config, --data, --cert, --key).
  explicit TMakerServerProcess(const QStringList &AArguments);
  ~TMakerServerProcess();

  // False when the program did not announce its address.
  bool Started() const { return !FBaseURL.isEmpty(); }
  // "http://127.0.0.1:N/Tarvo/"
  QString BaseURL() const { return FBaseURL; }
  int Port() const { return FPort; }
  // SIGTERM and the wait for the end; the exit code, or -1 when it did not end cleanly.
  int Stop();

  static QString Program();
  // The repository's pages.
  static QString SiteFolder();

private:
  QProcess FProcess;
  QString FBaseURL;
  int FPort = 0;
};
