#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// Points every folder the program uses (config, data, program data, home, runtime) into one fresh
// temporary folder for the lifetime of the object, and restores the environment afterwards.
class TTestEnvironment {
public:
  TTestEnvironment();
  ~TTestEnvironment();

  QString Root() const { return FDir.path(); }
  QString ConfigHome() const { return FDir.path() + u"/config"; }
  QString DataHome() const { return FDir.path() + u"/data"; }
  QString ProgramData() const { return FDir.path() + u"/programdata"; }
  QString Home() const { return FDir.path() + u"/home"; }
  // The running windows find each other here: programs of other tests must not.
  QString RuntimeDir() const { return FDir.path() + u"/run"; }

  // Sets one more variable for the object's lifetime.
  void Set(const char *AName, const QByteArray &AValue);

private:
  QTemporaryDir FDir;
  QList<QPair<QByteArray, QByteArray>> FSaved; // name, previous value ("\\0" when unset)
};

// Reads a whole file; empty when missing.
QByteArray ReadFileBytes(const QString &AFileName);
void WriteFileBytes(const QString &AFileName, const QByteArray &AData);
// The permission bits of a file (0600 and the like); -1 when missing.
int FileMode(const QString &AFileName);
