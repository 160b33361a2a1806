/*
 * Keeps a list of web origins in memory and mirrors it to a text file. The constructor admits just
 * those lines that OriginOf maps to themselves, so plain string comparison finds duplicates. Add
 * and Remove change the list first and then rewrite the file through Save.
 */
#include "app/uOriginList.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

TOriginList::TOriginList(const QString &AFileName) : FFileName(AFileName)
{
  QFile file(FFileName);
  if (!file.open(QIODevice::ReadOnly))
    return;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  for (const QString &line : lines) {
    const QString origin = line.trimmed();
    if (!origin.isEmpty() && OriginOf(origin) == origin && !FOrigins.contains(origin))
      FOrigins.append(origin);
  }
}

QString TOriginList::OriginOf(const QString &AURL)
{
  const QUrl url(AURL);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
    return QString();
  QUrl origin;
  origin.setScheme(scheme);
  origin.setHost(url.host().toLower());
  const int defaultPort = scheme == u"https" ? 443 : 80;
  if (url.port(defaultPort) != defaultPort)
    origin.setPort(url.port());
  return origin.toString(QUrl::FullyEncoded);
}

bool TOriginList::Add(const QString &AOrigin)
{
  // The text is stored as given; one that OriginOf would change is dropped at the next load.
  if (AOrigin.isEmpty() || FOrigins.contains(AOrigin))
    return true;
  FOrigins.append(AOrigin);
  return Save();
}

bool TOriginList::Remove(const QString &AOrigin)
{
  if (!FOrigins.removeOne(AOrigin))
    return true;
  return Save();
}

bool TOriginList::Save() const
{
  QSaveFile file(FFileName);
  // Permissions are narrowed before any origin is written; returning here leaves the old file as
  // it was.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    return false;
  for (const QString &origin : FOrigins)
    file.write(origin.toUtf8() + '\n');
  return file.commit();
}
