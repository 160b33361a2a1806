#pragma once
#include <QString>
#include <QStringList>

struct TUserSetup;

// Defaults, then the settings file when it exists and is of the current version. A file the XML
// reader rejects is kept beside it as "<name>.bad". The load runs before the log exists, so what
// it has to say is returned as log lines, for the caller to write once the log is open.
QStringList LoadSettings(TUserSetup &ASetup, const QString &AFileName);
