/*
 * Starts a program, gathers its standard output and error together in FOutput and finds its
 * windows by asking xdotool and xprop. Start has to come first: it sets FPid, which the window
 * searches, Terminate and the destructor's group kill depend on, and which stays 0 when the
 * program could not be started. The waiting methods block in QProcess, which is also how the end
 * of the program is noticed and its output read.
 */
#include "support/ProgramRunner.h"

#include "support/TestProcesses.h"

#include <QElapsedTimer>

#include <csignal>

TProgramRunner::TProgramRunner(const QString &AProgram) : FProgram(AProgram)
{
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
}

TProgramRunner::~TProgramRunner()
{
  // The engine's helpers and a bank process the program started go with it.
  TestProcesses::KillGroup(FPid);
  // Collects the killed program, so that FProcess is not destroyed while it still counts as
  // running.
  FProcess.waitForFinished(10000);
}

void TProgramRunner::Start(const QStringList &AArguments)
{
  // Read at each start, so variables the test has set by now reach the program. With a display,
  // xcb replaces the offscreen platform that the tests' main sets by default.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Real windows on the test's X display when there is one.
  if (HasDisplay())
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  FProcess.setProcessEnvironment(environment);
  FProcess.setStandardInputFile(QProcess::nullDevice());
  // Has to precede start(), as it installs code that runs in the child before the program does.
  // That code makes the child's pid its group's id too, which KillGroup relies on.
  TestProcesses::EndWithTest(FProcess);
  FProcess.start(FProgram, AArguments);
  if (FProcess.waitForStarted(10000))
    FPid = FProcess.processId();
  else
    FOutput += "could not start " + FProgram.toUtf8() + ": " + FProcess.errorString().toUtf8() + '\n';
}

bool TProgramRunner::HasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

namespace {

// Reports no error: a tool that is missing, fails or is killed after ATimeoutMs just gives what it
// had written to standard output, possibly nothing.
QByteArray RunIn(const QProcessEnvironment &AEnvironment, const QString &AProgram, const QStringList &AArguments,
                 int ATimeoutMs) {
  QProcess process;
  process.setProcessEnvironment(AEnvironment);
  process.start(AProgram, AArguments);
  if (!process.waitForFinished(ATimeoutMs))
    process.kill();
  return process.readAllStandardOutput();
}

} // namespace

QByteArray TProgramRunner::Run(const QString &AProgram, const QStringList &AArguments, int ATimeoutMs) {
  return RunIn(QProcessEnvironment::systemEnvironment(), AProgram, AArguments, ATimeoutMs);
}

QString TProgramRunner::Xdotool(const QStringList &AArguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // LC_ALL outranks LANG and the other LC_ variables, so the test's own settings cannot win.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  return QString::fromUtf8(RunIn(environment, QStringLiteral("xdotool"), AArguments, 10000).trimmed());
}

quint64 TProgramRunner::WaitForWindow(const QString &AClass, int ATimeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  // Ends early with 0 once the program is no longer running. The time is checked between rounds,
  // so a call can last longer than ATimeoutMs by one search and one wait.
  while (timer.elapsed() < ATimeoutMs && FProcess.state() == QProcess::Running) {
    const QList<quint64> windows = Windows(AClass);
    if (!windows.isEmpty())
      return windows.first();
    // Waiting on the process (not sleeping) lets QProcess notice an early end and collect output.
    FProcess.waitForFinished(200);
    FOutput += FProcess.readAll();
  }
  return 0;
}

QList<quint64> TProgramRunner::Windows(const QString &AClass) const
{
  // With --all a window has to meet all the conditions; xdotool otherwise accepts one that meets
  // any. AClass is a regular expression for the whole class: "Edit" does not match "Editor".
  const QString found =
      Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--pid"), QString::number(Pid()), QStringLiteral("--class"), u'^' + AClass + u'$'});
  QList<quint64> windows;
  for (const QStringView line : QStringView(found).split(u'\n')) {
    bool ok = false;
    const quint64 window = line.trimmed().toULongLong(&ok);
    // No match gives empty output, which splits into one empty line and fails the conversion. A 0
    // is dropped because WaitForWindow returns it for "no window".
    if (ok && window)
      windows << window;
  }
  return windows;
}

QList<quint64> TProgramRunner::MainWindows() const
{
  QList<quint64> windows;
  // For a window without the property xprop prints "WM_TRANSIENT_FOR:  not found.", which marks it
  // as belonging to no other.
  for (const quint64 window : Windows(QStringLiteral(".*")))
    if (Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_TRANSIENT_FOR")})
            .contains("not found"))
      windows << window;
  return windows;
}

bool TProgramRunner::WaitForExit(int ATimeoutMs)
{
  // The state comes first because waitForFinished() returns false for a process that has already
  // ended.
  const bool ended = FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(ATimeoutMs);
  FOutput += FProcess.readAll();
  return ended;
}

bool TProgramRunner::Terminate(int ATimeoutMs)
{
  // Signals the program alone, not its group. The check matters: for a program that did not start
  // Pid() is 0, and kill(0, ...) would signal the test's own group.
  if (FProcess.state() == QProcess::Running)
    ::kill(pid_t(Pid()), SIGTERM);
  return WaitForExit(ATimeoutMs);
}
