/*
 * Carries requests between processes of one user over Unix stream sockets, one frame per
 * connection. The listening socket's notifier accepts connections, and a TConnection gathers the
 * frame, passes it to Dispatch, writes back the handler's result and deletes itself. Outgoing
 * frames for this endpoint's own identifier are dispatched without a socket; the rest go to
 * MessengerClient, which during its wait calls back into WaitingHandles and ServeHandle. Handlers
 * can therefore run nested inside a send, and the code after such a call has to allow for changed
 * state.
 */
#include "platform/uLocalMessenger.h"

#include "platform/uPlatform.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Unique among the endpoints of live processes: the process id above a per-process serial.
quint64 NewIdentifier()
{
  // The low 16 bits hold the serial and skip 0: after 65535 the masked value is 0, so the loop
  // steps once more. Process 1000 with serial 1 gets 1000 * 65536 + 1 = 65536001.
  static std::atomic<quint32> serial{0};
  quint32 next = 0;
  while ((next = ++serial & 0xFFFF) == 0) {
  }
  return (quint64(::getpid()) << 16) | next;
}

// Reads errno when called, so it has to come before any close or unlink that could overwrite it.
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The bank travels as the frame's WParam, which is where Dispatch reads it.
TMessengerFrame QueryBankFrame(int ABank) { return {mftQueryBank, 0, 0, ABank, 0, {}}; }

void LogRejected(const QString &AReason) { Platform::DebugOutput(u"MESSENGER | REJECTED | " + AReason); }

// Asks the kernel for the peer's credentials; when they cannot be read, the peer counts as another
// user.
bool SameUser(int AHandle)
{
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(AHandle, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
}

} // namespace

// One accepted connection: reads one frame, has it answered, and goes.
class TLocalMessenger::TConnection : public QObject {
public:
  // Adds itself to the owner's list, so creating it is enough. The timer starts here and is not
  // restarted by later reads: the limit covers the frame as a whole.
  TConnection(TLocalMessenger *AOwner, int AHandle)
      : QObject(AOwner), FOwner(AOwner), FHandle(AHandle),
        FNotifier(new QSocketNotifier(AHandle, QSocketNotifier::Read, this))
  {
    connect(FNotifier, &QSocketNotifier::activated, this, [this]() { ReadAvailable(); });
    FTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early; the limit is a promise to the sender.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this]() { Reject(QStringLiteral("incomplete frame")); });
    FTimer.start(ReceiveTimeoutMs);
    FOwner->FConnections.append(this);
  }
  ~TConnection() override
  {
    // Done in the destructor so the list holds no dangling pointer, whether the event loop or the
    // owner deletes the connection.
    FOwner->FConnections.removeOne(this);
    ::close(FHandle);
  }

  int Handle() const { return FHandle; }
  // Still reading its frame: a request may come from it.
  bool Waiting() const { return FNotifier->isEnabled(); }

  // Runs from the notifier and, during a blocking send, from ServeHandle. It reads until the
  // socket is empty or the connection is finished.
  void ReadAvailable()
  {
    char chunk[65536];
    for (;;) {
      const ssize_t count = ::recv(FHandle, chunk, sizeof(chunk), 0);
      if (count > 0) {
        FBuffer.append(chunk, count);
        // After false the connection may already be deleted, so no member may be touched on the
        // way out.
        if (!TakeFrame())
          return;
      } else if (count == 0) {
        // A bare connection is a liveness probe; a cut frame is not.
        if (FBuffer.isEmpty())
          Finish();
        else
          Reject(QStringLiteral("truncated frame"));
        return;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // Nothing more for now: the bytes so far stay in FBuffer and the timer keeps running.
        return;
      } else if (errno != EINTR) {
        Finish();
        return;
      }
    }
  }

