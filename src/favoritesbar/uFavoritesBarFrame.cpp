/*
 * Shows the links of the bar area as a strip of buttons and gap markers inside a clipping
 * viewport, and scrolls by moving the strip to negative x. A change reported by the manager queues
 * a rebuild, which replaces the controls, lays them out from left to right and then fits the
 * position and the arrows to the width. Button events come back through callbacks: a press opens
 * the link, a drag lights the gap under the pointer, and a drop hands that gap's index to the
 * manager and saves. Buttons carry the favorite's identifier, not a pointer, so each action looks
 * the item up afresh.
 */
#include "favoritesbar/uFavoritesBarFrame.h"

#include "app/uAppSettings.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "favorites/uFavoritesManager.h"
#include "favoritesbar/FavoriteTabButton.h"
#include "favoritesbar/uDropZone.h"
#include "platform/uPlatform.h"
#include "ui/uToolTipText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The space after a gap marker; marker and space together are the gap a button is dropped into.
constexpr int ZoneSpacing = 4;
constexpr int ButtonHeight = 24;

// An arrow starts hidden; ApplyLimits shows it once there is something to scroll to on its side.
// Without a focus policy a click on it leaves the keyboard focus where it was.
QToolButton *ArrowButton(QWidget *AParent, const char *AName, const QString &ACaption)
{
  auto *button = new QToolButton(AParent);
  button->setObjectName(QString::fromLatin1(AName));
  button->setText(ACaption);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedWidth(TFavoritesBarFrame::ArrowWidth);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  button->hide();
  return button;
}

void MakeWhite(QWidget *AWidget)
{
  QPalette colours = AWidget->palette();
  colours.setColor(QPalette::Window, Qt::white);
  AWidget->setPalette(colours);
  AWidget->setAutoFillBackground(true);
}

} // namespace

// The initialisers run in the order of the members' declaration: pnlViewport has to stay declared
// before pnlButtons, which takes it as its parent.
TFavoritesBarFrame::TFavoritesBarFrame(QWidget *AParent)
    : QWidget(AParent), btnLeft(ArrowButton(this, "btnLeft", QStringLiteral("◀"))), pnlViewport(new QWidget(this)),
      pnlButtons(new QWidget(pnlViewport)), btnRight(ArrowButton(this, "btnRight", QStringLiteral("▶")))
{
  setObjectName(QStringLiteral("FavoritesBar"));
  setFixedHeight(BarHeight);
  MakeWhite(this);
  pnlViewport->setObjectName(QStringLiteral("pnlViewport"));
  MakeWhite(pnlViewport);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  MakeWhite(pnlButtons);
  // The strip depends on the size of the viewport, not of the bar: the viewport also changes its
  // width when an arrow comes or goes.
  pnlViewport->installEventFilter(this);

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(btnLeft);
  row->addWidget(pnlViewport, 1);
  row->addWidget(btnRight);

  connect(btnLeft, &QToolButton::clicked, this, &TFavoritesBarFrame::ScrollLeft);
  connect(btnRight, &QToolButton::clicked, this, &TFavoritesBarFrame::ScrollRight);
  FScrollTimer.setInterval(ScrollInterval);
  connect(&FScrollTimer, &QTimer::timeout, this, &TFavoritesBarFrame::ScrollTick);
}

TFavoritesBarFrame::~TFavoritesBarFrame()
{
  // The registered callback holds this pointer, so it must not outlive the bar.
  if (FManager)
    FManager->UnregisterObserver(this);
}

void TFavoritesBarFrame::AttachManager(TFavoritesManager *AManager, TFaviconCache *AFaviconCache)
{
  if (FManager)
    FManager->UnregisterObserver(this);
  FFaviconCache = AFaviconCache;
  FManager = AManager;
  if (!FManager)
    return;
  // Later changes go through the queue, but the first build runs at once, so the buttons exist
  // when this returns.
  FManager->RegisterObserver(this, [this]() { QueueRebuild(); });
  Rebuild();
}

