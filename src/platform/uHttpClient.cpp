#include "platform/uHttpClient.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <functional>

namespace HttpClient {

// Runs one request on a fresh thread and waits for it; the reply is read there.
static TResponse RunOnWorker(const std::function<QNetworkReply *(QNetworkAccessManager &)> &AStart,
                             int ATimeoutMs)
{
  TResponse result;
  QThread *worker = QThread::create([&]() {
    QNetworkAccessManager manager;
    QEventLoop loop;
    QNetworkReply *reply = AStart(manager);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&]() {
      result.Error = QStringLiteral("time-out");
      reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(ATimeoutMs);
    if (!reply->isFinished())
      loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
      result.Status = status.toInt();
    if (reply->error() != QNetworkReply::NoError && result.Error.isEmpty())
      result.Error = reply->errorString();
    result.Body = reply->readAll();
    delete reply;
  });
  worker->start();
  worker->wait();
  delete worker;
  return result;
}

TResponse Get(const QString &AURL, int ATimeoutMs)
{
  return RunOnWorker(
      [&](QNetworkAccessManager &AManager) {
        QNetworkRequest request{QUrl(AURL)};
        request.setTransferTimeout(ATimeoutMs);
        return AManager.get(request);
      },
      ATimeoutMs);
}

TResponse PostMultipart(const QString &AURL, const QList<TFormPart> &AParts, int ATimeoutMs)
{
  return RunOnWorker(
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

} // namespace HttpClient
