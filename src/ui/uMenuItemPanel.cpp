/*
 * Implements one row of a menu as a widget that paints its own background and holds child labels,
 * a switch or zoom buttons. The constructor creates the children the panel type needs, the setters
 * fill them, and LayOut places them again after each change of content or size. Spacers and
 * separators get no children, so the setters and LayOut test a child pointer and return early for
 * them. Mouse events change the background colour and are passed on to the callbacks and to the
 * attached action. Fonts, cursor and margins come from the user's design settings when the row is
 * built.
 */
#include "ui/uMenuItemPanel.h"

#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "app/uLogger.h"
#include "ui/ModernSwitch.h"
#include "ui/RoundedPanel.h"
#include "ui/uSystemColors.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int SideMargin = 3; // left and right of every row on its menu
constexpr int IconLeft = 8;
constexpr int TextMargin = 8;
constexpr int HKeyWidth = 72;
constexpr int RightMargin = 12;
constexpr int ZoomButtonSize = 32;
constexpr int ZoomButtonRadius = 12;

// Reads the size at each call, so a changed setting reaches only the fonts made afterwards.
QFont DesignFont(const QString &AFamily)
{
  QFont font(AFamily, UserSetup().Design.FontSize);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFont TextFont() { return DesignFont(QStringLiteral("Segoe UI")); }
QFont GlyphFont() { return DesignFont(IconFont::IconFontName()); }

Qt::CursorShape DesignCursor()
{
  return UserSetup().Design.Cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

// Gives the height of the row itself; the vertical menu margins are kept apart in FMargins and are
// not added here.
int RowHeight(TMenuPanelType AType)
{
  switch (AType) {
  case mptSpacer:
    return 2;
  case mptSeparator:
    return 1;
  case mptZoom:
    return TMenuItemPanel::ZoomRowHeight;
  default:
    return UserSetup().Design.MenuItemHeight;
  }
}

} // namespace

TMenuItemPanel::TMenuItemPanel(QWidget *AOwner, TMenuPanelType APanelType, bool AEnabled)
    : QWidget(AOwner), FPanelType(APanelType), FItemEnabled(AEnabled),
      FMargins(SideMargin, UserSetup().Design.MenuMargins, SideMargin, UserSetup().Design.MenuMargins),
      FColor(APanelType == mptSeparator ? SystemColor::Line : QColor(Qt::white))
{
  setFont(TextFont());
  setCursor(DesignCursor());
  resize(width(), RowHeight(APanelType));
  // These two types stay without labels. A null FTextLabel is what later tells SetMenuItem,
  // SetSwitchItemBitmap and LayOut to do nothing.
  if (APanelType == mptSpacer || APanelType == mptSeparator)
    return;

  FIconLabel = NewLabel(GlyphFont());
  FIconImage = new QLabel(this);
  FIconImage->setObjectName(QStringLiteral("FIconImage"));
  FIconImage->setAlignment(Qt::AlignCenter);
  FIconImage->resize(20, 20);
  FIconImage->hide();
  FTextLabel = NewLabel(TextFont());
  FIconLabel->setObjectName(QStringLiteral("FIconLabel"));
  FTextLabel->setObjectName(QStringLiteral("FTextLabel"));
  // Only these types get a label on the right, for a shortcut or a submenu mark; code that uses it
  // has to test the pointer.
  if (APanelType == mptCommand || APanelType == mptSubMenu) {
    FHKeyLabel = NewLabel(TextFont());
    FHKeyLabel->setObjectName(QStringLiteral("FHKeyLabel"));
    FHKeyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  if (APanelType == mptZoom) {
    FZoomOut = NewZoomButton(ZoomOutGlyph, QStringLiteral("Zmenšení textu"));
    FZoomOut->setObjectName(QStringLiteral("FZoomOut"));
    FZoomValue = NewLabel(TextFont());
    FZoomValue->setObjectName(QStringLiteral("FZoomValue"));
    FZoomValue->setAlignment(Qt::AlignCenter);
    FZoomValue->resize(56, ZoomButtonSize);
    FZoomIn = NewZoomButton(ZoomInGlyph, QStringLiteral("Zvětšení textu"));
    FZoomIn->setObjectName(QStringLiteral("FZoomIn"));
    FZoomSep = new QWidget(this);
    FZoomSep->setObjectName(QStringLiteral("FZoomSep"));
    FZoomSep->setAutoFillBackground(true);
    QPalette line = FZoomSep->palette();
    line.setColor(QPalette::Window, SystemColor::Line);
    FZoomSep->setPalette(line);
    FZoomSep->resize(2, ZoomButtonSize);
    FFullScr = NewZoomButton(FullScreenGlyph, QStringLiteral("Celá obrazovka (F11)"));
    FFullScr->setObjectName(QStringLiteral("FFullScr"));
  }
  SetLabelColor(AEnabled ? SystemColor::WindowText : SystemColor::Silver);
  LayOut();
}

QLabel *TMenuItemPanel::NewLabel(const QFont &AFont)
{
  auto *label = new QLabel(this);
  // Items carry names from outside (plugins, favorites): shown as text, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(AFont);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label->setAttribute(Qt::WA_TranslucentBackground);
  return label;
}

TRoundedPanel *TMenuItemPanel::NewZoomButton(char16_t AGlyph, const QString &AHint)
{
  auto *button = new TRoundedPanel(this);
  button->setFont(GlyphFont());
  button->SetCaption(IconFont::GlyphText(AGlyph));
  button->setToolTip(AHint);
  button->SetCornerRadius(ZoomButtonRadius);
  button->resize(ZoomButtonSize, ZoomButtonSize);
  return button;
}

void TMenuItemPanel::SetLabelColor(const QColor &AColor)
{
  // A row type may lack some of these labels, hence the null test. The zoom value is not in the
  // list and keeps its own colour.
  for (QLabel *label : {FIconLabel, FTextLabel, FHKeyLabel}) {
    if (!label)
      continue;
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, AColor);
    label->setPalette(colours);
  }
}

void TMenuItemPanel::SetColor(const QColor &AColor)
{
  FColor = AColor;
  update();
}

// Must agree with the colour the constructor starts with, because leaveEvent uses it to undo the
// hover tint.
QColor TMenuItemPanel::RestingColor() const
{
  return FPanelType == mptSeparator ? SystemColor::Line : QColor(Qt::white);
}

// Switches the row to its glyph icon and hides the picture; LayOut then places whichever of the
// two is not hidden. For a submenu AHotKey is drawn in the icon font, so it has to be a glyph and
// not plain text.
void TMenuItemPanel::SetMenuItem(const QString &AIcon, const QString &AText, const QString &AHotKey, bool IsSubMenu)
{
  if (!FTextLabel)
    return;
  FIconLabel->setText(AIcon);
  FTextLabel->setText(AText);
  FIconLabel->show();
  FIconImage->hide();
  if (FHKeyLabel) {
    if (IsSubMenu)
      FHKeyLabel->setFont(GlyphFont());
    FHKeyLabel->setText(AHotKey);
  }
  LayOut();
}

void TMenuItemPanel::SetSwitchItemBitmap(const QPixmap &ABitmap, const QString &AText, bool AChecked,
                                         std::function<void()> AOnToggle)
{
  // A row takes one switch: a second call changes nothing, neither the picture and text nor the
  // callback.
  if (!FTextLabel || FSwitch)
    return;
  FIconLabel->hide();
  FIconImage->show();
  // Kept at its original size, so that each layout scales from the source and repeated resizing
  // does not blur it.
  FBitmap = ABitmap;
  FTextLabel->setText(AText);
  FSwitch = new TModernSwitch(this);
  FSwitch->setObjectName(QStringLiteral("FSwitch"));
  FSwitch->resize(SwitchWidth, SwitchHeight);
  FSwitch->SetChecked(AChecked);
  FSwitch->OnChange = std::move(AOnToggle);
  // Qt does not show a child by itself when it is added to a parent that is already visible.
  FSwitch->show();
  LayOut();
}

void TMenuItemPanel::SetZoomItem(const QString &AIcon, const QString &AText, const QString &AZoomText,
                                 std::function<void()> AOnZoomIn, std::function<void()> AOnZoomOut,
                                 std::function<void()> AOnReset)
{
  if (!FZoomValue)
    return;
  FIconLabel->setText(AIcon);
  FTextLabel->setText(AText);
  FZoomValue->setText(AZoomText);
  FZoomIn->OnClick = std::move(AOnZoomIn);
  FZoomOut->OnClick = std::move(AOnZoomOut);
  FFullScr->OnClick = std::move(AOnReset);
  LayOut();
}

void TMenuItemPanel::SetZoomText(double AZoomFactor)
{
  if (!FZoomValue)
    return;
  // A factor of 1.25 is shown as "125 %". Each button goes disabled at its end of the range:
  // zooming in at 5.0, zooming out at 0.25.
  FZoomValue->setText(QString::asprintf("%.0f %%", AZoomFactor * 100));
  FZoomIn->setEnabled(AZoomFactor < 5.0);
  FZoomOut->setEnabled(AZoomFactor > 0.25);
}

void TMenuItemPanel::UpdateFromAction()
{
  if (!FAction)
    return;
  SetItemEnabled(FAction->isEnabled());
  setVisible(FAction->isVisible());
}

void TMenuItemPanel::SetAction(QAction *AAction)
{
  if (FAction == AAction)
    return;
  FAction = AAction;
  if (AAction)
    setEnabled(AAction->isEnabled());
}

void TMenuItemPanel::SetItemEnabled(bool AValue)
{
  FItemEnabled = AValue;
  if (AValue) {
    SetLabelColor(SystemColor::WindowText);
    setCursor(DesignCursor());
  } else {
    SetLabelColor(SystemColor::InactiveCaption);
    unsetCursor();
    // The row may be disabled while the mouse is over it, so the hover tint is removed here
    // without waiting for leaveEvent.
    FColor = Qt::white;
  }
  update();
}

void TMenuItemPanel::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  LayOut();
}

