#include "history/uHistoryManager.h"

#include "app/uLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int DefaultAutoSaveDelayMs = 2000;
// Another bank may be saving the shared file at the same moment.
constexpr int FileLockTimeoutMs = 10000;
constexpr double MSecsPerDay = 86400000.0;
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Only A-Z are folded, so addresses that differ in other letters stay apart.
QString AsciiFolded(const QString &AText)
{
  QString result = AText;
  for (QChar &ch : result) {
    if (ch >= u'A' && ch <= u'Z')
      ch = QChar(ch.unicode() + 32);
  }
  return result;
}

bool IsRecordable(const QString &AURL)
{
  return !AURL.isEmpty() && !AURL.startsWith(u"about:", Qt::CaseInsensitive) &&
         !AURL.startsWith(u"edge://", Qt::CaseInsensitive) &&
         !AURL.startsWith(u"tarvo://", Qt::CaseInsensitive);
}

// ---- the file format ----

void AppendJsonString(QByteArray &AOut, const QString &AText)
{
  static const char Hex[] = "0123456789ABCDEF";
  AOut.append('"');
  for (const QChar ch : AText) {
    const char16_t code = ch.unicode();
    switch (code) {
    case u'"': AOut.append("\\\""); break;
    case u'\\': AOut.append("\\\\"); break;
    case 8: AOut.append("\\b"); break;
    case 9: AOut.append("\\t"); break;
    case 10: AOut.append("\\n"); break;
    case 12: AOut.append("\\f"); break;
    case 13: AOut.append("\\r"); break;
    default:
      if (code < 32 || code >= 128) {
        const char escape[] = {'\\', 'u', Hex[(code >> 12) & 0xF], Hex[(code >> 8) & 0xF],
                               Hex[(code >> 4) & 0xF], Hex[code & 0xF]};
        AOut.append(escape, sizeof escape);
      } else {
        AOut.append(char(code));
      }
    }
  }
  AOut.append('"');
}

// "yyyy-mm-ddThh:nn:ss.zzzZ": the local clock time with a Z after it, as the file has always held it.
void AppendVisitTime(QByteArray &AOut, const QDateTime &ATime)
{
  const QDate date = ATime.date();
  const QTime time = ATime.time();
  char text[32];
  const int length = std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", date.year(),
                                   date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
  AOut.append(text, length);
}

QByteArray HistoryDocument(const QList<THistoryItem> &AItems)
{
  QByteArray out;
  out.reserve(AItems.size() * 160 + 16);
  out.append(Utf8Bom);
  out.append('[');
  for (qsizetype i = 0; i < AItems.size(); ++i) {
    const THistoryItem &item = AItems[i];
    if (i > 0)
      out.append(',');
    out.append("{\"url\":");
    AppendJsonString(out, item.URL);
    out.append(",\"title\":");
    AppendJsonString(out, item.Title);
    out.append(",\"visitedAt\":");
    AppendVisitTime(out, item.VisitedAt);
    out.append(",\"visitCount\":");
    out.append(QByteArray::number(item.VisitCount));
    out.append('}');
  }
  out.append(']');
  return out;
}

enum class TReadResult { rrMissing, rrValid, rrInvalid, rrUnreadable };

// An ISO 8601 time; one with a zone is brought to UTC, which leaves the file's "Z" times as
// they are, so the clock time comes back unchanged.
bool ParseVisitTime(const QString &AText, QDateTime &ATime)
{
  const QDateTime parsed = QDateTime::fromString(AText, Qt::ISODateWithMs);
  if (!parsed.isValid())
    return false;
  const QDateTime utc = parsed.toUTC();
  ATime = QDateTime(utc.date(), utc.time(), Qt::UTC);
  return true;
}

TReadResult ReadHistoryFile(const QString &AFileName, QList<THistoryItem> &AItems, QString &AError)
{
  AItems.clear();
  QFile file(AFileName);
  if (!file.exists())
    return TReadResult::rrMissing;
  if (!file.open(QIODevice::ReadOnly)) {
    AError = file.errorString();
    return TReadResult::rrUnreadable;
  }
  QByteArray data = file.readAll();
  if (data.startsWith(Utf8Bom))
    data.remove(0, Utf8Bom.size());
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    AError = parseError.errorString() + u" at offset " + QString::number(parseError.offset);
    return TReadResult::rrInvalid;
  }
  if (!document.isArray()) {
    AError = QStringLiteral("not an array");
    return TReadResult::rrInvalid;
  }
  const QJsonArray array = document.array();
  AItems.reserve(array.size());
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QJsonObject object = array.at(i).toObject();
    const QJsonValue url = object.value(u"url");
    const QJsonValue title = object.value(u"title");
    const QJsonValue visitCount = object.value(u"visitCount");
    THistoryItem item;
    if (!url.isString() || !title.isString() || !visitCount.isDouble() ||
        !ParseVisitTime(object.value(u"visitedAt").toString(), item.VisitedAt)) {
      AError = u"item " + QString::number(i) + u" is not a history item";
      AItems.clear();
      return TReadResult::rrInvalid;
    }
    item.URL = url.toString();
    item.Title = title.toString();
    item.VisitCount = visitCount.toInt();
    AItems.append(item);
  }
  return TReadResult::rrValid;
}

