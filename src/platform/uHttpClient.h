#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Blocking HTTP calls for the few places that must wait for an answer. Each runs on a worker
// thread with its own network stack, so the caller's event loop is not re-entered.
namespace HttpClient {

struct TResponse {
  int Status = 0;      // 0 when no answer arrived (error or time-out)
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

} // namespace HttpClient
