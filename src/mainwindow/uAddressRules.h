#pragma once
#include "address/uAddressText.h"

#include <QString>
#include <Qt>

#include <functional>

class TBrowserFrame;

// Where a submitted address opens.
enum TAddressMode { amCurrentTab, amNewTab, amNewWindow };

// What the address bar makes of a typed text: an internal page, an address with the scheme added,
// or a search; in the current tab, a new tab or a new window. No widgets: the owner supplies the
// tabs and the window launch.
class TAddressRules {
public:
  // The active tab's frame, or none.
  std::function<TBrowserFrame *()> GetActiveBrowser;
  // A new tab, made active (the main window's CreateNewTab).
  std::function<TBrowserFrame *(const QString &AURL, bool AAllowSearch, const QString &ANavigationSection)>
      CreateNewTab;
  // A new window process (bank 0) opening the address.
  std::function<void(const QString &AURL)> OpenNewWindow;
  // Replaces the address bar's text.
  std::function<void(const QString &AText)> SetAddressText;

  // Enter (and paste, and the omnibox's accept): Shift opens a new window, Alt a new tab, Ctrl
  // completes the domain first.
  void SubmitAddressText(const QString &AText, Qt::KeyboardModifiers AShift) const;
  void NavigateInput(const QString &AText, TBrowserFrame *AFrame, TAddressMode AMode) const;

  static TAddressMode ModeForShift(Qt::KeyboardModifiers AShift);
};