private:
  // False once the connection is done with.
  bool TakeFrame()
  {
    // The header is decoded once, as soon as its bytes are there, so a malformed frame is dropped
    // without waiting for its payload.
    if (!FHaveHeader) {
      if (FBuffer.size() < TMessengerFrame::HeaderSize)
        return true;
      const TFrameCheck check = TMessengerFrame::DecodeHeader(FBuffer.constData(), FFrame, FPayloadLength);
      if (check != TFrameCheck::fcOk) {
        Reject(TMessengerFrame::CheckText(check));
        return false;
      }
      if (FFrame.Type == mftReply) {
        Reject(QStringLiteral("an answer where a request belongs"));
        return false;
      }
      FHaveHeader = true;
    }
    // The length is widened before the addition, so a large 32-bit value does not wrap.
    const qsizetype total = TMessengerFrame::HeaderSize + qsizetype(FPayloadLength);
    if (FBuffer.size() < total)
      return true;
    // Bytes beyond the announced payload are discarded with the buffer: a connection carries a
    // single frame.
    FFrame.Payload = FBuffer.mid(TMessengerFrame::HeaderSize, FPayloadLength);
    FBuffer.clear();
    // Must precede Dispatch. With the notifier off, Waiting is false, so a handler that sends and
    // waits does not get this connection served again; with the timer stopped, a slow handler is
    // not taken for an incomplete frame.
    FNotifier->setEnabled(false);
    FTimer.stop();

    // The handler may delete the messenger, and this connection with it.
    QPointer<TConnection> self(this);
    const qint64 result = FOwner->Dispatch(FFrame);
    if (!self)
      return false;
    // The result goes in LParam and the payload stays empty, since Exchange in MessengerClient
    // rejects an answer with a payload.
    if (!(FFrame.Flags & mffNoReply)) {
      TMessengerFrame reply;
      reply.Type = mftReply;
      reply.LParam = result;
      const QByteArray data = reply.Encode();
      // A fresh socket has room for the few bytes of an answer; a sender that has gone gets none.
      ::send(FHandle, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
    }
    Finish();
    return false;
  }

  // The sender gets no error frame, just a connection closed without an answer.
  void Reject(const QString &AReason)
  {
    LogRejected(AReason);
    Finish();
  }

  // Deletion is deferred because the callers are still running inside this object. Until then the
  // disabled notifier keeps the connection out of WaitingHandles.
  void Finish()
  {
    FNotifier->setEnabled(false);
    FTimer.stop();
    deleteLater();
  }

  TLocalMessenger *FOwner;
  int FHandle;
  QSocketNotifier *FNotifier;
  QTimer FTimer;
  // Everything received so far, with the header still in front until the frame is complete.
  QByteArray FBuffer;
  bool FHaveHeader = false;
  TMessengerFrame FFrame;
  quint32 FPayloadLength = 0;
};

TLocalMessenger::TLocalMessenger(QObject *AParent) : QObject(AParent), FAcceptRetry(new QTimer(this))
{
  FAcceptRetry->setSingleShot(true);
  FAcceptRetry->setInterval(AcceptRetryMs);
  connect(FAcceptRetry, &QTimer::timeout, this, [this]() {
    // FNotifier exists only while the endpoint is open.
    if (IsOpen())
      FNotifier->setEnabled(true);
  });
}

TLocalMessenger::~TLocalMessenger()
{
  Close();
  // Before our members go: each connection takes itself off the list.
  while (!FConnections.isEmpty())
    delete FConnections.first();
}

