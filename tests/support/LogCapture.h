#pragma once
#include "app/uLogger.h"

#include <QFile>
#include <QStringList>

// The process log written to a file of the test's own while the object lives.
class TLogCapture {
public:
  explicit TLogCapture(const QString &AFolder) : FLogger(AFolder + u"/Tarvo.log", true)
  {
    SetDebugLogger(&FLogger);
  }
  ~TLogCapture() { SetDebugLogger(nullptr); }

  // The lines so far without their time stamps.
  QStringList Lines() const
  {
    QFile file(FLogger.FileName());
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
      return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
      const QString text = QString::fromUtf8(line.trimmed());
      const qsizetype separator = text.indexOf(u" | ");
      if (separator >= 0)
        lines << text.mid(separator + 3);
    }
    return lines;
  }

private:
  TDebugLogger FLogger;
};
