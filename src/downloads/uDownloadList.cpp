/*
 * Gives each download it takes a free file name and keeps its record up to date until it ends.
 * DownloadStarting adds an entry to FEntries and a matching one to FTracked, linked by ID, and
 * registers listeners on the engine's download. These lead to DownloadProgress and
 * DownloadStateChanged, which copy the figures into the entry and emit the signals. An ended
 * download leaves FTracked, while its entry stays until Retry removes it. Retry hands the address
 * to FStartDownload and adds no entry itself.
 */
#include "downloads/uDownloadList.h"

#include "app/uFreeFileName.h"
#include "app/uLogger.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebDownload.h"
#include "platform/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>


TDownloadList::TDownloadList(const QString &AFolder, std::function<void(const QString &)> AStartDownload)
    : FFolder(AFolder), FStartDownload(std::move(AStartDownload))
{
}

TDownloadList::~TDownloadList() = default;

// The files of running downloads may not be on disk yet, so their names are reserved as well;
// otherwise two downloads of the same name could be given one file.
QStringList TDownloadList::ReservedNames() const
{
  QStringList names;
  for (const TTracked &tracked : FTracked)
    if (const TDownloadEntry *entry = Find(tracked.ID))
      names << entry->FileName;
  return names;
}

QString TDownloadList::FormatBytes(qint64 ABytes)
{
  return QLocale(QLocale::Czech).formattedDataSize(qMax<qint64>(0, ABytes), 1, QLocale::DataSizeSIFormat);
}

QString TDownloadList::TransferText(const TDownloadEntry &AEntry)
{
  QString text = FormatBytes(AEntry.ReceivedBytes);
  if (AEntry.TotalBytes >= 0)
    text += u" z " + FormatBytes(AEntry.TotalBytes);
  if (AEntry.State == desInProgress && AEntry.BytesPerSecond > 0)
    text += u", " + FormatBytes(AEntry.BytesPerSecond) + u"/s";
  return text;
}

void TDownloadList::DownloadStarting(TDownloadStarting &AArgs)
{
  if (AArgs.Handled || !AArgs.Download)
    return;
  QDir().mkpath(FFolder);
  TDownloadEntry entry;
  entry.ID = FNextID++;
  entry.URL = AArgs.Download->URL();
  // Only the name part of the engine's proposal is used; the folder is always FFolder.
  entry.FileName = FreeFileName(FFolder, QFileInfo(AArgs.ResultFilePath).fileName(), ReservedNames());
  entry.StartedAt = QDateTime::currentDateTime();
  AArgs.ResultFilePath = entry.FileName;
  AArgs.Handled = true;
  FEntries.prepend(entry);
  TTracked tracked{entry.ID, AArgs.Download, {}};
  tracked.Clock.start();
  FTracked.append(tracked);
  LogLine(u"DOWNLOAD | START | " + entry.FileName + u" | " + entry.URL);

  // The listeners are held by the download, so they check that the list still exists. They carry
  // the ID because a pointer into FEntries does not survive later insertions.
  const QPointer<TDownloadList> self(this);
  const int id = entry.ID;
  AArgs.Download->AddProgressListener([self, id](TWebDownload *) {
    if (self)
      self->DownloadProgress(id);
  });
  AArgs.Download->AddStateListener([self, id](TWebDownload *) {
    if (self)
      self->DownloadStateChanged(id);
  });
  emit Changed();
}

TDownloadEntry *TDownloadList::Entry(int AID)
{
  for (TDownloadEntry &entry : FEntries)
    if (entry.ID == AID)
      return &entry;
  return nullptr;
}

const TDownloadEntry *TDownloadList::Find(int AID) const { return const_cast<TDownloadList *>(this)->Entry(AID); }

