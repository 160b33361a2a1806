#include "platform/uMessengerFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Every user knows the shared temporary folder's name for us, and may make it first: it is taken
// only when this process makes it, or when it is a folder of ours that was never open to others.
bool TakeSharedFolder(const QString &APath, QString *AError)
{
  const QByteArray path = QFile::encodeName(APath);
  if (::mkdir(path.constData(), 0700) == 0)
    return MakePrivateFolder(APath, AError);
  const int error = errno;
  struct stat info{};
  if (error == EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
      info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700)
    return true;
  if (AError)
    *AError = APath + u": " +
              (error == EEXIST ? QStringLiteral("not a private folder of this user")
                               : QString::fromLocal8Bit(std::strerror(error)));
  return false;
}

// The stand-in for a shared temporary folder taken by someone else: in the user's own cache, where
// nobody else makes folders. Its name stays short, for the socket paths' 108 bytes.
QString CacheFolder()
{
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty() || !QDir::isAbsolutePath(cache)) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QDir::rootPath())
      return {};
    cache = home + u"/.cache";
  }
  return QDir::cleanPath(cache) + u"/dorvex-tarvo";
}

} // namespace

QString Path(QString *AError)
{
  const QString base = RuntimeBase();
  if (!base.isEmpty()) {
    const QString folder = base + u"/dorvex-tarvo";
    return MakePrivateFolder(folder, AError) ? folder : QString();
  }
  // Once the cache folder exists (the shared one was taken when it was made), every process of the
  // user goes there, whatever becomes of the shared one: they must all meet in one folder.
  const QString cache = CacheFolder();
  struct stat info{};
  const bool cacheExists = !cache.isEmpty() && ::lstat(QFile::encodeName(cache).constData(), &info) == 0;
  if (!cacheExists) {
    const QString shared = QDir::tempPath() + u"/dorvex-tarvo-" + QString::number(::getuid());
    QString sharedError;
    if (TakeSharedFolder(shared, &sharedError))
      return shared;
    if (cache.isEmpty()) {
      if (AError)
        *AError = sharedError;
      return {};
    }
    QDir().mkpath(QFileInfo(cache).path());
  }
  return MakePrivateFolder(cache, AError) ? cache : QString();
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