// Lays this process's items over the file's. Items are matched by ASCII-folded address, the
// n-th of ours with the n-th of the file's (a hand-edited file may repeat an address); ours
// without a partner are appended. Of a matched pair the later visit gives time and title; the
// file's count grows by the visits we made since we last saved, and never falls below ours.
QList<THistoryItem> MergeIntoFileItems(QList<THistoryItem> AFileItems, const QList<THistoryItem> &AOwn,
                                       const QList<int> &AOwnSaved)
{
  QHash<QString, qsizetype> next; // folded URL -> the file's next unmatched item of that URL
  QList<qsizetype> following(AFileItems.size(), -1);
  for (qsizetype i = AFileItems.size() - 1; i >= 0; --i) {
    const QString key = AsciiFolded(AFileItems[i].URL);
    following[i] = next.value(key, -1);
    next.insert(key, i);
  }
  for (qsizetype j = 0; j < AOwn.size(); ++j) {
    const THistoryItem &own = AOwn[j];
    const auto found = next.find(AsciiFolded(own.URL));
    if (found == next.end()) {
      AFileItems.append(own);
      continue;
    }
    const qsizetype index = found.value();
    if (following[index] >= 0)
      found.value() = following[index];
    else
      next.erase(found);
    THistoryItem &target = AFileItems[index];
    const int added = own.VisitCount - AOwnSaved.value(j);
    target.VisitCount = std::max(own.VisitCount, target.VisitCount + added);
    if (own.VisitedAt > target.VisitedAt) {
      target.VisitedAt = own.VisitedAt;
      target.Title = own.Title;
    }
  }
  return AFileItems;
}

// A file we cannot read as history is kept beside the target before the target is replaced.
void KeepBadFile(const QString &AFileName)
{
  const QString badName = AFileName + u".bad";
  QFile::remove(badName);
  if (QFile::copy(AFileName, badName))
    LogLine(u"HISTORY | BAD_FILE_KEPT | " + badName);
  else
    LogLine(u"HISTORY | BAD_FILE_KEPT | FAILED | " + badName);
}

bool WriteMerged(const QString &AFileName, const QList<THistoryItem> &AOwn, const QList<int> &AOwnSaved)
{
  QDir().mkpath(QFileInfo(AFileName).absolutePath());
  QLockFile lock(AFileName + u".lock");
  if (!lock.tryLock(FileLockTimeoutMs)) {
    LogLine(u"HISTORY | SAVE | FAILED | " + AFileName + u" | the file is locked");
    return false;
  }
  QList<THistoryItem> fileItems;
  QString error;
  switch (ReadHistoryFile(AFileName, fileItems, error)) {
  case TReadResult::rrMissing:
  case TReadResult::rrValid:
    break;
  case TReadResult::rrInvalid:
    LogLine(u"HISTORY | SAVE | INVALID_FILE | " + AFileName + u" | " + error);
    KeepBadFile(AFileName);
    break;
  case TReadResult::rrUnreadable:
    LogLine(u"HISTORY | SAVE | FAILED | " + AFileName + u" | " + error);
    return false;
  }
  QSaveFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(HistoryDocument(MergeIntoFileItems(fileItems, AOwn, AOwnSaved))) < 0 || !file.commit()) {
    LogLine(u"HISTORY | SAVE | FAILED | " + AFileName + u" | " + file.errorString());
    return false;
  }
  return true;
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
  FinishBackgroundSave();
}

QDateTime THistoryManager::LocalNow()
{
  const QDateTime now = QDateTime::currentDateTime();
  return QDateTime(now.date(), now.time(), Qt::UTC);
}

void THistoryManager::Append(const THistoryItem &AItem)
{
  FIndex.insert(AsciiFolded(AItem.URL), FItems.size());
  FItems.append(AItem);
  FLowerURLs.append(QLocale().toLower(AItem.URL));
  FSavedCounts.append(0);
}

void THistoryManager::Add(const QString &AURL, const QString &ATitle)
{
  if (!IsRecordable(AURL))
    return;
  const qsizetype index = FIndex.value(AsciiFolded(AURL), -1);
  if (index >= 0) {
    THistoryItem &item = FItems[index];
    item.VisitedAt = LocalNow();
    item.Title = ATitle;
    ++item.VisitCount;
  } else {
    Append({AURL, ATitle, LocalNow(), 1});
  }
  ScheduleSave();
}

