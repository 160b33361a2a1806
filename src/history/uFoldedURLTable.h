#pragma once
#include "history/HistoryTypes.h"

#include <QList>

// A hash table from addresses, ASCII letters in either case alike, to items of the list it was
// made for. It keeps no copy of an address: an entry names an item, whose address is its key.
// The list must outlive the table and keep the entries' items.
class TFoldedURLTable {
public:
  explicit TFoldedURLTable(const QList<THistoryItem> &AItems) : FItems(AItems) {}

  // Whether two addresses are the same for the table.
  static bool SameAddress(QStringView A, QStringView B);

  void Clear();
  void Reserve(qsizetype ACount);
  // The item the address leads to, or -1.
  qsizetype Find(QStringView AURL) const;
  // The address of the item (and any that differs only in ASCII letter case) leads to it; the
  // item it led to before, or -1.
  qsizetype Set(qsizetype AItem);
  // Set for every item of the list, in order.
  void SetAll();
  // The address of the item leads nowhere.
  void Unset(qsizetype AItem);

private:
  struct TSlot {
    quint32 Hash = 0;
    // The item, -1 for an empty slot, or -2 less an item whose address leads nowhere.
    qint32 Item = -1;
    qsizetype KeyItem() const { return Item >= 0 ? Item : -2 - Item; }
  };

  static quint32 HashOf(QStringView AURL);
  // The slot that holds the address, or the empty one where it would go.
  qsizetype SlotOf(QStringView AURL, quint32 AHash) const;

  const QList<THistoryItem> &FItems;
  QList<TSlot> FSlots; // a power of two long, at most half full
  qsizetype FUsed = 0;
};
