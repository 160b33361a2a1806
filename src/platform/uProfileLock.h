#pragma once
#include <QString>

// An exclusive lock on a bank's profile folder, held for the life of the process that opened the
// profile. The kernel lets go of it when the process ends, however it ends, so a crash never
// leaves a stale lock behind.
class TProfileLock {
public:
  TProfileLock() = default;
  ~TProfileLock();
  TProfileLock(const TProfileLock &) = delete;
  TProfileLock &operator=(const TProfileLock &) = delete;

  // Takes the lock on the file AFileName (created with its folder when missing) without waiting;
  // false when another holder has it, or with AError when the file cannot be had at all.
  bool TryLock(const QString &AFileName, QString *AError = nullptr);
  // Tries again every short while until ATimeoutMs have passed.
  bool WaitLock(const QString &AFileName, int ATimeoutMs, QString *AError = nullptr);
  bool IsLocked() const { return FHandle >= 0; }
  void Unlock();

private:
  int FHandle = -1;
};
