/*
 * Holds a list of origins in memory and mirrors it in a text file. The constructor reads the file
 * once; Add and Remove change the list first and then have Save rewrite the file from it.
 */
#include "passwords/uNeverSaveList.h"

#include "passwords/uPasswordOrigin.h"

#include <QFile>
#include <QSaveFile>

TNeverSaveList::TNeverSaveList(const QString &AFileName) : FFileName(AFileName)
{
  QFile file(FFileName);
  if (!file.open(QIODevice::ReadOnly))
    return;
  // The newline after the last origin yields an empty last entry, which the loop skips.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (const QString &line : lines) {
    // Only origins as the program writes them; anything else in the file is ignored.
    const QString origin = line.trimmed();
    if (!origin.isEmpty() && PasswordOrigin::Of(origin) == origin && !FOrigins.contains(origin))
      FOrigins.append(origin);
  }
}

bool TNeverSaveList::Add(const QString &AOrigin)
{
  // Nothing would change, so the file is left alone and the call counts as a success.
  if (AOrigin.isEmpty() || FOrigins.contains(AOrigin))
    return true;
  FOrigins.append(AOrigin);
  return Save();
}

bool TNeverSaveList::Remove(const QString &AOrigin)
{
  // Removing one entry is enough, since neither the constructor nor Add lets in a duplicate.
  if (!FOrigins.removeOne(AOrigin))
    return true;
  return Save();
}

bool TNeverSaveList::Save() const
{
  QSaveFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  for (const QString &origin : FOrigins)
    file.write(origin.toUtf8() + '\n');
  // A failed write makes commit() fail too and leaves the old file in place, so the writes above
  // need no check of their own.
  return file.commit();
}
