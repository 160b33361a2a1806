#pragma once
#include <QByteArray>
#include <QString>

// Texts in the single-byte code pages that outside programs read.
namespace CodePage {

// AText in Windows-1250 (Central European); a character the code page lacks becomes "?", as the
// system's own conversion does.
QByteArray ToWindows1250(const QString &AText);

} // namespace CodePage
