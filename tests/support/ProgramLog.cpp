/*
 * Locates and reads a process's log file, and polls for conditions by sleeping, without running
 * this thread's Qt events.
 */
#include "support/ProgramLog.h"

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QThread>

QString ProgramLogFile(const QString &AProgramData, qint64 APid)
{
  return AProgramData + QStringLiteral("/Dorvex/Tarvo/Logs/Tarvo_PID_%1.log").arg(APid);
}

QStringList LogMessages(const QString &AFileName)
{
  QStringList messages;
  // "T | a | b" gives "a | b"; a line without the separator gives an empty string.
  for (const QString &line :
       QString::fromUtf8(ReadFileBytes(AFileName)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    messages << line.section(QStringLiteral(" | "), 1);
  return messages;
}

bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  while (!ACondition()) {
    if (timer.elapsed() > ATimeoutMs)
      return false;
    QThread::msleep(100);
  }
  return true;
}