QList<TFavoriteTabButton *> TFavoritesBarFrame::Buttons() const
{
  QList<TFavoriteTabButton *> buttons;
  for (const QPointer<QWidget> &control : FControls)
    if (auto *button = qobject_cast<TFavoriteTabButton *>(control.data()))
      buttons << button;
  return buttons;
}

QList<TDropZone *> TFavoritesBarFrame::DropZones() const
{
  QList<TDropZone *> zones;
  for (const QPointer<QWidget> &control : FControls)
    if (auto *zone = qobject_cast<TDropZone *>(control.data()))
      zones << zone;
  return zones;
}

// ---------------------------------------------------------------------------------------------
// Building

void TFavoritesBarFrame::QueueRebuild()
{
  // Several changes within one pass of the event loop end in a single rebuild.
  if (FRebuildQueued)
    return;
  FRebuildQueued = true;
  // With the bar as the context object the call is dropped if the bar is destroyed first. The flag
  // is cleared before the rebuild, so a change reported during it queues another one.
  QTimer::singleShot(0, this, [this]() {
    FRebuildQueued = false;
    Rebuild();
  });
}

void TFavoritesBarFrame::Rebuild()
{
  // No painting until the new strip is in place, otherwise the half-built state could flicker.
  pnlViewport->setUpdatesEnabled(false);
  // A button may still be inside one of its handlers: it goes on a later pass.
  for (const QPointer<QWidget> &control : std::as_const(FControls))
    if (control) {
      control->hide();
      control->deleteLater();
    }
  FControls.clear();
  // The strip returns to its left end, so an animation towards a target of the old strip must not
  // go on.
  FScrollTimer.stop();
  pnlButtons->move(0, 0);
  if (FManager) {
    const TFavoriteItemList &items = FManager->GetBarItems();
    for (int i = 0; i < int(items.size()); ++i) {
      // Folders have no button, but their places count among the gaps.
      if (!items[size_t(i)]->IsLink())
        continue;
      // The marker gets the index in the whole list: for a link, a folder and a link the markers
      // carry 0, 2 and, after the loop, 3.
      FControls << new TDropZone(pnlButtons, i) << AddButton(*items[size_t(i)]);
    }
    FControls << new TDropZone(pnlButtons, int(items.size()));
  }
  LayoutStrip();
  // Widgets added to a parent that is already visible stay hidden until shown; they are laid out
  // first, so none appears in the corner.
  for (const QPointer<QWidget> &control : std::as_const(FControls))
    control->show();
  pnlViewport->setUpdatesEnabled(true);
  pnlViewport->update();
  ApplyLimits();
}

