#pragma once
#include <QList>
#include <QLocale>
#include <QString>

#include <unordered_map>

// Recency (30 less the age in days, not below 0), frequency (10 a visit) and the bonus for an
// address that begins with the typed text.
double HistoryScore(qint64 AVisitedMSecs, int AVisitCount, bool AHasPrefix, qint64 ANowMSecs);

// The search side of the history store: each item's address lower-cased with the user's locale,
// its visit time and count, and the items in two lists whose order is the order of their scores
// at any later time, so that a search for the best few stops as soon as no further item can
// enter them. Items are numbered in the order they were appended; they change only by a new
// visit and go only all at once (Clear). For one thread: a search updates the lists and caches.
class THistoryIndex {
public:
  void Clear();
  // Room for ACount items whose addresses are AURLLength characters long together.
  void Reserve(qsizetype ACount, qsizetype AURLLength);
  // Appends the item numbered Count().
  void Append(QStringView AURL, qint64 AVisitedMSecs, int AVisitCount, const QLocale &ALocale);
  // The item was visited again.
  void Update(qsizetype AItem, qint64 AVisitedMSecs, int AVisitCount);
  qsizetype Count() const { return FVisited.size(); }

  // The items whose lower-cased address contains ALowerText, best first (equal scores in item
  // order); all of them, or the best AMaxCount. A text that extends the one searched before is
  // looked for only among that search's matches.
  QList<qsizetype> Find(const QString &ALowerText, qsizetype AMaxCount, qint64 ANowMSecs) const;

private:
  // Which characters and which pairs of neighbouring characters a text holds, hashed to bits.
  struct TSignature {
    quint64 Chars = 0;
    quint64 Pairs[2] = {0, 0};
    bool Covers(const TSignature &ANeed) const
    {
      return (Chars & ANeed.Chars) == ANeed.Chars && (Pairs[0] & ANeed.Pairs[0]) == ANeed.Pairs[0] &&
             (Pairs[1] & ANeed.Pairs[1]) == ANeed.Pairs[1];
    }
  };
  struct TEntry {
    TSignature Signature;
    qint64 Key = 0;
    qsizetype Item = 0;
  };
  // Items by falling key, and what the last search saw in them: every position before
  // LastScanned that holds a match of FLastText is in LastMatches.
  struct TOrder {
    QList<TEntry> Entries;
    QList<qsizetype> LastMatches;
    qsizetype LastScanned = 0;
  };
  class TCursor;
  // The first characters of an address, as a key without a string of its own.
  struct THead {
    static constexpr qsizetype Length = 16;
    explicit THead(QStringView AText);
    bool operator==(const THead &AOther) const = default;
    bool StartsWith(QStringView AText) const;
    char16_t Chars[Length] = {};
    qsizetype Size = 0;
  };
  struct THeadHash {
    size_t operator()(const THead &AHead) const;
  };

  static TSignature SignatureOf(QStringView AText);
  QStringView LowerURL(qsizetype AItem) const;
  bool IsRecent(qsizetype AItem) const { return FVisited[AItem] > FSplitMSecs; }
  TOrder &OrderOf(qsizetype AItem) const { return IsRecent(AItem) ? FRecent : FOld; }
  qint64 KeyOf(qsizetype AItem) const;
  // The highest score an entry of the list can have at ANowMSecs.
  double Bound(const TOrder &AOrder, const TEntry &AEntry, qint64 ANowMSecs) const;
  void Insert(const TEntry &AEntry) const;
  // Lists that hold for the time ANowMSecs: built when missing or when the clock went back
  // before the split, and items that have grown too old for the recent list moved out.
  void PrepareOrder(qint64 ANowMSecs) const;
  void Rebuild(qint64 ANowMSecs) const;
  void MoveAgedItems(qint64 ANowMSecs) const;
  QList<qsizetype> FindAll(const QString &ALowerText, qint64 ANowMSecs) const;
  // How many items may begin with the text (exact for texts up to THead::Length long).
  qsizetype PrefixCountBound(QStringView ALowerText) const;

  // The lower-cased addresses one after another, each ended by a NUL so that no match spans two.
  QString FLowerURLs;
  QList<qsizetype> FURLStarts;
  QList<qint64> FVisited;
  QList<int> FCounts;
  // How many lower-cased addresses begin with each of their first characters.
  std::unordered_map<THead, qsizetype, THeadHash> FHeads;
  QLocale FLocale;
  bool FAsciiLowersPlainly = true; // FLocale lower-cases A to Z as a to z

  // Items visited after FSplitMSecs, keyed by ten visits' worth of days plus the visit time: for
  // them the order of the keys is the order of the scores as long as none is 30 days old. The
  // others, keyed by the visit count alone: their recency is 0 from the split on.
  mutable TOrder FRecent;
  mutable TOrder FOld;
  mutable bool FPrepared = false;
  mutable qint64 FSplitMSecs = 0;
  mutable qint64 FRecentOldest = 0; // no item of FRecent was visited earlier
  mutable quint64 FGeneration = 0;  // changes whenever the lists do
  mutable quint64 FLastGeneration = 0;
  mutable QString FLastText;
};
