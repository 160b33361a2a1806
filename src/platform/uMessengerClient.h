#pragma once
#include "platform/uMessengerFrame.h"

#include <QList>
#include <QString>

#include <functional>

enum class TSendStatus {
  ssOk,         // delivered; a request got its answer
  ssNoEndpoint, // nobody listens there (a stale socket file is removed on the way)
  ssTimeout,    // the peer did not take or answer the frame in time (hung or busy)
  ssRejected,   // the peer is another user, or answered with a malformed frame
  ssFailed      // the connection broke
};

struct TMessengerReply {
  TSendStatus Status = TSendStatus::ssFailed;
  qint64 Result = 0;
  bool Ok() const { return Status == TSendStatus::ssOk; }
};

// What a sender that is an endpoint itself goes on serving while it waits for its peer, as a
// blocking send on Windows dispatches the messages sent to the waiting thread: two windows that
// ask each other at the same moment both get their answers.
struct TWhileWaiting {
  // The handles that may bring requests, each watched for reading.
  std::function<QList<int>()> Handles;
  // One of them is readable or closed.
  std::function<void(int AHandle)> Serve;
};

// The sending side of the local messenger: one connection per frame, blocking for at most the
// given time, so a dead or hung peer never holds the caller longer.
namespace MessengerClient {

// Sends AFrame to the endpoint at APath; without mffNoReply, waits for the answer, serving
// AWhileWaiting (when given) in the meantime.
TMessengerReply Exchange(const QString &APath, const TMessengerFrame &AFrame, int ATimeoutMs,
                         const TWhileWaiting *AWhileWaiting = nullptr);

// Whether someone of this user listens at APath, without sending anything (a stale socket file is
// removed on the way).
TSendStatus Probe(const QString &APath, int ATimeoutMs);

QString StatusText(TSendStatus AStatus);

} // namespace MessengerClient
