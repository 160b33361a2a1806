/*
 * Starts the server program on a port the system picks, learns the address from its first output
 * line, and ends it through Stop or, failing that, the destructor.
 */
#include "support/MakerServerProcess.h"

#include "support/TestProcesses.h"

#include <QRegularExpression>

TMakerServerProcess::TMakerServerProcess(const QStringList &AArguments)
{
  // Only stderr is passed on; stdout stays readable here for the announcement.
  FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess.setStandardInputFile(QProcess::nullDevice());
  TestProcesses::EndWithTest(FProcess);
  FProcess.start(Program(), QStringList{QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("--port"), QStringLiteral("0")} +
                                AArguments);
  // The first line names the address once the socket listens.
  static const QRegularExpression announced(
      QStringLiteral(R"(^tarvo-maker: serving (\S+://[^/]+:(\d+)/Tarvo/)$)"));
  // Ends at a full line, or when 30 seconds bring no output or the program exits.
  while (!FProcess.canReadLine() && FProcess.waitForReadyRead(30000)) {
  }
  const QRegularExpressionMatch match = announced.match(QString::fromUtf8(FProcess.readLine()).trimmed());
  if (match.hasMatch()) {
    FBaseURL = match.captured(1);
    FPort = match.captured(2).toInt();
  }
}

TMakerServerProcess::~TMakerServerProcess()
{
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.kill();
    FProcess.waitForFinished(10000);
  }
}

int TMakerServerProcess::Stop()
{
  FProcess.terminate();
  // After a time-out the program still runs, and the destructor kills it.
  if (!FProcess.waitForFinished(30000) || FProcess.exitStatus() != QProcess::NormalExit)
    return -1;
  return FProcess.exitCode();
}

QString TMakerServerProcess::Program() { return QStringLiteral(TARVO_BINARY_DIR "/tarvo-maker"); }

QString TMakerServerProcess::SiteFolder() { return QStringLiteral(TARVO_SOURCE_DIR "/maker/site"); }
