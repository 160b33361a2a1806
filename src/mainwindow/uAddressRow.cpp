/*
 * Builds the address row and keeps it in step with the tab held in FFrame. ShowFrame swaps the tab
 * and refreshes the parts that depend on it; after that the owner calls ShowURL, ShowSecurityState
 * or one of the Update methods when the tab changes, and these read the new state from FFrame
 * instead of receiving it. Clicks travel the other way, from the row's buttons to the tab. FFrame
 * is a QPointer that turns null when the tab is destroyed, so it is tested before a call into the
 * tab.
 */
#include "mainwindow/uAddressRow.h"

#include "address/uTarvoRouter.h"
#include "app/SegoeFonts.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "favorites/uFavoritesManager.h"
#include "mainwindow/uURLDisplay.h"
#include "omnibox/uOmniboxOverlay.h"
#include "passwords/uTabPasswords.h"
#include "ui/uGlyphButton.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace {

const QColor FavoriteBlue(0x0B, 0x57, 0xD0);

// AParent owns the new button, so the row keeps plain pointers and never deletes them.
TGlyphButton *MakeButton(QWidget *AParent, const char *AName, char16_t AGlyph, const QString &AHint)
{
  auto *button = new TGlyphButton(AParent);
  button->setObjectName(QString::fromLatin1(AName));
  button->SetGlyph(AGlyph);
  button->setToolTip(AHint);
  return button;
}

// The security indicator by state: glyph (0 for the warning sign of the font in use), colour, hint.
struct TSecurityLook {
  char16_t Glyph;
  QColor Color;
  const char16_t *Hint;
};

// A Glyph of 0 is not drawn: ShowSecurityLook replaces it with IconFont::WarningGlyph(), because
// the warning sign depends on the icon font in use while the lock and info glyphs are fixed.
// States without a case of their own, pssUnknown among them, get the grey info sign and an empty
// hint.
TSecurityLook SecurityLook(TPageSecurityState AState)
{
  const QColor green(0x00, 0x80, 0x00), red(0xFF, 0x00, 0x00), olive(0x80, 0x80, 0x00),
      grey(0x80, 0x80, 0x80);
  switch (AState) {
  case pssSecure:
    return {IconFont::Glyph::Lock, green, u"Připojení je zabezpečené (HTTPS)"};
  case pssInsecure:
    return {0, red, u"Připojení není zabezpečené (HTTP)"};
  case pssMixedContent:
    return {0, olive, u"Stránka obsahuje nezabezpečené prvky. Některé mohou být blokovány."};
  case pssInsecureForm:
    return {0, red, u"Zadáváte data do nezabezpečeného formuláře (HTTP)"};
  case pssCertError:
    return {0, red, u"Certifikát serveru nelze ověřit"};
  default:
    return {IconFont::Glyph::Info, grey, u""};
  }
}

} // namespace

// The buttons start with fixed glyphs, the warning button with WarningMDL2; ApplyGlyphs later sets
// the ones that suit the font in use. AFavorites is kept as a pointer and must outlive the row.
TAddressRow::TAddressRow(QWidget *AParent, const TFavoritesManager *AFavorites)
    : QWidget(AParent),
      btnBack(MakeButton(this, "btnBack", IconFont::Glyph::Back, QStringLiteral("Kliknutím se vrátíte zpět"))),
      btnForward(MakeButton(this, "btnForward", IconFont::Glyph::Forward,
                            QStringLiteral("Kliknutím přejdete vpřed"))),
      btnReload(MakeButton(this, "btnReload", IconFont::Glyph::Reload,
                           QStringLiteral("Načíst tuto stránku znovu"))),
      URLDisplay(new TURLDisplay(this)),
      btnWarning(MakeButton(this, "btnWarning", IconFont::Glyph::WarningMDL2, QStringLiteral("Upozornění"))),
      btnPluginInfo(MakeButton(this, "btnPluginInfo", IconFont::Glyph::Info, QStringLiteral("Nové rozšíření"))),
      btnNewVer(MakeButton(this, "btnNewVer", IconFont::Glyph::NewVersion,
                           QStringLiteral("Nová verze ke stažení"))),
      btnPrint(MakeButton(this, "btnPrint", IconFont::Glyph::Print, QStringLiteral("Tisk (Ctrl+P)"))),
      btnDownload(MakeButton(this, "btnDownload", IconFont::Glyph::Download,
                             QStringLiteral("Stažené soubory (Ctrl+J)"))),
      btnMenu(MakeButton(this, "btnMenu", IconFont::Glyph::More, QStringLiteral("Přizpůsobit Tarvo (F10)"))),
      FFavorites(AFavorites)
{
  setObjectName(QStringLiteral("pnlAddress"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);

  // The buttons were created as children of the row; adding them to the layout of this panel makes
  // the panel their parent. They are still deleted with the row, through the panel.
  auto *pnlLeftButtons = new QWidget(this);
  pnlLeftButtons->setObjectName(QStringLiteral("pnlLeftButtons"));
  auto *left = new QHBoxLayout(pnlLeftButtons);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);
  for (QWidget *button : {btnBack, btnForward, btnReload})
    left->addWidget(button);
  row->addWidget(pnlLeftButtons);

  // The stretch of 1 gives the address area all the width that the two button panels leave.
  row->addWidget(URLDisplay, 1);

  auto *pnlRightButtons = new QWidget(this);
  pnlRightButtons->setObjectName(QStringLiteral("pnlRightButtons"));
  auto *right = new QHBoxLayout(pnlRightButtons);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(2);
  btnWarning->SetGlyphColor(Qt::red);
  btnPluginInfo->SetGlyphColor(Qt::blue);
  btnNewVer->SetGlyphColor(Qt::blue);
  for (QWidget *button : {btnWarning, btnPluginInfo, btnNewVer, btnPrint, btnDownload, btnMenu})
    right->addWidget(button);
  row->addWidget(pnlRightButtons);

  setStyleSheet(QStringLiteral("#pnlAddress { background: white; }"));
  // A QWidget subclass does not paint a style sheet background by itself; without this attribute
  // the white set above would not show. The rule's #pnlAddress selector matches the object name
  // given at the top, so the two must change together.
  setAttribute(Qt::WA_StyledBackground);

  // The handlers look at FFrame at the time of the click, so they need no reconnecting when
  // ShowFrame changes the tab.
  connect(btnBack, &QAbstractButton::clicked, this, [this]() {
    if (FFrame)
      FFrame->GoBack();
  });
  connect(btnForward, &QAbstractButton::clicked, this, [this]() {
    if (FFrame)
      FFrame->GoForward();
  });
  connect(btnReload, &QAbstractButton::clicked, this, [this]() { ToggleReload(); });
}

