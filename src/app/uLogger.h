#pragma once
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

struct TLogInfo {
  QString ComputerName;
  QString OSVersion;
  QStringList LocalIPs;
  QString PublicIP;
};

// The process's diagnostic log: one file per process (the process id is in its name), every line
// flushed at once so the file is complete up to the last line even after a crash. Each message is
// one line: control characters in it are written as escapes (LogSafeText).
class TDebugLogger {
public:
  TDebugLogger(const QString &AFileName, bool AUseLog);
  ~TDebugLogger();
  TDebugLogger(const TDebugLogger &) = delete;
  TDebugLogger &operator=(const TDebugLogger &) = delete;

  void Log(const QString &AMsg);
  void Log(const char *AFmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
  void Flush();
  void LogSystemInfo();
  bool SendLogFile(const QString &AServerURL);

  QString FileName() const { return FFileName; }
  bool UseLog() const { return FUseLog; }
  void SetUseLog(bool AValue) { FUseLog = AValue; }

  // "%s_PID_%d%s" of the given name's folder, base name and extension.
  static QString MakeFileName(const QString &AFileName, qint64 AProcessId);
  static TLogInfo GatherLogInfo();
  static QString LookUpPublicIP();

private:
  void Open();
  void Close();
  void WriteLine(const QString &ALine);

  QString FFileName;
  QFile FLogFile;
  bool FLogOpen = false;
  QMutex FCS;
  std::atomic<bool> FUseLog{false};
};

// The one process-wide logger; calls with none installed do nothing.
TDebugLogger *DebugLogger();
void SetDebugLogger(TDebugLogger *ALogger);
void LogLine(const QString &AMsg);
void LogFmt(const char *AFmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(1, 2);
