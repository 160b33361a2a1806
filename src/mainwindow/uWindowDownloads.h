#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;
class TBrowserFrame;
class TDownloadList;
class TDownloadProgressRing;
class TfrmDownloadsMenu;
class THistoryManager;

// One main window's side of the process's downloads and internal pages: the progress on the
// download button, its popup, the toast when a download ends while the window is the one in use,
// and what the "edge:" pages of its tabs ask for (download commands, history deletions).
class TWindowDownloads : public QObject {
  Q_OBJECT
public:
  // AOpenDownloadsPage opens edge://downloads/ in the window. The list and the history are the
  // process's and outlive the window.
  TWindowDownloads(QWidget *AWindow, QAbstractButton *AButton, TDownloadList *AList, THistoryManager *AHistory,
                   std::function<void()> AOpenDownloadsPage);
  ~TWindowDownloads() override;

  // The popup under the button: opened, or closed when it is open.
  void TogglePopup();
  TfrmDownloadsMenu *Popup() const;
  // A new tab's internal pages may ask for the commands.
  void ConnectFrame(TBrowserFrame *AFrame);

private:
  void DownloadFinished(int AID, bool ACompleted);
  void DownloadAction(TBrowserFrame *AFrame, const QString &AAction, int AID);

  QPointer<QWidget> FWindow;
  QPointer<QAbstractButton> FButton;
  QPointer<TDownloadList> FList;
  THistoryManager *FHistory;
  std::function<void()> FOpenDownloadsPage;
  TDownloadProgressRing *FRing = nullptr;
  QPointer<TfrmDownloadsMenu> FPopup;
  // A retried download arrives a moment later; the page that asked shows it then.
  QPointer<TBrowserFrame> FRetryPage;
  qsizetype FEntriesBeforeRetry = 0;
};
