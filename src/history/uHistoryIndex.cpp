/*
 * Finds the history items whose address contains a text and returns the best by score. The lowered
 * addresses lie in one block, and two lists, recent and old visits, hold entries in falling order
 * of a key that does not depend on the present time. A limited search walks both lists from the
 * top and stops when no remaining entry can beat the worst result kept; an unlimited one scans the
 * block. Each change raises FGeneration, which tells the next search whether it may go on from the
 * last one's matches. Searching is const but rewrites the lists and this memory, so searches must
 * not overlap.
 */
#include "history/uHistoryIndex.h"

#include <QStringMatcher>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
constexpr qint64 RecencyMSecs = 30 * MSecsPerDay; // how long a visit adds to the score
constexpr double PrefixBonus = 50.0;
// Bounds and scores are computed in different ways; this much above a score is within rounding.
constexpr double BoundMargin = 1e-6;

// Maps a character to one of 64 bits: letters to 0-25, digits to 26-35, and everything else shares
// 36-63.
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
  // A negative count keeps every match.
  explicit TBest(qsizetype AMaxCount) : FMaxCount(AMaxCount) {}

  bool Full() const { return FMaxCount >= 0 && FItems.size() >= FMaxCount; }
  // Only for a limited collection that has something in it: an unlimited one is not kept as a
  // heap.
  double Worst() const { return FItems.front().first; }

  // With Better as the heap's order the worst match is at the front, so a full collection decides
  // on a newcomer with one comparison.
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

  // Best first. This breaks the heap order, so nothing may be offered afterwards.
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
      // At equal scores the lower item number wins, so the result does not depend on the order of
      // the walk.
      return A.first > B.first || (A.first == B.first && A.second < B.second);
    }
  };
  static constexpr TBetter Better{};

  qsizetype FMaxCount;
  QList<std::pair<double, qsizetype>> FItems;
};

} // namespace

// A visit 3 days ago, 4 visits in all and a prefix match give 27 + 40 + 50 = 117. After 30 days
// the visit time adds nothing. KeyOf and Bound restate this formula and have to change with it.
double HistoryScore(qint64 AVisitedMSecs, int AVisitCount, bool AHasPrefix, qint64 ANowMSecs)
{
  const double ageDays = double(ANowMSecs - AVisitedMSecs) / double(MSecsPerDay);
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
  FRecent = {};
  FOld = {};
  FPrepared = false;
  ++FGeneration;
}

void THistoryIndex::Reserve(qsizetype ACount, qsizetype AURLLength)
{
  // One more character for each address, for the NUL that ends it.
  FLowerURLs.reserve(AURLLength + ACount);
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
  // Room for this address and the NUL after it, growing by half at a time (resize alone would
  // grow the block one address at a time).
  if (const qsizetype needed = start + AURL.size() + 1; FLowerURLs.capacity() < needed)
    FLowerURLs.reserve(std::max(needed, FLowerURLs.capacity() * 3 / 2));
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
  // The NUL keeps a match from running from one address into the next when FindAll scans the whole
  // block.
  FLowerURLs += QChar(0);
  FURLStarts.append(start);
  FVisited.append(AVisitedMSecs);
  FCounts.append(AVisitCount);
  const qsizetype item = Count() - 1;

  // Counts the addresses by their first characters; PrefixCountBound draws on it.
  ++FHeads[THead(LowerURL(item))];

  ++FGeneration;
  // Before the first limited search there are no lists to keep; Rebuild will take this item in
  // with the others.
  if (FPrepared)
    Insert({SignatureOf(LowerURL(item)), KeyOf(item), item});
}

