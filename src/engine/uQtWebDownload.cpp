/*
 * Puts one engine download behind the TWebDownload interface. Nothing is cached: state, path,
 * address and byte counts are read from the current request at each call, and the request's
 * signals become notifications to the listeners. Rebind swaps the request underneath while the
 * object, and so its listeners, stay.
 */
#include "engine/uQtWebDownload.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

TQtWebDownload::TQtWebDownload(QWebEngineDownloadRequest *ARequest) : QObject(ARequest), FRequest(ARequest)
{
  Connect();
}

void TQtWebDownload::Connect()
{
  // The context object ties each connection to this download, so Rebind can cut them all with one
  // disconnect.
  connect(FRequest, &QWebEngineDownloadRequest::stateChanged, this, [this]() { NotifyStateChanged(); });
  connect(FRequest, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this]() { NotifyProgress(); });
  connect(FRequest, &QWebEngineDownloadRequest::totalBytesChanged, this, [this]() { NotifyProgress(); });
}

void TQtWebDownload::Rebind(QWebEngineDownloadRequest *ARequest)
{
  // Read first, because ResultFilePath asks FRequest, which is about to change.
  const QFileInfo target(ResultFilePath());
  FRequest->disconnect(this);
  FRequest = ARequest;
  // The request owns this object; under the old parent it would be deleted together with the old
  // request.
  setParent(ARequest);
  ARequest->setDownloadDirectory(target.absolutePath());
  ARequest->setDownloadFileName(target.fileName());
  Connect();
}

TWebDownloadState TQtWebDownload::State() const
{
  switch (FRequest->state()) {
  case QWebEngineDownloadRequest::DownloadCompleted:
    return wdsCompleted;
  case QWebEngineDownloadRequest::DownloadCancelled:
  // A cancelled download reports as interrupted too; its InterruptReason stays empty.
  case QWebEngineDownloadRequest::DownloadInterrupted:
    return wdsInterrupted;
  default:
    return wdsInProgress;
  }
}

QString TQtWebDownload::ResultFilePath() const
{
  return QDir(FRequest->downloadDirectory()).filePath(FRequest->downloadFileName());
}

QString TQtWebDownload::URL() const { return FRequest->url().toString(QUrl::FullyEncoded); }

bool TQtWebDownload::IsSavePageDownload() const { return FRequest->isSavePageDownload(); }

qint64 TQtWebDownload::ReceivedBytes() const { return FRequest->receivedBytes(); }

qint64 TQtWebDownload::TotalBytes() const { return FRequest->totalBytes(); }

QString TQtWebDownload::InterruptReason() const
{
  return FRequest->state() == QWebEngineDownloadRequest::DownloadInterrupted ? FRequest->interruptReasonString()
                                                                               : QString();
}

void TQtWebDownload::Cancel() { FRequest->cancel(); }
