#pragma once
#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <future>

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
  // ASystemInfo: the system information for the log's first lines when it is being gathered already
  // (StartGatheringLogInfo); without it the log gathers it as it opens.
  TDebugLogger(const QString &AFileName, bool AUseLog, std::future<TLogInfo> ASystemInfo = {});
  ~TDebugLogger();
  TDebugLogger(const TDebugLogger &) = delete;
  TDebugLogger &operator=(const TDebugLogger &) = delete;

  void Log(const QString &AMsg);
  void Log(const char *AFmt, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
  void Flush();
  bool SendLogFile(const QString &AServerURL);

  QString FileName() const { return FFileName; }
  bool UseLog() const { return FUseLog; }
  void SetUseLog(bool AValue) { FUseLog = AValue; }

  // "%s_PID_%d%s" of the given name's folder, base name and extension.
  static QString MakeFileName(const QString &AFileName, qint64 AProcessId);
  static TLogInfo GatherLogInfo();
  // GatherLogInfo on a thread of its own: it asks a server for the public address.
  static std::future<TLogInfo> StartGatheringLogInfo();
  static QString LookUpPublicIP();

private:
  void Open(std::future<TLogInfo> &ASystemInfo);
  void LogSystemInfo(const TLogInfo &AInfo);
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
