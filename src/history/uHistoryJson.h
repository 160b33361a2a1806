#pragma once
#include "history/HistoryTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The history file: a UTF-8 JSON array (with byte-order mark) of objects with exactly the
// members "url", "title", "visitedAt" (local clock time + "Z") and "visitCount", written compactly
// and plain ASCII (\u escapes, upper-case hex, for everything from 128 up).
namespace HistoryJson {

QByteArray Document(const QList<THistoryItem> &AItems);

// Reads the items of a document (a byte-order mark is skipped). False, with AError, for anything
// that is not a JSON array of objects with the four members of the right types.
bool Parse(const QByteArray &AData, QList<THistoryItem> &AItems, QString &AError);

} // namespace HistoryJson
