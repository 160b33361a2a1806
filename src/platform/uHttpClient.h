#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Blocking HTTP calls for the few places that must wait for an answer, each with a network stack
// of its own; Get and PostMultipart run on a worker thread, so the caller's event loop is not
// re-entered. Every exchange is bounded: a time-out for all of it and a size cap for the answer.
namespace HttpClient {

inline constexpr qint64 DefaultMaxAnswerBytes = 1024 * 1024;

struct TResponse {
  int Status = 0;      // 0 when no whole answer arrived (error, time-out, too large, cancelled)
  QString StatusText;  // the server's reason phrase
  QByteArray Body;
  QString Error;
};

struct TFormPart {
  QString Name;
  QString FileName;    // set for a file part
  QString ContentType; // empty for a plain field
  QByteArray Data;
};

TResponse Get(const QString &AURL, int ATimeoutMs);
TResponse PostMultipart(const QString &AURL, const QList<TFormPart> &AParts, int ATimeoutMs);

// A POST run on the calling thread, for a worker thread of the caller's own: QThread::quit() of
// that thread drops the request.
TResponse PostOnThisThread(const QString &AURL, const QString &AContentType, const QByteArray &ABody,
                           int ATimeoutMs, qint64 AMaxAnswerBytes = DefaultMaxAnswerBytes);

} // namespace HttpClient
