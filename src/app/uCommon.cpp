/*
 * Stateless helpers for version texts, unreadable files and ASCII case. KeepBadFile only adds
 * logging to CopyBadFile, so both copy by the same rules.
 */
#include "app/uCommon.h"

#include "app/uLogger.h"

#include <QFile>
#include <QStringList>

int CompareVersions(const QString &A, const QString &B)
{
  const QStringList a = A.split(u'.');
  const QStringList b = B.split(u'.');
  auto part = [](const QStringList &AParts, int AIndex) {
    if (AIndex >= AParts.size())
      return 0LL;
    bool ok = false;
    const qlonglong value = AParts.at(AIndex).toLongLong(&ok);
    return ok ? value : 0LL;
  };
  // The first differing part decides: "1.10" against "1.9.5" compares 10 with 9 and gives 1, where
  // a plain text comparison would give the opposite.
  for (int i = 0; i < 4; ++i) {
    const qlonglong x = part(a, i);
    const qlonglong y = part(b, i);
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

bool KeepBadFile(const QString &AFileName, const QString &AArea)
{
  const TBadFileCopy copy = CopyBadFile(AFileName, AArea);
  LogLine(copy.LogLine);
  return copy.Kept;
}

TBadFileCopy CopyBadFile(const QString &AFileName, const QString &AArea)
{
  const QString badName = AFileName + u".bad";
  // QFile::copy does not overwrite an existing file, so an older copy has to go first.
  QFile::remove(badName);
  const bool kept = QFile::copy(AFileName, badName);
  return {kept, AArea + (kept ? u" | BAD_FILE_KEPT | " : u" | BAD_FILE_KEPT | FAILED | ") + badName};
}

QString AsciiLowerCase(QString AText)
{
  for (QChar &ch : AText)
    if (ch >= u'A' && ch <= u'Z')
      ch = QChar(ch.unicode() + 32);
  return AText;
}
