#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// The log file of the program's process APid, under the program-data folder AProgramData.
QString ProgramLogFile(const QString &AProgramData, qint64 APid);
// The messages of a program's log file, each without its time stamp.
QStringList LogMessages(const QString &AFileName);

// Waits, handling nothing else, until ACondition holds or ATimeoutMs has passed; false then.
bool WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs);
