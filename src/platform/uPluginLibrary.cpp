#include "platform/uPluginLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Empty when APath is its owner's alone (or root's); else what is wrong with it.
QString UnsafeEntry(const QString &APath)
{
  struct stat status {};
  if (::stat(QFile::encodeName(APath).constData(), &status) != 0)
    return APath + u": cannot be examined";
  if (status.st_mode & (S_IWGRP | S_IWOTH))
    return APath + u": writable by other users";
  if (status.st_uid != 0 && status.st_uid != ::geteuid())
    return APath + u": owned by another user";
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

QString TPluginLibrary::UnsafeReason(const QString &AFileName, const QString &ARoot)
{
  // A file that is not there is left to the loader, which fails on it.
  const QString file = QFileInfo(AFileName).canonicalFilePath();
  if (file.isEmpty())
    return {};
  QStringList paths{file};
  const QString root = ARoot.isEmpty() ? QString() : QFileInfo(ARoot).canonicalFilePath();
  QString folder = QFileInfo(file).path();
  if (!root.isEmpty() && folder.startsWith(root) && (folder.size() == root.size() || folder.at(root.size()) == u'/')) {
    // Every folder of the way down from the plugins folder, that one included.
    while (true) {
      paths << folder;
      if (folder.size() <= root.size())
        break;
      folder = QFileInfo(folder).path();
    }
  } else {
    paths << folder;
  }
  for (const QString &path : paths)
    if (QString reason = UnsafeEntry(path); !reason.isEmpty())
      return reason;
  return {};
}
