#pragma once
#include <QString>

// Compares two dotted version texts by their first four parts as integers (missing or
// non-numeric parts count as 0): -1 when A is lower, 1 when higher, 0 when equal.
int CompareVersions(const QString &A, const QString &B);