bool TLocalMessenger::Open(const QString &AClassName, QString *AError)
{
  // Reopening replaces the old endpoint, and a failed Open leaves the messenger closed.
  Close();
  auto fail = [AError](const QString &AReason) {
    if (AError)
      *AError = AReason;
    return false;
  };
  // The name becomes part of the socket's file name, which ParseFileName later splits at the last
  // dash.
  if (!MessengerFolder::ValidClassName(AClassName))
    return fail(u"invalid class name: " + AClassName);
  const QString folder = MessengerFolder::Path(AError);
  if (folder.isEmpty())
    return false;
  // Endpoints of processes that ended without closing them go first.
  for (const TEndpointFile &endpoint : MessengerFolder::List())
    MessengerClient::Probe(endpoint.Path, QueryTimeoutMs);

  const quint64 identifier = NewIdentifier();
  const QString path = folder + u'/' + MessengerFolder::FileName(AClassName, identifier);
  // Bound under a name nobody enumerates, then renamed: the endpoint appears ready to answer.
  const QByteArray bound = QFile::encodeName(path + u".new");
  const QByteArray target = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte must remain for the terminating zero, which the zeroed address supplies: with 108
  // bytes in sun_path, 107 fit and 108 are refused. The final path is shorter than the bound one,
  // so it fits as well.
  if (size_t(bound.size()) >= sizeof(address.sun_path))
    return fail(path + u": path too long for a socket");
  std::memcpy(address.sun_path, bound.constData(), size_t(bound.size()));

  const int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (handle < 0)
    return fail(u"socket: " + SystemError());
  ::unlink(bound.constData());
  struct stat info{};
  // The order matters: permissions are set and listening starts before the rename makes the name
  // visible to List. The inode is kept for Close to recognise the file.
  if (::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
      ::chmod(bound.constData(), 0600) != 0 || ::listen(handle, SOMAXCONN) != 0 ||
      ::rename(bound.constData(), target.constData()) != 0 || ::lstat(target.constData(), &info) != 0) {
    // Taken first, because close and unlink may change errno.
    const QString reason = path + u": " + SystemError();
    ::close(handle);
    ::unlink(bound.constData());
    return fail(reason);
  }
  // State is set only after every step has succeeded, as IsOpen looks at nothing but this handle.
  FListenHandle = handle;
  FIdentifier = identifier;
  FClassName = AClassName;
  FPath = path;
  FInode = info.st_ino;
  FNotifier = new QSocketNotifier(handle, QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this]() { AcceptConnections(); });
  return true;
}

// Stops new connections only: those already accepted stay in FConnections and can still be
// dispatched. A second call does nothing.
void TLocalMessenger::Close()
{
  if (!IsOpen())
    return;
  FAcceptRetry->stop();
  FAcceptFailing = false;
  // The notifier goes before its descriptor is closed, since the number could be reused while
  // still being watched.
  delete FNotifier;
  FNotifier = nullptr;
  ::close(FListenHandle);
  FListenHandle = -1;
  // Only our own socket: a file put there since belongs to someone else.
  const QByteArray path = QFile::encodeName(FPath);
  struct stat info{};
  if (::lstat(path.constData(), &info) == 0 && info.st_ino == FInode)
    ::unlink(path.constData());
  FIdentifier = 0;
  FPath.clear();
  FInode = 0;
}

void TLocalMessenger::MarkActive()
{
  // A null time sets the file's modification time to now, and List sorts by that time.
  if (IsOpen())
    ::utimensat(AT_FDCWD, QFile::encodeName(FPath).constData(), nullptr, 0);
}

