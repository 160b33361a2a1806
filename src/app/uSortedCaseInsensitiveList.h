#pragma once
#include <QString>
#include <QStringList>

// A string list kept sorted without regard to letter case, duplicates dropped.
class TSortedCaseInsensitiveList {
public:
  void Clear() { FItems.clear(); }
  // False when an equal entry (letter case ignored) is already there.
  bool Add(const QString &AValue);
  const QStringList &Items() const { return FItems; }
  qsizetype Count() const { return FItems.size(); }

private:
  QStringList FItems;
};
