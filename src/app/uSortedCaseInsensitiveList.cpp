/*
 * Finds the place by binary search and keeps the first spelling: after "Abc", adding "ABC" returns
 * false and changes nothing.
 */
#include "app/uSortedCaseInsensitiveList.h"

#include <algorithm>

bool TSortedCaseInsensitiveList::Add(const QString &AValue)
{
  auto less = [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), AValue, less);
  if (at != FItems.end() && at->compare(AValue, Qt::CaseInsensitive) == 0)
    return false;
  FItems.insert(at, AValue);
  return true;
}
