/*
 * Fetch starts the worker thread on first use and posts each address to TWorker::Start, which
 * issues the request there. Finish filters and decodes the reply on the worker thread, then posts
 * the image to FReceiver, whose thread runs the callback. FPending is the counter both threads
 * touch. The destructor must stop the worker before the thread quits, because replies and manager
 * belong to that thread.
 */
#include "favicons/uFaviconFetcher.h"

#include "favicons/uFaviconPng.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <utility>

// Runs on the fetcher's thread: owns the network manager and the replies in flight.
class TFaviconFetcher::TWorker : public QObject {
public:
  explicit TWorker(TFaviconFetcher *AOwner) : FOwner(AOwner) {}

  void Start(const QString &AURL);
  // Aborts and frees every reply and the manager; no result follows.
  void Stop();

private:
  void Finish(QNetworkReply *AReply, const QString &AURL);

  TFaviconFetcher *FOwner;
  QNetworkAccessManager *FManager = nullptr;
  QSet<QNetworkReply *> FReplies;
};

void TFaviconFetcher::TWorker::Start(const QString &AURL)
{
  // Created here and not in the constructor, which runs on the caller's thread; the manager must
  // live on the worker's.
  if (!FManager)
    FManager = new QNetworkAccessManager(this);
  QNetworkRequest request{QUrl(AURL.trimmed())};
  request.setTransferTimeout(FOwner->FTimeoutMs);
  QNetworkReply *reply = FManager->get(request);
  FReplies.insert(reply);
  // The transfer time-out only watches for silence; a server that trickles is cut off here.
  QTimer::singleShot(FOwner->FTimeoutMs, reply, [reply]() { reply->abort(); });
  connect(reply, &QNetworkReply::finished, this, [this, reply, AURL]() { Finish(reply, AURL); });
}

void TFaviconFetcher::TWorker::Finish(QNetworkReply *AReply, const QString &AURL)
{
  FReplies.remove(AReply);
  // The reply is still emitting its finished signal, so it can't be deleted directly.
  AReply->deleteLater();
  const QByteArray body = AReply->readAll();
  if (AReply->error() == QNetworkReply::NoError &&
      AReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && FaviconPng::HasSignature(body)) {
    QString error;
    const QImage bitmap = FaviconPng::Decode(body, error);
    if (!bitmap.isNull()) {
      TFaviconFetcher *owner = FOwner;
      // Destroying FReceiver drops calls still queued for it, so the captured owner is not used
      // after its end.
      QMetaObject::invokeMethod(
          &owner->FReceiver,
          [owner, AURL, bitmap]() {
            if (owner->FOnFetched)
              owner->FOnFetched(AURL, bitmap);
          },
          Qt::QueuedConnection);
    }
  }
  // Counted down after the result is queued, so Pending can reach 0 before the callback has run.
  --FOwner->FPending;
}

void TFaviconFetcher::TWorker::Stop()
{
  for (QNetworkReply *reply : std::exchange(FReplies, {})) {
    // abort emits finished, which would otherwise enter Finish and schedule a second deletion.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    delete reply;
  }
  delete FManager;
  FManager = nullptr;
}

TFaviconFetcher::TFaviconFetcher(TFetchedEvent AOnFetched, int ATimeoutMs)
    : FOnFetched(std::move(AOnFetched)), FTimeoutMs(ATimeoutMs)
{
}

TFaviconFetcher::~TFaviconFetcher()
{
  if (!FThread)
    return;
  // Blocks until Stop has run on the worker thread; Start calls queued earlier run before it, so
  // their replies are aborted too.
  QMetaObject::invokeMethod(FWorker, [worker = FWorker]() { worker->Stop(); }, Qt::BlockingQueuedConnection);
  FThread->quit();
  FThread->wait();
  // Its thread has ended, so nothing can be delivering to it any more.
  delete FWorker;
}

void TFaviconFetcher::Fetch(const QString &AURL)
{
  if (!FThread) {
    FThread = std::make_unique<QThread>();
    FThread->setObjectName(QStringLiteral("favicon downloads"));
    FWorker = new TWorker(this);
    FWorker->moveToThread(FThread.get());
    FThread->start();
  }
  // Raised before posting, so a quick Finish can't take the count below zero.
  ++FPending;
  QMetaObject::invokeMethod(FWorker, [worker = FWorker, AURL]() { worker->Start(AURL); }, Qt::QueuedConnection);
}
