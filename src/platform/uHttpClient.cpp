#include "platform/uHttpClient.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <functional>

namespace HttpClient {

namespace {

using TStart = std::function<QNetworkReply *(QNetworkAccessManager &)>;

// Aborts a reply that is read only once it has finished as soon as its answer is announced or
// received longer than AMaxBytes; AOnCutOff runs just before.
void LimitAnswerSize(QNetworkReply *AReply, qint64 AMaxBytes, const std::function<void()> &AOnCutOff)
{
  // Progress reports come at most every 100 ms and the last one after the end, too late to cut
  // anything off; every arrival of data is told at once.
  const auto check = [AReply, AMaxBytes, AOnCutOff]() {
    const QVariant announced = AReply->header(QNetworkRequest::ContentLengthHeader);
    if (AReply->bytesAvailable() <= AMaxBytes && (!announced.isValid() || announced.toLongLong() <= AMaxBytes))
      return;
    if (AOnCutOff)
      AOnCutOff();
    AReply->abort();
  };
  QObject::connect(AReply, &QNetworkReply::metaDataChanged, AReply, check);
  QObject::connect(AReply, &QNetworkReply::readyRead, AReply, check);
}

// Runs one request on the calling thread with a network stack of its own and waits for it.
TResponse Perform(const TStart &AStart, int ATimeoutMs, qint64 AMaxAnswerBytes)
{
  TResponse result;
  QNetworkAccessManager manager;
  QEventLoop loop;
  QNetworkReply *reply = AStart(manager);
  QTimer timer;
  timer.setSingleShot(true);
  // The transfer time-out only watches for silence; a server that trickles is cut off here.
  QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
    result.Error = QStringLiteral("time-out");
    reply->abort();
  });
  LimitAnswerSize(reply, AMaxAnswerBytes,
                  [&]() { result.Error = QStringLiteral("answer longer than %1 bytes").arg(AMaxAnswerBytes); });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  timer.start(ATimeoutMs);
  if (!reply->isFinished())
    loop.exec();
  if (!reply->isFinished()) // the thread was told to quit
    reply->abort();
  if (reply->error() != QNetworkReply::NoError && result.Error.isEmpty())
    result.Error = reply->errorString();
  // Errors below the content range are the transport's: an answer cut short is no answer.
  const bool cutShort = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && !cutShort) {
    result.Status = status.toInt();
    result.StatusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    result.Body = reply->readAll();
  }
  delete reply;
  return result;
}

// Runs one request on a fresh thread and waits for it.
TResponse PerformOnWorker(const TStart &AStart, int ATimeoutMs)
{
  TResponse result;
  QThread *worker = QThread::create([&]() { result = Perform(AStart, ATimeoutMs, DefaultMaxAnswerBytes); });
  worker->start();
  worker->wait();
  delete worker;
  return result;
}

} // namespace


TResponse Get(const QString &AURL, int ATimeoutMs)
{
  return PerformOnWorker(
      [&](QNetworkAccessManager &AManager) {
        QNetworkRequest request{QUrl(AURL)};
        request.setTransferTimeout(ATimeoutMs);
        return AManager.get(request);
      },
      ATimeoutMs);
}

TResponse PostMultipart(const QString &AURL, const QList<TFormPart> &AParts, int ATimeoutMs)
{
  return PerformOnWorker(
      [&](QNetworkAccessManager &AManager) {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const TFormPart &part : AParts) {
          QHttpPart httpPart;
          QString disposition = u"form-data; name=\"" + part.Name + u'"';
          if (!part.FileName.isEmpty())
            disposition += u"; filename=\"" + part.FileName + u'"';
          httpPart.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
          if (!part.ContentType.isEmpty())
            httpPart.setHeader(QNetworkRequest::ContentTypeHeader, part.ContentType);
          httpPart.setBody(part.Data);
          multi->append(httpPart);
        }
        QNetworkRequest request{QUrl(AURL)};
        request.setTransferTimeout(ATimeoutMs);
        QNetworkReply *reply = AManager.post(request, multi);
        multi->setParent(reply);
        return reply;
      },
      ATimeoutMs);
}

TResponse PostOnThisThread(const QString &AURL, const QString &AContentType, const QByteArray &ABody,
                           int ATimeoutMs, qint64 AMaxAnswerBytes)
{
  return Perform(
      [&](QNetworkAccessManager &AManager) {
        QNetworkRequest request{QUrl(AURL)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, AContentType);
        request.setTransferTimeout(ATimeoutMs);
        return AManager.post(request, ABody);
      },
      ATimeoutMs, AMaxAnswerBytes);
}

} // namespace HttpClient