TFavoriteTabButton *TFavoritesBarFrame::AddButton(const TFavoriteItem &AItem)
{
  auto *button = new TFavoriteTabButton(pnlButtons);
  button->SetFavoriteID(AItem.ID);
  button->resize(button->width(), ButtonHeight);
  button->SetRoundedRadius(ButtonHeight / 2);
  button->SetAutoSize(true);
  button->SetBorder(false);
  button->setCursor(UserSetup().Design.Cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  button->SetCaption(AItem.Title);
  button->SetURL(AItem.URL);
  button->SetBank(AItem.Bank);
  button->SetItemType(AItem.ItemType);
  button->setToolTip(ToolTipText::Plain(AItem.Title + u'\n' + AItem.URL + u"\nBank: " + QString::number(AItem.Bank)));
  button->SetIcon(IconFor(AItem.URL));
  button->OnMouseDown = [this](TFavoriteTabButton *ASender, Qt::KeyboardModifiers AShift, const QPoint &) {
    ButtonMouseDown(ASender, AShift);
  };
  button->OnEditFavorite = [this](TFavoriteTabButton *ASender) { EditFavorite(ASender); };
  button->OnDragMove = [this](TFavoriteTabButton *, const QPoint &AGlobalPos) { DragMove(AGlobalPos); };
  button->OnDragEnd = [this](TFavoriteTabButton *ASender, const QPoint &AGlobalPos) { DragEnd(ASender, AGlobalPos); };
  return button;
}

// Tries the icon of the address, then the default page icon. An index outside the image list
// counts as no icon, and a clear 16 x 16 image is the last resort, so the result is never null.
QImage TFavoritesBarFrame::IconFor(const QString &AURL) const
{
  if (FFaviconCache) {
    const TImageList *images = FFaviconCache->Images();
    for (const int index : {FFaviconCache->GetIconIndex(AURL), FFaviconCache->DefaultPageIconIndex()})
      if (index >= 0 && index < images->Count())
        return images->Image(index);
  }
  QImage empty(16, 16, QImage::Format_ARGB32);
  empty.fill(Qt::transparent);
  return empty;
}

// Changes the images in place, so the buttons and the scroll position survive, unlike in a
// rebuild.
void TFavoritesBarFrame::RefreshIcons()
{
  for (TFavoriteTabButton *button : Buttons())
    button->SetIcon(IconFor(button->URL()));
}

// Places the controls one after another and makes the strip as wide as their sum. With a single
// button 100 wide the markers stand at 0 and 108, the button at 8, and the strip is 116 wide.
void TFavoritesBarFrame::LayoutStrip()
{
  const int height = pnlViewport->height();
  int x = 0;
  for (const QPointer<QWidget> &control : std::as_const(FControls)) {
    if (qobject_cast<TDropZone *>(control.data())) {
      control->setGeometry(x, 2, TDropZone::ZoneWidth, qMax(0, height - 4));
      x += TDropZone::ZoneWidth + ZoneSpacing;
    } else {
      control->move(x, (height - control->height()) / 2);
      x += control->width();
    }
  }
  pnlButtons->resize(x, height);
}

bool TFavoritesBarFrame::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == pnlViewport && AEvent->type() == QEvent::Resize) {
    LayoutStrip();
    pnlButtons->move(pnlButtons->x(), (pnlViewport->height() - pnlButtons->height()) / 2);
    ApplyLimits();
  }
  // The resize is only watched; the viewport still gets it.
  return QWidget::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

int TFavoritesBarFrame::MinimumLeft() const { return qMin(0, pnlViewport->width() - pnlButtons->width()); }

// The step counts from where the strip is now, not from the target of a running animation.
void TFavoritesBarFrame::ScrollLeft() { ScrollTo(qMin(pnlButtons->x() + ScrollStep, 0)); }

// With a viewport of 300 and a strip of 500 the strip cannot go below -200: from -160 the target
// is max(-240, -200) = -200. A strip that fits gives a positive value here, which ScrollTo cuts to
// 0.
void TFavoritesBarFrame::ScrollRight()
{
  ScrollTo(qMax(pnlButtons->x() - ScrollStep, pnlViewport->width() - pnlButtons->width()));
}

void TFavoritesBarFrame::ScrollTo(int ATarget)
{
  // A target beyond the limits would never be reached.
  FScrollTarget = qBound(MinimumLeft(), ATarget, 0);
  // A running animation goes on towards the new target.
  if (!FScrollTimer.isActive())
    FScrollTimer.start();
}

// One frame of the animation: at most 12 pixels either way. A full step of 80 takes six frames of
// 12 and a last one of 8.
void TFavoritesBarFrame::ScrollTick()
{
  const int left = pnlButtons->x();
  const int step = qBound(-ScrollSpeed, FScrollTarget - left, ScrollSpeed);
  pnlButtons->move(left + step, pnlButtons->y());
  // The step is cut to the distance left, so the target is met exactly and this comparison is
  // enough to stop.
  if (left + step == FScrollTarget)
    FScrollTimer.stop();
  ApplyLimits();
}

// Keeps the strip from leaving a blank at either end and shows the arrows that lead somewhere. An
// arrow that comes or goes changes the viewport's width through the row layout, and the resize
// that follows brings control here again through eventFilter.
void TFavoritesBarFrame::ApplyLimits()
{
  int left = pnlButtons->x();
  const int viewport = pnlViewport->width();
  const int strip = pnlButtons->width();
  if (left < viewport - strip)
    left = viewport - strip;
  // This limit has to come second: a strip of 200 in a viewport of 300 is first pushed to 100 and
  // must end at 0, aligned to the left.
  if (left > 0)
    left = 0;
  pnlButtons->move(left, pnlButtons->y());
  btnLeft->setVisible(left < 0);
  btnRight->setVisible(left + strip > viewport);
}

