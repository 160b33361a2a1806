/*
 * Writes the diagnostic log and holds the pointer through which LogLine and LogFmt reach the
 * installed logger. A message passes through Log, which stamps and escapes it, to the debug output
 * and then to WriteLine, which appends it to the file if that is open. FUseLog gates the messages,
 * while FLogOpen tells whether there is a file to write to. FCS guards the file writes and is not
 * recursive, so Log must not be called while it is held.
 */
#include "app/uLogger.h"

#include "app/AppConst.h"
#include "platform/uHttpClient.h"
#include "platform/uLogSafeText.h"
#include "platform/uPlatform.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstdarg>

namespace {
// Not owned: installing another logger does not delete the previous one.
std::atomic<TDebugLogger *> GLogger{nullptr};
// An offline station must still start at once: the echo service gets a few seconds at most.
constexpr int PublicIPTimeoutMs = 3000;
const QString Banner = QStringLiteral("==============================");
} // namespace

TDebugLogger *DebugLogger() { return GLogger.load(); }
void SetDebugLogger(TDebugLogger *ALogger) { GLogger.store(ALogger); }

void LogLine(const QString &AMsg)
{
  if (TDebugLogger *logger = GLogger.load())
    logger->Log(AMsg);
}

void LogFmt(const char *AFmt, ...)
{
  TDebugLogger *logger = GLogger.load();
  // Checked before formatting, so a switched-off log does not pay for building the text.
  if (!logger || !logger->UseLog())
    return;
  va_list args;
  va_start(args, AFmt);
  const QString text = QString::vasprintf(AFmt, args);
  va_end(args);
  logger->Log(text);
}

QString TDebugLogger::MakeFileName(const QString &AFileName, qint64 AProcessId)
{
  // The folder is split off first so that a dot in its name is not taken for the extension. With
  // process id 42, "logs/tarvo.log" becomes "logs/tarvo_PID_42.log"; without a slash the index is
  // -1 and the folder part is empty.
  const int slash = AFileName.lastIndexOf(u'/');
  const QString folder = AFileName.left(slash + 1);
  const QString name = AFileName.mid(slash + 1);
  const int dot = name.lastIndexOf(u'.');
  const QString base = dot < 0 ? name : name.left(dot);
  const QString ext = dot < 0 ? QString() : name.mid(dot);
  return folder + QString::asprintf("%s_PID_%lld%s", qUtf8Printable(base), AProcessId, qUtf8Printable(ext));
}

TDebugLogger::TDebugLogger(const QString &AFileName, bool AUseLog, std::future<TLogInfo> ASystemInfo)
    : FFileName(MakeFileName(AFileName, Platform::CurrentProcessId())), FUseLog(AUseLog)
{
  if (AUseLog)
    Open(ASystemInfo);
}

TDebugLogger::~TDebugLogger()
{
  // Uninstalls only itself; a logger installed in its place since then stays.
  if (GLogger.load() == this)
    GLogger.store(nullptr);
  Close();
}

void TDebugLogger::Open(std::future<TLogInfo> &ASystemInfo)
{
  if (FLogOpen)
    return;
  // Without a writable log the program goes on; lines then reach only the debug output. The
  // logs folder may be shared: a link or another user's file put there is not written to.
  if (!Platform::OpenPrivateFileForAppend(FLogFile, FFileName))
    return;
  // Set before the first Log call, because WriteLine drops lines while this is false.
  FLogOpen = true;
  Log(Banner);
  Log(QStringLiteral("SESSION START"));
  Log(Banner);
  // get() waits until the gathering is finished. A default-constructed future is not valid, and
  // the information is then gathered here on the calling thread.
  LogSystemInfo(ASystemInfo.valid() ? ASystemInfo.get() : GatherLogInfo());
}

