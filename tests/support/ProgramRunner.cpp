#include "support/ProgramRunner.h"

#include <QElapsedTimer>

#include <csignal>

TProgramRunner::TProgramRunner(const QString &AProgram) : FProgram(AProgram)
{
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
}

TProgramRunner::~TProgramRunner()
{
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }
}

void TProgramRunner::Start(const QStringList &AArguments)
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Real windows on the test's X display when there is one.
  if (HasDisplay())
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  FProcess.setProcessEnvironment(environment);
  FProcess.setStandardInputFile(QProcess::nullDevice());
  FProcess.start(FProgram, AArguments);
  if (!FProcess.waitForStarted(10000))
    FOutput += "could not start " + FProgram.toUtf8() + ": " + FProcess.errorString().toUtf8() + '\n';
}

bool TProgramRunner::HasDisplay() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

QByteArray TProgramRunner::Run(const QString &AProgram, const QStringList &AArguments, int ATimeoutMs)
{
  QProcess process;
  process.start(AProgram, AArguments);
  if (!process.waitForFinished(ATimeoutMs))
    process.kill();
  return process.readAllStandardOutput();
}

quint64 TProgramRunner::WaitForWindow(const QString &AClass, int ATimeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ATimeoutMs && FProcess.state() == QProcess::Running) {
    const QByteArray found = Run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(Pid()), QStringLiteral("--class"),
                                  u'^' + AClass + u'$'});
    bool ok = false;
    const quint64 window = found.split('\n').value(0).trimmed().toULongLong(&ok);
    if (ok && window)
      return window;
    // Waiting on the process (not sleeping) lets QProcess notice an early end and collect output.
    FProcess.waitForFinished(200);
    FOutput += FProcess.readAll();
  }
  return 0;
}

bool TProgramRunner::WaitForExit(int ATimeoutMs)
{
  const bool ended = FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(ATimeoutMs);
  FOutput += FProcess.readAll();
  return ended;
}

bool TProgramRunner::Terminate(int ATimeoutMs)
{
  if (FProcess.state() == QProcess::Running)
    ::kill(pid_t(Pid()), SIGTERM);
  return WaitForExit(ATimeoutMs);
}