void TDownloadList::DownloadProgress(int AID)
{
  const auto tracked = std::find_if(FTracked.cbegin(), FTracked.cend(), [AID](const TTracked &t) { return t.ID == AID; });
  TDownloadEntry *entry = Entry(AID);
  if (tracked == FTracked.cend() || !entry)
    return;
  entry->ReceivedBytes = tracked->Download->ReceivedBytes();
  entry->TotalBytes = tracked->Download->TotalBytes();
  const qint64 elapsed = tracked->Clock.elapsed();
  // The average since the start, not the current speed: 3 000 000 bytes after 2000 ms give 1 500
  // 000 per second. The test avoids dividing by zero in the first millisecond.
  entry->BytesPerSecond = elapsed > 0 ? entry->ReceivedBytes * 1000 / elapsed : 0;
  emit Changed();
}

void TDownloadList::DownloadStateChanged(int AID)
{
  const auto tracked = std::find_if(FTracked.cbegin(), FTracked.cend(), [AID](const TTracked &t) { return t.ID == AID; });
  if (tracked == FTracked.cend())
    return;
  TWebDownload *download = tracked->Download;
  const TWebDownloadState state = download->State();
  if (state == wdsInProgress)
    return;
  // The pointer was copied above because erasing invalidates the iterator. Removal comes before
  // the signals, so that HasActive no longer counts this download when their receivers ask.
  FTracked.erase(tracked);
  TDownloadEntry *entry = Entry(AID);
  if (!entry)
    return;
  entry->ReceivedBytes = download->ReceivedBytes();
  entry->TotalBytes = download->TotalBytes();
  if (state == wdsCompleted) {
    entry->State = desCompleted;
    LogLine(u"DOWNLOAD | COMPLETED | " + entry->FileName);
  } else {
    // removeAll both answers whether the user cancelled and clears the mark.
    entry->State = FCancelled.removeAll(AID) > 0 ? desCancelled : desFailed;
    entry->Reason = download->InterruptReason();
    LogLine(u"DOWNLOAD | INTERRUPTED | " + entry->FileName + u" | " + entry->Reason);
  }
  emit Changed();
  emit Finished(AID, state == wdsCompleted);
}

bool TDownloadList::HasActive() const { return !FTracked.isEmpty(); }

void TDownloadList::ActiveProgress(qint64 &AReceived, qint64 &ATotal) const
{
  AReceived = 0;
  ATotal = 0;
  for (const TTracked &tracked : FTracked) {
    AReceived += tracked.Download->ReceivedBytes();
    const qint64 total = tracked.Download->TotalBytes();
    // Once one size is unknown the total stays -1: sizes 100, -1 and 200 give 100, -1, -1. The
    // received bytes are still summed.
    if (total < 0 || ATotal < 0)
      ATotal = -1;
    else
      ATotal += total;
  }
}

void TDownloadList::Cancel(int AID)
{
  for (const TTracked &tracked : std::as_const(FTracked))
    if (tracked.ID == AID) {
      // The mark comes first, since DownloadStateChanged reads it and may run from within Cancel.
      // That call can also remove the element from FTracked, so the loop is left at once.
      FCancelled.append(AID);
      tracked.Download->Cancel();
      return;
    }
}

void TDownloadList::Retry(int AID)
{
  const TDownloadEntry *entry = Find(AID);
  if (!entry || (entry->State != desFailed && entry->State != desCancelled))
    return;
  // Copied because the entry is removed before the address is used.
  const QString url = entry->URL;
  // The name was free when the download began: what lies there now is its broken remainder.
  QFile::remove(entry->FileName);
  FEntries.removeIf([AID](const TDownloadEntry &AEntry) { return AEntry.ID == AID; });
  emit Changed();
  LogLine(u"DOWNLOAD | RETRY | " + url);
  if (FStartDownload)
    FStartDownload(url);
}

bool TDownloadList::Open(int AID) const
{
  // The file is checked again, as it may have been moved or deleted since the download completed.
  const TDownloadEntry *entry = Find(AID);
  return entry && entry->State == desCompleted && QFileInfo::exists(entry->FileName) &&
         Platform::OpenFileWithDesktop(entry->FileName);
}

bool TDownloadList::ShowInFolder(int AID) const
{
  const TDownloadEntry *entry = Find(AID);
  return entry && Platform::ShowFileInFolder(entry->FileName);
}