void TDebugLogger::Close()
{
  if (!FLogOpen)
    return;
  // Logged before the lock is taken: WriteLine locks FCS itself and would deadlock.
  Log(QStringLiteral("--- Log end ---"));
  QMutexLocker lock(&FCS);
  FLogFile.close();
  FLogOpen = false;
}

void TDebugLogger::Log(const QString &AMsg)
{
  if (!FUseLog)
    return;
  // Messages carry text from pages, peers and files: none of it may start a line of its own.
  const QString line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + u" | " + LogSafeText(AMsg);
  Platform::DebugOutput(line);
  WriteLine(line);
}

void TDebugLogger::Log(const char *AFmt, ...)
{
  if (!FUseLog)
    return;
  va_list args;
  va_start(args, AFmt);
  const QString text = QString::vasprintf(AFmt, args);
  va_end(args);
  // The finished text goes to the QString overload, so a percent sign in it is not read as a
  // format again.
  Log(text);
}

void TDebugLogger::WriteLine(const QString &ALine)
{
  const QByteArray bytes = ALine.toUtf8() + "\r\n";
  QMutexLocker lock(&FCS);
  if (!FLogOpen)
    return;
  FLogFile.write(bytes);
  FLogFile.flush();
}

void TDebugLogger::Flush()
{
  if (!FUseLog)
    return;
  QMutexLocker lock(&FCS);
  if (FLogOpen)
    FLogFile.flush();
}

QString TDebugLogger::LookUpPublicIP()
{
  // Any status but 200 gives an empty address, for which LogSystemInfo writes no line.
  const HttpClient::TResponse answer = HttpClient::Get(AppConst::PublicIPServiceURL(), PublicIPTimeoutMs);
  if (answer.Status != 200)
    return {};
  return QString::fromUtf8(answer.Body).trimmed();
}

TLogInfo TDebugLogger::GatherLogInfo()
{
  TLogInfo info;
  info.ComputerName = Platform::ComputerName();
  info.OSVersion = Platform::OSDescription();
  info.LocalIPs = Platform::LocalIPv4Addresses();
  info.PublicIP = LookUpPublicIP();
  return info;
}

std::future<TLogInfo> TDebugLogger::StartGatheringLogInfo()
{
  // A future from std::async waits in its destructor, so dropping the result still blocks until
  // the gathering ends.
  return std::async(std::launch::async, &TDebugLogger::GatherLogInfo);
}

void TDebugLogger::LogSystemInfo(const TLogInfo &AInfo)
{
  if (!FUseLog)
    return;
  Log(QStringLiteral("Process ID: %1").arg(Platform::CurrentProcessId()));
  Log(u"Název PC: " + AInfo.ComputerName);
  Log(u"Verze OS: " + AInfo.OSVersion);
  if (!AInfo.LocalIPs.isEmpty())
    Log(u"Local IP: " + AInfo.LocalIPs.join(u", "));
  if (!AInfo.PublicIP.isEmpty())
    Log(u"Public IP: " + AInfo.PublicIP);
}

bool TDebugLogger::SendLogFile(const QString &AServerURL)
{
  QFile file(FFileName);
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return false;
  // Read under the lock so the upload does not cut a line in half.
  QByteArray content;
  {
    // The lock covers only the reading; the address lookup and the upload below run without it, so
    // other threads can go on logging.
    QMutexLocker lock(&FCS);
    content = file.readAll();
  }
  const TLogInfo info = GatherLogInfo();
  const QList<HttpClient::TFormPart> parts = {
      {QStringLiteral("logfile"), QFileInfo(FFileName).fileName(), QStringLiteral("text/plain"), content},
      {QStringLiteral("computer"), {}, {}, info.ComputerName.toUtf8()},
      {QStringLiteral("os"), {}, {}, info.OSVersion.toUtf8()},
      {QStringLiteral("public_ip"), {}, {}, info.PublicIP.toUtf8()},
  };
  return HttpClient::PostMultipart(AServerURL, parts, 30000).Status == 200;
}
