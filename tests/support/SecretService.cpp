/*
 * Runs a session bus and a keyring daemon as child processes and reads and clears the keyring
 * through command-line tools. The steps of Start build on each other: the bus prints its address,
 * the address goes into this process's environment, the daemon inherits it, and the bus is then
 * polled until the keyring has its name there. The tools find the bus through that same variable,
 * so Search and Clear, though static, need a successful Start before them.
 */
#include "support/SecretService.h"

#include "support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

void Stop(QProcess &AProcess)
{
  if (AProcess.state() == QProcess::NotRunning)
    return;
  // Taken before the process ends: processId() is 0 afterwards, and KillGroup does nothing for 0.
  const qint64 pid = AProcess.processId();
  AProcess.terminate();
  if (!AProcess.waitForFinished(10000))
    AProcess.kill();
  AProcess.waitForFinished(5000);
  // What the bus started on demand.
  TestProcesses::KillGroup(pid);
}

// Failure shows only as missing output, which Search takes as no items and KeyringOnBus as no
// keyring.
QByteArray Run(const QString &AProgram, const QStringList &AArguments)
{
  // Standard output only: secret-tool writes the attributes to standard error.
  QProcess tool;
  tool.start(AProgram, AArguments);
  tool.closeWriteChannel();
  tool.waitForFinished(30000);
  return tool.readAllStandardOutput();
}

} // namespace

TSecretService::~TSecretService()
{
  // The reverse of the starting order, so the daemon still has its bus while it shuts down.
  Stop(FDaemon);
  Stop(FBus);
}

bool TSecretService::KeyringOnBus() const
{
  // Asks the bus itself, which starts nothing.
  return Run(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.DBus"),
              QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
              QStringLiteral("string:org.freedesktop.secrets")})
      .contains("boolean true");
}

bool TSecretService::Start(const QString &ARuntimeFolder)
{
  QDir().mkpath(ARuntimeFolder);
  // Mode 0700, which the XDG base directory specification demands of a runtime folder.
  QFile::setPermissions(ARuntimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", ARuntimeFolder.toUtf8());

  TestProcesses::EndWithTest(FBus);
  // --nofork keeps the bus a child of FBus, so that Stop can end it; --print-address=1 writes the
  // address to standard output, where it is read below.
  FBus.start(QStringLiteral("dbus-daemon"),
             {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
  if (!FBus.waitForStarted(30000) || !FBus.waitForReadyRead(30000))
    return false;
  const QByteArray address = FBus.readLine().trimmed();
  if (address.isEmpty())
    return false;
  // Set before the tools and the daemon start, since they inherit it.
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  // Whatever the bus starts on demand lives in the test's folders too.
  Run(QStringLiteral("dbus-update-activation-environment"),
      {QStringLiteral("HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CONFIG_HOME"),
       QStringLiteral("XDG_RUNTIME_DIR")});

  TestProcesses::EndWithTest(FDaemon);
  FDaemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FDaemon.start(QStringLiteral("gnome-keyring-daemon"),
                {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--foreground")});
  if (!FDaemon.waitForStarted(30000))
    return false;
  // The login keyring's password on standard input: the daemon makes the keyring, unlocked.
  FDaemon.write("test");
  FDaemon.waitForBytesWritten(10000);
  // No line feed is sent, so the end of the input marks the end of the password.
  FDaemon.closeWriteChannel();
  // A started daemon is not yet on the bus. The 300 rounds with pauses of 100 ms allow it at least
  // 30 seconds.
  for (int attempt = 0; attempt < 300; ++attempt) {
    if (KeyringOnBus())
      return true;
    QThread::msleep(100);
  }
  return false;
}

QList<TSecretService::TItem> TSecretService::Search(const QStringList &AAttributes)
{
  QList<TItem> items;
  const QList<QByteArray> lines =
      Run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("search"), QStringLiteral("--all")} + AAttributes)
          .split('\n');
  for (const QByteArray &line : lines) {
    // Such a line heads each item; the "name = value" lines up to the next one belong to it.
    if (line.startsWith("[/")) {
      items.append(TItem());
      continue;
    }
    // Splits at the first " = ", so later ones stay in the value: "secret = a = b" has it at 6,
    // and the value from 9 on is "a = b". Lines without it, or before the first item, are skipped.
    const qsizetype separator = line.indexOf(" = ");
    if (separator > 0 && !items.isEmpty())
      items.last().insert(QString::fromUtf8(line.left(separator)), QString::fromUtf8(line.mid(separator + 3)));
  }
  return items;
}

void TSecretService::Clear(const QStringList &AAttributes)
{
  Run(QStringLiteral("secret-tool"), QStringList{QStringLiteral("clear")} + AAttributes);
}
