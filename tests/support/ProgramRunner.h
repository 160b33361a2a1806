#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one of the built programs as a real process under the test's environment and finds its
// windows on the X display (xdotool/xprop, Xvfb in CI).
class TProgramRunner {
public:
  explicit TProgramRunner(const QString &AProgram);
  ~TProgramRunner();

  // The program leads a process group of its own, which ends with the runner or the test.
  void Start(const QStringList &AArguments = {});
  qint64 Pid() const { return FPid; }
  // The first window of the process whose class matches, or 0 after ATimeoutMs.
  quint64 WaitForWindow(const QString &AClass, int ATimeoutMs = 60000);
  // The process's shown windows whose class matches. Every window of a process has the same class,
  // popups and overlays too.
  QList<quint64> Windows(const QString &AClass) const;
  // The process's shown windows that belong to no other window: its main windows, without the
  // menus, overlays and notices each of them shows.
  QList<quint64> MainWindows() const;
  // SIGTERM, then waits for the end; false when it did not end in time.
  bool Terminate(int ATimeoutMs = 60000);
  bool WaitForExit(int ATimeoutMs = 60000);
  int ExitCode() const { return FProcess.exitCode(); }
  QProcess::ExitStatus ExitStatus() const { return FProcess.exitStatus(); }
  QByteArray Output() { return FOutput += FProcess.readAll(); }

  static bool HasDisplay();
  // Runs a helper command and returns its standard output.
  static QByteArray Run(const QString &AProgram, const QStringList &AArguments, int ATimeoutMs = 10000);
  // Runs xdotool and returns its trimmed output. Its text is read in a UTF-8 locale whatever the
  // test's own: in the C locale xdotool drops every letter beyond ASCII it is asked to type.
  static QString Xdotool(const QStringList &AArguments);

private:
  QString FProgram;
  QProcess FProcess;
  qint64 FPid = 0;
  QByteArray FOutput;
};
