/*
 * Delivers one frame per connection from the calling thread and, unless told otherwise, waits for
 * the answer. Exchange and Probe connect a non-blocking socket and check the peer's user through
 * Open; Exchange then writes with SendAll and reads the reply header with ReceiveAll. Whenever the
 * socket is not ready these steps fall back on WaitFor, all against the same deadline. WaitFor may
 * serve the caller's own handles meanwhile, so the caller's code can run in the middle of an
 * exchange.
 */
#include "platform/uMessengerClient.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace MessengerClient {

namespace {

class TSocket {
public:
  // A failed creation leaves a negative handle, which Open turns into ssFailed.
  TSocket() : FHandle(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~TSocket()
  {
    if (FHandle >= 0)
      ::close(FHandle);
  }
  // A copy would close the same descriptor a second time.
  TSocket(const TSocket &) = delete;
  TSocket &operator=(const TSocket &) = delete;
  int Handle() const { return FHandle; }

private:
  int FHandle;
};

// Waits until the socket is ready for AEvents or the deadline has passed, serving AWhileWaiting
// (when given) meanwhile.
bool WaitFor(int AHandle, short AEvents, const QDeadlineTimer &ADeadline, const TWhileWaiting *AWhileWaiting)
{
  for (;;) {
    // Rebuilt on each round, because serving may have added or finished connections. Our own
    // socket stays first.
    std::vector<pollfd> items{{AHandle, AEvents, 0}};
    if (AWhileWaiting)
      for (const int handle : AWhileWaiting->Handles())
        items.push_back({handle, POLLIN, 0});
    // The remaining time is computed anew, so an interrupted or served round does not extend the
    // wait.
    const int result = ::poll(items.data(), nfds_t(items.size()), int(ADeadline.remainingTime()));
    if (result < 0 && errno == EINTR)
      continue;
    // Zero is the deadline and a negative value a failed poll; callers report both as a timeout.
    if (result <= 0)
      return false;
    // Errors and hang-ups count as ready too: the caller's next call on the socket finds out which
    // it is.
    if (items.front().revents)
      return true;
    for (auto item = items.begin() + 1; item != items.end(); ++item)
      if (item->revents)
        AWhileWaiting->Serve(item->fd);
    // Serving may have used up the time; a flood of requests must not keep us past it.
    if (ADeadline.hasExpired()) {
      // One last look without waiting, so an answer that came in while serving is not lost.
      pollfd own{AHandle, AEvents, 0};
      return ::poll(&own, 1, 0) > 0;
    }
  }
}

// Nobody listens on the file any more: its process ended without removing it.
void RemoveStaleEndpoint(const QByteArray &APath)
{
  struct stat info{};
  // Only a socket owned by this user is removed; lstat does not follow a link in its place.
  if (::lstat(APath.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid())
    ::unlink(APath.constData());
}

TSendStatus Connect(int AHandle, const QByteArray &APath, const QDeadlineTimer &ADeadline,
                    const TWhileWaiting *AWhileWaiting)
{
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (APath.isEmpty())
    return TSendStatus::ssNoEndpoint;
  // Leaves room for the terminating zero: 107 bytes fit into the 108 of sun_path.
  if (size_t(APath.size()) >= sizeof(address.sun_path))
    return TSendStatus::ssFailed;
  std::memcpy(address.sun_path, APath.constData(), size_t(APath.size()));
  if (::connect(AHandle, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0)
    return TSendStatus::ssOk;
  switch (errno) {
  case ENOENT:
    return TSendStatus::ssNoEndpoint;
  // The file exists but has no listener.
  case ECONNREFUSED:
    RemoveStaleEndpoint(APath);
    return TSendStatus::ssNoEndpoint;
  case EAGAIN: // its queue of waiting connections is full: it takes none
    return TSendStatus::ssTimeout;
  case EINPROGRESS: {
    if (!WaitFor(AHandle, POLLOUT, ADeadline, AWhileWaiting))
      return TSendStatus::ssTimeout;
    // The socket becomes writable after a failed connect as well, so the outcome has to be
    // fetched.
    int error = 0;
    socklen_t length = sizeof(error);
    ::getsockopt(AHandle, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0 ? TSendStatus::ssOk : TSendStatus::ssFailed;
  }
  default:
    return TSendStatus::ssFailed;
  }
}

TSendStatus SendAll(int AHandle, const QByteArray &AData, const QDeadlineTimer &ADeadline,
                    const TWhileWaiting *AWhileWaiting)
{
  qsizetype sent = 0;
  while (sent < AData.size()) {
    // Continues after a partial write: if 60 of 100 bytes were taken, the next call sends 40 from
    // offset 60. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could
    // end the process.
    const ssize_t count = ::send(AHandle, AData.constData() + sent, size_t(AData.size() - sent), MSG_NOSIGNAL);
    if (count > 0) {
      sent += count;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(AHandle, POLLOUT, ADeadline, AWhileWaiting))
        return TSendStatus::ssTimeout;
    } else if (errno != EINTR) {
      return TSendStatus::ssFailed;
    }
  }
  return TSendStatus::ssOk;
}

TSendStatus ReceiveAll(int AHandle, char *ABuffer, qsizetype ASize, const QDeadlineTimer &ADeadline,
                       const TWhileWaiting *AWhileWaiting)
{
  qsizetype received = 0;
  // The answer may arrive in pieces, so reading goes on until exactly ASize bytes are there.
  while (received < ASize) {
    const ssize_t count = ::recv(AHandle, ABuffer + received, size_t(ASize - received), 0);
    if (count > 0) {
      received += count;
    } else if (count == 0) {
      return TSendStatus::ssFailed; // closed without an answer
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(AHandle, POLLIN, ADeadline, AWhileWaiting))
        return TSendStatus::ssTimeout;
    } else if (errno != EINTR) {
      return TSendStatus::ssFailed;
    }
  }
  return TSendStatus::ssOk;
}

bool SameUser(int AHandle)
{
  // Unreadable credentials count as a different user.
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  return ::getsockopt(AHandle, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
         credentials.uid == ::getuid();
}

// Connects and makes sure the peer runs as this user.
TSendStatus Open(const TSocket &ASocket, const QString &APath, const QDeadlineTimer &ADeadline,
                 const TWhileWaiting *AWhileWaiting)
{
  if (ASocket.Handle() < 0)
    return TSendStatus::ssFailed;
  const TSendStatus status = Connect(ASocket.Handle(), QFile::encodeName(APath), ADeadline, AWhileWaiting);
  if (status != TSendStatus::ssOk)
    return status;
  // Checked before any byte is sent, so a frame never goes to another user's process.
  return SameUser(ASocket.Handle()) ? TSendStatus::ssOk : TSendStatus::ssRejected;
}

} // namespace

TSendStatus Probe(const QString &APath, int ATimeoutMs)
{
  TSocket socket;
  // The socket closes on return with nothing sent, which the receiving side takes for a liveness
  // probe. No handles are served meanwhile.
  return Open(socket, APath, QDeadlineTimer(ATimeoutMs), nullptr);
}

TMessengerReply Exchange(const QString &APath, const TMessengerFrame &AFrame, int ATimeoutMs,
                         const TWhileWaiting *AWhileWaiting)
{
  // One deadline for connecting, sending and receiving together, not one for each.
  const QDeadlineTimer deadline(ATimeoutMs);
  TMessengerReply reply;
  TSocket socket;
  reply.Status = Open(socket, APath, deadline, AWhileWaiting);
  if (!reply.Ok())
    return reply;
  reply.Status = SendAll(socket.Handle(), AFrame.Encode(), deadline, AWhileWaiting);
  // Without a reply wanted, success means the whole frame was written to the socket.
  if (!reply.Ok() || (AFrame.Flags & mffNoReply))
    return reply;

  char header[TMessengerFrame::HeaderSize];
  reply.Status = ReceiveAll(socket.Handle(), header, sizeof(header), deadline, AWhileWaiting);
  if (!reply.Ok())
    return reply;
  TMessengerFrame answer;
  quint32 payloadLength = 0;
  // An answer is a bare header; anything with a payload or of another type is rejected.
  if (TMessengerFrame::DecodeHeader(header, answer, payloadLength) != TFrameCheck::fcOk ||
      answer.Type != mftReply || payloadLength != 0) {
    reply.Status = TSendStatus::ssRejected;
    return reply;
  }
  // Set only here, so Result stays 0 on every failure.
  reply.Result = answer.LParam;
  return reply;
}

QString StatusText(TSendStatus AStatus)
{
  switch (AStatus) {
  case TSendStatus::ssOk:
    return QStringLiteral("ok");
  case TSendStatus::ssNoEndpoint:
    return QStringLiteral("no such window");
  case TSendStatus::ssTimeout:
    return QStringLiteral("no answer in time");
  case TSendStatus::ssRejected:
    return QStringLiteral("peer rejected");
  case TSendStatus::ssFailed:
    return QStringLiteral("connection failed");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

} // namespace MessengerClient
