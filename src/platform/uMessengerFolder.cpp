#include "platform/uMessengerFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace MessengerFolder {

namespace {

const QString Suffix = QStringLiteral(".sock");

// A folder we may keep sockets in: a real folder (no link) of this user, closed to everyone else.
bool MakePrivateFolder(const QString &APath, QString *AError)
{
  const QByteArray path = QFile::encodeName(APath);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    if (AError)
      *AError = APath + u": " + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat info{};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    if (AError)
      *AError = APath + u": not a folder owned by this user";
    return false;
  }
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
    if (AError)
      *AError = APath + u": " + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

QString RuntimeBase()
{
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
    return {};
  struct stat info{};
  const QByteArray path = QFile::encodeName(runtime);
  if (::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
    return {};
  return QDir::cleanPath(runtime);
}

} // namespace

QString Path(QString *AError)
{
  const QString base = RuntimeBase();
  const QString folder = base.isEmpty()
                             ? QString(QDir::tempPath() + u"/dorvex-tarvo-" + QString::number(::getuid()))
                             : QString(base + u"/dorvex-tarvo");
  return MakePrivateFolder(folder, AError) ? folder : QString();
}

bool ValidClassName(const QString &AClassName)
{
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  return pattern.match(AClassName).hasMatch();
}

QString FileName(const QString &AClassName, quint64 AIdentifier)
{
  return AClassName + u'-' + QString::number(AIdentifier) + Suffix;
}

bool ParseFileName(const QString &AFileName, TEndpointFile &AEndpoint)
{
  if (!AFileName.endsWith(Suffix))
    return false;
  const QString stem = AFileName.chopped(Suffix.size());
  const qsizetype dash = stem.lastIndexOf(u'-');
  if (dash < 0)
    return false;
  const QString className = stem.left(dash);
  const QString digits = stem.mid(dash + 1);
  bool ok = false;
  const quint64 identifier = digits.toULongLong(&ok);
  // One spelling per identifier: no sign, no leading zeros.
  if (!ok || identifier == 0 || QString::number(identifier) != digits || !ValidClassName(className))
    return false;
  AEndpoint.ClassName = className;
  AEndpoint.Identifier = identifier;
  return true;
}

QList<TEndpointFile> List()
{
  struct TEntry {
    TEndpointFile Endpoint;
    struct timespec MTime;
  };
  QList<TEntry> entries;
  const QString folder = Path();
  if (folder.isEmpty())
    return {};
  const QStringList names = QDir(folder).entryList({u'*' + Suffix}, QDir::System | QDir::Files, QDir::Unsorted);
  for (const QString &name : names) {
    TEntry entry{};
    if (!ParseFileName(name, entry.Endpoint))
      continue;
    entry.Endpoint.Path = folder + u'/' + name;
    struct stat info{};
    if (::lstat(QFile::encodeName(entry.Endpoint.Path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        info.st_uid != ::getuid())
      continue;
    entry.MTime = info.st_mtim;
    entries << entry;
  }
  // Newest first; the same time to the nanosecond goes by name, character by character.
  std::sort(entries.begin(), entries.end(), [](const TEntry &A, const TEntry &B) {
    if (A.MTime.tv_sec != B.MTime.tv_sec)
      return A.MTime.tv_sec > B.MTime.tv_sec;
    if (A.MTime.tv_nsec != B.MTime.tv_nsec)
      return A.MTime.tv_nsec > B.MTime.tv_nsec;
    return QString::compare(A.Endpoint.Path, B.Endpoint.Path, Qt::CaseSensitive) < 0;
  });
  QList<TEndpointFile> result;
  for (const TEntry &entry : entries)
    result << entry.Endpoint;
  return result;
}

QString PathOf(quint64 AIdentifier)
{
  if (AIdentifier == 0)
    return {};
  for (const TEndpointFile &endpoint : List())
    if (endpoint.Identifier == AIdentifier)
      return endpoint.Path;
  return {};
}

} // namespace MessengerFolder
