#include "engine/uQtWebDownload.h"

#include <QDir>
#include <QWebEngineDownloadRequest>

TQtWebDownload::TQtWebDownload(QWebEngineDownloadRequest *ARequest) : QObject(ARequest), FRequest(ARequest)
{
  connect(FRequest, &QWebEngineDownloadRequest::stateChanged, this, [this]() { NotifyStateChanged(); });
  connect(FRequest, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this]() { NotifyProgress(); });
  connect(FRequest, &QWebEngineDownloadRequest::totalBytesChanged, this, [this]() { NotifyProgress(); });
}

TWebDownloadState TQtWebDownload::State() const
{
  switch (FRequest->state()) {
  case QWebEngineDownloadRequest::DownloadCompleted:
    return wdsCompleted;
  case QWebEngineDownloadRequest::DownloadCancelled:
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
