/*
 * Translates a key with its modifiers into a command by walking a fixed table, and a command into
 * its log name by using its value as an index. Both tables depend on the THotKeyAction
 * enumeration, and the name table also on its order.
 */
#include "commands/uHotKey.h"

#include <array>
#include <iterator>

namespace {

struct THotKeyEntry {
  quint16 Key;
  quint16 Modifiers; // bit 0 Shift, bit 1 Alt, bit 2 Ctrl
  THotKeyAction Action;
};

// The values are bits that add up, so CtrlShift is 4 + 1 = 5. Sets are compared whole:
// Ctrl+Shift+T (5) doesn't match the Ctrl+T row (4).
constexpr quint16 None = 0, Shift = 1, Alt = 2, Ctrl = 4, CtrlShift = 5;

// Several rows may share an action, as the three for hkaFocusAddressBar do, but a key and modifier
// pair must occur once, since a later duplicate is never reached. The array size has to follow the
// number of rows: too small doesn't compile, too large adds zeroed rows.
constexpr std::array<THotKeyEntry, 43> HotKeys = {{
    {0x31, Ctrl, hkaTab1},
    {0x32, Ctrl, hkaTab2},
    {0x33, Ctrl, hkaTab3},
    {0x34, Ctrl, hkaTab4},
    {0x35, Ctrl, hkaTab5},
    {0x36, Ctrl, hkaTab6},
    {0x37, Ctrl, hkaTab7},
    {0x38, Ctrl, hkaTab8},
    {0x39, Ctrl, hkaLastTab},
    {0x09, Ctrl, hkaNextTab},
    {0x09, CtrlShift, hkaPrevTab},
    {0x54, Ctrl, hkaNewTab},
    {0x57, Ctrl, hkaCloseTab},
    {0x73, Ctrl, hkaCloseTab},
    {0x4E, Ctrl, hkaNewWindow},
    {0x4E, CtrlShift, hkaNewWindow},
    {0x4C, Ctrl, hkaFocusAddressBar},
    {0x44, Alt, hkaFocusAddressBar},
    {0x75, None, hkaFocusAddressBar},
    {0x44, Ctrl, hkaAddFavorite},
    {0x42, CtrlShift, hkaToggleBookmarksBar},
    {0x08, None, hkaGoBack},
    {0x08, Alt, hkaGoBack},
    {0x25, Alt, hkaGoBack},
    {0x27, Alt, hkaGoForward},
    {0x74, None, hkaReload},
    {0x74, Shift, hkaReloadIgnoreCache},
    {0x74, Ctrl, hkaReloadIgnoreCache},
    {0x46, Ctrl, hkaFind},
    {0x72, None, hkaFindNext},
    {0x72, Shift, hkaFindPrev},
    {0x55, Ctrl, hkaViewSource},
    {0x54, CtrlShift, hkaTranslate},
    {0x48, Ctrl, hkaHistory},
    {0x4A, Ctrl, hkaDownloads},
    {0x50, Ctrl, hkaPrint},
    {0x79, None, hkaShowMenu},
    {0x7A, None, hkaFullScreenWindow},
    {0x7A, Shift, hkaFullScreen},
    {0x7B, None, hkaDevTools},
    {0x70, None, hkaHelp},
    {0x49, CtrlShift, hkaFeedback},
    {0x73, Alt, hkaCloseApp},
}};

// Must stand in the order of the enumeration. The assertion below checks the count, not the order,
// so two swapped names would still compile.
constexpr const char *ActionNames[] = {
    "AddFavorite", "NewTab", "NewWindow", "CloseTab", "ShowMenu", "HideMenu", "Print", "History", "Downloads",
    "CloseApp", "Help", "Feedback", "NextTab", "PrevTab", "FocusAddressBar", "Tab1", "Tab2", "Tab3", "Tab4",
    "Tab5", "Tab6", "Tab7", "Tab8", "LastTab", "Reload", "ReloadIgnoreCache", "GoBack", "GoForward",
    "FullScreen", "FullScreenWindow", "ToggleBookmarksBar", "Find", "FindNext", "FindPrev", "DevTools",
    "ViewSource", "Translate"};
static_assert(std::size(ActionNames) == hkaTranslate + 1, "one name per action");

} // namespace

namespace HotKey {

// Without a match AAction is left untouched, so the result must be tested before it is read.
bool FindHotKey(int AVirtualKey, int AModifiers, THotKeyAction &AAction)
{
  for (const THotKeyEntry &entry : HotKeys) {
    if (entry.Key == AVirtualKey && entry.Modifiers == AModifiers) {
      AAction = entry.Action;
      return true;
    }
  }
  return false;
}

QString HotKeyActionName(THotKeyAction AAction)
{
  // A value past the last action gives an empty string instead of reading beyond the table.
  return AAction <= hkaTranslate ? QString::fromLatin1(ActionNames[AAction]) : QString();
}

} // namespace HotKey
