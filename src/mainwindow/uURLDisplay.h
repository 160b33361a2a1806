#pragma once
#include "browser/uPageSecurity.h"
#include "mainwindow/uAddressRules.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLineEdit;
class QTextEdit;
class TFaviconCache;
class TGlyphButton;
class THistoryManager;
class TfrmOmniboxOverlay;

// The address area of the toolbar (pnlAddrBkg with pnlAddr inside): the security indicator, the
// editable address, the coloured read-only display in its place, and the zoom, favorite and
// translate buttons. It owns the omnibox overlay that lies over the edit while the user types.
//
// Display mode shows reURLDisplay; editing mode shows inlURL with the overlay open. Until the
// first edit, inlURL shows the plain shortened address.
class TURLDisplay : public QWidget {
  Q_OBJECT
public:
  explicit TURLDisplay(QWidget *AParent = nullptr);
  ~TURLDisplay() override;

  // What a typed text becomes. The owner sets GetActiveBrowser, CreateNewTab and OpenNewWindow;
  // SetAddressText is the address bar's own.
  TAddressRules Rules;

  // Where the suggestions come from (neither owned).
  void SetHistory(const THistoryManager *AHistory) { FHistory = AHistory; }
  void SetFaviconCache(TFaviconCache *ACache);
  TfrmOmniboxOverlay *Omnibox() const { return FOmnibox; }

  // Shows the address as the bar shows addresses ("tarvo://" as it is, others shortened).
  void UpdateAddressBar(const QString &aURL);
  // Redraws the coloured display for the text and the active tab's security state; nothing when
  // neither changed since the last drawing.
  void RenderURLDisplay(const QString &AText);
  void BeginAddressEditing();
  void EndAddressEditing();
  void CancelAddressEditing();
  // Bar, frame, edit and the three buttons.
  void SetAddressBarColor(const QColor &AColor);
  // Glyph, colour and hint of the security indicator; a click shows the hint.
  void SetSecurityIndicator(char16_t AGlyph, const QColor &AColor, const QString &AHint);
  // The indicator's and the buttons' size (32 x 28 at 96 dots per inch).
  void SetButtonSize(const QSize &ASize);

  bool UserEditingURL() const { return FUserEditingURL; }
  // The address text last shown or typed.
  QString DisplayURLText() const { return FDisplayURLText; }
  QColor AddressBarColor() const { return FAddressBarColor; }
  QColor FrameColor() const { return FFrameColor; }

  // Closes the main menu and the page's context menu; pressing any of the buttons, the edit or the
  // display calls it first. The owner connects the zoom, favorite and translate buttons' clicks.
  std::function<void()> CloseMenus;

  TGlyphButton *const pnlSecure;
  QLineEdit *const inlURL;
  QTextEdit *const reURLDisplay;
  TGlyphButton *const btnZoom;
  TGlyphButton *const btnFavorite;
  TGlyphButton *const btnTranslate;
  TGlyphButton *const btnPasswords; // the key: saved passwords, shown on pages with a sign-in form

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void paintEvent(QPaintEvent *AEvent) override;

private:
  TBrowserFrame *ActiveBrowser() const;
  bool EditEvent(QEvent *AEvent);
  bool KeyDown(QObject *AWatched, const QKeyEvent &AKey);
  void PasteAndGo(Qt::KeyboardModifiers AShift);
  void ShowSecurityHint();
  void CentreDisplayText();
  void CloseOpenMenus();

  TfrmOmniboxOverlay *const FOmnibox;
  const THistoryManager *FHistory = nullptr;
  bool FUserEditingURL = false;
  QString FDisplayURLText;
  QString FLastRenderedURL;
  TPageSecurityState FLastRenderedSecurityState = pssUnknown;
  QColor FAddressBarColor;
  QColor FFrameColor;
};
