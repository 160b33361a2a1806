#pragma once
#include "history/HistoryTypes.h"
#include "history/uFoldedURLTable.h"
#include "history/uHistoryIndex.h"
#include "platform/uPlatform.h"

#include <QDateTime>
#include <QLocale>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <thread>

class THistoryManager;

// A history file as a process wrote it: which version it is, and its items.
struct THistoryFileCopy {
  QString FileName;
  Platform::TFileVersion Version;
  QList<THistoryItem> Items;
};
// The addresses of the best-scored items (recency and frequency), at most AMaxCount, skipping
// empty ones; the favicon cache preloads their icons at start.
QStringList GetHistoryURLsForPreload(const THistoryManager *AHistory, int AMaxCount);

// The visit history of this process: every visited address once, in the order of first visit.
// Both bank processes share one file; each save lays this process's visits over what the file
// holds, so neither loses the other's. Changes are saved in the background shortly after they
// happen, so a crash loses at most the last few seconds.
class THistoryManager {
public:
  // AFileName: where changes are saved in the background; empty for a store that saves only
  // when told to.
  explicit THistoryManager(const QString &AFileName = QString());
  ~THistoryManager();
  THistoryManager(const THistoryManager &) = delete;
  THistoryManager &operator=(const THistoryManager &) = delete;

  void Add(const QString &AURL, const QString &ATitle);
  // Forgets every item of the address (ASCII letter case ignored), here and, at the next save,
  // in the file; DeleteAll forgets everything the same way.
  void Delete(const QString &AURL);
  void DeleteAll();
  // Items whose address contains the text (a substring, not only a prefix), best first; all of
  // them, or the best AMaxCount.
  QList<THistoryItem> FindByPrefix(const QString &AText, qsizetype AMaxCount = -1) const;
  QList<THistoryItem> GetAll() const { return FItems; }
  double CalcScore(const THistoryItem &AItem, const QString &AInput) const;

  // Replaces the items by the file's. A missing file changes nothing; a file that is not valid
  // history leaves the store empty, is logged, and is kept as "<name>.bad" by the next save.
  // False when the file could not be used.
  bool LoadFromFile(const QString &AFileName);
  // The same from a worker, so the program does not wait for a long history: the visits recorded
  // and the deletions made meanwhile are laid over the file's items when they are in. AOnLoaded
  // runs on this thread then, whether the file could be used or not.
  void StartLoadFromFile(const QString &AFileName, std::function<void()> AOnLoaded);
  bool Loading() const { return FLoadThread.joinable(); }
  // Writes the file's items merged with ours (temporary file renamed over the target). False,
  // logged, when it could not be written.
  bool SaveToFile(const QString &AFileName);

  // How long after a change the background save starts.
  void SetAutoSaveDelay(int AMilliseconds) { FSaveTimer.setInterval(AMilliseconds); }

  // The current local clock time in the form VisitedAt holds.
  static QDateTime LocalNow();

private:
  friend QStringList GetHistoryURLsForPreload(const THistoryManager *AHistory, int AMaxCount);
  static double Score(const THistoryItem &AItem, bool AHasPrefix, qint64 ANowMSecs);
  void Clear();
  // The search structures made anew from FItems.
  void Reindex();
  void ScheduleSave();
  void StartBackgroundSave();
  // Waits for a running background save and takes over its outcome.
  void FinishBackgroundSave();
  // What a read of the file gave: its items with their search structure, or why there are none.
  struct TLoaded {
    QList<THistoryItem> Items;
    THistoryIndex Search;
    bool Missing = false;
    bool Valid = false;
    QString Error;
  };
  static TLoaded ReadFile(const QString &AFileName);
  // Waits for a running background load and takes over its items.
  void FinishLoad();
  // The file's items become the store's.
  void TakeOver(TLoaded &ALoaded);

  QList<THistoryItem> FItems;
  THistoryIndex FSearch;
  TFoldedURLTable FIndex{FItems};   // ASCII-folded URL -> index of its last item
  QList<int> FSavedCounts;          // visits of each item that the file already holds from us

  QString FFileName;
  QTimer FSaveTimer;
  bool FSaveAgain = false;
  std::thread FSaveThread;
  QList<int> FSavingCounts;         // counts handed to the running background save
  // Deletions the file does not know yet: the addresses, or everything.
  QStringList FDeleted;
  bool FDeletedAll = false;
  qsizetype FSavingDeleted = 0;     // of FDeleted, handed to the running background save
  bool FSavingDeletedAll = false;
  bool FSaveResult = false;
  // The file as this process wrote it last: a save does not read it back while it is unchanged.
  THistoryFileCopy FWritten;
  THistoryFileCopy FSavingWritten; // the running background save's, taken over when it ends

  std::thread FLoadThread;
  QString FLoadFileName;
  TLoaded FLoaded; // the worker's, until it has ended
  std::function<void()> FOnLoaded;
};
