#include "history/uHistoryManager.h"

#include "app/uLogger.h"
#include "app/uSharedFile.h"
#include "history/uFoldedURLTable.h"
#include "history/uHistoryJson.h"

#include <QLocale>

#include <algorithm>

namespace {

constexpr int DefaultAutoSaveDelayMs = 2000;

bool IsRecordable(const QString &AURL)
{
  return !AURL.isEmpty() && !AURL.startsWith(u"about:", Qt::CaseInsensitive) &&
         !AURL.startsWith(u"edge://", Qt::CaseInsensitive) &&
         !AURL.startsWith(u"tarvo://", Qt::CaseInsensitive);
}

// Lays this process's items over the file's. Items are matched by ASCII-folded address, the
// n-th of ours with the n-th of the file's (a hand-edited file may repeat an address); ours
// without a partner are appended. Of a matched pair the later visit gives time and title; the
// file's count grows by the visits we made since we last saved, and never falls below ours.
QList<THistoryItem> MergeIntoFileItems(QList<THistoryItem> AFileItems, const QList<THistoryItem> &AOwn,
                                       const QList<int> &AOwnSaved)
{
  const auto layOver = [&](qsizetype AOwnIndex, THistoryItem &ATarget) {
    const THistoryItem &own = AOwn[AOwnIndex];
    const int added = own.VisitCount - AOwnSaved.value(AOwnIndex);
    ATarget.VisitCount = std::max(own.VisitCount, ATarget.VisitCount + added);
    if (own.VisitedAt > ATarget.VisitedAt) {
      ATarget.VisitedAt = own.VisitedAt;
      ATarget.Title = own.Title;
    }
  };
  // As long as both hold the same addresses in the same order (the file as this process last
  // read or wrote it), the n-th of ours is the n-th of the file's without a look-up.
  const qsizetype common = std::min(AFileItems.size(), AOwn.size());
  qsizetype aligned = 0;
  while (aligned < common && TFoldedURLTable::SameAddress(AFileItems[aligned].URL, AOwn[aligned].URL)) {
    layOver(aligned, AFileItems[aligned]);
    ++aligned;
  }
  // Folded address -> the file's next unmatched item of that address; following: the one after.
  TFoldedURLTable next(AFileItems);
  next.Reserve(AFileItems.size() - aligned);
  QList<qsizetype> following(AFileItems.size(), -1);
  for (qsizetype i = AFileItems.size() - 1; i >= aligned; --i)
    following[i] = next.Set(i);
  for (qsizetype j = aligned; j < AOwn.size(); ++j) {
    const qsizetype index = next.Find(AOwn[j].URL);
    if (index < 0) {
      AFileItems.append(AOwn[j]);
      continue;
    }
    if (following[index] >= 0)
      next.Set(following[index]);
    else
      next.Unset(index);
    layOver(j, AFileItems[index]);
  }
  return AFileItems;
}

// What the user deleted in this process goes from the file's items before ours are laid over.
struct TDeletions {
  QStringList URLs;
  bool All = false;
};

void DropDeleted(QList<THistoryItem> &AFileItems, const TDeletions &ADeleted)
{
  if (ADeleted.All) {
    AFileItems.clear();
    return;
  }
  if (ADeleted.URLs.isEmpty())
    return;
  AFileItems.removeIf([&](const THistoryItem &AItem) {
    return std::any_of(ADeleted.URLs.cbegin(), ADeleted.URLs.cend(),
                       [&](const QString &AURL) { return TFoldedURLTable::SameAddress(AItem.URL, AURL); });
  });
}

// AWritten: the file as this process wrote it last, in and out. While the file is still that
// version, it is not read back.
bool WriteMerged(const QString &AFileName, const QList<THistoryItem> &AOwn, const QList<int> &AOwnSaved,
                 const TDeletions &ADeleted, THistoryFileCopy &AWritten)
{
  QList<THistoryItem> fileItems;
  QList<THistoryItem> merged;
  TSharedFileVersion version;
  if (AWritten.FileName == AFileName)
    version.Known = AWritten.Version;
  version.UseKnown = [&]() { fileItems = AWritten.Items; };
  const bool saved = SaveSharedFile(
      AFileName, QStringLiteral("HISTORY"),
      [&](const QByteArray &AData, QString &AError) { return HistoryJson::Parse(AData, fileItems, AError); },
      [&](QIODevice &AOut) {
        DropDeleted(fileItems, ADeleted);
        merged = MergeIntoFileItems(std::move(fileItems), AOwn, AOwnSaved);
        return HistoryJson::Write(AOut, merged);
      },
      &version);
  AWritten = {AFileName, version.Written, version.Written.IsValid() ? std::move(merged) : QList<THistoryItem>()};
  return saved;
}

// Of items read from the file: the file holds every one of their visits.
QList<int> VisitCounts(const QList<THistoryItem> &AItems)
{
  QList<int> counts;
  counts.reserve(AItems.size());
  for (const THistoryItem &item : AItems)
    counts.append(item.VisitCount);
  return counts;
}

} // namespace

