/*
 * Reads whole files, and rewrites a shared file as one sequence of read, merge and replace under a
 * lock. SaveSharedFile first lets AParse or UseKnown take in what is on disk, and only then calls
 * AWrite, whose output is meant to include it. The lock object lives until the function returns,
 * so the version check, the reading and the commit all fall under the same lock.
 */
#include "app/uSharedFile.h"

#include "app/uCommon.h"
#include "app/uLogger.h"
#include "platform/uPlatform.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// The other bank may be saving the same file at this moment.
constexpr int FileLockTimeoutMs = 10000;

} // namespace

TFileReadResult ReadWholeFile(const QString &AFileName, QByteArray &AData, QString &AError)
{
  // Cleared first, so a missing file does not leave the caller's earlier data in place.
  AData.clear();
  QFile file(AFileName);
  if (!file.exists())
    return TFileReadResult::frrMissing;
  if (!file.open(QIODevice::ReadOnly)) {
    AError = file.errorString();
    return TFileReadResult::frrUnreadable;
  }
  AData = file.readAll();
  // A read that fails half way must not pass for a short file.
  if (file.error() != QFileDevice::NoError) {
    AError = file.errorString();
    AData.clear();
    return TFileReadResult::frrUnreadable;
  }
  return TFileReadResult::frrRead;
}

bool SaveSharedFile(const QString &AFileName, const QString &AArea,
                    const std::function<bool(const QByteArray &AData, QString &AError)> &AParse,
                    const std::function<bool(QIODevice &AOut)> &AWrite, TSharedFileVersion *AVersion)
{
  // Reset before the first possible return, so a failed save cannot show the version of an earlier
  // one.
  if (AVersion)
    AVersion->Written = {};
  const auto failed = [&](const QString &AReason) {
    LogLine(AArea + u" | SAVE | FAILED | " + AFileName + u" | " + AReason);
    return false;
  };
  // The lock file lies in the same folder, so the folder has to come first.
  Platform::MakePrivateFolder(QFileInfo(AFileName).absolutePath());
  QLockFile lock(AFileName + u".lock");
  if (!lock.tryLock(FileLockTimeoutMs))
    return failed(QStringLiteral("the file is locked"));
  QByteArray data;
  QString error;
  // Compared only once the lock is held; before that, another process could still replace the file
  // after the comparison. Without a valid Known version the file is read.
  const bool known = AVersion && AVersion->Known.IsValid() && Platform::FileVersion(AFileName) == AVersion->Known;
  if (known) {
    // UseKnown must be set whenever Known is valid, since calling an empty std::function throws.
    AVersion->UseKnown();
  } else {
    switch (ReadWholeFile(AFileName, data, error)) {
    case TFileReadResult::frrMissing:
      break;
    case TFileReadResult::frrUnreadable:
      return failed(u"the file cannot be read and is left as it is: " + error);
    case TFileReadResult::frrRead:
      // Once the bad copy is kept, the save goes on and writes a new file.
      if (!AParse(data, error)) {
        LogLine(AArea + u" | SAVE | INVALID_FILE | " + AFileName + u" | " + error);
        // Without the copy, writing would destroy what the user had.
        if (!KeepBadFile(AFileName, AArea))
          return failed(QStringLiteral("no copy of the invalid file could be kept, so it is left as it is"));
      }
      break;
    }
  }
  // The steps run in order and stop at the first failure. If AWrite returns false there is no
  // commit, and the target keeps its old content.
  QSaveFile file(AFileName);
  // Only the user reads the stores, as the engine's own profile files.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      !AWrite(file) || !file.commit())
    return failed(file.errorString());
  if (AVersion)
    AVersion->Written = Platform::FileVersion(AFileName);
  return true;
}
