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

private:
  QWebEngineDownloadRequest *FRequest;
};
