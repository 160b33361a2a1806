#pragma once
#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class TModernSwitch;
class TRoundedPanel;

// The kinds of menu rows; the numbers are the ones the log and the designs know them by.
enum TMenuPanelType : int {
  mptSpacer = 1,    // white, first and last row of every menu
  mptSeparator = 2, // a grey line
  mptCommand = 3,   // glyph, text, shortcut text
  mptSubMenu = 4,   // glyph, text, arrow
  mptZoom = 5,      // glyph, text, minus / percentage / plus / full screen
  mptSwitch = 6,    // picture, text, switch
};

// One row of a popup menu. It lives on its menu's row panel. A mouse release on it or on one of
// its labels logs, raises OnItemClick, runs the row's action when the left button was released
// and the action is enabled, and raises OnClick. Entering and leaving it tints it and raises the
// submenu events, except on the zoom row.
class TMenuItemPanel : public QWidget {
  Q_OBJECT
public:
  using TSubMenuEvent = std::function<void(TMenuItemPanel *AItem)>;
  using TItemEvent = std::function<void(TMenuItemPanel *AItem)>;

  // The row's own parts, by their glyphs.
  static constexpr char16_t ArrowGlyph = 0xE76C;
  static constexpr char16_t ZoomOutGlyph = 0xE949;
  static constexpr char16_t ZoomInGlyph = 0xE948;
  static constexpr char16_t FullScreenGlyph = 0xE9A6;
  static constexpr int ZoomRowHeight = 44;
  static constexpr int SwitchWidth = 42;
  static constexpr int SwitchHeight = 24;

  // Built for its type, sized from the design settings. AEnabled false draws the labels silver.
  TMenuItemPanel(QWidget *AOwner, TMenuPanelType APanelType, bool AEnabled);

  TMenuPanelType PanelType() const { return FPanelType; }
  // The space kept around the row on its menu: the design's menu margins above and below.
  QMargins Margins() const { return FMargins; }

  void SetMenuItem(const QString &AIcon, const QString &AText, const QString &AHotKey, bool IsSubMenu);
  // A picture in place of the glyph (a null picture leaves the place empty) and a switch, set to
  // AChecked before AOnToggle becomes its change handler, so building raises no change.
  void SetSwitchItemBitmap(const QPixmap &ABitmap, const QString &AText, bool AChecked,
                           std::function<void()> AOnToggle);
  void SetZoomItem(const QString &AIcon, const QString &AText, const QString &AZoomText,
                   std::function<void()> AOnZoomIn, std::function<void()> AOnZoomOut,
                   std::function<void()> AOnReset);
  // "125 %" for 1.25; plus only below 5.0, minus only above 0.25.
  void SetZoomText(double AZoomFactor);
  // Enabled and shown as the action is.
  void UpdateFromAction();

  QAction *Action() const { return FAction; }
  // A different action is stored and, when there is one, the row takes its enabled state.
  void SetAction(QAction *AAction);
  bool ItemEnabled() const { return FItemEnabled; }
  void SetItemEnabled(bool AValue);
  QColor Color() const { return FColor; }

  // The parts, for the menus and their tests. None where the row type has no such part.
  QLabel *IconLabel() const { return FIconLabel; }
  QLabel *IconImage() const { return FIconImage; }
  QLabel *TextLabel() const { return FTextLabel; }
  QLabel *HKeyLabel() const { return FHKeyLabel; }
  TModernSwitch *Switch() const { return FSwitch; }
  TRoundedPanel *ZoomIn() const { return FZoomIn; }
  TRoundedPanel *ZoomOut() const { return FZoomOut; }
  QLabel *ZoomValue() const { return FZoomValue; }
  TRoundedPanel *FullScreen() const { return FFullScr; }

  TItemEvent OnItemClick;    // every mouse release over the row
  std::function<void()> OnClick; // after the action
  std::function<void()> OnMouseEnter;
  TSubMenuEvent OnSubMenuEnter;
  TSubMenuEvent OnSubMenuLeave;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  QLabel *NewLabel(const QFont &AFont);
  TRoundedPanel *NewZoomButton(char16_t AGlyph, const QString &AHint);
  void SetLabelColor(const QColor &AColor);
  void SetColor(const QColor &AColor);
  QColor RestingColor() const;
  void LayOut();

  QLabel *FIconLabel = nullptr;
  QLabel *FIconImage = nullptr;
  QLabel *FTextLabel = nullptr;
  QLabel *FHKeyLabel = nullptr;
  TMenuPanelType FPanelType;
  TModernSwitch *FSwitch = nullptr;
  bool FItemEnabled = false;
  TRoundedPanel *FZoomIn = nullptr;
  TRoundedPanel *FZoomOut = nullptr;
  QLabel *FZoomValue = nullptr;
  QWidget *FZoomSep = nullptr;
  TRoundedPanel *FFullScr = nullptr;
  QPointer<QAction> FAction;
  QMargins FMargins;
  QColor FColor;
  QPixmap FBitmap; // the switch row's picture as given; shown scaled to the row
};
