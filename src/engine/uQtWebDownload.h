#pragma once
#include "engine/uWebDownload.h"

#include <QObject>

class QWebEngineDownloadRequest;

// A download of the engine; lives as long as the engine's own record of it.
class TQtWebDownload : public QObject, public TWebDownload {
  Q_OBJECT
public:
  explicit TQtWebDownload(QWebEngineDownloadRequest *ARequest);

  TWebDownloadState State() const override;
  QString ResultFilePath() const override;
  QString URL() const override;
  bool IsSavePageDownload() const override;
  qint64 ReceivedBytes() const override;
  qint64 TotalBytes() const override;
  QString InterruptReason() const override;
  void Cancel() override;

  // The engine resumes a broken transfer under a new request of the same download: it goes on
  // into the same file, for the same listeners.
  void Rebind(QWebEngineDownloadRequest *ARequest);

private:
  void Connect();

  QWebEngineDownloadRequest *FRequest;
};
