#pragma once
#include <QString>

// Tool tips show rich text whenever their text looks like markup: text from outside (a page
// title, a server's file name) goes through here to be shown as the characters it is.
namespace ToolTipText {

QString Plain(const QString &AText);

} // namespace ToolTipText