void THistoryIndex::Update(qsizetype AItem, qint64 AVisitedMSecs, int AVisitCount)
{
  ++FGeneration;
  // The old entry has to be found and removed while FVisited and FCounts still hold the old
  // values, since both its list and its key come from them. The address stays the same, so its
  // signature is used again.
  if (FPrepared) {
    // The entry lies among those of the same key in its list.
    QList<TEntry> &entries = OrderOf(AItem).Entries;
    const qint64 key = KeyOf(AItem);
    // The keys fall, hence the reversed comparison. Items may share a key, so the loop below looks
    // for the right one among them.
    auto entry = std::lower_bound(entries.begin(), entries.end(), key,
                                  [](const TEntry &AEntry, qint64 AKey) { return AEntry.Key > AKey; });
    while (entry->Item != AItem)
      ++entry;
    const TSignature signature = entry->Signature;
    entries.erase(entry);
    FVisited[AItem] = AVisitedMSecs;
    FCounts[AItem] = AVisitCount;
    Insert({signature, KeyOf(AItem), AItem});
  } else {
    FVisited[AItem] = AVisitedMSecs;
    FCounts[AItem] = AVisitCount;
  }
}

// Collects which characters and neighbouring pairs a text has. Whatever occurs inside an address
// sets only bits that the address sets too, so a missing bit rules a match out, while a full set
// proves nothing, as different characters can share a bit.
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
  // The last character of the stretch is the NUL, which is left out.
  return QStringView(FLowerURLs).sliced(start, end - 1 - start);
}

// The score without the prefix bonus, in milliseconds and without the part that depends on the
// present time. That part is the same for all recent items, so their order holds as time passes.
// An old item's score rests on its visits alone.
qint64 THistoryIndex::KeyOf(qsizetype AItem) const
{
  const qint64 visits = qint64(FCounts[AItem]) * 10 * MSecsPerDay;
  return IsRecent(AItem) ? visits + FVisited[AItem] : visits;
}

// Turns a key back into the score without the prefix bonus. For 4 visits, the last 3 days ago, the
// key less the present time is 40 - 3 days; with 30 added that makes 67, as in HistoryScore.
double THistoryIndex::Bound(const TOrder &AOrder, const TEntry &AEntry, qint64 ANowMSecs) const
{
  if (&AOrder == &FOld)
    return double(AEntry.Key) / double(MSecsPerDay);
  return double(AEntry.Key - ANowMSecs + RecencyMSecs) / double(MSecsPerDay);
}

void THistoryIndex::Insert(const TEntry &AEntry) const
{
  TOrder &order = OrderOf(AEntry.Item);
  // Update does not raise this value when it takes the oldest item away, so it may be too early.
  // That costs at most a needless MoveAgedItems, which works it out anew.
  if (&order == &FRecent)
    FRecentOldest = std::min(FRecentOldest, FVisited[AEntry.Item]);
  const auto position = std::upper_bound(order.Entries.begin(), order.Entries.end(), AEntry.Key,
                                         [](qint64 AKey, const TEntry &AOther) { return AKey > AOther.Key; });
  order.Entries.insert(position, AEntry);
}

void THistoryIndex::PrepareOrder(qint64 ANowMSecs) const
{
  // A clock set back could make old items recent again, which only a full rebuild sorts out. When
  // time goes forward, nothing has to move until the oldest recent visit reaches the limit.
  if (!FPrepared || ANowMSecs - RecencyMSecs < FSplitMSecs)
    Rebuild(ANowMSecs);
  else if (FRecentOldest <= ANowMSecs - RecencyMSecs)
    MoveAgedItems(ANowMSecs);
}

void THistoryIndex::Rebuild(qint64 ANowMSecs) const
{
  // The split comes first: the items are divided into the lists by it.
  FSplitMSecs = ANowMSecs - RecencyMSecs;
  FRecentOldest = std::numeric_limits<qint64>::max();
  FRecent = {};
  FOld = {};
  for (qsizetype item = 0; item < Count(); ++item) {
    TOrder &order = OrderOf(item);
    order.Entries.append({SignatureOf(LowerURL(item)), KeyOf(item), item});
    if (&order == &FRecent)
      FRecentOldest = std::min(FRecentOldest, FVisited[item]);
  }
  const auto byKey = [](const TEntry &A, const TEntry &B) { return A.Key > B.Key; };
  std::sort(FRecent.Entries.begin(), FRecent.Entries.end(), byKey);
  std::sort(FOld.Entries.begin(), FOld.Entries.end(), byKey);
  FPrepared = true;
  ++FGeneration;
}

