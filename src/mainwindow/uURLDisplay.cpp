/*
 * Runs the address bar, where two widgets take turns: inlURL for typing and reURLDisplay as a
 * read-only view that colours the address by its parts and the page's security. A click or a real
 * move of the focus calls BeginAddressEditing, which shows the edit and opens the omnibox overlay
 * for it. Return, paste and an accepted suggestion all end in Rules.SubmitAddressText. Closing the
 * overlay runs EndAddressEditing, which brings the coloured view back; cancelling takes that way
 * too, after restoring the page's own address.
 */
#include "mainwindow/uURLDisplay.h"

#include "address/uTarvoRouter.h"
#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "omnibox/uOmniboxOverlay.h"
#include "ui/uGlyphButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTextEdit>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>

namespace {

const QColor BarColor(0xED, 0xF2, 0xFA);
const QColor BarHoverColor(0xE1, 0xE6, 0xED);
const QColor EditingFrameColor(0x0B, 0x57, 0xD0);
const QColor ButtonHoverColor(0xCD, 0xD2, 0xD9);
constexpr char16_t TranslateGlyph = 0xF2B7;
constexpr int GlyphPixelSize = 13;
constexpr int AddressPixelSize = 14;
// The rounded panels: the frame lies 4 pixels inside the bar, the bar 2 pixels inside the frame.
constexpr int FrameInset = 4;
constexpr int FrameWidth = 2;
constexpr qreal CornerRadius = 15;
// Where QLineEdit starts its text, so the coloured display does not jump sideways.
constexpr int DisplayTextLeft = 2;

QFont AddressFont()
{
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(AddressPixelSize);
  return font;
}

TGlyphButton *GlyphButton(const QString &AName, char16_t AGlyph, QWidget *AParent)
{
  auto *button = new TGlyphButton(AParent);
  button->setObjectName(AName);
  button->SetGlyph(AGlyph);
  button->SetHoverColor(ButtonHoverColor);
  QFont font(IconFont::IconFontName());
  font.setPixelSize(GlyphPixelSize);
  button->setFont(font);
  return button;
}

// Colours of the settings file; system and special colours leave the display's own.
QColor SettingColor(TColor AColor, const QColor &ADefault)
{
  if (AColor & 0xFF000000)
    return ADefault;
  // TColor holds red in its lowest byte: 0x00D0570B gives red 0x0B, green 0x57 and blue 0xD0.
  return QColor(AColor & 0xFF, (AColor >> 8) & 0xFF, (AColor >> 16) & 0xFF);
}

// Internal addresses are tested first and get the secure style whatever AState says. A state
// without a case of its own ends up with the Unknown style, like pssUnknown.
const TURLSecurityStyle &StyleFor(const QString &AText, TPageSecurityState AState)
{
  const TURLSecurityStyles &styles = UserSetup().URLSecurityStyles;
  if (TTarvoRouter::IsInternal(AText))
    return styles.Secure;
  switch (AState) {
  case pssSecure:
    return styles.Secure;
  case pssInsecure:
    return styles.Insecure;
  case pssMixedContent:
    return styles.MixedContent;
  case pssInsecureForm:
    return styles.InsecureForm;
  case pssCertError:
    return styles.CertError;
  case pssUnknown:
    break;
  }
  return styles.Unknown;
}

// A part that is neither protocol nor domain takes the path's style. ADefault is used when the
// style's colour is not a plain RGB value.
QTextCharFormat PartFormat(const TURLSecurityStyle &AStyle, TURLPart APart, const QColor &ADefault)
{
  const TURLTextStyle &part = APart == upProtocol ? AStyle.Protocol
                              : APart == upDomain ? AStyle.Domain
                                                  : AStyle.Path;
  QTextCharFormat format;
  format.setForeground(SettingColor(part.Color, ADefault));
  format.setFontWeight(part.Style & fsBold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(part.Style & fsItalic);
  format.setFontUnderline(part.Style & fsUnderline);
  format.setFontStrikeOut(part.Style & fsStrikeOut);
  return format;
}

// Other modifiers may be held as well: Ctrl+Shift+V is also a paste, and PasteAndGo passes the
// full set on to the rules.
bool IsPaste(const QKeyEvent &AKey)
{
  return AKey.key() == Qt::Key_V && AKey.modifiers().testFlag(Qt::ControlModifier);
}

// The keys the address bar acts on itself, ahead of the window's shortcuts.
bool IsAddressKey(const QKeyEvent &AKey)
{
  return IsPaste(AKey) || AKey.key() == Qt::Key_Return || AKey.key() == Qt::Key_Enter ||
         AKey.key() == Qt::Key_Escape;
}

} // namespace

TURLDisplay::TURLDisplay(QWidget *AParent)
    : QWidget(AParent), pnlSecure(GlyphButton(QStringLiteral("pnlSecure"), IconFont::Glyph::Info, this)),
      inlURL(new QLineEdit(this)), reURLDisplay(new QTextEdit(this)),
      btnZoom(GlyphButton(QStringLiteral("btnZoom"), IconFont::Glyph::Zoom, this)),
      btnFavorite(GlyphButton(QStringLiteral("btnFavorite"), IconFont::Glyph::Star, this)),
      btnTranslate(GlyphButton(QStringLiteral("btnTranslate"), TranslateGlyph, this)),
      btnPasswords(GlyphButton(QStringLiteral("btnPasswords"), IconFont::Glyph::Key, this)),
      FOmnibox(new TfrmOmniboxOverlay(this)), FAddressBarColor(BarColor), FFrameColor(BarColor)
{
  setObjectName(QStringLiteral("pnlAddrBkg"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // The indicator is a plain white panel: no hover feedback.
  pnlSecure->SetNormalColor(Qt::white);
  pnlSecure->SetHoverColor(Qt::white);
  pnlSecure->SetDownColor(Qt::white);
  pnlSecure->setToolTip(QStringLiteral("Vyhledá text v poli adresy vyhledávačem Google (Ctrl+F)"));
  btnTranslate->hide();
  btnPasswords->hide();
  btnPasswords->setToolTip(QStringLiteral("Uložená hesla"));
  // The pressed signal comes before clicked, so open menus are closed before a button's own click
  // handler runs.
  for (TGlyphButton *button : {pnlSecure, btnZoom, btnFavorite, btnTranslate, btnPasswords})
    connect(button, &QAbstractButton::pressed, this, &TURLDisplay::CloseOpenMenus);
  connect(pnlSecure, &QAbstractButton::clicked, this, &TURLDisplay::ShowSecurityHint);

  inlURL->setObjectName(QStringLiteral("inlURL"));
  inlURL->setFrame(false);
  inlURL->setFont(AddressFont());
  inlURL->setPlaceholderText(QStringLiteral("Zadejte dotaz pro vyhledávač Google nebo adresu URL"));
  // Before the first tab: the search engine's home address.
  inlURL->setText(u"https://" + QUrl(UserSetup().General.SearchUri).host());

  reURLDisplay->setObjectName(QStringLiteral("reURLDisplay"));
  reURLDisplay->setReadOnly(true);
  reURLDisplay->setFrameShape(QFrame::NoFrame);
  reURLDisplay->setFont(AddressFont());
  reURLDisplay->setLineWrapMode(QTextEdit::NoWrap);
  reURLDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  reURLDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The Tab key passes over the coloured view; a click reaches its viewport, where the event
  // filter starts the editing.
  reURLDisplay->setFocusPolicy(Qt::ClickFocus);
  reURLDisplay->document()->setDocumentMargin(0);
  QPalette display = reURLDisplay->palette();
  display.setColor(QPalette::Base, BarColor);
  reURLDisplay->setPalette(display);
  reURLDisplay->hide();

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(FrameInset + FrameWidth, FrameInset + FrameWidth, FrameInset + FrameWidth,
                             FrameInset + FrameWidth);
  layout->setSpacing(0);
  layout->addWidget(pnlSecure);
  // Both text widgets get the stretch. A hidden widget takes no room in the layout, so the visible
  // one fills the width between the buttons.
  layout->addWidget(inlURL, 1);
  layout->addWidget(reURLDisplay, 1);
  layout->addWidget(btnTranslate);
  layout->addWidget(btnPasswords);
  layout->addWidget(btnZoom);
  layout->addWidget(btnFavorite);
  // This also fixes the height of both text widgets, from which the top margin of the coloured
  // text is worked out.
  SetButtonSize(QSize(32, 28));
  SetAddressBarColor(BarColor);

  // A QTextEdit gets its keys itself but its mouse events through the viewport, so both have to be
  // watched.
  for (QObject *watched : std::initializer_list<QObject *>{inlURL, reURLDisplay, reURLDisplay->viewport()})
    watched->installEventFilter(this);

  Rules.SetAddressText = [this](const QString &AText) { inlURL->setText(AText); };
  // The accepted text is stored before it is submitted, so an address that the rules set through
  // SetAddressText meanwhile is not overwritten.
  FOmnibox->OnAccept = [this](const QString &AText, Qt::KeyboardModifiers AShift) {
    FDisplayURLText = AText;
    inlURL->setText(AText);
    Rules.SubmitAddressText(AText, AShift);
  };
  FOmnibox->OnCancel = [this](TfrmOmniboxOverlay *) { CancelAddressEditing(); };
  // FDisplayURLText follows the overlay only during editing, while the suggestions are rebuilt
  // from the whole text on each change.
  FOmnibox->OnChange = [this](const QString &AText) {
    if (FUserEditingURL)
      FDisplayURLText = AText;
    FOmnibox->ShowSuggestions(BuildSuggestions(FHistory, FOmnibox->FaviconCache(), AText));
  };
  FOmnibox->OnClose = [this]() { EndAddressEditing(); };
}

TURLDisplay::~TURLDisplay() = default;

void TURLDisplay::SetFaviconCache(TFaviconCache *ACache)
{
  FOmnibox->SetFaviconCache(ACache);
}

// Null when no hook is set or the hook has no browser to give. Callers then work with an unknown
// security state and an empty address.
TBrowserFrame *TURLDisplay::ActiveBrowser() const
{
  return Rules.GetActiveBrowser ? Rules.GetActiveBrowser() : nullptr;
}

void TURLDisplay::CloseOpenMenus()
{
  if (CloseMenus)
    CloseMenus();
}

// Changes only the edit; the coloured view gets its text through RenderURLDisplay.
void TURLDisplay::UpdateAddressBar(const QString &aURL)
{
  inlURL->setText(AddressText::DisplayURL(aURL));
}

// An empty text leaves the last display standing. Nothing is redrawn when both address and
// security state are the same as last time, but a new state alone is enough to colour the same
// address again.
void TURLDisplay::RenderURLDisplay(const QString &AText)
{
  if (AText.isEmpty())
    return;
  const TBrowserFrame *frame = ActiveBrowser();
  const TPageSecurityState state = frame ? frame->SecurityState() : pssUnknown;
  if (AText == FLastRenderedURL && state == FLastRenderedSecurityState)
    return;
  FLastRenderedURL = AText;
  FLastRenderedSecurityState = state;

  // Removing the text keeps the root frame and with it the centring margins.
  QTextCursor cursor(reURLDisplay->document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  const TURLSecurityStyle &style = StyleFor(AText, state);
  const QColor text = reURLDisplay->palette().color(QPalette::Text);
  // The cursor moves along with each insertion, so the segments line up in order, each with its
  // own format.
  for (const TURLSegment &segment : AddressText::SplitURL(AText))
    cursor.insertText(segment.Text, PartFormat(style, segment.Part, text));
}

// One click can lead here twice, through FocusIn and MouseButtonPress, so a call during editing
// has to do no harm. The flag is set before the overlay opens, so a change reported while it opens
// already counts as editing.
void TURLDisplay::BeginAddressEditing()
{
  reURLDisplay->hide();
  inlURL->show();
  FUserEditingURL = true;
  FOmnibox->ShowFor(inlURL);
}

// With an empty or blank text nothing is ended: the edit stays visible with its placeholder and
// FUserEditingURL stays set.
void TURLDisplay::EndAddressEditing()
{
  if (inlURL->text().trimmed().isEmpty())
    return;
  FUserEditingURL = false;
  const QString text = AddressText::DisplayURL(inlURL->text());
  inlURL->setText(text);
  inlURL->setCursorPosition(0);
  FDisplayURLText = text;
  // Forgetting the last address forces a redraw; otherwise RenderURLDisplay would skip an address
  // that did not change.
  FLastRenderedURL.clear();
  RenderURLDisplay(text);
  reURLDisplay->show();
  inlURL->hide();
  SetAddressBarColor(BarColor);
}

// Drops the typed text and goes back to the address of the page shown, in its virtual form.
// Without an active browser the text is empty, so EndAddressEditing returns early and the edit
// stays visible.
void TURLDisplay::CancelAddressEditing()
{
  FUserEditingURL = false;
  TBrowserFrame *frame = ActiveBrowser();
  const QString text =
      frame ? AddressText::DisplayURL(TarvoRouter().ToVirtual(frame->ShownURL())) : QString();
  inlURL->setText(text);
  inlURL->show();
  RenderURLDisplay(text);
  if (frame)
    frame->setFocus();
  // Closing the overlay ends the editing: with an address the bar goes back to display mode.
  FOmnibox->CloseOverlay();
}

// Bar and frame get the same colour, which makes the frame invisible, so the editing colour has to
// be set after this call. The white indicator and the coloured view are left out and keep the
// colours given in the constructor.
void TURLDisplay::SetAddressBarColor(const QColor &AColor)
{
  FAddressBarColor = AColor;
  FFrameColor = AColor;
  QPalette edit = inlURL->palette();
  edit.setColor(QPalette::Base, AColor);
  inlURL->setPalette(edit);
  for (TGlyphButton *button : {btnZoom, btnFavorite, btnTranslate, btnPasswords})
    button->SetNormalColor(AColor);
  update();
}

void TURLDisplay::SetSecurityIndicator(char16_t AGlyph, const QColor &AColor, const QString &AHint)
{
  pnlSecure->SetGlyph(AGlyph);
  pnlSecure->SetGlyphColor(AColor);
  // The tool tip is also the store for the text that ShowSecurityHint displays.
  pnlSecure->setToolTip(AHint);
}

void TURLDisplay::SetButtonSize(const QSize &ASize)
{
  for (TGlyphButton *button : {pnlSecure, btnZoom, btnFavorite, btnTranslate, btnPasswords})
    button->setFixedSize(ASize);
  inlURL->setFixedHeight(ASize.height());
  reURLDisplay->setFixedHeight(ASize.height());
  CentreDisplayText();
}

// The bar is painted over the frame, leaving a ring of FrameWidth pixels around it. The layout
// margins add up the same two constants, 4 + 2 = 6, so the child widgets start exactly at the
// bar's edge; change them together.
void TURLDisplay::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF frame = QRectF(rect()).adjusted(FrameInset, FrameInset, -FrameInset, -FrameInset);
  painter.setBrush(FFrameColor);
  painter.drawRoundedRect(frame, CornerRadius, CornerRadius);
  painter.setBrush(FAddressBarColor);
  painter.drawRoundedRect(frame.adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth), CornerRadius,
                          CornerRadius);
}

void TURLDisplay::CentreDisplayText()
{
  QTextFrame *root = reURLDisplay->document()->rootFrame();
  QTextFrameFormat format = root->frameFormat();
  const int line = QFontMetrics(reURLDisplay->font()).height();
  // Half of the free height goes above the text: a widget of 28 pixels with a line of 18 gets a
  // margin of 5. The lower bound of 0 covers a line taller than the widget.
  format.setTopMargin(std::max(0, (reURLDisplay->height() - line) / 2));
  format.setLeftMargin(DisplayTextLeft);
  root->setFrameFormat(format);
}

bool TURLDisplay::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const QEvent::Type type = AEvent->type();
  if (AWatched == inlURL || AWatched == reURLDisplay) {
    // Accepting ShortcutOverride makes Qt send the key on as a normal KeyPress, which KeyDown then
    // handles. Without it a window shortcut on the same key would win.
    if (type == QEvent::ShortcutOverride && IsAddressKey(*static_cast<QKeyEvent *>(AEvent))) {
      AEvent->accept();
      return true;
    }
    if (type == QEvent::KeyPress)
      return KeyDown(AWatched, *static_cast<QKeyEvent *>(AEvent));
  }
  if (AWatched == inlURL)
    return EditEvent(AEvent);
  if (AWatched == reURLDisplay->viewport() && type == QEvent::MouseButtonPress) {
    CloseOpenMenus();
    BeginAddressEditing();
    return false;
  }
  return false;
}

// The result is false for each event, so the edit still handles it itself; only colours and the
// start of editing are added here.
bool TURLDisplay::EditEvent(QEvent *AEvent)
{
  switch (AEvent->type()) {
  case QEvent::Enter:
    // Hover colours are left alone while the edit has the focus, since SetAddressBarColor would
    // also wipe out the editing frame.
    if (!inlURL->hasFocus())
      SetAddressBarColor(BarHoverColor);
    break;
  case QEvent::Leave:
    if (!inlURL->hasFocus())
      SetAddressBarColor(BarColor);
    break;
  case QEvent::MouseButtonPress:
    CloseOpenMenus();
    // Only the frame changes here. It keeps this colour until SetAddressBarColor, for example from
    // EndAddressEditing, resets it.
    FFrameColor = EditingFrameColor;
    update();
    // Also when the edit has the focus already and so gets no focus event.
    if (static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton)
      BeginAddressEditing();
    break;
  case QEvent::FocusIn: {
    // Not when the window merely becomes active again: only a real move of the focus into the bar.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(AEvent)->reason();
    // PopupFocusReason is left out as well: a closing menu that hands the focus back must not open
    // the overlay.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      BeginAddressEditing();
    break;
  }
  default:
    break;
  }
  return false;
}

// True means the key is used up and does not reach the widget. Paste works from both text widgets,
// while Return and Escape act only in the edit.
bool TURLDisplay::KeyDown(QObject *AWatched, const QKeyEvent &AKey)
{
  if (IsPaste(AKey)) {
    PasteAndGo(AKey.modifiers());
    return true;
  }
  if (AWatched != inlURL)
    return false;
  switch (AKey.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    Rules.SubmitAddressText(inlURL->text(), AKey.modifiers());
    // With everything selected, the next typing replaces the submitted text.
    inlURL->selectAll();
    return true;
  case Qt::Key_Escape:
    CancelAddressEditing();
    return true;
  default:
    return false;
  }
}

// Submits the clipboard's text at once, without a stop for editing. A clipboard without text, such
// as one holding a picture, changes nothing, though KeyDown still uses up the key.
void TURLDisplay::PasteAndGo(Qt::KeyboardModifiers AShift)
{
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty())
    return;
  inlURL->setText(text);
  // Ctrl is held, so the pasted text gets its domain completed.
  Rules.SubmitAddressText(text, AShift);
  inlURL->selectAll();
}

// Shows the hint last set by SetSecurityIndicator, or the constructor's tool tip before that. The
// box is modal, so the call returns only after it is closed.
void TURLDisplay::ShowSecurityHint()
{
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                  u"Zabezpečení stránky:\n" + pnlSecure->toolTip(), QMessageBox::Ok, this);
  box.exec();
}
