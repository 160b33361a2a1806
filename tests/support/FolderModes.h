#pragma once
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// The usual umask (022) while it lives, whatever the tests run under: what is made without asking
// for less becomes 0755, so a folder that should be private shows when it is not.
class TUsualUmask {
public:
  TUsualUmask() : FSaved(::umask(022)) {}
  ~TUsualUmask() { ::umask(FSaved); }
  TUsualUmask(const TUsualUmask &) = delete;
  TUsualUmask &operator=(const TUsualUmask &) = delete;

private:
  mode_t FSaved;
};

// A folder (with missing parents) whose mode is then set to AMode, 0777 and the like.
inline void MakeFolderWithMode(const QString &APath, int AMode)
{
  QDir().mkpath(APath);
  ::chmod(QFile::encodeName(APath).constData(), mode_t(AMode));
}