THistoryManager::THistoryManager(const QString &AFileName) : FFileName(AFileName)
{
  FSaveTimer.setSingleShot(true);
  FSaveTimer.setInterval(DefaultAutoSaveDelayMs);
  QObject::connect(&FSaveTimer, &QTimer::timeout, &FSaveTimer, [this]() { StartBackgroundSave(); });
}

THistoryManager::~THistoryManager()
{
  FSaveTimer.stop();
  if (FLoadThread.joinable())
    FLoadThread.join();
  FinishBackgroundSave();
}

QDateTime THistoryManager::LocalNow()
{
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

void THistoryManager::Clear()
{
  FItems.clear();
  FSearch.Clear();
  FIndex.Clear();
  FSavedCounts.clear();
}

void THistoryManager::Add(const QString &AURL, const QString &ATitle)
{
  if (!IsRecordable(AURL))
    return;
  const qsizetype index = FIndex.Find(AURL);
  if (index >= 0) {
    THistoryItem &item = FItems[index];
    item.VisitedAt = LocalNow();
    item.Title = ATitle;
    ++item.VisitCount;
    FSearch.Update(index, item.VisitedAt.toMSecsSinceEpoch(), item.VisitCount);
  } else {
    FItems.append({AURL, ATitle, LocalNow(), 1});
    FIndex.Set(FItems.size() - 1);
    FSavedCounts.append(0);
    FSearch.Append(AURL, FItems.last().VisitedAt.toMSecsSinceEpoch(), 1, QLocale());
  }
  ScheduleSave();
}

void THistoryManager::Delete(const QString &AURL)
{
  // The running save counts by position; it ends before the positions change.
  FinishBackgroundSave();
  QList<THistoryItem> items;
  QList<int> saved;
  for (qsizetype i = 0; i < FItems.size(); ++i)
    if (!TFoldedURLTable::SameAddress(FItems[i].URL, AURL)) {
      items.append(FItems[i]);
      saved.append(FSavedCounts.value(i));
    }
  FItems = std::move(items);
  FSavedCounts = std::move(saved);
  Reindex();
  FDeleted.append(AURL);
  ScheduleSave();
}

void THistoryManager::DeleteAll()
{
  FinishBackgroundSave();
  Clear();
  FDeleted.clear();
  FDeletedAll = true;
  ScheduleSave();
}

void THistoryManager::Reindex()
{
  FIndex.Clear();
  FIndex.SetAll();
  FSearch.Clear();
  const QLocale locale;
  for (const THistoryItem &item : std::as_const(FItems))
    FSearch.Append(item.URL, item.VisitedAt.toMSecsSinceEpoch(), item.VisitCount, locale);
}

double THistoryManager::Score(const THistoryItem &AItem, bool AHasPrefix, qint64 ANowMSecs)
{
  return HistoryScore(AItem.VisitedAt.toMSecsSinceEpoch(), AItem.VisitCount, AHasPrefix, ANowMSecs);
}

double THistoryManager::CalcScore(const THistoryItem &AItem, const QString &AInput) const
{
  // An empty input is a beginning of every address.
  const bool prefix = AInput.isEmpty() || AItem.URL.startsWith(AInput, Qt::CaseInsensitive);
  return Score(AItem, prefix, LocalNow().toMSecsSinceEpoch());
}

QList<THistoryItem> THistoryManager::FindByPrefix(const QString &AText, qsizetype AMaxCount) const
{
  const QString lowerText = QLocale().toLower(AText);
  if (lowerText.contains(QChar(0)))
    return {};
  const QList<qsizetype> found = FSearch.Find(lowerText, AMaxCount, LocalNow().toMSecsSinceEpoch());
  QList<THistoryItem> result;
  result.reserve(found.size());
  for (const qsizetype index : found)
    result.append(FItems[index]);
  return result;
}

THistoryManager::TLoaded THistoryManager::ReadFile(const QString &AFileName)
{
  TLoaded loaded;
  QByteArray data;
  const TFileReadResult read = ReadWholeFile(AFileName, data, loaded.Error);
  if (read == TFileReadResult::frrMissing) {
    loaded.Missing = true;
    return loaded;
  }
  // Every item is an object: room for all of them at once.
  loaded.Items.reserve(std::count(data.cbegin(), data.cend(), '{'));
  qsizetype urlLength = 0;
  const auto take = [&](THistoryItem &AItem) {
    urlLength += AItem.URL.size();
    loaded.Items.append(std::move(AItem));
  };
  if (read != TFileReadResult::frrRead || !HistoryJson::Parse(data, take, loaded.Error)) {
    loaded.Items.clear();
    return loaded;
  }
  loaded.Search.Reserve(loaded.Items.size(), urlLength);
  const QLocale locale;
  for (const THistoryItem &item : std::as_const(loaded.Items))
    loaded.Search.Append(item.URL, item.VisitedAt.toMSecsSinceEpoch(), item.VisitCount, locale);
  loaded.Valid = true;
  return loaded;
}

void THistoryManager::TakeOver(TLoaded &ALoaded)
{
  FSavedCounts = VisitCounts(ALoaded.Items);
  FItems = std::move(ALoaded.Items);
  FSearch = std::move(ALoaded.Search);
  FIndex.Clear();
  FIndex.SetAll();
}

bool THistoryManager::LoadFromFile(const QString &AFileName)
{
  FinishLoad();
  TLoaded loaded = ReadFile(AFileName);
  if (loaded.Missing)
    return true;
  FinishBackgroundSave();
  Clear();
  if (!loaded.Valid) {
    LogLine(u"HISTORY | LOAD | FAILED | " + AFileName + u" | " + loaded.Error);
    return false;
  }
  TakeOver(loaded);
  return true;
}

void THistoryManager::StartLoadFromFile(const QString &AFileName, std::function<void()> AOnLoaded)
{
  FinishLoad();
  FLoadFileName = AFileName;
  FOnLoaded = std::move(AOnLoaded);
  FLoadThread = std::thread([this, AFileName]() {
    FLoaded = ReadFile(AFileName);
    QMetaObject::invokeMethod(&FSaveTimer, [this]() { FinishLoad(); }, Qt::QueuedConnection);
  });
}

void THistoryManager::FinishLoad()
{
  if (!FLoadThread.joinable())
    return;
  FLoadThread.join();
  TLoaded loaded = std::exchange(FLoaded, {});
  if (!loaded.Missing && !loaded.Valid) {
    LogLine(u"HISTORY | LOAD | FAILED | " + FLoadFileName + u" | " + loaded.Error);
  } else if (!loaded.Missing) {
    FinishBackgroundSave();
    if (FItems.isEmpty() && FDeleted.isEmpty() && !FDeletedAll) {
      TakeOver(loaded);
    } else {
      // What happened while the file was read: deletions go from its items, visits are laid over.
      DropDeleted(loaded.Items, {FDeleted, FDeletedAll});
      QList<int> saved = VisitCounts(loaded.Items);
      FItems = MergeIntoFileItems(std::move(loaded.Items), FItems, FSavedCounts);
      // Ours that the file lacked: no save runs during a load, so the file has none of their visits.
      saved.resize(FItems.size(), 0);
      FSavedCounts = std::move(saved);
      Reindex();
    }
  }
  if (const std::function<void()> loadedHandler = std::exchange(FOnLoaded, nullptr))
    loadedHandler();
}

bool THistoryManager::SaveToFile(const QString &AFileName)
{
  FinishLoad();
  FSaveTimer.stop();
  FinishBackgroundSave();
  FSaveAgain = false;
  if (!WriteMerged(AFileName, FItems, FSavedCounts, {FDeleted, FDeletedAll}, FWritten))
    return false;
  for (qsizetype i = 0; i < FItems.size(); ++i)
    FSavedCounts[i] = FItems[i].VisitCount;
  FDeleted.clear();
  FDeletedAll = false;
  return true;
}

void THistoryManager::ScheduleSave()
{
  // Started on the first change, not restarted by later ones: a steady stream of visits still
  // reaches the file every few seconds.
  if (!FFileName.isEmpty() && !FSaveTimer.isActive())
    FSaveTimer.start();
}

void THistoryManager::StartBackgroundSave()
{
  // Saved counts mean nothing until the file's items are in.
  if (Loading()) {
    FSaveTimer.start();
    return;
  }
  if (FSaveThread.joinable()) {
    FSaveAgain = true;
    return;
  }
  FSavingCounts.clear();
  FSavingCounts.reserve(FItems.size());
  for (const THistoryItem &item : std::as_const(FItems))
    FSavingCounts.append(item.VisitCount);
  FSavingDeleted = FDeleted.size();
  FSavingDeletedAll = FDeletedAll;
  FSavingWritten = FWritten;
  FSaveThread = std::thread([this, fileName = FFileName, items = FItems, saved = FSavedCounts,
                             deleted = TDeletions{FDeleted, FDeletedAll}]() {
    FSaveResult = WriteMerged(fileName, items, saved, deleted, FSavingWritten);
    QMetaObject::invokeMethod(&FSaveTimer, [this]() { FinishBackgroundSave(); }, Qt::QueuedConnection);
  });
}

void THistoryManager::FinishBackgroundSave()
{
  if (!FSaveThread.joinable())
    return;
  FSaveThread.join();
  FWritten = std::exchange(FSavingWritten, {});
  if (FSaveResult) {
    for (qsizetype i = 0; i < FSavingCounts.size(); ++i)
      FSavedCounts[i] = FSavingCounts[i];
    // Deletions made while it ran are still to be written.
    FDeleted.remove(0, FSavingDeleted);
    if (FSavingDeletedAll)
      FDeletedAll = false;
  }
  if (FSaveAgain) {
    FSaveAgain = false;
    ScheduleSave();
  }
}

QStringList GetHistoryURLsForPreload(const THistoryManager *AHistory, int AMaxCount)
{
  QStringList result;
  if (!AHistory || AMaxCount <= 0)
    return result;
  // An empty input gives every item the prefix bonus: the order is by recency and frequency.
  const qint64 now = THistoryManager::LocalNow().toMSecsSinceEpoch();
  QList<std::pair<double, qsizetype>> scored;
  scored.reserve(AHistory->FItems.size());
  for (qsizetype i = 0; i < AHistory->FItems.size(); ++i)
    if (const THistoryItem &item = AHistory->FItems[i]; !item.URL.isEmpty())
      scored.append({THistoryManager::Score(item, true, now), i});
  // Only the best few are put in order.
  const auto best = scored.begin() + std::min<qsizetype>(AMaxCount, scored.size());
  std::partial_sort(scored.begin(), best, scored.end(), [](const auto &A, const auto &B) { return A.first > B.first; });
  for (auto entry = scored.begin(); entry != best; ++entry)
    result.append(AHistory->FItems[entry->second].URL);
  return result;
}
