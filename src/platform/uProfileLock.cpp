/*
 * Guards a file with an exclusive flock that lasts as long as its descriptor stays open. TryLock
 * makes one attempt and keeps the descriptor on success, WaitLock repeats it until a deadline, and
 * Unlock, also run by the destructor, closes it. A failure without an error text means that
 * another holder has the lock.
 */
#include "platform/uProfileLock.h"

#include "platform/uPlatform.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TProfileLock::~TProfileLock() { Unlock(); }

bool TProfileLock::TryLock(const QString &AFileName, QString *AError)
{
  if (FHandle >= 0)
    return true;
  Platform::MakePrivateFolder(QFileInfo(AFileName).absolutePath());
  // Not inherited: a program this process starts must not keep the lock alive after it ends.
  const int handle = ::open(QFile::encodeName(AFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) {
    if (AError)
      *AError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as close may overwrite errno.
    const int error = errno;
    ::close(handle);
    if (AError && error != EWOULDBLOCK)
      *AError = QString::fromLocal8Bit(std::strerror(error));
    return false;
  }
  FHandle = handle;
  return true;
}

bool TProfileLock::WaitLock(const QString &AFileName, int ATimeoutMs, QString *AError)
{
  // With 250 ms the tries fall near 0, 100, 200 and 300 ms; 0 ms gives a single try.
  const QDeadlineTimer deadline(ATimeoutMs);
  for (;;) {
    QString error;
    if (TryLock(AFileName, &error))
      return true;
    if (!error.isEmpty() || deadline.hasExpired()) {
      if (AError)
        *AError = error;
      return false;
    }
    QThread::msleep(100);
  }
}

void TProfileLock::Unlock()
{
  if (FHandle < 0)
    return;
  ::close(FHandle);
  FHandle = -1;
}
