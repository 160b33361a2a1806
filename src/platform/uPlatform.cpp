/*
 * Answers the program's questions to the system through Qt where it has a call and through POSIX
 * where it does not. Most functions stand alone and report failure by an empty or false result.
 * The taskbar identity is shared state: it lives in the process environment until cleared. The
 * private-file functions share OpenPrivate, which examines the opened handle rather than the name.
 */
#include "platform/uPlatform.h"

#include "platform/uLogSafeText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QSysInfo>
#include <QUrl>

#include <cfenv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcTarvoDebug, "tarvo.debug")

namespace Platform {

// A set variable wins and is used without checking that the folder exists; otherwise the path is
// built below the home folder.
static QString EnvFolder(const char *AVariable, const QString &AHomeRelative)
{
  QString value = qEnvironmentVariable(AVariable);
  if (!value.isEmpty())
    return QDir::cleanPath(value);
  const QString home = QDir::homePath();
  if (home.isEmpty())
    return {};
  return QDir::cleanPath(home + u'/' + AHomeRelative);
}

QString KnownFolderPath(TKnownFolder AFolder)
{
  switch (AFolder) {
  case TKnownFolder::RoamingAppData:
    return EnvFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
  case TKnownFolder::LocalAppData:
    return EnvFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
  case TKnownFolder::ProgramData: {
    const QString machineWide = qEnvironmentVariable("TARVO_PROGRAMDATA");
    if (!machineWide.isEmpty())
      return QDir::cleanPath(machineWide);
    // No machine-wide folder configured: a per-user stand-in, apart from the local data.
    const QString local = KnownFolderPath(TKnownFolder::LocalAppData);
    // Without this test an empty base would yield "/ProgramData" at the root of the file system.
    return local.isEmpty() ? QString() : local + u"/ProgramData";
  }
  }
  return {};
}

QString ExecutablePath()
{
  if (QCoreApplication::instance())
    return QCoreApplication::applicationFilePath();
  // Qt knows the program's path only once the application object exists; before that the kernel's
  // link to the running file is resolved.
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

qint64 CurrentProcessId() { return static_cast<qint64>(::getpid()); }

QString ComputerName()
{
  const QString name = QSysInfo::machineHostName();
  // A name of 16 characters gives an empty text, not a shortened name that could belong to another
  // machine.
  return name.size() > 15 ? QString() : name;
}

QString OSDescription()
{
  return QSysInfo::prettyProductName() + u" (" + QSysInfo::kernelType() + u' ' +
         QSysInfo::kernelVersion() + u' ' + QSysInfo::currentCpuArchitecture() + u')';
}

QStringList LocalIPv4Addresses()
{
  QStringList result;
  // This lookup blocks until the resolver answers.
  const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
  if (info.error() != QHostInfo::NoError)
    return result;
  for (const QHostAddress &address : info.addresses())
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
      result << address.toString();
  return result;
}

void DebugOutput(const QString &AText) { qCDebug(lcTarvoDebug).noquote() << LogSafeText(AText); }

void MaskFloatingPointExceptions()
{
  // Traps are off by default on Linux; make sure nothing linked in turned them on.
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  // A glibc extension, hence the condition around it.
  fedisableexcept(FE_ALL_EXCEPT);
#endif
}

void SetWindowClassName(const QString &AClassName)
{
  // X11 takes WM_CLASS's class part from the application name when the first window is made.
  QCoreApplication::setApplicationName(AClassName);
}

void SetTaskbarIdentity(const QString &AIdentity)
{
  // WM_CLASS instance part and the Wayland app id: windows with another identity group apart.
  qputenv("RESOURCE_NAME", AIdentity.toLocal8Bit());
  // The variable set above is inherited by child processes, so ClearTaskbarIdentity has to run
  // before they are started, but after the windows are made.
  QGuiApplication::setDesktopFileName(AIdentity);
}

void ClearTaskbarIdentity() { qunsetenv("RESOURCE_NAME"); }

bool FontFamilyInstalled(const QString &AFamily)
{
  return QFontDatabase::families().contains(AFamily, Qt::CaseInsensitive);
}

QStringList AddPrivateFont(const QString &AFileName)
{
  if (!QFileInfo::exists(AFileName))
    return {};
  const int id = QFontDatabase::addApplicationFont(AFileName);
  if (id < 0)
    return {};
  return QFontDatabase::applicationFontFamilies(id);
}

void ShowErrorMessage(const QString &ACaption, const QString &AText)
{
  QMessageBox box(QMessageBox::Critical, ACaption, AText, QMessageBox::Ok);
  // Keeps Qt from taking a text that looks like HTML, such as a quoted page fragment, for markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool StartDetachedProcess(const QString &AProgram, const QStringList &AArguments, QString *AError)
{
  QProcess process;
  process.setProgram(AProgram);
  process.setArguments(AArguments);
  // The detached program reads end-of-file at once instead of sharing this process's terminal
  // input.
  process.setStandardInputFile(QProcess::nullDevice());
  const bool ok = process.startDetached();
  if (!ok && AError)
    *AError = process.errorString();
  return ok;
}

} // namespace Platform

bool Platform::OpenFileWithDesktop(const QString &AFileName)
{
  // Building the URL from a local path keeps characters such as "#" and "?" part of the file name.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(AFileName));
}

bool Platform::ShowFileInFolder(const QString &AFileName)
{
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(AFileName).absolutePath()));
}