// Works from the left edge to textLeft and from the right edge to textRight, then gives the text
// what remains. It depends only on the current size and content, so it can be run any number of
// times.
void TMenuItemPanel::LayOut()
{
  if (!FTextLabel)
    return;
  const int w = width();
  const int h = height();
  int textLeft = IconLeft + TextMargin;
  // isHidden reports an explicit hide; isVisible would also be false for every child while the
  // menu itself is not yet shown.
  if (!FIconLabel->isHidden()) {
    FIconLabel->setGeometry(IconLeft, 0, FIconLabel->sizeHint().width(), h);
    textLeft = FIconLabel->geometry().right() + 1 + TextMargin;
  } else if (!FIconImage->isHidden()) {
    // In a row 30 high the side is 17 (17.4 rounded) and the top is 6. The picture covers x 8 to
    // 24, and as right() is the last pixel inside, the text starts at 24 + 1 + 8 = 33.
    const int side = int(std::lround(h * 0.58));
    FIconImage->setGeometry(IconLeft, (h - side) / 2, side, side);
    FIconImage->setPixmap(FBitmap.isNull() ? QPixmap()
                                           : FBitmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    textLeft = FIconImage->geometry().right() + 1 + TextMargin;
  }
  int textRight = w - TextMargin;
  if (FHKeyLabel) {
    // Longer shortcut texts ("Alt+klávesa šipka vlevo") widen the label rather than lose their start.
    const int hKeyWidth = qMax(HKeyWidth, FHKeyLabel->sizeHint().width());
    // With w = 300 and the minimum width of 72 the label starts at 216, and the text ends at 208.
    FHKeyLabel->setGeometry(w - RightMargin - hKeyWidth, 0, hKeyWidth, h);
    // An empty shortcut leaves its place to the text.
    if (!FHKeyLabel->text().isEmpty())
      textRight = FHKeyLabel->x() - TextMargin;
  }
  if (FSwitch) {
    FSwitch->move(w - FSwitch->width() - RightMargin, (h - FSwitch->height()) / 2);
    textRight = FSwitch->x() - TextMargin;
  }
  if (FZoomValue) {
    // The offsets are counted from the right edge and follow from the fixed child widths (32, 2,
    // 32, 56, 32) with 6 pixels between neighbours; the last button ends at w - 12. Changing one
    // width means recalculating every offset to its left.
    const int top = (h - ZoomButtonSize) / 2;
    FFullScr->move(w - 44, top);
    FZoomSep->move(w - 52, top);
    FZoomIn->move(w - 90, top);
    FZoomValue->move(w - 152, top);
    FZoomOut->move(w - 190, top);
    textRight = FZoomOut->x() - TextMargin;
  }
  // In a row too narrow for its right-hand parts the difference is negative, and the text gets
  // width 0.
  FTextLabel->setGeometry(textLeft, 0, qMax(0, textRight - textLeft), h);
}

void TMenuItemPanel::enterEvent(QEnterEvent *AEvent)
{
  QWidget::enterEvent(AEvent);
  // A zoom row takes no tint and raises no callbacks; leaveEvent skips it in the same way.
  if (FPanelType == mptZoom)
    return;
  if (OnMouseEnter)
    OnMouseEnter();
  // Spacers and separators keep their colour but still report the mouse through both callbacks.
  if (FPanelType != mptSpacer && FPanelType != mptSeparator)
    SetColor(SystemColor::Hover);
  if (OnSubMenuEnter)
    OnSubMenuEnter(this);
}

void TMenuItemPanel::leaveEvent(QEvent *AEvent)
{
  QWidget::leaveEvent(AEvent);
  if (FPanelType == mptZoom)
    return;
  SetColor(RestingColor());
  if (OnSubMenuLeave)
    OnSubMenuLeave(this);
}

void TMenuItemPanel::mousePressEvent(QMouseEvent *AEvent)
{
  // The press that activates the menu's window.
  if (!window()->isActiveWindow())
    LogFmt("MENUITEM | MOUSEACTIVATE | HWND=%llx", static_cast<unsigned long long>(quintptr(this)));
  AEvent->accept();
}

void TMenuItemPanel::mouseReleaseEvent(QMouseEvent *AEvent)
{
  AEvent->accept();
  LogFmt("MENUITEM | MOUSEUP | HWND=%llx", static_cast<unsigned long long>(quintptr(this)));
  // The handlers may close the menu: the row goes later, not now.
  const QPointer<TMenuItemPanel> self(this);
  if (OnItemClick)
    OnItemClick(this);
  // The order is OnItemClick, the action, then OnClick. Each may delete the row, so self is tested
  // before a member is read again. Only the left button triggers the action, while the two
  // callbacks run for any button.
  if (self && AEvent->button() == Qt::LeftButton && FAction && FAction->isEnabled())
    FAction->trigger();
  if (self && OnClick)
    OnClick();
}

void TMenuItemPanel::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), FColor);
}
