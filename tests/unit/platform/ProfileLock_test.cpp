/*
 * Checks that a lock file has one holder at a time, within a process and between processes, and
 * that the lock ends with its holder. ChildHolding forks a second process to hold the lock, which
 * the tests then kill. An empty error text after a refusal means that the lock is held; a file
 * that cannot be made fills it.
 */
#include "platform/uProfileLock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfileLock : public ::testing::Test {
protected:
  QString LockFile() const { return FEnvironment.Root() + u"/Cache/Bank0/tarvo.lock"; }
  TTestEnvironment FEnvironment;
};

// A process that takes the lock and keeps it until it is killed; its pid once it holds it.
pid_t ChildHolding(const QString &AFileName)
{
  int ready[2];
  if (::pipe(ready) != 0)
    return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    TProfileLock lock;
    const char answer = lock.TryLock(AFileName) ? '1' : '0';
    (void)!::write(ready[1], &answer, 1);
    // The child must not return, or a second copy of the test program would run on from here.
    for (;;)
      ::pause();
  }
  // The read blocks until the child has tried the lock, so the caller does not race it.
  char answer = 0;
  (void)!::read(ready[0], &answer, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return answer == '1' ? child : -1;
}

} // namespace

TEST_F(ProfileLock, OneHolderAtATimeUntilItLetsGo)
{
  TProfileLock first;
  TProfileLock second;
  ASSERT_TRUE(first.TryLock(LockFile())) << "the folder is made when missing";
  QString error;
  EXPECT_FALSE(second.TryLock(LockFile(), &error));
  EXPECT_TRUE(error.isEmpty()) << "held, not broken: " << error.toStdString();
  EXPECT_FALSE(second.WaitLock(LockFile(), 300));
  first.Unlock();
  EXPECT_TRUE(second.TryLock(LockFile()));
  EXPECT_TRUE(second.IsLocked());
}

TEST_F(ProfileLock, AKilledHolderLeavesNoStaleLock)
{
  // SIGKILL lets the child clean up nothing, so the lock must end with the process. The waitpid
  // below makes sure it has ended before the second try.
  const pid_t holder = ChildHolding(LockFile());
  ASSERT_GT(holder, 0);
  TProfileLock lock;
  EXPECT_FALSE(lock.TryLock(LockFile()));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock.TryLock(LockFile()));
}

TEST_F(ProfileLock, AWaitEndsWhenTheHolderEnds)
{
  const pid_t holder = ChildHolding(LockFile());
  ASSERT_GT(holder, 0);
  // The kill comes from another thread because WaitLock blocks this one.
  QThread *killer = QThread::create([holder]() {
    QThread::msleep(300);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
  });
  killer->start();
  TProfileLock lock;
  EXPECT_TRUE(lock.WaitLock(LockFile(), 20000));
  // A QThread must not be destroyed while it still runs.
  killer->wait();
  delete killer;
}

TEST_F(ProfileLock, AFileThatCannotBeMadeSaysWhy)
{
  TProfileLock lock;
  QString error;
  EXPECT_FALSE(lock.WaitLock(QStringLiteral("/proc/self/no-such-folder/tarvo.lock"), 20000, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(lock.IsLocked());
}