Platform::TFileVersion Platform::FileVersion(const QString &AFileName)
{
  struct stat info {};
  // Follows links, so the version is that of the target. On failure the default Size of -1 marks
  // the result invalid.
  if (::stat(QFile::encodeName(AFileName).constData(), &info) != 0)
    return {};
  // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
  return {quint64(info.st_ino), qint64(info.st_size),
          qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec)};
}

namespace {

bool OpenPrivate(QFile &AFile, const QString &AFileName, int AFlags, QIODevice::OpenMode AMode)
{
  // The mode counts only when the file is created. O_NOFOLLOW refuses a link in the last part of
  // the path, not in the folders above it.
  const int fd = ::open(QFile::encodeName(AFileName).constData(), AFlags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  struct stat info {};
  // The checks use the open handle, so the name cannot come to mean another file between check and
  // use. AFile.open stands last because from then on AFile owns the handle and closes it.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
      !AFile.open(fd, AMode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

} // namespace

bool Platform::OpenPrivateFileForAppend(QFile &AFile, const QString &AFileName)
{
  // With O_APPEND the kernel places each write at the current end, even when another process is
  // writing to the file too.
  return OpenPrivate(AFile, AFileName, O_WRONLY | O_APPEND | O_CREAT, QIODevice::WriteOnly | QIODevice::Append);
}

bool Platform::CreatePrivateFile(QFile &AFile, const QString &AFileName)
{
  // O_EXCL makes the call fail when the name is already taken.
  return OpenPrivate(AFile, AFileName, O_WRONLY | O_CREAT | O_EXCL, QIODevice::WriteOnly);
}

bool Platform::MakePrivateFolder(const QString &APath)
{
  const QByteArray path = QFile::encodeName(QDir::cleanPath(APath));
  // Starts behind the leading slash and makes each parent in turn: for /a/b/c first /a, then /a/b.
  // Results are ignored because existing folders fail too; the open below decides.
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0700);
  ::mkdir(path.constData(), 0700);
  // Opened without following a link, so what is closed is the folder that was looked at.
  const int handle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A link ends up here, as does a folder that may not be read; isDir follows the link and accepts
  // a folder behind it.
  if (handle < 0)
    return QFileInfo(APath).isDir();
  struct stat info {};
  // Only write access for others triggers the change: 0775 becomes 0700, while 0755 stays.
  if (::fstat(handle, &info) == 0 && info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    ::fchmod(handle, 0700);
  ::close(handle);
  return true;
}