TAddressRules &TAddressRow::Rules() { return URLDisplay->Rules; }

TfrmOmniboxOverlay *TAddressRow::Omnibox() const { return URLDisplay->Omnibox(); }

void TAddressRow::SetSuggestionSources(const THistoryManager *AHistory, TFaviconCache *ACache)
{
  URLDisplay->SetHistory(AHistory);
  URLDisplay->SetFaviconCache(ACache);
}

void TAddressRow::SetCloseMenus(std::function<void()> AHandler) { URLDisplay->CloseMenus = std::move(AHandler); }

// With a scale of 1.5 the row becomes 63 pixels high, the row's own buttons 48 by 48, and the
// buttons inside the address area 48 by 42.
void TAddressRow::ApplyScaledSizes(const std::function<int(int)> &AScaled)
{
  setFixedHeight(AScaled(42));
  for (TGlyphButton *button :
       {btnBack, btnForward, btnReload, btnWarning, btnPluginInfo, btnNewVer, btnPrint, btnDownload, btnMenu})
    button->setFixedSize(AScaled(32), AScaled(32));
  URLDisplay->SetButtonSize(QSize(AScaled(32), AScaled(28)));
}

void TAddressRow::ApplyGlyphs()
{
  const std::pair<TGlyphButton *, char16_t> glyphs[] = {
      {btnBack, IconFont::Glyph::Back},         {btnForward, IconFont::Glyph::Forward},
      {btnReload, IconFont::Glyph::Reload},     {btnMenu, IconFont::Glyph::More},
      {btnPrint, IconFont::Glyph::Print},       {btnDownload, IconFont::Glyph::Download},
      {btnNewVer, IconFont::Glyph::NewVersion}, {btnWarning, IconFont::WarningGlyph()},
      {btnPluginInfo, IconFont::Glyph::Info},   {URLDisplay->btnZoom, IconFont::Glyph::Zoom},
  };
  // The star is missing from the table because its glyph depends on the shown page;
  // UpdateFavoriteButton picks it.
  for (const auto &[button, glyph] : glyphs)
    button->SetGlyph(glyph);
  UpdateFavoriteButton();
  UpdateNavButtons();
}

void TAddressRow::HideNotifications()
{
  btnWarning->hide();
  btnPluginInfo->hide();
  btnNewVer->hide();
}

// AFrame may be null, when no tab is shown: the address is cleared, and back and forward are
// disabled. FFrame has to be set first, as the Update methods called at the end read it.
void TAddressRow::ShowFrame(TBrowserFrame *AFrame)
{
  FFrame = AFrame;
  // The state the colours were last drawn for is the one of the tab shown now.
  FLastSecurityState = AFrame ? AFrame->SecurityState() : pssUnknown;
  if (AFrame) {
    URLDisplay->UpdateAddressBar(TarvoRouter().ToVirtual(AFrame->ShownURL()));
    ShowSecurityLook(FLastSecurityState);
  } else {
    URLDisplay->inlURL->clear();
  }
  // While the omnibox overlay is open, the display form of the address is not drawn over it.
  if (!Omnibox()->isVisible())
    URLDisplay->RenderURLDisplay(URLDisplay->inlURL->text());
  UpdateNavButtons();
  UpdateZoomIndicator();
  UpdateReloadButton();
  UpdateTranslateButton();
  UpdateFavoriteButton();
  UpdatePasswordButton();
}

