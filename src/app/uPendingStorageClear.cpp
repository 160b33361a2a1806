/*
 * Postpones a deletion by means of a marker file in the profile folder. Mark creates it, and
 * RunPending acts on it at a later start and removes it. The file's existence is the whole state;
 * its content is not read here.
 */
#include "app/uPendingStorageClear.h"

#include "platform/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PendingStorageClear {

namespace {
QString MarkFile(const QString &AProfileFolder) { return AProfileFolder + u"/clear-site-data.pending"; }
} // namespace

bool Mark(const QString &AProfileFolder, QString *AError)
{
  Platform::MakePrivateFolder(AProfileFolder);
  QSaveFile mark(MarkFile(AProfileFolder));
  if (!mark.open(QIODevice::WriteOnly) || mark.write("clear") < 0 || !mark.commit()) {
    *AError = mark.fileName() + u": " + mark.errorString();
    return false;
  }
  return true;
}

bool IsMarked(const QString &AProfileFolder) { return QFileInfo::exists(MarkFile(AProfileFolder)); }

QString RunPending(const QString &AProfileFolder)
{
  if (!IsMarked(AProfileFolder))
    return QString();
  QStringList failed;
  for (const char16_t *name : StorageFolders) {
    const QString path = AProfileFolder + u'/' + QStringView(name);
    const QFileInfo info(path);
    bool removed = true;
    // Links are tested first, since isDir is also true for a link to a folder and
    // removeRecursively would then empty the target.
    if (info.isSymLink())
      removed = QFile::remove(path);
    else if (info.isDir())
      removed = QDir(path).removeRecursively();
    else if (info.exists())
      removed = QFile::remove(path);
    if (!removed)
      failed << QString::fromUtf16(name);
  }
  // Removed last, so a run cut short is repeated; removed after failures too, which are just
  // reported in the returned line.
  QFile::remove(MarkFile(AProfileFolder));
  return failed.isEmpty() ? QStringLiteral("STARTUP | CLEAR SITE DATA | DONE")
                          : u"STARTUP | CLEAR SITE DATA | FAILED | " + failed.join(QStringLiteral(", "));
}

} // namespace PendingStorageClear
