#pragma once
#include <QString>

// Compares two dotted version texts by their first four parts as integers (missing or
// non-numeric parts count as 0): -1 when A is lower, 1 when higher, 0 when equal.
int CompareVersions(const QString &A, const QString &B);

// Keeps a file the program could not read as "<name>.bad" beside it (replacing an older copy), so
// the next save does not destroy what the user had. Logs "<AArea> | BAD_FILE_KEPT | ...".
bool KeepBadFile(const QString &AFileName, const QString &AArea);

// The same for callers that run before the log exists: the line is returned, not logged.
struct TBadFileCopy {
  bool Kept = false;
  QString LogLine;
};
TBadFileCopy CopyBadFile(const QString &AFileName, const QString &AArea);

// Lower-cases A-Z only (the comparison Windows uses for addresses); other letters stay as they are.
QString AsciiLowerCase(QString AText);
