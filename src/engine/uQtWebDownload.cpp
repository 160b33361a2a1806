#include "engine/uQtWebDownload.h"

#include <QDir>
#include <QWebEngineDownloadRequest>

TQtWebDownload::TQtWebDownload(QWebEngineDownloadRequest *ARequest) : QObject(ARequest), FRequest(ARequest)
{
  connect(FRequest, &QWebEngineDownloadRequest::stateChanged, this, [this]() {
    if (OnStateChanged)
      OnStateChanged(this);
  });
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