void TLocalMessenger::AcceptConnections()
{
  // Empties the whole queue in one go and ends when accept4 would block.
  for (;;) {
    const int handle = ::accept4(FListenHandle, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (handle < 0) {
      // ECONNABORTED: that one connection went away before we took it.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        PauseAccepting(SystemError());
      return;
    }
    // A success ends the failing spell, so the next failure is logged again.
    FAcceptFailing = false;
    // Checked before a connection object exists, so no byte from another user is read.
    if (!SameUser(handle)) {
      LogRejected(QStringLiteral("peer of another user"));
      ::close(handle);
      continue;
    }
    // Owned by this messenger as its QObject parent and listed by its own constructor.
    new TConnection(this, handle);
  }
}

void TLocalMessenger::PauseAccepting(const QString &AReason)
{
  // The connection stays queued and the socket readable: trying again at once would spin.
  if (!FAcceptFailing)
    Platform::DebugOutput(u"MESSENGER | ACCEPT FAILED | " + AReason);
  FAcceptFailing = true;
  // This also takes the listening socket out of WaitingHandles, so a blocking send does not spin
  // on it either.
  FNotifier->setEnabled(false);
  FAcceptRetry->start();
}

// Runs the handler at once on the caller's stack, for frames from a socket and for those sent to
// ourselves.
qint64 TLocalMessenger::Dispatch(const TMessengerFrame &AFrame)
{
  switch (AFrame.Type) {
  case mftQueryBank:
    return OnQueryBank ? OnQueryBank(AFrame.WParam) : 0;
  case mftActivate:
    return OnActivate ? OnActivate() : 0;
  case mftCopyData: {
    const QString text = TMessengerFrame::ReadCopyDataText(AFrame.Payload);
    // The request is answered 1 only when a handler is set and agrees, otherwise 0.
    if (AFrame.Number == cdkNewWindow)
      return OnNewWindowRequest && OnNewWindowRequest(text) ? 1 : 0;
    // WParam is the sender's identifier as SendCopyData fills it in, 0 when the sender is not
    // open.
    return OnCopyData ? OnCopyData(quint64(AFrame.WParam), AFrame.Number, text) : 0;
  }
  case mftMessage:
    return OnAppMessage ? OnAppMessage(AFrame.Number, AFrame.WParam, AFrame.LParam) : 0;
  default:
    return 0;
  }
}

QList<TEndpointFile> TLocalMessenger::Peers() const
{
  QList<TEndpointFile> peers = MessengerFolder::List();
  // While closed, FIdentifier is 0, which no listed endpoint has, so nothing is removed.
  peers.removeIf([this](const TEndpointFile &AEndpoint) { return AEndpoint.Identifier == FIdentifier; });
  return peers;
}

quint64 TLocalMessenger::FindBankWindow(int ABank)
{
  for (const TEndpointFile &peer : Peers()) {
    // Peers are asked one after another, so four hung ones cost about 4 * 150 = 600 ms.
    const TMessengerReply reply = Exchange(peer.Path, QueryBankFrame(ABank), QueryTimeoutMs);
    // The answer may name a window other than the peer asked, hence the separate check that it is
    // alive. Negative results are excluded before the cast, which would turn them into huge
    // identifiers.
    if (reply.Ok() && reply.Result > 0 && IsWindow(quint64(reply.Result)))
      return quint64(reply.Result);
  }
  return 0;
}

quint64 TLocalMessenger::FindWindow(const QString &AClassName) const
{
  // The list is newest first, so the first live match is the most recently active one. Our own
  // endpoint needs no probe.
  for (const TEndpointFile &endpoint : MessengerFolder::List())
    if (endpoint.ClassName == AClassName &&
        (endpoint.Identifier == FIdentifier ||
         MessengerClient::Probe(endpoint.Path, PostTimeoutMs) == TSendStatus::ssOk))
      return endpoint.Identifier;
  return 0;
}

bool TLocalMessenger::IsWindow(quint64 AIdentifier) const
{
  if (AIdentifier == 0)
    return false;
  if (AIdentifier == FIdentifier)
    return true;
  // An identifier without a file gives an empty path, which Probe reports as no endpoint.
  return MessengerClient::Probe(MessengerFolder::PathOf(AIdentifier), PostTimeoutMs) == TSendStatus::ssOk;
}

TMessengerReply TLocalMessenger::Send(quint64 AWindow, const TMessengerFrame &AFrame, int ATimeoutMs)
{
  // Like a window procedure called directly: our own endpoint cannot answer while we wait.
  if (IsOpen() && AWindow == FIdentifier)
    return {TSendStatus::ssOk, Dispatch(AFrame)};
  return Exchange(MessengerFolder::PathOf(AWindow), AFrame, ATimeoutMs);
}

TMessengerReply TLocalMessenger::Exchange(const QString &APath, const TMessengerFrame &AFrame, int ATimeoutMs)
{
  // A handler served meanwhile may delete us.
  const QPointer<TLocalMessenger> self(this);
  // Both functions test self on each call: once the messenger is gone, no handles are offered and
  // the wait goes on for the peer alone.
  const TWhileWaiting whileWaiting{[self]() { return self ? self->WaitingHandles() : QList<int>(); },
                                   [self](int AHandle) {
                                     if (self)
                                       self->ServeHandle(AHandle);
                                   }};
  return MessengerClient::Exchange(APath, AFrame, ATimeoutMs, &whileWaiting);
}

QList<int> TLocalMessenger::WaitingHandles() const
{
  QList<int> handles;
  // While accepting is paused the socket stays readable, and polling it would return at once again
  // and again.
  if (IsOpen() && FNotifier->isEnabled())
    handles << FListenHandle;
  for (const TConnection *connection : FConnections)
    if (connection->Waiting())
      handles << connection->Handle();
  return handles;
}

void TLocalMessenger::ServeHandle(int AHandle)
{
  if (IsOpen() && AHandle == FListenHandle) {
    AcceptConnections();
    return;
  }
  // Looked up again: an earlier request served in this round may have finished it.
  for (TConnection *connection : FConnections)
    if (connection->Handle() == AHandle && connection->Waiting()) {
      // Leaves straight after, because a handler run in here may change FConnections or delete
      // this messenger.
      connection->ReadAvailable();
      return;
    }
}

TMessengerReply TLocalMessenger::SendQueryBank(quint64 AWindow, int ABank, int ATimeoutMs)
{
  return Send(AWindow, QueryBankFrame(ABank), ATimeoutMs);
}

TMessengerReply TLocalMessenger::SendActivate(quint64 AWindow)
{
  return Send(AWindow, TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}, SendTimeoutMs);
}

