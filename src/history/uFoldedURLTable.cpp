#include "history/uFoldedURLTable.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype MinimumSlots = 16;

char16_t Folded(QChar ACh)
{
  const char16_t code = ACh.unicode();
  return code >= u'A' && code <= u'Z' ? char16_t(code + 32) : code;
}

bool EqualFolded(QStringView A, QStringView B)
{
  if (A.size() != B.size())
    return false;
  for (qsizetype i = 0; i < A.size(); ++i)
    if (Folded(A[i]) != Folded(B[i]))
      return false;
  return true;
}

} // namespace

void TFoldedURLTable::Clear()
{
  FSlots.clear();
  FUsed = 0;
}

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

quint32 TFoldedURLTable::HashOf(QStringView AURL)
{
  // Four characters to a multiplication.
  quint64 hash = quint64(AURL.size()) * 0x9E3779B97F4A7C15u;
  const qsizetype size = AURL.size();
  for (qsizetype i = 0; i < size; i += 4) {
    quint64 word = 0;
    for (qsizetype k = i; k < std::min(size, i + 4); ++k)
      word = word << 16 | Folded(AURL[k]);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  return quint32(hash);
}

qsizetype TFoldedURLTable::SlotOf(QStringView AURL, quint32 AHash) const
{
  const qsizetype mask = FSlots.size() - 1;
  for (qsizetype slot = AHash & mask;; slot = (slot + 1) & mask) {
    const TSlot &entry = FSlots[slot];
    if (entry.Item == -1 || (entry.Hash == AHash && EqualFolded(FItems[entry.KeyItem()].URL, AURL)))
      return slot;
  }
}

qsizetype TFoldedURLTable::Find(QStringView AURL) const
{
  if (FSlots.isEmpty())
    return -1;
  return std::max<qsizetype>(FSlots[SlotOf(AURL, HashOf(AURL))].Item, -1);
}

void TFoldedURLTable::Set(qsizetype AItem)
{
  if (2 * (FUsed + 1) > FSlots.size())
    Reserve(FUsed + 1);
  const QString &url = FItems[AItem].URL;
  const quint32 hash = HashOf(url);
  TSlot &slot = FSlots[SlotOf(url, hash)];
  FUsed += slot.Item == -1;
  slot = {hash, qint32(AItem)};
}

void TFoldedURLTable::Unset(qsizetype AItem)
{
  if (FSlots.isEmpty())
    return;
  const QString &url = FItems[AItem].URL;
  TSlot &slot = FSlots[SlotOf(url, HashOf(url))];
  if (slot.Item >= 0)
    slot.Item = qint32(-2 - slot.Item);
}
