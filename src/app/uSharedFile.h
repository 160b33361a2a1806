#pragma once
#include "platform/uPlatform.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;

enum class TFileReadResult { frrMissing, frrRead, frrUnreadable };

// Reads a whole file. AError says why when the file exists but could not be read.
TFileReadResult ReadWholeFile(const QString &AFileName, QByteArray &AData, QString &AError);

// Rewrites a file that the processes of both banks share, so that neither loses what the other
// wrote. Under a lock file beside it ("<name>.lock") the file is read again and handed to AParse,
// which takes in what it holds (false, with a reason, when the content is not valid); AWrite
// then writes the new content (false when a write failed) to a temporary file renamed over the
// target. AParse is not called when there is no file.
// A file that is not valid is kept as "<name>.bad" first. A file that cannot be read, or an
// invalid one that cannot be kept, is left as it is and nothing is written. False on any
// failure, logged as "<AArea> | SAVE | ...".
//
// With AVersion, a file that is still the version this process wrote last (AVersion->Known) is not
// read again: AVersion->UseKnown takes in what the caller kept of it instead of AParse. The version
// written is returned in AVersion->Written (invalid when nothing was written), taken under the lock.
struct TSharedFileVersion {
  Platform::TFileVersion Known;
  std::function<void()> UseKnown;
  Platform::TFileVersion Written;
};
bool SaveSharedFile(const QString &AFileName, const QString &AArea,
                    const std::function<bool(const QByteArray &AData, QString &AError)> &AParse,
                    const std::function<bool(QIODevice &AOut)> &AWrite, TSharedFileVersion *AVersion = nullptr);