// Moves the items that have passed the limit to the old list without sorting everything again.
void THistoryIndex::MoveAgedItems(qint64 ANowMSecs) const
{
  FSplitMSecs = ANowMSecs - RecencyMSecs;
  FRecentOldest = std::numeric_limits<qint64>::max();
  QList<TEntry> aged;
  QList<TEntry> &recent = FRecent.Entries;
  qsizetype kept = 0;
  for (const TEntry &entry : std::as_const(recent)) {
    if (IsRecent(entry.Item)) {
      // Closes the gaps in place: kept never overtakes the entry being read, and the remaining
      // entries keep their keys and their order.
      recent[kept++] = entry;
      FRecentOldest = std::min(FRecentOldest, FVisited[entry.Item]);
    } else {
      // The key is worked out again, as an old item's key no longer holds the visit time. That can
      // change the order among the aged, so they are sorted before the merge.
      aged.append({entry.Signature, KeyOf(entry.Item), entry.Item});
    }
  }
  recent.resize(kept);
  const auto byKey = [](const TEntry &A, const TEntry &B) { return A.Key > B.Key; };
  std::sort(aged.begin(), aged.end(), byKey);
  QList<TEntry> &old = FOld.Entries;
  const qsizetype middle = old.size();
  old.append(aged);
  std::inplace_merge(old.begin(), old.begin() + middle, old.end(), byKey);
  // The remembered matches are positions in the lists and no longer fit.
  ++FGeneration;
}

THistoryIndex::THead::THead(QStringView AText) : Size(std::min(AText.size(), Length))
{
  std::copy_n(AText.utf16(), Size, Chars);
}

bool THistoryIndex::THead::StartsWith(QStringView AText) const
{
  return AText.size() <= Size && std::equal(AText.utf16(), AText.utf16() + AText.size(), Chars);
}

size_t THistoryIndex::THeadHash::operator()(const THead &AHead) const
{
  quint64 hash = quint64(AHead.Size);
  // The hash reads all the places, used or not, so equal heads must hold the same values in the
  // unused ones too.
  for (qsizetype i = 0; i < THead::Length; i += 4) {
    quint64 word = 0;
    for (qsizetype k = i; k < i + 4; ++k)
      word = word << 16 | AHead.Chars[k];
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  return size_t(hash);
}

// How many addresses may start with the text, never too few. A text shorter than a head is counted
// exactly; for a longer one all addresses that share its head count, even if they differ further
// on.
qsizetype THistoryIndex::PrefixCountBound(QStringView ALowerText) const
{
  if (ALowerText.size() >= THead::Length) {
    const auto found = FHeads.find(THead(ALowerText));
    return found == FHeads.end() ? 0 : found->second;
  }
  qsizetype count = 0;
  for (const auto &[head, items] : FHeads)
    if (head.StartsWith(ALowerText))
      count += items;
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
    // Goes on to the address in which the match lies.
    while (item + 1 < Count() && FURLStarts[item + 1] <= position)
      ++item;
    const bool prefix = lowerURLs.sliced(FURLStarts[item]).startsWith(ALowerText);
    all.Offer(HistoryScore(FVisited[item], FCounts[item], prefix, ANowMSecs), item);
    if (item + 1 == Count())
      break;
    // On to the next address, so an address with several matches is offered once.
    position = FURLStarts[item + 1];
  }
  return all.Sorted();
}

// Walks one list: first the matches of the last search, when the text extends its text, then on
// from where that search stopped.
class THistoryIndex::TCursor {
public:
  TCursor(TOrder &AOrder, bool AExtends)
      : Order(AOrder), FCandidates(AExtends ? AOrder.LastMatches.size() : 0),
        FNext(AExtends ? AOrder.LastScanned : 0)
  {
  }

