#include "history/uHistoryIndex.h"

#include <QStringMatcher>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MSecsPerDay = 86400000.0;
constexpr double PrefixBonus = 50.0;
// Keys are computed again after this long: they stay true bounds, but grow loose with age.
constexpr qint64 ReferenceLifetimeMSecs = 86400000;
// How many leading characters of the addresses are counted for the prefix bound.
constexpr qsizetype HeadLength = 16;

// The nearest float not below the value.
float FloatNotBelow(double AValue)
{
  float result = float(AValue);
  if (double(result) < AValue)
    result = std::nextafter(result, INFINITY);
  return result;
}

unsigned CharBit(char16_t AChar)
{
  if (AChar >= u'a' && AChar <= u'z')
    return AChar - u'a';
  if (AChar >= u'0' && AChar <= u'9')
    return 26 + (AChar - u'0');
  return 36 + (AChar * 40503u >> 7) % 28;
}

unsigned PairBit(char16_t AFirst, char16_t ASecond)
{
  return ((unsigned(AFirst) << 16 | ASecond) * 2654435761u) >> 25; // 0..127
}

// The best few (or all) matches, the worst of them first while collecting.
class TBest {
public:
  explicit TBest(qsizetype AMaxCount) : FMaxCount(AMaxCount) {}

  bool Full() const { return FMaxCount >= 0 && FItems.size() >= FMaxCount; }
  double Worst() const { return FItems.front().first; }

  void Offer(double AScore, qsizetype AItem)
  {
    const std::pair<double, qsizetype> candidate(AScore, AItem);
    if (FMaxCount < 0) {
      FItems.push_back(candidate);
    } else if (FItems.size() < FMaxCount) {
      FItems.push_back(candidate);
      std::push_heap(FItems.begin(), FItems.end(), Better);
    } else if (Better(candidate, FItems.front())) {
      std::pop_heap(FItems.begin(), FItems.end(), Better);
      FItems.back() = candidate;
      std::push_heap(FItems.begin(), FItems.end(), Better);
    }
  }

  QList<qsizetype> Sorted()
  {
    std::sort(FItems.begin(), FItems.end(), Better);
    QList<qsizetype> result;
    result.reserve(FItems.size());
    for (const auto &item : FItems)
      result.append(item.second);
    return result;
  }

private:
  struct TBetter {
    bool operator()(const std::pair<double, qsizetype> &A, const std::pair<double, qsizetype> &B) const
    {
      return A.first > B.first || (A.first == B.first && A.second < B.second);
    }
  };
  static constexpr TBetter Better{};

  qsizetype FMaxCount;
  QList<std::pair<double, qsizetype>> FItems;
};

} // namespace

double HistoryScore(qint64 AVisitedMSecs, int AVisitCount, bool AHasPrefix, qint64 ANowMSecs)
{
  const double ageDays = double(ANowMSecs - AVisitedMSecs) / MSecsPerDay;
  const double recency = std::max(0.0, 30.0 - ageDays);
  return recency + AVisitCount * 10.0 + (AHasPrefix ? PrefixBonus : 0.0);
}

void THistoryIndex::Clear()
{
  FLowerURLs.clear();
  FURLStarts.clear();
  FVisited.clear();
  FCounts.clear();
  FHeads.clear();
  FOrder.clear();
  ++FGeneration;
}

void THistoryIndex::Reserve(qsizetype ACount)
{
  FURLStarts.reserve(ACount);
  FVisited.reserve(ACount);
  FCounts.reserve(ACount);
}

