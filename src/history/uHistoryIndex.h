#pragma once
#include <QList>
#include <QLocale>
#include <QString>

#include <map>

// Recency (30 less the age in days, not below 0), frequency (10 a visit) and the bonus for an
// address that begins with the typed text.
double HistoryScore(qint64 AVisitedMSecs, int AVisitCount, bool AHasPrefix, qint64 ANowMSecs);

// The search side of the history store: for each item its address lower-cased with the user's
// locale, its visit time and count, and an order of the items by the best score each can still
// reach, so that a search for the best few stops as soon as no later item can enter them.
// Items are numbered in the order they were appended; they change only by a new visit and go
// only all at once (Clear). Used on one thread; a search updates caches and is not const-safe
// across threads.
class THistoryIndex {
public:
  void Clear();
  void Reserve(qsizetype ACount);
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
  // One item in the order. Key is never below the item's score without the prefix bonus at any
  // time from FReferenceMSecs on, as the score only falls with age.
  struct TEntry {
    TSignature Signature;
    float Key = 0;
    int Item = 0;
  };
  // What the last search saw: every position before Scanned that holds a match of Text.
  struct TLastSearch {
    QString Text;
    quint64 Generation = 0;
    qsizetype Scanned = 0;
    QList<qsizetype> Matches;
  };

  static TSignature SignatureOf(QStringView AText);
  QStringView LowerURL(qsizetype AItem) const;
  float KeyOf(qsizetype AItem) const;
  qsizetype InsertPosition(float AKey) const;
  // Keys and order for the time ANowMSecs, when the order is missing, older than a day or from
  // a clock that has since gone back.
  void PrepareOrder(qint64 ANowMSecs) const;
  QList<qsizetype> FindAll(const QString &ALowerText, qint64 ANowMSecs) const;
  // How many items may begin with the text (exact for texts up to HeadLength long).
  qsizetype PrefixCountBound(QStringView ALowerText) const;

  // The lower-cased addresses one after another, each ended by a NUL so that no match spans two.
  QString FLowerURLs;
  QList<qsizetype> FURLStarts;
  QList<qint64> FVisited;
  QList<int> FCounts;
  // How many lower-cased addresses begin with each of their first HeadLength characters.
  std::map<QString, qsizetype, std::less<>> FHeads;
  QLocale FLocale;
  bool FAsciiLowersPlainly = true; // FLocale lower-cases A to Z as a to z

  mutable QList<TEntry> FOrder; // best key first; empty while not prepared
  mutable qint64 FReferenceMSecs = 0;
  mutable quint64 FGeneration = 0;
  mutable TLastSearch FLast;
};
