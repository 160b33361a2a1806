#include "support/SecretService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// Set in the run inside the own bus.
constexpr char OwnBusMarker[] = "TARVO_TEST_OWN_SESSION_BUS";

QByteArray RunSecretTool(const QStringList &AArguments)
{
  // Its standard output only: secret-tool writes the attributes to standard error.
  QProcess tool;
  tool.start(QStringLiteral("secret-tool"), AArguments);
  tool.closeWriteChannel();
  tool.waitForFinished(30000);
  return tool.readAll();
}

} // namespace

TSecretService::~TSecretService()
{
  if (FDaemon.state() == QProcess::NotRunning)
    return;
  FDaemon.terminate();
  if (!FDaemon.waitForFinished(10000))
    FDaemon.kill();
  FDaemon.waitForFinished(5000);
}

std::optional<int> TSecretService::RunInOwnBus(int argc, char **argv)
{
  if (qEnvironmentVariableIsSet(OwnBusMarker))
    return std::nullopt;
  qputenv(OwnBusMarker, "1");
  QStringList arguments = {QStringLiteral("--")};
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  QProcess session;
  session.setProcessChannelMode(QProcess::ForwardedChannels);
  session.setInputChannelMode(QProcess::ForwardedInputChannel);
  session.start(QStringLiteral("dbus-run-session"), arguments);
  if (!session.waitForStarted(30000)) {
    qCritical("dbus-run-session: %s", qPrintable(session.errorString()));
    return 1;
  }
  session.waitForFinished(-1);
  return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 1;
}

bool TSecretService::Start(const QString &ARuntimeFolder)
{
  QDir().mkpath(ARuntimeFolder);
  QFile::setPermissions(ARuntimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", ARuntimeFolder.toUtf8());
  FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FDaemon.start(QStringLiteral("gnome-keyring-daemon"),
                {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
  if (!FDaemon.waitForStarted(30000))
    return false;
  // The login keyring's password on standard input; the daemon creates the keyring unlocked.
  FDaemon.write("test");
  FDaemon.closeWriteChannel();
  // It answers once a search runs without an error.
  for (int attempt = 0; attempt < 100; ++attempt) {
    QProcess probe;
    probe.start(QStringLiteral("secret-tool"), {QStringLiteral("search"), QStringLiteral("tarvo-probe"), QStringLiteral("1")});
    probe.waitForFinished(10000);
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() <= 1 &&
        !probe.readAllStandardError().contains("rror"))
      return true;
    QThread::msleep(100);
  }
  return false;
}

QList<TSecretService::TItem> TSecretService::Search(const QStringList &AAttributes)
{
  QList<TItem> items;
  const QList<QByteArray> lines = RunSecretTool(QStringList{QStringLiteral("search"), QStringLiteral("--all"),
                                                            QStringLiteral("--unlock")} + AAttributes)
                                      .split('\n');
  for (const QByteArray &line : lines) {
    if (line.startsWith("[/")) {
      items.append(TItem());
      continue;
    }
    const qsizetype separator = line.indexOf(" = ");
    if (separator > 0 && !items.isEmpty())
      items.last().insert(QString::fromUtf8(line.left(separator)), QString::fromUtf8(line.mid(separator + 3)));
  }
  return items;
}

void TSecretService::Clear(const QStringList &AAttributes)
{
  RunSecretTool(QStringList{QStringLiteral("clear")} + AAttributes);
}