void THistoryIndex::Append(QStringView AURL, qint64 AVisitedMSecs, int AVisitCount, const QLocale &ALocale)
{
  if (ALocale != FLocale) {
    FLocale = ALocale;
    FAsciiLowersPlainly = FLocale.toLower(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) ==
                          QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  }
  const qsizetype start = FLowerURLs.size();
  const bool ascii = FAsciiLowersPlainly && std::all_of(AURL.begin(), AURL.end(), [](QChar ACh) {
                       return ACh.unicode() < 128;
                     });
  if (ascii) {
    // Without letters outside ASCII the locale's rules come down to A-Z: no temporary string.
    FLowerURLs.resize(start + AURL.size());
    QChar *out = FLowerURLs.data() + start;
    for (const QChar ch : AURL)
      *out++ = ch >= u'A' && ch <= u'Z' ? QChar(ch.unicode() + 32) : ch;
  } else {
    FLowerURLs += FLocale.toLower(AURL.toString());
  }
  FLowerURLs += QChar(0);
  FURLStarts.append(start);
  FVisited.append(AVisitedMSecs);
  FCounts.append(AVisitCount);

  const QStringView head = LowerURL(Count() - 1).left(HeadLength);
  if (const auto found = FHeads.find(head); found != FHeads.end())
    ++found->second;
  else
    FHeads.emplace(head.toString(), 1);

  ++FGeneration;
  if (FOrder.isEmpty())
    return; // prepared with the next search
  const TEntry entry{SignatureOf(LowerURL(Count() - 1)), KeyOf(Count() - 1), int(Count() - 1)};
  FOrder.insert(InsertPosition(entry.Key), entry);
}

void THistoryIndex::Update(qsizetype AItem, qint64 AVisitedMSecs, int AVisitCount)
{
  const float oldKey = FOrder.isEmpty() ? 0 : KeyOf(AItem);
  FVisited[AItem] = AVisitedMSecs;
  FCounts[AItem] = AVisitCount;
  ++FGeneration;
  if (FOrder.isEmpty())
    return;
  // The entry lies among those of the same key.
  qsizetype from = InsertPosition(oldKey) - 1;
  while (FOrder[from].Item != AItem)
    --from;
  const float newKey = KeyOf(AItem);
  const qsizetype to = InsertPosition(newKey);
  FOrder[from].Key = newKey;
  const auto at = FOrder.begin() + from;
  if (to <= from)
    std::rotate(FOrder.begin() + to, at, at + 1);
  else
    std::rotate(at, at + 1, FOrder.begin() + to);
}

THistoryIndex::TSignature THistoryIndex::SignatureOf(QStringView AText)
{
  TSignature signature;
  char16_t previous = 0;
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char16_t ch = AText[i].unicode();
    signature.Chars |= quint64(1) << CharBit(ch);
    if (i > 0) {
      const unsigned bit = PairBit(previous, ch);
      signature.Pairs[bit >> 6] |= quint64(1) << (bit & 63);
    }
    previous = ch;
  }
  return signature;
}

QStringView THistoryIndex::LowerURL(qsizetype AItem) const
{
  const qsizetype start = FURLStarts[AItem];
  const qsizetype end = AItem + 1 < FURLStarts.size() ? FURLStarts[AItem + 1] : FLowerURLs.size();
  return QStringView(FLowerURLs).sliced(start, end - 1 - start);
}

float THistoryIndex::KeyOf(qsizetype AItem) const
{
  return FloatNotBelow(HistoryScore(FVisited[AItem], FCounts[AItem], false, FReferenceMSecs));
}

qsizetype THistoryIndex::InsertPosition(float AKey) const
{
  // After every entry of a key not below AKey.
  return std::upper_bound(FOrder.begin(), FOrder.end(), AKey,
                          [](float AValue, const TEntry &AEntry) { return AValue > AEntry.Key; }) -
         FOrder.begin();
}

