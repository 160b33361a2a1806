#pragma once
#include <QString>

// Texts put into scripts that run in pages.
namespace ScriptText {

// A text for between double quotes: backslash and double quote escaped, carriage returns removed,
// line feeds as "\n".
QString Escape(const QString &AText);
// A text as a complete single-quoted script string.
QString Quote(const QString &AText);

} // namespace ScriptText
