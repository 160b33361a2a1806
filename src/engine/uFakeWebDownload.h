#pragma once
#include "engine/uWebDownload.h"

// A download that a test drives by hand.
class TFakeWebDownload : public TWebDownload {
public:
  explicit TFakeWebDownload(const QString &AResultFilePath) : FResultFilePath(AResultFilePath) {}

  TWebDownloadState State() const override { return FState; }
  QString ResultFilePath() const override { return FResultFilePath; }
  void SetResultFilePath(const QString &AValue) { FResultFilePath = AValue; }

  // Moves to AState and raises OnStateChanged.
  void SetState(TWebDownloadState AState)
  {
    FState = AState;
    if (OnStateChanged)
      OnStateChanged(this);
  }

private:
  QString FResultFilePath;
  TWebDownloadState FState = wdsInProgress;
};