double THistoryManager::Score(const THistoryItem &AItem, const QString &AInput, const QDateTime &ANow) const
{
  const double ageDays = double(ANow.toMSecsSinceEpoch() - AItem.VisitedAt.toMSecsSinceEpoch()) / MSecsPerDay;
  const double recency = std::max(0.0, 30.0 - ageDays);
  const double frequency = AItem.VisitCount * 10.0;
  // An empty input is a beginning of every address.
  const double prefix = AInput.isEmpty() || AItem.URL.startsWith(AInput, Qt::CaseInsensitive) ? 50.0 : 0.0;
  return recency + frequency + prefix;
}

double THistoryManager::CalcScore(const THistoryItem &AItem, const QString &AInput) const
{
  return Score(AItem, AInput, LocalNow());
}

QList<THistoryItem> THistoryManager::FindByPrefix(const QString &AText) const
{
  if (AText.isEmpty())
    return {};
  const QString lowerText = QLocale().toLower(AText);
  const QDateTime now = LocalNow();
  QList<std::pair<double, qsizetype>> matches;
  for (qsizetype i = 0; i < FLowerURLs.size(); ++i) {
    if (FLowerURLs[i].contains(lowerText))
      matches.append({Score(FItems[i], AText, now), i});
  }
  std::sort(matches.begin(), matches.end(),
            [](const auto &A, const auto &B) { return A.first > B.first; });
  QList<THistoryItem> result;
  result.reserve(matches.size());
  for (const auto &match : matches)
    result.append(FItems[match.second]);
  return result;
}

bool THistoryManager::LoadFromFile(const QString &AFileName)
{
  QList<THistoryItem> items;
  QString error;
  const TReadResult read = ReadHistoryFile(AFileName, items, error);
  if (read == TReadResult::rrMissing)
    return true;
  FinishBackgroundSave();
  FItems.clear();
  FLowerURLs.clear();
  FIndex.clear();
  FSavedCounts.clear();
  if (read != TReadResult::rrValid) {
    LogLine(u"HISTORY | LOAD | FAILED | " + AFileName + u" | " + error);
    return false;
  }
  FItems = items;
  FLowerURLs.reserve(items.size());
  FSavedCounts.reserve(items.size());
  const QLocale locale;
  for (qsizetype i = 0; i < items.size(); ++i) {
    FIndex.insert(AsciiFolded(items[i].URL), i);
    FLowerURLs.append(locale.toLower(items[i].URL));
    FSavedCounts.append(items[i].VisitCount);
  }
  return true;
}

bool THistoryManager::SaveToFile(const QString &AFileName)
{
  FSaveTimer.stop();
  FinishBackgroundSave();
  FSaveAgain = false;
  if (!WriteMerged(AFileName, FItems, FSavedCounts))
    return false;
  for (qsizetype i = 0; i < FItems.size(); ++i)
    FSavedCounts[i] = FItems[i].VisitCount;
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
  if (FSaveThread.joinable()) {
    FSaveAgain = true;
    return;
  }
  FSavingCounts.clear();
  FSavingCounts.reserve(FItems.size());
  for (const THistoryItem &item : std::as_const(FItems))
    FSavingCounts.append(item.VisitCount);
  FSaveThread = std::thread([this, fileName = FFileName, items = FItems, saved = FSavedCounts]() {
    FSaveResult = WriteMerged(fileName, items, saved);
    QMetaObject::invokeMethod(&FSaveTimer, [this]() { FinishBackgroundSave(); }, Qt::QueuedConnection);
  });
}

void THistoryManager::FinishBackgroundSave()
{
  if (!FSaveThread.joinable())
    return;
  FSaveThread.join();
  if (FSaveResult) {
    for (qsizetype i = 0; i < FSavingCounts.size(); ++i)
      FSavedCounts[i] = FSavingCounts[i];
  }
  if (FSaveAgain) {
    FSaveAgain = false;
    ScheduleSave();
  }
}

QStringList GetHistoryURLsForPreload(const THistoryManager *AHistory, int AMaxCount)
{
  QStringList result;
  if (!AHistory)
    return result;
  const QDateTime now = THistoryManager::LocalNow();
  QList<std::pair<double, QString>> scored;
  scored.reserve(AHistory->FItems.size());
  for (const THistoryItem &item : AHistory->FItems)
    scored.append({AHistory->Score(item, QString(), now), item.URL});
  std::sort(scored.begin(), scored.end(), [](const auto &A, const auto &B) { return A.first > B.first; });
  for (const auto &entry : scored) {
    if (result.size() >= AMaxCount)
      break;
    if (!entry.second.isEmpty())
      result.append(entry.second);
  }
  return result;
}
