/*
 * Streams one HTTP GET into a temporary file and reports the outcome through a callback. Start
 * opens the file and connects the reply, ReceiveData appends the chunks under the size limit, and
 * Finished sorts the result into success or a failure. FAbortReason carries the cause of our own
 * abort over to Finished, as the reply would report a mere cancellation. It is not reset, so an
 * object serves one Start.
 */
#include "plugins/uPluginDownload.h"

#include "app/uLogger.h"
#include "platform/uPlatform.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QTimer>

TPluginDownload::TPluginDownload(QNetworkAccessManager *ANetwork, QObject *AParent)
    : QObject(AParent), FNetwork(ANetwork)
{
}

TPluginDownload::~TPluginDownload()
{
  // Disconnected first: abort() emits finished, which would call into an object being destroyed.
  if (FReply) {
    FReply->disconnect(this);
    FReply->abort();
    FReply->deleteLater();
  }
}

QFile *TPluginDownload::Package() const { return FFile.get(); }

void TPluginDownload::Start(const QString &AURL, const QString &ATempFolder, const QString &APluginName,
                            int ATimeoutMs, qint64 AMaxBytes, TDoneEvent ADone)
{
  FPluginName = APluginName;
  FMaxBytes = AMaxBytes;
  FDone = std::move(ADone);
  LogLine(u"PLUGIN | DOWNLOADING | " + APluginName);
  // Created with an unforeseeable name and private to the user: the folder is shared.
  Platform::MakePrivateFolder(ATempFolder);
  FFile = std::make_unique<QTemporaryFile>(ATempFolder + u"/plugin-XXXXXX.zip");
  if (!FFile->open()) {
    const QString message = FFile->errorString();
    // Deferred so that ADone does not run inside Start; bound to this, the call is dropped if the
    // object goes first.
    QTimer::singleShot(0, this, [this, message]() { Fail(message); });
    return;
  }
  QNetworkRequest request{QUrl(AURL)};
  request.setTransferTimeout(ATimeoutMs);
  FReply = FNetwork->get(request);
  connect(FReply, &QNetworkReply::readyRead, this, &TPluginDownload::ReceiveData);
  connect(FReply, &QNetworkReply::finished, this, &TPluginDownload::Finished);
}

void TPluginDownload::ReceiveData()
{
  // Only a good answer's body is the package.
  if (FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
    return;
  const QByteArray data = FReply->readAll();
  // Tested before writing: with a limit of 1000 and 900 bytes in the file, a chunk of 100 is
  // written and one of 101 aborts.
  if (FFile->size() + data.size() > FMaxBytes) {
    // Set before abort(), which can run Finished inside this very call.
    FAbortReason = QStringLiteral("Balíček pluginu je větší než %1 bajtů.").arg(FMaxBytes);
    FReply->abort();
    return;
  }
  if (FFile->write(data) != data.size()) {
    FAbortReason = FFile->errorString();
    FReply->abort();
  }
}

void TPluginDownload::Finished()
{
  const int status = FReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = FReply->error();
  // Fetches what is still unread. This may set FAbortReason too, so that is tested afterwards.
  if (status == 200 && error == QNetworkReply::NoError)
    ReceiveData();
  FReply->deleteLater();
  if (!FAbortReason.isEmpty())
    return Fail(FAbortReason);
  // Status 0 means that no HTTP answer came; the network error below explains it.
  if (status != 0 && status != 200) {
    const QString statusText = FReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    LogLine(QStringLiteral("PLUGIN | HTTP ERROR | %1 %2").arg(status).arg(statusText));
    return Done(false, u"HTTP chyba: " + statusText);
  }
  // Our own aborts have returned above, so this is the transfer time-out.
  if (error == QNetworkReply::OperationCanceledError)
    return Fail(QStringLiteral("Server neposlal plugin včas."));
  if (error != QNetworkReply::NoError)
    return Fail(FReply->errorString());
  // Writes are buffered, so a full disk may show itself only here.
  if (!FFile->flush())
    return Fail(FFile->errorString());
  LogLine(u"PLUGIN | DOWNLOADED | " + FPluginName);
  Done(true, QString());
}

void TPluginDownload::Fail(const QString &AMessage)
{
  LogLine(u"PLUGIN | DOWNLOAD ERROR | " + AMessage);
  Done(false, AMessage);
}

void TPluginDownload::Done(bool ASuccess, const QString &AMessage)
{
  if (TDoneEvent done = std::exchange(FDone, nullptr))
    done(ASuccess, AMessage);
}
