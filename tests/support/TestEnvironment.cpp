/*
 * Redirects this process's environment, and so that of the programs it starts, into a temporary
 * folder and undoes it at the end. Set records the previous value in FSaved before each change.
 * The destructor first kills the processes that carry the marker, then restores the variables, and
 * the folder goes last, with FDir.
 */
#include "support/TestEnvironment.h"

#include "support/TestProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// An environment value cannot hold a zero byte, so this differs from any real one, the empty one
// included.
static const QByteArray Unset("\0", 1);

namespace {
constexpr const char *Marker = "TARVO_TEST_ENVIRONMENT";
}

TTestEnvironment::TTestEnvironment()
{
  // Every process started under this environment carries it, wherever it moved since.
  Set(Marker, Root().toUtf8());
  Set("XDG_CONFIG_HOME", ConfigHome().toUtf8());
  Set("XDG_DATA_HOME", DataHome().toUtf8());
  Set("XDG_CACHE_HOME", (FDir.path() + u"/cache").toUtf8());
  Set("TARVO_PROGRAMDATA", ProgramData().toUtf8());
  Set("HOME", Home().toUtf8());
  QDir().mkpath(Home());
  QDir().mkpath(RuntimeDir());
  QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Set("XDG_RUNTIME_DIR", RuntimeDir().toUtf8());
}

TTestEnvironment::~TTestEnvironment()
{
  // Before the folders go: what the test left running would write into them.
  const QStringList left = TestProcesses::KillMarked(QByteArray(Marker) + "=" + Root().toUtf8());
  for (const QString &process : left)
    qWarning("test environment: killed a process left running: %s", qUtf8Printable(process));
  // Backwards, for names set more than once: after A was changed to B and then C, the later entry
  // restores B and the earlier one A.
  for (auto it = FSaved.crbegin(); it != FSaved.crend(); ++it) {
    if (it->second == Unset)
      qunsetenv(it->first.constData());
    else
      qputenv(it->first.constData(), it->second);
  }
}

void TTestEnvironment::Set(const char *AName, const QByteArray &AValue)
{
  FSaved.append({QByteArray(AName), qEnvironmentVariableIsSet(AName) ? qgetenv(AName) : Unset});
  qputenv(AName, AValue);
}

QByteArray ReadFileBytes(const QString &AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return file.readAll();
}

int FileMode(const QString &AFileName)
{
  struct stat info {};
  // The mask drops the file type: 0100600 becomes 0600.
  return ::stat(QFile::encodeName(AFileName).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

void WriteFileBytes(const QString &AFileName, const QByteArray &AData)
{
  QDir().mkpath(QFileInfo(AFileName).absolutePath());
  QFile file(AFileName);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(AData);
}