void THistoryIndex::PrepareOrder(qint64 ANowMSecs) const
{
  const bool current = !FOrder.isEmpty() && ANowMSecs >= FReferenceMSecs &&
                       ANowMSecs - FReferenceMSecs < ReferenceLifetimeMSecs;
  if (current || Count() == 0)
    return;
  FReferenceMSecs = ANowMSecs;
  if (FOrder.size() != Count()) {
    FOrder.resize(Count());
    for (qsizetype item = 0; item < Count(); ++item)
      FOrder[item] = {SignatureOf(LowerURL(item)), 0, int(item)};
  }
  for (TEntry &entry : FOrder)
    entry.Key = KeyOf(entry.Item);
  std::sort(FOrder.begin(), FOrder.end(), [](const TEntry &A, const TEntry &B) { return A.Key > B.Key; });
  ++FGeneration;
}

qsizetype THistoryIndex::PrefixCountBound(QStringView ALowerText) const
{
  if (ALowerText.size() > HeadLength) {
    const auto found = FHeads.find(ALowerText.left(HeadLength));
    return found == FHeads.end() ? 0 : found->second;
  }
  qsizetype count = 0;
  for (auto head = FHeads.lower_bound(ALowerText); head != FHeads.end() && head->first.startsWith(ALowerText);
       ++head)
    count += head->second;
  return count;
}

QList<qsizetype> THistoryIndex::FindAll(const QString &ALowerText, qint64 ANowMSecs) const
{
  // Every item is looked at anyway: one pass over the block in item order.
  TBest all(-1);
  const QStringMatcher matcher(ALowerText);
  const QStringView lowerURLs(FLowerURLs);
  qsizetype item = 0;
  qsizetype position = 0;
  while ((position = matcher.indexIn(lowerURLs, position)) >= 0) {
    while (item + 1 < Count() && FURLStarts[item + 1] <= position)
      ++item;
    const bool prefix = lowerURLs.sliced(FURLStarts[item]).startsWith(ALowerText);
    all.Offer(HistoryScore(FVisited[item], FCounts[item], prefix, ANowMSecs), item);
    if (item + 1 == Count())
      break;
    position = FURLStarts[item + 1];
  }
  return all.Sorted();
}

QList<qsizetype> THistoryIndex::Find(const QString &ALowerText, qsizetype AMaxCount, qint64 ANowMSecs) const
{
  if (ALowerText.isEmpty() || AMaxCount == 0 || Count() == 0)
    return {};
  if (AMaxCount < 0)
    return FindAll(ALowerText, ANowMSecs);
  PrepareOrder(ANowMSecs);
  const TSignature need = SignatureOf(ALowerText);
  qsizetype unseenPrefixes = PrefixCountBound(ALowerText);
  TBest best(AMaxCount);
  QList<qsizetype> matches;

  // False once no entry from APosition on can enter the best.
  const auto visit = [&](qsizetype APosition) {
    const TEntry &entry = FOrder[APosition];
    if (best.Full() && double(entry.Key) + (unseenPrefixes > 0 ? PrefixBonus : 0.0) < best.Worst())
      return false;
    if (!entry.Signature.Covers(need))
      return true;
    const QStringView url = LowerURL(entry.Item);
    if (!url.contains(ALowerText))
      return true;
    const bool prefix = url.startsWith(ALowerText);
    unseenPrefixes -= prefix;
    matches.append(APosition);
    best.Offer(HistoryScore(FVisited[entry.Item], FCounts[entry.Item], prefix, ANowMSecs), entry.Item);
    return true;
  };

  qsizetype scanned = FOrder.size();
  qsizetype next = 0;
  bool stopped = false;
  if (FLast.Generation == FGeneration && ALowerText.startsWith(FLast.Text)) {
    // Before FLast.Scanned only the earlier matches can hold the longer text.
    for (const qsizetype position : std::as_const(FLast.Matches)) {
      if (!visit(position)) {
        scanned = position;
        stopped = true;
        break;
      }
    }
    next = FLast.Scanned;
  }
  for (; !stopped && next < FOrder.size(); ++next) {
    if (!visit(next)) {
      scanned = next;
      stopped = true;
    }
  }
  FLast = {ALowerText, FGeneration, scanned, std::move(matches)};
  return best.Sorted();
}
