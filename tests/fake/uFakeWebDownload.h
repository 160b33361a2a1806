/*
 * Stands in for an engine download: a test sets the state, progress and target path through the
 * setters, and the getters give back the stored values. SetState and SetProgress store first and
 * notify afterwards, so a listener that queries the download sees the new values.
 */
#pragma once
#include "engine/uWebDownload.h"

// A download that a test drives by hand.
class TFakeWebDownload : public TWebDownload {
public:
  explicit TFakeWebDownload(const QString &AResultFilePath, const QString &AURL = QString())
      : FResultFilePath(AResultFilePath), FURL(AURL)
  {
  }

  TWebDownloadState State() const override { return FState; }
  QString ResultFilePath() const override { return FResultFilePath; }
  QString URL() const override { return FURL; }
  bool IsSavePageDownload() const override { return SavePage; }
  qint64 ReceivedBytes() const override { return FReceived; }
  qint64 TotalBytes() const override { return FTotal; }
  // A reason is reported only while interrupted; one stored with another state stays hidden.
  QString InterruptReason() const override { return FState == wdsInterrupted ? FReason : QString(); }
  void Cancel() override
  {
    Cancelled = true;
    // Going through SetState tells the listeners, with Cancelled already true.
    SetState(wdsInterrupted, QStringLiteral("cancelled"));
  }
  void SetResultFilePath(const QString &AValue) { FResultFilePath = AValue; }

  // Moves to AState and tells the listeners.
  void SetState(TWebDownloadState AState, const QString &AReason = QString())
  {
    FState = AState;
    FReason = AReason;
    NotifyStateChanged();
  }
  void SetProgress(qint64 AReceived, qint64 ATotal)
  {
    FReceived = AReceived;
    FTotal = ATotal;
    NotifyProgress();
  }

  bool SavePage = false;
  bool Cancelled = false;

private:
  QString FResultFilePath;
  QString FURL;
  QString FReason;
  TWebDownloadState FState = wdsInProgress;
  qint64 FReceived = 0;
  qint64 FTotal = -1;
};
