/*
 * Finds list items by address with open addressing: a hash that ignores ASCII letter case picks a
 * slot, and the search walks on until it meets the address or an empty slot. Each slot keeps the
 * full hash, so most strangers are passed without reading their text and growing needs no rehash.
 * A removed address keeps its slot as a marker, because an emptied one would cut the walk to
 * entries behind it.
 */
#include "history/uFoldedURLTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype MinimumSlots = 16;

char16_t Folded(QChar ACh)
{
  const char16_t code = ACh.unicode();
  return code >= u'A' && code <= u'Z' ? char16_t(code + 32) : code;
}

} // namespace

bool TFoldedURLTable::SameAddress(QStringView A, QStringView B)
{
  if (A.size() != B.size())
    return false;
  // Mostly the same text, letter case and all (an address against the file's copy of it).
  if (std::memcmp(A.data(), B.data(), A.size() * sizeof(QChar)) == 0)
    return true;
  for (qsizetype i = 0; i < A.size(); ++i)
    if (Folded(A[i]) != Folded(B[i]))
      return false;
  return true;
}

void TFoldedURLTable::Clear()
{
  FSlots.clear();
  FUsed = 0;
}

// Makes room for ACount entries at half load: 20 entries need 40 slots, so 64. Markers of removed
// addresses move along too, which keeps FUsed right.
void TFoldedURLTable::Reserve(qsizetype ACount)
{
  qsizetype size = MinimumSlots;
  while (size < 2 * ACount)
    size *= 2;
  if (size <= FSlots.size())
    return;
  const QList<TSlot> old = std::exchange(FSlots, QList<TSlot>(size));
  for (const TSlot &slot : old)
    if (slot.Item != -1)
      FSlots[SlotOf(FItems[slot.KeyItem()].URL, slot.Hash)] = slot;
}

// Must agree with SameAddress: addresses that differ only in A-Z against a-z have to give the same
// hash, in the blocks of four as in the tail.
quint32 TFoldedURLTable::HashOf(QStringView AURL)
{
  const auto mix = [](quint64 AHash, quint64 AWord) {
    AHash = (AHash ^ AWord) * 0xFF51AFD7ED558CCDu;
    return AHash ^ (AHash >> 32);
  };
  quint64 hash = quint64(AURL.size()) * 0x9E3779B97F4A7C15u;
  const char16_t *text = AURL.utf16();
  const qsizetype size = AURL.size();
  qsizetype i = 0;
  for (; i + 4 <= size; i += 4) {
    // Four characters at once, A-Z folded: the top bit of a lane is free to stop borrows.
    quint64 word;
    std::memcpy(&word, text + i, sizeof word);
    constexpr quint64 Top = 0x8000800080008000u;
    const quint64 fromA = (word | Top) - 0x0041004100410041u;
    const quint64 pastZ = (word | Top) - 0x005B005B005B005Bu;
    // For 'A' (0x41) fromA has the top bit and pastZ has not; 0x8000 >> 10 is 0x20, which makes it
    // 0x61, 'a'. Masking with ~word leaves codes from 0x8000 up alone.
    word += (fromA & ~pastZ & ~word & Top) >> 10;
    hash = mix(hash, word);
  }
  quint64 tail = 0;
  for (; i < size; ++i)
    tail = tail << 16 | Folded(text[i]);
  return quint32(mix(hash, tail));
}

// Needs a table that is not empty and has a free slot, or the walk would not end; the half-full
// rule sees to that.
qsizetype TFoldedURLTable::SlotOf(QStringView AURL, quint32 AHash) const
{
  const qsizetype mask = FSlots.size() - 1;
  for (qsizetype slot = AHash & mask;; slot = (slot + 1) & mask) {
    const TSlot &entry = FSlots[slot];
    if (entry.Item == -1 || (entry.Hash == AHash && SameAddress(FItems[entry.KeyItem()].URL, AURL)))
      return slot;
  }
}

qsizetype TFoldedURLTable::Find(QStringView AURL) const
{
  if (FSlots.isEmpty())
    return -1;
  // A removed address is stored as -2 or less and is reported as -1, like an unknown one.
  return std::max<qsizetype>(FSlots[SlotOf(AURL, HashOf(AURL))].Item, -1);
}

qsizetype TFoldedURLTable::Set(qsizetype AItem)
{
  // Growing replaces the slots, so it comes before the reference below is taken. With 16 slots the
  // ninth entry leads to 32.
  if (2 * (FUsed + 1) > FSlots.size())
    Reserve(FUsed + 1);
  const QString &url = FItems[AItem].URL;
  const quint32 hash = HashOf(url);
  TSlot &slot = FSlots[SlotOf(url, hash)];
  // Only an empty slot adds to the count; a replaced or removed address was counted already.
  FUsed += slot.Item == -1;
  const qsizetype before = std::max<qsizetype>(slot.Item, -1);
  slot = {hash, qint32(AItem)};
  return before;
}

void TFoldedURLTable::SetAll()
{
  // Room for the worst case, no address shared, so the table does not grow in the loop and the
  // mask stays valid. Of items with the same address the last one wins.
  Reserve(FUsed + FItems.size());
  QList<quint32> hashes(FItems.size());
  for (qsizetype i = 0; i < FItems.size(); ++i)
    hashes[i] = HashOf(FItems[i].URL);
  // The slots are far apart in memory: each is asked for well before it is needed.
  constexpr qsizetype Ahead = 16;
  const qsizetype mask = FSlots.size() - 1;
  for (qsizetype i = 0; i < FItems.size(); ++i) {
    if (i + Ahead < FItems.size())
      __builtin_prefetch(FSlots.constData() + (hashes[i + Ahead] & mask));
    TSlot &slot = FSlots[SlotOf(FItems[i].URL, hashes[i])];
    FUsed += slot.Item == -1;
    slot = {hashes[i], qint32(i)};
  }
}

void TFoldedURLTable::Unset(qsizetype AItem)
{
  if (FSlots.isEmpty())
    return;
  const QString &url = FItems[AItem].URL;
  TSlot &slot = FSlots[SlotOf(url, HashOf(url))];
  // Item 5 becomes -7, from which KeyItem gets 5 back to compare addresses. An empty slot or one
  // already marked stays as it is.
  if (slot.Item >= 0)
    slot.Item = qint32(-2 - slot.Item);
}
