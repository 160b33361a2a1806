#pragma once
#include "browser/uHotKeyAction.h"

#include <QString>

// The program's key table: Windows virtual-key codes with a modifier set (TKeyModifier bits) and
// the command each stands for. Looked up for keys typed in the window's own controls and, through
// the tabs, for keys typed in pages.
namespace HotKey {

// The first entry whose key and modifier set both match exactly.
bool FindHotKey(int AVirtualKey, int AModifiers, THotKeyAction &AAction);
// The action's name without its "hka" prefix, as the log writes it.
QString HotKeyActionName(THotKeyAction AAction);

} // namespace HotKey
