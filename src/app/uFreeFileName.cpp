#include "app/uFreeFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// What a name without anything usable becomes.
const QString FallbackName = QStringLiteral("stazeny-soubor");

QString SafeFileName(const QString &AName)
{
  QString name = AName;
  // No folders and no control characters in a name that comes from a server.
  name.replace(QRegularExpression(QStringLiteral("[/\\\\\\x00-\\x1f\\x7f]")), QStringLiteral("_"));
  name = name.trimmed();
  // A leading dot would hide the file.
  while (name.startsWith(u'.'))
    name.remove(0, 1);
  return name.isEmpty() ? FallbackName : name;
}

// "a.tar.gz" -> "a" and ".tar.gz"; "a.zip" -> "a" and ".zip"; "a" -> "a" and "".
void SplitName(const QString &AName, QString &ABase, QString &ASuffix)
{
  qsizetype dot = AName.lastIndexOf(u'.');
  if (dot > 0 && AName.left(dot).endsWith(u".tar", Qt::CaseInsensitive))
    dot -= 4;
  if (dot <= 0) {
    ABase = AName;
    ASuffix.clear();
    return;
  }
  ABase = AName.left(dot);
  ASuffix = AName.mid(dot);
}

} // namespace

QString FreeFileName(const QString &AFolder, const QString &ASuggestedName, const QStringList &AReserved)
{
  const QString name = SafeFileName(ASuggestedName);
  const QDir folder(AFolder);
  const auto taken = [&](const QString &ACandidate) {
    const QString path = folder.filePath(ACandidate);
    return QFileInfo::exists(path) || AReserved.contains(path);
  };
  if (!taken(name))
    return folder.filePath(name);
  QString base;
  QString suffix;
  SplitName(name, base, suffix);
  for (int n = 1;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    if (!taken(candidate))
      return folder.filePath(candidate);
  }
}