  bool AtEnd() const { return FCandidate == FCandidates && FNext == Order.Entries.size(); }
  // An index into the list's entries, whether it comes from the old matches or from the walk
  // beyond them.
  qsizetype Position() const { return FCandidate < FCandidates ? Order.LastMatches[FCandidate] : FNext; }
  void Advance()
  {
    if (FCandidate < FCandidates)
      ++FCandidate;
    else
      ++FNext;
  }

  TOrder &Order;
  QList<qsizetype> Matches;

private:
  qsizetype FCandidate = 0;
  qsizetype FCandidates;
  qsizetype FNext;
};

// Takes the entries in falling order of what they can score at best. An empty text finds nothing,
// and a negative count goes to the full scan.
QList<qsizetype> THistoryIndex::Find(const QString &ALowerText, qsizetype AMaxCount, qint64 ANowMSecs) const
{
  if (ALowerText.isEmpty() || AMaxCount == 0 || Count() == 0)
    return {};
  if (AMaxCount < 0)
    return FindAll(ALowerText, ANowMSecs);
  // Has to come before the generation is compared below, since it may reorder the lists.
  PrepareOrder(ANowMSecs);
  const TSignature need = SignatureOf(ALowerText);
  qsizetype unseenPrefixes = PrefixCountBound(ALowerText);
  TBest best(AMaxCount);
  // An address that contains "goog" also contains "goo", so what the search for "goo" passed over
  // need not be looked at again.
  const bool extends = FLastGeneration == FGeneration && ALowerText.startsWith(FLastText);
  TCursor cursors[] = {{FRecent, extends}, {FOld, extends}};
  constexpr double None = -std::numeric_limits<double>::infinity();
  for (;;) {
    TCursor *cursor = nullptr;
    if (!best.Full()) {
      // Nothing can be left out yet: the lists in turn.
      cursor = !cursors[0].AtEnd() ? &cursors[0] : !cursors[1].AtEnd() ? &cursors[1] : nullptr;
      if (!cursor)
        break;
    } else {
      // The list whose next entry may score highest, while that may still enter the best.
      double bounds[2];
      for (int i = 0; i < 2; ++i) {
        const TCursor &next = cursors[i];
        bounds[i] = next.AtEnd() ? None : Bound(next.Order, next.Order.Entries[next.Position()], ANowMSecs);
      }
      // The bonus counts while an address with this prefix may still be ahead. If the worst kept
      // score is 70, an entry bound of 65 goes on as 115; once all prefixes are seen, the search
      // ends there.
      const double bound = std::max(bounds[0], bounds[1]) + (unseenPrefixes > 0 ? PrefixBonus : 0.0);
      if (bound + BoundMargin < best.Worst())
        break;
      cursor = &cursors[bounds[0] >= bounds[1] ? 0 : 1];
    }
    const qsizetype position = cursor->Position();
    const TEntry &entry = cursor->Order.Entries[position];
    cursor->Advance();
    // The cheap test first; the text comparison below settles what the shared bits leave open.
    if (!entry.Signature.Covers(need))
      continue;
    const QStringView url = LowerURL(entry.Item);
    if (!url.contains(ALowerText))
      continue;
    const bool prefix = url.startsWith(ALowerText);
    unseenPrefixes -= prefix;
    cursor->Matches.append(position);
    best.Offer(HistoryScore(FVisited[entry.Item], FCounts[entry.Item], prefix, ANowMSecs), entry.Item);
  }
  for (TCursor &cursor : cursors) {
    // A walk that stopped among the old matches is remembered only up to the next of them. With
    // matches at 3, 8 and 20, stopping before 8 stores 8, and a longer text scans from there, so
    // 20 is not lost.
    cursor.Order.LastScanned = cursor.AtEnd() ? cursor.Order.Entries.size() : cursor.Position();
    cursor.Order.LastMatches = std::move(cursor.Matches);
  }
  FLastText = ALowerText;
  FLastGeneration = FGeneration;
  return best.Sorted();
}
