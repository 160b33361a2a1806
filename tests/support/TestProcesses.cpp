#include "support/TestProcesses.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

QByteArray ReadProcFile(qint64 APid, const char *AName)
{
  QFile file(u"/proc/" + QString::number(APid) + u'/' + QLatin1String(AName));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 ParentOf(qint64 APid)
{
  // "pid (name) state ppid ...": the name may hold spaces and brackets, the last ')' ends it.
  const QByteArray stat = ReadProcFile(APid, "stat");
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// This process's own children are not counted: they end with it (the engine's helpers lose their
// channel to it, the others are its QProcess objects' or die with it by the kernel's hand).
QList<qint64> Marked(const QByteArray &AEntry)
{
  QList<qint64> found;
  const qint64 self = ::getpid();
  for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = name.toLongLong(&number);
    if (number && pid != self && ReadProcFile(pid, "environ").split('\0').contains(AEntry) && ParentOf(pid) != self)
      found << pid;
  }
  return found;
}

} // namespace

namespace TestProcesses {

void EndWithTest(QProcess &AProcess)
{
  const pid_t test = ::getpid();
  AProcess.setChildProcessModifier([test]() {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The test may have died before the line above: nobody would kill the child then.
    if (::getppid() != test)
      ::_exit(1);
  });
}

void KillGroup(qint64 APid)
{
  if (APid > 0)
    ::kill(-pid_t(APid), SIGKILL);
}

QStringList KillMarked(const QByteArray &AEntry)
{
  // An engine helper ends a moment after its browser: only what outlives that is left behind.
  const QDeadlineTimer grace(1000);
  while (!Marked(AEntry).isEmpty() && !grace.hasExpired())
    QThread::msleep(20);
  QStringList killed;
  for (const qint64 pid : Marked(AEntry)) {
    killed << QString::number(pid) + u' ' + QString::fromLocal8Bit(ReadProcFile(pid, "cmdline").replace('\0', ' ').trimmed());
    ::kill(pid_t(pid), SIGKILL);
  }
  // Gone from /proc once their parent has collected them; a child of this process is collected by
  // its QProcess, one of another has its parent or init.
  const QDeadlineTimer deadline(10000);
  while (!killed.isEmpty() && !Marked(AEntry).isEmpty() && !deadline.hasExpired())
    QThread::msleep(20);
  return killed;
}

} // namespace TestProcesses
