#pragma once
#include <QDateTime>
#include <QString>

struct THistoryItem {
  QString URL;
  QString Title;
  // Local clock time of the last visit. Held with the UTC time spec so that no time-zone or
  // daylight-saving rule ever shifts it: the file stores the clock time as it was read.
  QDateTime VisitedAt;
  int VisitCount = 1;
};
Q_DECLARE_TYPEINFO(THistoryItem, Q_RELOCATABLE_TYPE);
