#pragma once
#include "browser/uPageSecurity.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class TAddressRules;
class TBrowserFrame;
class TFaviconCache;
class TFavoritesManager;
class TGlyphButton;
class THistoryManager;
class TURLDisplay;
class TfrmOmniboxOverlay;

enum TReloadMode { rmReload, rmStop };

// The address row of the main window (pnlAddress): back, forward and reload at the left, the
// address area in the middle, the notification, print, downloads and menu buttons at the right.
// It shows one tab at a time: ShowFrame brings every part of it into step with that tab, and the
// window tells it of the shown tab's changes. Back, forward and reload act on the shown tab.
class TAddressRow : public QWidget {
  Q_OBJECT
public:
  // AFavorites is lent; it decides the favorite star.
  TAddressRow(QWidget *AParent, const TFavoritesManager *AFavorites);

  // Address, security look, buttons, zoom hint, star and translate button of the tab (none: an
  // empty address).
  void ShowFrame(TBrowserFrame *AFrame);

  // The shown tab's address changed or a navigation ended: the bar shows the committed address, so a
  // page cannot put another site's over its own content with a navigation that never commits. While
  // the user types, the text stays as typed.
  void ShowURL();
  void ShowSecurityState();
  void UpdateNavButtons();
  void UpdateReloadButton();
  void UpdateFavoriteButton();
  void UpdateTranslateButton();
  void UpdateZoomIndicator();
  // The key icon: shown while the tab's page is of a site with a sign-in form or saved passwords.
  void UpdatePasswordButton();
  TReloadMode ReloadMode() const { return FReloadMode; }

  void BeginAddressEditing();
  // What a typed text becomes; the owner supplies the tabs and the window launch.
  TAddressRules &Rules();
  TfrmOmniboxOverlay *Omnibox() const;
  void SetSuggestionSources(const THistoryManager *AHistory, TFaviconCache *ACache);
  // Runs before any of the row's own controls reacts to a press.
  void SetCloseMenus(std::function<void()> AHandler);

  // Sizes from a function that scales pixels at 96 dots per inch to the screen.
  void ApplyScaledSizes(const std::function<int(int)> &AScaled);
  // The glyphs of the icon font in use.
  void ApplyGlyphs();
  void HideNotifications();

  TGlyphButton *const btnBack;
  TGlyphButton *const btnForward;
  TGlyphButton *const btnReload;
  TURLDisplay *const URLDisplay; // pnlAddrBkg: indicator, address, zoom, favorite, translate
  TGlyphButton *const btnWarning;
  TGlyphButton *const btnPluginInfo;
  TGlyphButton *const btnNewVer;
  TGlyphButton *const btnPrint;
  TGlyphButton *const btnDownload;
  TGlyphButton *const btnMenu;

private:
  void ToggleReload();
  void ShowSecurityLook(TPageSecurityState AState);

  const TFavoritesManager *FFavorites;
  QPointer<TBrowserFrame> FFrame;
  TReloadMode FReloadMode = rmReload;
  TPageSecurityState FLastSecurityState = pssUnknown;
};
