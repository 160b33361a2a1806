#pragma once
#include <QString>

// The text with every control character and line or paragraph separator written as a visible
// escape ("\r", "\n", "\t", "\xHH", "\uHHHH"), so text from outside (pages, peers, files) stays
// within the one log line it is written into.
QString LogSafeText(const QString &AText);
