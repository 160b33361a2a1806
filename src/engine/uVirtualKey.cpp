/*
 * Translates Qt keys and modifiers into the codes of the key table and decides which keys the
 * program sees before the page. The functions keep no state between calls.
 */
#include "engine/uVirtualKey.h"

#include "engine/uWebBrowser.h"

#include <QHash>

namespace VirtualKey {

int FromQtKey(int AQtKey, quint32 AScanCode)
{
  // Qt gives letters and digits their ASCII codes, which are also their virtual-key codes: Key_A
  // is 0x41 in both.
  if ((AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z) || (AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9))
    return AQtKey;
  // Both ranges run without gaps, so F5 gives 0x70 + 4 = 0x74.
  if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F24)
    return 0x70 + (AQtKey - Qt::Key_F1);
  // Keys that differ only in Qt share a code, as Return and Enter do.
  static const QHash<int, int> keys = {
      {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09}, {Qt::Key_Return, 0x0D},
      {Qt::Key_Enter, 0x0D},     {Qt::Key_Shift, 0x10},    {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
      {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},  {Qt::Key_Space, 0x20},
      {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},
      {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},
      {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},  {Qt::Key_Menu, 0x5D},
  };
  if (const auto found = keys.constFind(AQtKey); found != keys.constEnd())
    return *found;
  // X keycodes 10..19 are the keys "1".."9", "0" on every layout.
  if (AScanCode >= 10 && AScanCode <= 18)
    return '1' + int(AScanCode - 10);
  // "0" ends the row, after "9", so it falls outside the sum above, where keycode 11 gives "2".
  if (AScanCode == 19)
    return '0';
  return 0;
}

int ModifierBits(Qt::KeyboardModifiers AModifiers)
{
  // Ctrl with Shift gives 4 | 1 = 5; other modifiers are dropped.
  int bits = 0;
  if (AModifiers & Qt::ShiftModifier)
    bits |= kmShift;
  if (AModifiers & Qt::AltModifier)
    bits |= kmAlt;
  if (AModifiers & Qt::ControlModifier)
    bits |= kmCtrl;
  return bits;
}

bool IsAccelerator(int AQtKey, Qt::KeyboardModifiers AModifiers, const QString &AText)
{
  // Checked first, so Ctrl+Space is an accelerator although Space alone is not.
  if (AModifiers & (Qt::ControlModifier | Qt::AltModifier))
    return true;
  switch (AQtKey) {
  case Qt::Key_Backspace:
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Escape:
  case Qt::Key_Space:
    return false;
  default:
    // F5 has no text and is an accelerator; a plain "a" is not.
    return AText.isEmpty();
  }
}

} // namespace VirtualKey
