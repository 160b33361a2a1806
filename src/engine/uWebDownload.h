#pragma once
#include <QString>

#include <functional>

enum TWebDownloadState { wdsInProgress, wdsInterrupted, wdsCompleted };

// One download of the engine, from its start until the engine forgets it.
class TWebDownload {
public:
  virtual ~TWebDownload() = default;

  virtual TWebDownloadState State() const = 0;
  virtual QString ResultFilePath() const = 0;

  std::function<void(TWebDownload *ADownload)> OnStateChanged;
};