// The key icon is refreshed before the early return, as it depends on the page and not on what the
// user is typing. The text itself is left alone while the overlay is open or an edit is under way,
// so a navigation that ends meanwhile cannot wipe out typed text.
void TAddressRow::ShowURL()
{
  UpdatePasswordButton();
  if (!FFrame || Omnibox()->isVisible() || URLDisplay->UserEditingURL())
    return;
  URLDisplay->UpdateAddressBar(TarvoRouter().ToVirtual(FFrame->ShownURL()));
  URLDisplay->RenderURLDisplay(URLDisplay->inlURL->text());
}

// The indicator is redrawn on each call, but the address text only when the state differs from
// FLastSecurityState, since its colours depend on that state. A text the user is editing is not
// redrawn.
void TAddressRow::ShowSecurityState()
{
  if (!FFrame)
    return;
  const TPageSecurityState state = FFrame->SecurityState();
  ShowSecurityLook(state);
  if (state != FLastSecurityState) {
    FLastSecurityState = state;
    if (!URLDisplay->UserEditingURL())
      URLDisplay->RenderURLDisplay(URLDisplay->inlURL->text());
  }
}

void TAddressRow::ShowSecurityLook(TPageSecurityState AState)
{
  const TSecurityLook look = SecurityLook(AState);
  URLDisplay->SetSecurityIndicator(look.Glyph ? look.Glyph : IconFont::WarningGlyph(), look.Color,
                                   QString::fromUtf16(look.Hint));
}

// A null FFrame disables both buttons.
void TAddressRow::UpdateNavButtons()
{
  btnBack->setEnabled(FFrame && FFrame->CanGoBack());
  btnForward->setEnabled(FFrame && FFrame->CanGoForward());
}

// FReloadMode changes together with the glyph, so ToggleReload can act on what the button shows.
void TAddressRow::UpdateReloadButton()
{
  if (!FFrame)
    return;
  const bool loading = FFrame->IsLoading();
  FReloadMode = loading ? rmStop : rmReload;
  btnReload->SetGlyph(loading ? IconFont::Glyph::Stop : IconFont::Glyph::Reload);
}

// The choice follows FReloadMode and not the tab's loading state at the moment of the click: if a
// load ends just before the press and the button still shows Stop, the click stops instead of
// starting an unwanted reload.
void TAddressRow::ToggleReload()
{
  if (!FFrame)
    return;
  if (FReloadMode == rmStop)
    FFrame->Browser()->Stop();
  else
    FFrame->Reload();
}

// Without a tab or a favorites store the star is the black outline. The test uses CurrentURL, not
// the ShownURL that the address text is made from.
void TAddressRow::UpdateFavoriteButton()
{
  const bool favorite = FFrame && FFavorites && FFavorites->IsFavorite(FFrame->CurrentURL());
  URLDisplay->btnFavorite->SetGlyph(favorite ? IconFont::Glyph::FilledStar : IconFont::Glyph::Star);
  URLDisplay->btnFavorite->SetGlyphColor(favorite ? FavoriteBlue : QColor(Qt::black));
}

// The icon is hidden when the tab has no TTabPasswords object.
void TAddressRow::UpdatePasswordButton()
{
  const TTabPasswords *passwords = TTabPasswords::Of(FFrame);
  URLDisplay->btnPasswords->setVisible(passwords && passwords->ShowsKeyIcon());
}

void TAddressRow::UpdateTranslateButton()
{
  if (FFrame)
    URLDisplay->btnTranslate->setVisible(FFrame->CanTranslate());
}

// The browser must be initialized before its zoom factor is read. A factor of 1.25 gives the hint
// "Lupa: 125 %"; %.0f rounds, so 1.1 shows as 110 in spite of its inexact binary value.
void TAddressRow::UpdateZoomIndicator()
{
  if (!FFrame || !FFrame->Browser()->Initialized())
    return;
  URLDisplay->btnZoom->setToolTip(QString::asprintf("Lupa: %.0f %%", FFrame->Browser()->ZoomFactor() * 100));
}

// Editing mode comes first, then the focus, then the selection, so that the first key typed
// replaces the whole address.
void TAddressRow::BeginAddressEditing()
{
  URLDisplay->BeginAddressEditing();
  URLDisplay->inlURL->setFocus(Qt::OtherFocusReason);
  URLDisplay->inlURL->selectAll();
}
