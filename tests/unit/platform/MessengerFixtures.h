#pragma once
#include "platform/uLocalMessenger.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <functional>
#include <ostream>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Readable failure messages for what the messenger hands back.
inline void PrintTo(TSendStatus AStatus, std::ostream *AOut) { *AOut << MessengerClient::StatusText(AStatus).toStdString(); }
inline void PrintTo(TNewWindowStatus AStatus, std::ostream *AOut)
{
  const char *names[] = {"no endpoint", "no answer", "refused", "sent"};
  *AOut << names[int(AStatus)];
}
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &AText, std::ostream *AOut) { *AOut << '"' << AText.toStdString() << '"'; }
QT_END_NAMESPACE

// What an endpoint was told, for the test's thread to look at.
struct TReceived {
  QString What; // "QueryBank", "Activate", "CopyData", "NewWindow", "Message"
  quint64 Sender = 0;
  quint32 Number = 0; // copy-data kind or message number
  QString Text;
  qint64 WParam = 0;
  qint64 LParam = 0;
};

class TReceivedLog {
public:
  void Add(const TReceived &AItem)
  {
    QMutexLocker lock(&FLock);
    FItems << AItem;
  }
  QList<TReceived> Items() const
  {
    QMutexLocker lock(&FLock);
    return FItems;
  }
  // Waits, serving the caller's events, until there are ACount items or five seconds have passed.
  bool WaitFor(int ACount) const
  {
    const QDeadlineTimer deadline(5000);
    while (Items().size() < ACount && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return Items().size() >= ACount;
  }

private:
  mutable QMutex FLock;
  QList<TReceived> FItems;
};

// An endpoint that serves on a thread of its own, so the test's thread can send to it and wait
// for the answer. Every request is recorded; AAnswer gives the answers (0 without it), and may send
// requests of its own through the endpoint's messenger.
class TEndpointThread : public QThread {
public:
  using TAnswer = std::function<qint64(const TReceived &AItem, TLocalMessenger &AMessenger)>;
  explicit TEndpointThread(const QString &AClassName, TAnswer AAnswer = {})
      : FClassName(AClassName), FAnswer(std::move(AAnswer))
  {
    std::future<void> ready = FReady.get_future();
    start();
    ready.wait();
  }
  ~TEndpointThread() override
  {
    quit();
    wait();
  }

