#pragma once
#include "favorites/FavoriteTypes.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

// A rounded button with an icon and a caption: one favorite on the favorites bar, and an ordinary
// button elsewhere (OnClick). A left press followed by a move of 5 pixels or more starts a drag
// instead of a click; the owner follows the drag through OnDragMove and OnDragEnd. Main thread.
class TFavoriteTabButton : public QWidget {
  Q_OBJECT
public:
  static constexpr int DragDistance = 5;

  explicit TFavoriteTabButton(QWidget *AParent = nullptr);

  QString Caption() const { return FCaption; }
  // Re-measures (with AutoSize) and repaints.
  void SetCaption(const QString &ACaption);
  QString URL() const { return FURL; }
  void SetURL(const QString &AURL) { FURL = AURL; }
  // Kept with the favorite; not drawn.
  QString IconURL() const { return FIconURL; }
  void SetIconURL(const QString &AURL) { FIconURL = AURL; }
  quint8 Bank() const { return FBank; }
  void SetBank(quint8 ABank) { FBank = ABank; }
  TFavoriteItemType ItemType() const { return FItemType; }
  void SetItemType(TFavoriteItemType AType) { FItemType = AType; }
  // The identifier of the favorite the button stands for.
  int FavoriteID() const { return FFavoriteID; }
  void SetFavoriteID(int AID) { FFavoriteID = AID; }
  QImage Icon() const { return FIcon; }
  void SetIcon(const QImage &AIcon);

  QColor NormalColor() const { return FNormalColor; }
  void SetNormalColor(const QColor &AColor);
  QColor HoverColor() const { return FHoverColor; }
  void SetHoverColor(const QColor &AColor);
  QColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(const QColor &AColor);
  QColor HoverBorderColor() const { return FHoverBorderColor; }
  void SetHoverBorderColor(const QColor &AColor);
  int RoundedRadius() const { return FCornerRadius; }
  void SetRoundedRadius(int ARadius);
  // Width follows the caption: its text width + 56, or 40 without a caption.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValue);
  bool Border() const { return FBorder; }
  void SetBorder(bool AValue);

  bool Hover() const { return FHover; }
  bool Dragging() const { return FDragging; }
  // The button's place among its parent's children at the last left press.
  int ButtonIndex() const { return FButtonIndex; }

  // A left click (press and release without a drag), with the keys held at the release; then OnClick.
  std::function<void(TFavoriteTabButton *ASender, Qt::KeyboardModifiers AShift, const QPoint &APos)> OnMouseDown;
  std::function<void()> OnClick;
  // A right click.
  std::function<void(TFavoriteTabButton *ASender)> OnEditFavorite;
  // While a drag runs: the pointer at AGlobalPos; at its end, dropped there.
  std::function<void(TFavoriteTabButton *ASender, const QPoint &AGlobalPos)> OnDragMove;
  std::function<void(TFavoriteTabButton *ASender, const QPoint &AGlobalPos)> OnDragEnd;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
  void AdjustWidth();

  QString FCaption;
  QString FURL;
  QString FIconURL;
  quint8 FBank = 0;
  TFavoriteItemType FItemType = TFavoriteItemType::fitFolder;
  int FFavoriteID = 0;
  QImage FIcon;
  bool FHover = false;
  QColor FNormalColor = Qt::white;
  QColor FHoverColor = QColor(0xE6, 0xE6, 0xE6);
  QColor FBorderColor = QColor(0x1A, 0x73, 0xE8);
  QColor FHoverBorderColor = QColor(0x0F, 0x64, 0xD2);
  int FCornerRadius = 10;
  bool FAutoSize = false;
  bool FBorder = false;
  int FButtonIndex = -1;
  QPoint FMouseDownPos;
  bool FLeftDown = false;
  bool FDragging = false;
};
