#include "engine/uVirtualKey.h"

#include "engine/uWebBrowser.h"

namespace VirtualKey {

int FromQtKey(int AQtKey, quint32 AScanCode)
{
  if ((AQtKey >= Qt::Key_A && AQtKey <= Qt::Key_Z) || (AQtKey >= Qt::Key_0 && AQtKey <= Qt::Key_9))
    return AQtKey;
  if (AQtKey >= Qt::Key_F1 && AQtKey <= Qt::Key_F24)
    return 0x70 + (AQtKey - Qt::Key_F1);
  switch (AQtKey) {
  case Qt::Key_Backspace: return 0x08;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return 0x09;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 0x0D;
  case Qt::Key_Shift: return 0x10;
  case Qt::Key_Control: return 0x11;
  case Qt::Key_Alt: return 0x12;
  case Qt::Key_Pause: return 0x13;
  case Qt::Key_CapsLock: return 0x14;
  case Qt::Key_Escape: return 0x1B;
  case Qt::Key_Space: return 0x20;
  case Qt::Key_PageUp: return 0x21;
  case Qt::Key_PageDown: return 0x22;
  case Qt::Key_End: return 0x23;
  case Qt::Key_Home: return 0x24;
  case Qt::Key_Left: return 0x25;
  case Qt::Key_Up: return 0x26;
  case Qt::Key_Right: return 0x27;
  case Qt::Key_Down: return 0x28;
  case Qt::Key_Print: return 0x2C;
  case Qt::Key_Insert: return 0x2D;
  case Qt::Key_Delete: return 0x2E;
  case Qt::Key_Menu: return 0x5D;
  default: break;
  }
  // X keycodes 10..19 are the keys "1".."9", "0" on every layout.
  if (AScanCode >= 10 && AScanCode <= 18)
    return '1' + int(AScanCode - 10);
  if (AScanCode == 19)
    return '0';
  return 0;
}

int ModifierBits(Qt::KeyboardModifiers AModifiers)
{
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
    return AText.isEmpty();
  }
}

} // namespace VirtualKey
