#include "platform/uPluginLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when an entry of that status is its owner's alone and its owner root or this user; a
// folder open to all may stay so when asked and sticky, for then nobody takes ours from it.
QString UnsafeStatus(const QString &APath, const struct stat &AStatus, bool AStickyAllowed)
{
  const bool sticky = AStickyAllowed && S_ISDIR(AStatus.st_mode) && (AStatus.st_mode & S_ISVTX);
  if ((AStatus.st_mode & (S_IWGRP | S_IWOTH)) && !sticky)
    return APath + u": writable by other users";
  if (AStatus.st_uid != 0 && AStatus.st_uid != ::geteuid())
    return APath + u": owned by another user";
  return {};
}

// The folders above ATop, from "/" down, as they resolve: links up there are the system's or the
// user's own arrangement (a home folder elsewhere).
QString UnsafeAncestor(const QString &ATop)
{
  if (ATop == u"/")
    return {};
  const QString parent = QFileInfo(QFileInfo(ATop).path()).canonicalFilePath();
  if (parent.isEmpty())
    return QFileInfo(ATop).path() + u": cannot be examined";
  QStringList folders{parent};
  while (folders.first() != u"/")
    folders.prepend(QFileInfo(folders.first()).path());
  for (const QString &folder : std::as_const(folders)) {
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
      return folder + u": cannot be examined";
    if (QString reason = UnsafeStatus(folder, status, true); !reason.isEmpty())
      return reason;
  }
  return {};
}

} // namespace

TPluginLibrary::~TPluginLibrary() { Unload(); }

bool TPluginLibrary::Load(const QString &AFileName, QString *AError)
{
  Unload();
  FHandle = ::dlopen(QFile::encodeName(AFileName).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle && AError) {
    const char *reason = ::dlerror();
    *AError = reason ? QString::fromLocal8Bit(reason) : QString();
  }
  return FHandle != nullptr;
}

void *TPluginLibrary::Resolve(const char *AName) const
{
  return FHandle ? ::dlsym(FHandle, AName) : nullptr;
}

void TPluginLibrary::Unload()
{
  if (FHandle)
    ::dlclose(FHandle);
  FHandle = nullptr;
}

QString TPluginLibrary::UnsafeReason(const QString &AFileName, const QString &ARoot, const QString &ADownloadFolder)
{
  const QString file = QDir::cleanPath(QFileInfo(AFileName).absoluteFilePath());
  // A file that is not there is left to the loader, which fails on it.
  struct stat status {};
  if (::lstat(QFile::encodeName(file).constData(), &status) != 0)
    return {};
  const QString root = ARoot.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(ARoot).absoluteFilePath());
  const bool belowRoot = !root.isEmpty() && file.startsWith(root == u"/" ? root : root + u'/');
  const QString top = belowRoot ? root : QFileInfo(file).path();
  // Each entry as named, from the top down: a link anywhere would let its owner lead us elsewhere.
  QStringList chain{file};
  while (chain.first() != top)
    chain.prepend(QFileInfo(chain.first()).path());
  struct stat downloads {};
  const bool hasDownloads =
      !ADownloadFolder.isEmpty() && ::stat(QFile::encodeName(ADownloadFolder).constData(), &downloads) == 0;

  if (QString reason = UnsafeAncestor(top); !reason.isEmpty())
    return reason;
  for (const QString &path : std::as_const(chain)) {
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
      return path + u": cannot be examined";
    if (S_ISLNK(status.st_mode))
      return path + u": symbolic link";
    // What any page may save must never run.
    if (hasDownloads && status.st_dev == downloads.st_dev && status.st_ino == downloads.st_ino)
      return path + u": the download folder";
    if (QString reason = UnsafeStatus(path, status, false); !reason.isEmpty())
      return reason;
  }
  return {};
}
