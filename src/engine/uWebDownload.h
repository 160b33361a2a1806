#pragma once
#include <QList>
#include <QString>

#include <functional>

// A cancelled download counts as interrupted.
enum TWebDownloadState { wdsInProgress, wdsInterrupted, wdsCompleted };

// One download of the engine, from its start until the engine forgets it (with the profile).
// Downloads outlive the tab that started them: listeners that belong to a tab must check that it
// still exists. Main thread.
class TWebDownload {
public:
  using TListener = std::function<void(TWebDownload *ADownload)>;

  virtual ~TWebDownload() = default;

  virtual TWebDownloadState State() const = 0;
  virtual QString ResultFilePath() const = 0;
  virtual QString URL() const = 0;
  // A page the user saves ("save as"), not a download of the page's.
  virtual bool IsSavePageDownload() const = 0;
  virtual qint64 ReceivedBytes() const = 0;
  // -1 while the size is not known.
  virtual qint64 TotalBytes() const = 0;
  // Why an interrupted download stopped, in the engine's words; empty otherwise.
  virtual QString InterruptReason() const = 0;
  virtual void Cancel() = 0;

  // Every listener is called, in the order added, when the state changes or bytes arrive.
  void AddStateListener(TListener AListener) { FStateListeners.append(std::move(AListener)); }
  void AddProgressListener(TListener AListener) { FProgressListeners.append(std::move(AListener)); }

protected:
  void NotifyStateChanged() { Notify(FStateListeners); }
  void NotifyProgress() { Notify(FProgressListeners); }

private:
  void Notify(const QList<TListener> &AListeners)
  {
    // A copy: a listener may add another.
    const QList<TListener> listeners = AListeners;
    for (const TListener &listener : listeners)
      listener(this);
  }

  QList<TListener> FStateListeners;
  QList<TListener> FProgressListeners;
};