  quint64 Identifier() const { return FIdentifier; }
  QString Path() const { return FPath; }
  TReceivedLog Log;

protected:
  void run() override
  {
    TLocalMessenger messenger;
    messenger.Open(FClassName);
    FIdentifier = messenger.Identifier();
    FPath = messenger.EndpointPath();
    auto record = [this, &messenger](const TReceived &AItem) {
      Log.Add(AItem);
      return FAnswer ? FAnswer(AItem, messenger) : 0;
    };
    messenger.OnQueryBank = [record](qint64 ABank) { return record({"QueryBank", 0, 0, {}, ABank, 0}); };
    messenger.OnActivate = [record]() { return record({"Activate", 0, 0, {}, 0, 0}); };
    messenger.OnCopyData = [record](quint64 ASender, quint32 AKind, const QString &AText) {
      return record({"CopyData", ASender, AKind, AText, qint64(ASender), 0});
    };
    messenger.OnNewWindowRequest = [record](const QString &AURL) {
      return record({"NewWindow", 0, cdkNewWindow, AURL, 0, 0}) != 0;
    };
    messenger.OnAppMessage = [record](quint32 AMessage, qint64 AWParam, qint64 ALParam) {
      return record({"Message", 0, AMessage, {}, AWParam, ALParam});
    };
    FReady.set_value();
    exec();
  }

private:
  QString FClassName;
  TAnswer FAnswer;
  quint64 FIdentifier = 0;
  QString FPath;
  std::promise<void> FReady;
};

// A QueryBank answer: the endpoint's own identifier for ABank, else 0.
inline TEndpointThread::TAnswer BankAnswer(int ABank)
{
  return [ABank](const TReceived &AItem, TLocalMessenger &AMessenger) -> qint64 {
    return AItem.What == u"QueryBank" && AItem.WParam == ABank ? qint64(AMessenger.Identifier()) : 0;
  };
}

// The tool as a process of its own, while this thread's event loop serves the test's endpoint.
class TTool {
public:
  explicit TTool(const QStringList &AArguments)
  {
    FProcess.setProgram(QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg"));
    FProcess.setArguments(AArguments);
    FProcess.start();
  }
  // Serves events until the tool ends (30 seconds at most); its exit code, -1 when it did not end.
  int Finish()
  {
    if (FProcess.state() != QProcess::NotRunning) {
      QEventLoop loop;
      QObject::connect(&FProcess, &QProcess::finished, &loop, &QEventLoop::quit);
      QTimer::singleShot(30000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (FProcess.state() != QProcess::NotRunning) {
      FProcess.kill();
      FProcess.waitForFinished();
      return -1;
    }
    Out = QString::fromUtf8(FProcess.readAllStandardOutput());
    Err = QString::fromUtf8(FProcess.readAllStandardError());
    return FProcess.exitStatus() == QProcess::NormalExit ? FProcess.exitCode() : -1;
  }

  QString Out;
  QString Err;

private:
  QProcess FProcess;
};

// Socket files made by hand, for peers that misbehave. The functions on a prepared address make
// no allocations, so a forked child may call them.
namespace RawSocket {

inline sockaddr_un Address(const QString &APath)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(APath);
  std::memcpy(address.sun_path, path.constData(), std::min(size_t(path.size()), sizeof(address.sun_path) - 1));
  return address;
}

// Listens but never accepts: a hung peer. Returns the handle to close.
inline int ListenOnly(const sockaddr_un &AAddress)
{
  const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(handle, reinterpret_cast<const sockaddr *>(&AAddress), sizeof(AAddress)) != 0 ||
      ::listen(handle, 8) != 0) {
    ::close(handle);
    return -1;
  }
  return handle;
}
inline int ListenOnly(const QString &APath) { return ListenOnly(Address(APath)); }

// A socket file nobody listens on any more: the endpoint of a crashed process.
inline void MakeStale(const QString &APath)
{
  const int handle = ListenOnly(APath);
  if (handle >= 0)
    ::close(handle);
}

// Sends the data and reads what comes back into ABuffer until the peer closes (three seconds at
// most); the number of bytes read. With ACloseAfterSending the sending side is shut first, as a
// sender that gives up does.
inline qsizetype Exchange(const sockaddr_un &AAddress, const char *AData, size_t ASize, char *ABuffer,
                          size_t ABufferSize, bool ACloseAfterSending)
{
  const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  qsizetype received = 0;
  if (::connect(handle, reinterpret_cast<const sockaddr *>(&AAddress), sizeof(AAddress)) == 0 &&
      ::send(handle, AData, ASize, MSG_NOSIGNAL) == ssize_t(ASize)) {
    if (ACloseAfterSending)
      ::shutdown(handle, SHUT_WR);
    const QDeadlineTimer deadline(3000);
    while (size_t(received) < ABufferSize) {
      pollfd item{handle, POLLIN, 0};
      if (::poll(&item, 1, int(deadline.remainingTime())) <= 0)
        break;
      const ssize_t count = ::recv(handle, ABuffer + received, ABufferSize - size_t(received), 0);
      if (count <= 0)
        break;
      received += count;
    }
  }
  ::close(handle);
  return received;
}

inline QByteArray Exchange(const QString &APath, const QByteArray &AData, bool ACloseAfterSending = false)
{
  char buffer[256];
  const qsizetype count =
      Exchange(Address(APath), AData.constData(), size_t(AData.size()), buffer, sizeof(buffer), ACloseAfterSending);
  return QByteArray(buffer, count);
}

} // namespace RawSocket
