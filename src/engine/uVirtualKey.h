#pragma once
#include <QString>
#include <Qt>

// Keys as the key table knows them: Windows virtual-key codes, whatever the platform.
namespace VirtualKey {

// The virtual-key code of a Qt key; 0 for keys the table cannot hold. AScanCode (the X keycode)
// places the digit row when the layout puts other characters on it (Czech: "+ěščřžýáíé").
int FromQtKey(int AQtKey, quint32 AScanCode = 0);

// TKeyModifier bits of a Qt modifier set.
int ModifierBits(Qt::KeyboardModifiers AModifiers);

// True when the key is an accelerator, which the program sees before the page: Ctrl or Alt is
// held, or the key types no character (function keys, arrows and the like).
bool IsAccelerator(int AQtKey, Qt::KeyboardModifiers AModifiers, const QString &AText);

} // namespace VirtualKey
