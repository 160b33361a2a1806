#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class TBrowserFrame;

// The pages a window opens when it starts: the address it was started with, else the user's start
// pages one after another (each once the one before is ready), else one blank tab. Logged as
// "STARTUP | ...".
class TStartupPages : public QObject {
  Q_OBJECT
public:
  explicit TStartupPages(QObject *AParent);

  void Begin(const QString &AStartURL, const QStringList &APages);
  // A tab's first page is ready: the next start page opens once the engine's call has returned.
  void PageReady(TBrowserFrame *AFrame, const QString &AURL);
  // True while start pages are still to be opened.
  bool Loading() const { return FLoading; }
  void Stop() { FLoading = false; }

Q_SIGNALS:
  // The next page is looked for (the window logs its state).
  void aboutToOpen();
  void openTab(const QString &AURL);
  // Every start page has been opened.
  void finished();

private:
  void OpenNext();

  bool FLoading = false;
  int FIndex = 0;
  QStringList FURLs;
};