TMessengerReply TLocalMessenger::SendCopyData(quint64 AWindow, quint32 AKind, const QString &AText, int ATimeoutMs)
{
  return Send(AWindow,
              TMessengerFrame{mftCopyData, 0, AKind, qint64(FIdentifier), 0, TMessengerFrame::CopyDataText(AText)},
              ATimeoutMs);
}

TMessengerReply TLocalMessenger::SendAppMessage(quint64 AWindow, quint32 AMessage, qint64 AWParam,
                                                qint64 ALParam)
{
  return Send(AWindow, TMessengerFrame{mftMessage, 0, AMessage, AWParam, ALParam, {}}, SendTimeoutMs);
}

TSendStatus TLocalMessenger::PostAppMessage(quint64 AWindow, quint32 AMessage, qint64 AWParam, qint64 ALParam)
{
  // Without a reply, ssOk means that the frame was handed over, not that a handler has run.
  const TMessengerFrame frame{mftMessage, mffNoReply, AMessage, AWParam, ALParam, {}};
  // The timer keeps its own copy of the frame and is dropped if the messenger is destroyed first.
  // The handler's result is discarded.
  if (IsOpen() && AWindow == FIdentifier) {
    // Posted: handled later, from the event loop.
    QTimer::singleShot(0, this, [this, frame]() { Dispatch(frame); });
    return TSendStatus::ssOk;
  }
  return Exchange(MessengerFolder::PathOf(AWindow), frame, PostTimeoutMs).Status;
}

TNewWindowStatus TLocalMessenger::RequestNewWindow(int ABank, const QString &AURL, int ATimeoutMs)
{
  const quint64 window = FindBankWindow(ABank);
  if (window == 0)
    return TNewWindowStatus::nwsNoEndpoint;
  const TMessengerReply reply = SendCopyData(window, cdkNewWindow, AURL, ATimeoutMs);
  switch (reply.Status) {
  case TSendStatus::ssOk:
    // Any answer other than 1 counts as a refusal.
    return reply.Result == 1 ? TNewWindowStatus::nwsSent : TNewWindowStatus::nwsRefused;
  case TSendStatus::ssNoEndpoint: // it went between the question and the request
    return TNewWindowStatus::nwsNoEndpoint;
  // A timeout, a rejected peer or a broken connection: the window was there, but whether it acted
  // is unknown.
  default:
    return TNewWindowStatus::nwsNoAnswer;
  }
}
