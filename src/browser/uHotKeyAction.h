#pragma once
#include <QtGlobal>

// The keyboard commands, in their fixed order (ordinals 0 to 36). A tab reports the command a key
// typed in its page maps to; the main window carries it out.
enum THotKeyAction : quint8 {
  hkaAddFavorite,
  hkaNewTab,
  hkaNewWindow,
  hkaCloseTab,
  hkaShowMenu,
  hkaHideMenu,
  hkaPrint,
  hkaHistory,
  hkaDownloads,
  hkaCloseApp,
  hkaHelp,
  hkaFeedback,
  hkaNextTab,
  hkaPrevTab,
  hkaFocusAddressBar,
  hkaTab1,
  hkaTab2,
  hkaTab3,
  hkaTab4,
  hkaTab5,
  hkaTab6,
  hkaTab7,
  hkaTab8,
  hkaLastTab,
  hkaReload,
  hkaReloadIgnoreCache,
  hkaGoBack,
  hkaGoForward,
  hkaFullScreen,
  hkaFullScreenWindow,
  hkaToggleBookmarksBar,
  hkaFind,
  hkaFindNext,
  hkaFindPrev,
  hkaDevTools,
  hkaViewSource,
  hkaTranslate
};