void TFavoritesBarFrame::wheelEvent(QWheelEvent *AEvent)
{
  if (AEvent->angleDelta().y() > 0)
    ScrollLeft();
  else
    ScrollRight();
  // Accepted even at the end of the strip, so the wheel does not go on to the parent widget.
  AEvent->accept();
}

// ---------------------------------------------------------------------------------------------
// Clicks and dragging

void TFavoritesBarFrame::ButtonMouseDown(const TFavoriteTabButton *AButton, Qt::KeyboardModifiers AShift)
{
  // With both keys held, Shift wins.
  TFavoriteOpenMode mode = TFavoriteOpenMode::fomCurrent;
  if (AShift & Qt::ShiftModifier)
    mode = TFavoriteOpenMode::fomNewWindow;
  else if (AShift & Qt::ControlModifier)
    mode = TFavoriteOpenMode::fomNewTab;
  if (OnFavoriteClick)
    OnFavoriteClick(AButton->URL(), AButton->Bank(), mode);
}

void TFavoritesBarFrame::EditFavorite(const TFavoriteTabButton *AButton)
{
  if (!FManager)
    return;
  // The favorite may have gone since the button was built, as the rebuild comes later.
  if (TFavoriteItem *item = FManager->FindByID(AButton->FavoriteID()); item && OnFavoriteEdit)
    OnFavoriteEdit(item);
}

// The gap under a point on the screen, or null. The viewport is tested first because markers
// scrolled out of sight still have a place on the strip.
TDropZone *TFavoritesBarFrame::ZoneAt(const QPoint &AGlobalPos) const
{
  if (!pnlViewport->rect().contains(pnlViewport->mapFromGlobal(AGlobalPos)))
    return nullptr;
  const QPoint onStrip = pnlButtons->mapFromGlobal(AGlobalPos);
  // The target is larger than the visible marker: it takes in the space after it and the 2 pixels
  // above and below. A marker at x = 108 accepts 108 to 115.
  for (TDropZone *zone : DropZones())
    if (zone->geometry().adjusted(0, -2, ZoneSpacing, 2).contains(onStrip))
      return zone;
  return nullptr;
}

void TFavoritesBarFrame::ClearHighlight()
{
  for (TDropZone *zone : DropZones())
    zone->SetHighlighted(false);
}

void TFavoritesBarFrame::DragMove(const QPoint &AGlobalPos)
{
  TDropZone *zone = ZoneAt(AGlobalPos);
  if (zone) {
    // Only the bar's own buttons are ever dragged here, so every zone accepts.
    Platform::DebugOutput(QStringLiteral("ZONE OVER"));
    Platform::DebugOutput(QStringLiteral("ZONE OVER ACCEPTED"));
  }
  // All markers are cleared first, so at most one is lit, and none when the pointer is over a
  // button or outside the bar.
  ClearHighlight();
  if (zone)
    zone->SetHighlighted(true);
}

// A drop outside a gap changes nothing but the highlight.
void TFavoritesBarFrame::DragEnd(const TFavoriteTabButton *AButton, const QPoint &AGlobalPos)
{
  TDropZone *zone = ZoneAt(AGlobalPos);
  ClearHighlight();
  if (!zone || !FManager)
    return;
  TFavoriteItem *item = FManager->FindByID(AButton->FavoriteID());
  if (!item)
    return;
  // The index counts the list as it was when the bar was built, with the folders and the dragged
  // favorite itself still in their places.
  FManager->MoveItem(item, nullptr, zone->GapIndex());
  // A failed save is only logged; the move is not taken back here.
  if (!FManager->Save())
    Platform::DebugOutput(QStringLiteral("FAVORITES | SAVE FAILED | ") + FManager->FileName());
}
