#pragma once
#include <QString>
#include <QStringList>

// A path in AFolder for a file a server or a page calls ASuggestedName: the name made safe (no
// folders, no control characters, not hidden) and "name (n).ext" when that name exists already or
// is in AReserved (files being written).
QString FreeFileName(const QString &AFolder, const QString &ASuggestedName, const QStringList &AReserved = {});
