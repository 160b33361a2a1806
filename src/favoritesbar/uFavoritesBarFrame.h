#pragma once
#include "favorites/FavoriteTypes.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QToolButton;
class TDropZone;
class TFaviconCache;
class TFavoriteTabButton;
class TFavoritesManager;

// The favorites bar under the address row: one button per link of the bar area, with a gap
// marker (drop zone) before each and one after the last. A left click opens the link (Ctrl: a new
// tab, Shift: a new window), a right click asks to edit it, dragging a button into a gap moves
// the favorite there and saves the favorites at once. When the buttons do not fit, two arrows and
// the mouse wheel scroll them smoothly.
//
// It watches the favorites manager and rebuilds itself after every change, always on a later pass
// of the event loop: the change may come from a handler of one of its own buttons (a drop, the edit
// dialog), which must not be deleted under it. Neither the manager nor the cache is owned; both
// must outlive the bar or be detached first. Main thread.
class TFavoritesBarFrame : public QWidget {
  Q_OBJECT
public:
  static constexpr int BarHeight = 28;
  static constexpr int ArrowWidth = 24;
  static constexpr int ScrollStep = 80;
  static constexpr int ScrollSpeed = 12;
  static constexpr int ScrollInterval = 15;

  using TFavoriteClickEvent = std::function<void(const QString &AURL, quint8 ABank, TFavoriteOpenMode AMode)>;
  using TFavoriteEditEvent = std::function<void(TFavoriteItem *AItem)>;

  explicit TFavoritesBarFrame(QWidget *AParent = nullptr);
  ~TFavoritesBarFrame() override;

  // Watches AManager (none: nothing more) instead of the manager attached before, and rebuilds.
  void AttachManager(TFavoritesManager *AManager, TFaviconCache *AFaviconCache);

  TFavoriteClickEvent OnFavoriteClick;
  TFavoriteEditEvent OnFavoriteEdit;

  // The buttons and the gap markers, left to right, as last built.
  QList<TFavoriteTabButton *> Buttons() const;
  QList<TDropZone *> DropZones() const;
  // The strip that holds them, moved to the left to scroll.
  QWidget *Strip() const { return pnlButtons; }
  QToolButton *LeftArrow() const { return btnLeft; }
  QToolButton *RightArrow() const { return btnRight; }

  // The buttons' icons as the favicon cache has them now.
  void RefreshIcons();

protected:
  void wheelEvent(QWheelEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void QueueRebuild();
  void Rebuild();
  void LayoutStrip();
  TFavoriteTabButton *AddButton(const TFavoriteItem &AItem);
  QImage IconFor(const QString &AURL) const;

  void ScrollLeft();
  void ScrollRight();
  void ScrollTo(int ATarget);
  void ScrollTick();
  void ApplyLimits();
  int MinimumLeft() const;

  void ButtonMouseDown(const TFavoriteTabButton *AButton, Qt::KeyboardModifiers AShift);
  void EditFavorite(const TFavoriteTabButton *AButton);
  TDropZone *ZoneAt(const QPoint &AGlobalPos) const;
  void DragMove(const QPoint &AGlobalPos);
  void DragEnd(const TFavoriteTabButton *AButton, const QPoint &AGlobalPos);
  void ClearHighlight();

  TFavoritesManager *FManager = nullptr;
  TFaviconCache *FFaviconCache = nullptr;
  QToolButton *const btnLeft;
  QWidget *const pnlViewport;
  QWidget *const pnlButtons;
  QToolButton *const btnRight;
  QTimer FScrollTimer;
  int FScrollTarget = 0;
  bool FRebuildQueued = false;
  // What the strip shows, left to right; the zones of a finished rebuild go later, not at once.
  QList<QPointer<QWidget>> FControls;
};
