#pragma once
#include "history/HistoryTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

// The history file: a UTF-8 JSON array (with byte-order mark) of objects with exactly the
// members "url", "title", "visitedAt" (local clock time + "Z") and "visitCount", written compactly
// and plain ASCII (\u escapes, upper-case hex, for everything from 128 up).
namespace HistoryJson {

// Writes the document to AOut a piece at a time. False when a write failed.
bool Write(QIODevice &AOut, const QList<THistoryItem> &AItems);

// Hands each item of a document (a byte-order mark is skipped) to AOnItem as soon as it is read;
// AOnItem may take the item's texts. False, with AError, for anything that is not a JSON array of
// objects with the four members of the right types: the items handed over so far are then not
// the file's.
bool Parse(const QByteArray &AData, const std::function<void(THistoryItem &AItem)> &AOnItem, QString &AError);
// All items of a document; none when it is not valid.
bool Parse(const QByteArray &AData, QList<THistoryItem> &AItems, QString &AError);

} // namespace HistoryJson
