#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TWebDownload;
struct TDownloadStarting;

enum TDownloadEntryState { desInProgress, desCompleted, desFailed, desCancelled };

// One download as the list shows it.
struct TDownloadEntry {
  int ID = 0;
  QString URL;
  QString FileName; // full path
  TDownloadEntryState State = desInProgress;
  qint64 ReceivedBytes = 0;
  qint64 TotalBytes = -1; // unknown
  qint64 BytesPerSecond = 0;
  QString Reason; // why it failed, in the engine's words
  QDateTime StartedAt;
};

// The process's ordinary downloads (every download that is not an ISTP document): each is saved
// in the download folder under a name that no file there has yet, and followed until it ends.
// Newest first. The windows show it (download button, popup, edge://downloads/). Main thread.
class TDownloadList : public QObject {
  Q_OBJECT
public:
  // AFolder: the user's download folder; AStartDownload downloads an address again (retry).
  TDownloadList(const QString &AFolder, std::function<void(const QString &AURL)> AStartDownload);
  ~TDownloadList() override;

  // "1,5 MB" and the like.
  static QString FormatBytes(qint64 ABytes);
  // How far a download is: "1,5 MB z 3 MB, 200 kB/s" (the total when known, the speed while it runs).
  static QString TransferText(const TDownloadEntry &AEntry);

  // The engine's default download handler: takes the download (Handled) and gives it its file.
  void DownloadStarting(TDownloadStarting &AArgs);

  const QList<TDownloadEntry> &Entries() const { return FEntries; }
  const TDownloadEntry *Find(int AID) const;
  bool HasActive() const;
  // Received and total bytes over the running downloads; total -1 when a size is unknown.
  void ActiveProgress(qint64 &AReceived, qint64 &ATotal) const;

  void Cancel(int AID);
  // A failed or cancelled download starts again; its entry gives way to the new one.
  void Retry(int AID);
  // Completed downloads only.
  bool Open(int AID) const;
  bool ShowInFolder(int AID) const;

  QString Folder() const { return FFolder; }

signals:
  // An entry was added, removed or changed.
  void Changed();
  // A download ended; Completed false when it failed or was cancelled.
  void Finished(int AID, bool ACompleted);

private:
  struct TTracked {
    int ID;
    TWebDownload *Download;
    QElapsedTimer Clock;
  };
  TDownloadEntry *Entry(int AID);
  void DownloadProgress(int AID);
  void DownloadStateChanged(int AID);
  QStringList ReservedNames() const;

  QString FFolder;
  std::function<void(const QString &)> FStartDownload;
  QList<TDownloadEntry> FEntries;
  QList<TTracked> FTracked; // downloads under way
  QList<int> FCancelled;    // cancelled by the user, not failed
  int FNextID = 1;
};
