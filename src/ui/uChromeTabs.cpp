/*
 * Lays out, paints and drives a strip of tabs with a new-tab button and, in title bar mode, the
 * window's minimise, maximise and close buttons. Relayout gives the tabs target places, and Tick
 * moves the drawn places towards them; painting uses the drawn values, hit testing the targets,
 * except for a tab being dragged. One timer serves sliding, hover fading and spinners, with a
 * slower tick when only spinners run. Mouse handlers turn a point into a part and a tab index
 * through HitTest. Clicks that close or open a tab just raise callbacks: the list grows and
 * shrinks through AddTab and DeleteTab.
 */
#include "ui/uChromeTabs.h"

#include "ui/uTabStripPainting.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QToolTip>
#include <QWindow>

#include <cmath>

namespace {

// Sizes at 96 dots per inch.
constexpr int MinTabWidth = 25;
constexpr int MaxTabWidth = 200;
// Neighbours share this strip, so n tabs of width w span n * w - (n - 1) * 15.
constexpr int TabOverlap = 15;
constexpr int ContentLeft = 18;
constexpr int ContentRight = 16;
constexpr int IconSize = 16;
constexpr int CloseSize = 16;
constexpr int Flare = 6; // the outward curve where a tab meets the toolbar
constexpr int TopRadius = 7;
constexpr int NewTabSize = 26;
constexpr int WindowButtonWidth = 46;
constexpr int DragAreaWidth = 40; // always left free to grab the window by

constexpr int SlideMs = 100; // tabs moving to their places
constexpr int FadeMs = 300;  // hover look fading in and out
constexpr int SpinnerTickMs = 50;
constexpr int SpinnerDelayMs = 250; // a spinner stands still this long before it turns
constexpr int FrameMs = 16; // tabs and hover looks in motion

const QColor ContainerTop(0x62, 0x92, 0xDE);
const QColor ContainerBottom(0x42, 0x71, 0xC9);
const QColor ActiveTabColor(Qt::white);
const QColor InactiveTabColor(0xCD, 0xD9, 0xE7);
const QColor HoverTabColor(0xE8, 0xEE, 0xF6);
const QColor ActiveText(0x20, 0x21, 0x24);
const QColor InactiveText(0x2B, 0x33, 0x45);
const QColor SpinnerColor(0x1A, 0x73, 0xE8);
const QColor CloseGlyph(0x5F, 0x63, 0x68);
const QColor WindowCloseHover(0xE8, 0x11, 0x23);

// Lays ATop with opacity AAlpha over ABottom: 1 gives ATop, 0 gives ABottom. The colours' own
// alpha is ignored and the result is opaque.
QColor Blend(const QColor &ATop, const QColor &ABottom, qreal AAlpha)
{
  return QColor::fromRgbF(ATop.redF() * AAlpha + ABottom.redF() * (1 - AAlpha),
                          ATop.greenF() * AAlpha + ABottom.greenF() * (1 - AAlpha),
                          ATop.blueF() * AAlpha + ABottom.blueF() * (1 - AAlpha));
}

} // namespace

TChromeTabs::TChromeTabs(QWidget *AParent) : QWidget(AParent)
{
  // Without tracking, moves arrive only while a button is held, and nothing would light up under
  // the mouse.
  setMouseTracking(true);
  // Holds because PaintBackground fills the whole widget on each paint; a part left out would show
  // stale pixels.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont caption(QStringLiteral("Segoe UI"));
  caption.setPixelSize(12);
  setFont(caption);
  FTimer.setInterval(FrameMs);
  connect(&FTimer, &QTimer::timeout, this, [this]() { Tick(); });
}

QSize TChromeTabs::sizeHint() const { return {S(400), S(30)}; }

// ---------------------------------------------------------------------------------------------
// Tabs

int TChromeTabs::AddTab(const QString &ACaption, QWidget *AData, int AImageIndex)
{
  TTab tab;
  tab.Caption = ACaption;
  tab.Data = AData;
  tab.ImageIndex = AImageIndex;
  // A new tab grows out of the place right after the last one.
  tab.X = FTabs.isEmpty() ? TabsLeft() : FTabs.last().TargetX + FTabs.last().TargetWidth - S(TabOverlap);
  tab.Width = S(TabOverlap) * 2;
  FTabs.append(tab);
  // The active index is left alone, so a caller who wants the new tab in front calls
  // SetActiveTabIndex with the index returned.
  Relayout(true);
  return int(FTabs.size()) - 1;
}

void TChromeTabs::DeleteTab(int AIndex)
{
  if (AIndex < 0 || AIndex >= FTabs.size())
    return;
  FTabs.removeAt(AIndex);
  // A drag in progress stays with its tab: it ends if that tab goes, and its index drops by one if
  // a tab to the left goes.
  if (FDragIndex == AIndex) {
    FDragIndex = -1;
    FDragging = false;
  } else if (FDragIndex > AIndex) {
    --FDragIndex;
  }
  // Hover and press hold indices into the old list, which may now mean other tabs.
  FHover = {};
  FPressed = {};
  const bool activeGone = AIndex == FActive;
  // With tabs 0 to 3 and 3 active, removing 0 makes it 2, the same tab; removing 3 itself also
  // makes it 2, now the left neighbour. Removing an active tab 1 keeps the 1, which is then the
  // former right neighbour. The last tab's removal leaves -1.
  if (AIndex < FActive || (activeGone && FActive >= FTabs.size()))
    --FActive;
  Relayout(true);
  // The callback also comes when FActive kept its number, since another tab now stands there.
  // Indices and layout are settled by then.
  if (activeGone && OnActiveTabChanged)
    OnActiveTabChanged();
}

// Finds the first tab holding AData, or -1. DragTo and the tab menu use the pointer to find a tab
// again after indices have shifted, so two tabs must not share one.
int TChromeTabs::IndexOfData(const QWidget *AData) const
{
  for (int i = 0; i < FTabs.size(); ++i)
    if (FTabs[i].Data == AData)
      return i;
  return -1;
}

QWidget *TChromeTabs::TabData(int AIndex) const
{
  return AIndex >= 0 && AIndex < FTabs.size() ? FTabs[AIndex].Data : nullptr;
}

QString TChromeTabs::TabCaption(int AIndex) const
{
  return AIndex >= 0 && AIndex < FTabs.size() ? FTabs[AIndex].Caption : QString();
}

void TChromeTabs::SetTabCaption(int AIndex, const QString &ACaption)
{
  if (AIndex < 0 || AIndex >= FTabs.size() || FTabs[AIndex].Caption == ACaption)
    return;
  FTabs[AIndex].Caption = ACaption;
  if (FSizeTabsByContent)
    Relayout(true);
  // A loading page's title comes in steps (its address first); each repaint of the strip is one
  // of the whole window, so a spinning tab's caption goes with the spinner's next step or stop.
  if (FTabs[AIndex].Spinning && FTimer.isActive())
    return;
  update();
}

int TChromeTabs::TabImageIndex(int AIndex) const
{
  return AIndex >= 0 && AIndex < FTabs.size() ? FTabs[AIndex].ImageIndex : -1;
}

void TChromeTabs::SetTabImageIndex(int AIndex, int AImageIndex)
{
  if (AIndex < 0 || AIndex >= FTabs.size())
    return;
  FTabs[AIndex].ImageIndex = AImageIndex;
  update();
}

bool TChromeTabs::TabSpinning(int AIndex) const
{
  return AIndex >= 0 && AIndex < FTabs.size() && FTabs[AIndex].Spinning;
}

void TChromeTabs::SetTabSpinning(int AIndex, bool ASpinning)
{
  if (AIndex < 0 || AIndex >= FTabs.size() || FTabs[AIndex].Spinning == ASpinning)
    return;
  FTabs[AIndex].Spinning = ASpinning;
  // A turn of a spinner repaints the whole window, page included, and most pages load within a
  // moment: the spinner shows at once but turns only if the load takes longer.
  if (ASpinning && !FTimer.isActive()) {
    // The first tick comes after 250 ms; Tick then changes the interval to the spinner's 50 ms or
    // to the frame rate.
    StartClock(SpinnerDelayMs);
  } else if (!ASpinning && CurrentAnimation() == TAnimation::None) {
    // Another tab may still spin, slide or fade on the same timer, so it stops only when none
    // does.
    FTimer.stop();
  }
  update();
}

void TChromeTabs::SetActiveTabIndex(int AIndex)
{
  // An index outside the list, or the one already active, changes nothing and raises no callback;
  // this also means the active tab cannot be unset from here.
  if (AIndex < 0 || AIndex >= FTabs.size() || AIndex == FActive)
    return;
  FActive = AIndex;
  update();
  if (OnActiveTabChanged)
    OnActiveTabChanged();
}

void TChromeTabs::SetImageSource(TImageSource ASource)
{
  FImageSource = std::move(ASource);
  update();
}

// ---------------------------------------------------------------------------------------------
// Options

void TChromeTabs::BeginUpdate() { ++FUpdateCount; }

void TChromeTabs::EndUpdate()
{
  // Calls nest, and the outermost one does the layout that was held back, without a slide. One
  // EndUpdate too many is ignored, so the count does not go below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FLayoutPending)
    Relayout(false);
}

void TChromeTabs::SetSizeTabsByContent(bool AValue)
{
  if (FSizeTabsByContent == AValue)
    return;
  FSizeTabsByContent = AValue;
  Relayout(true);
}

void TChromeTabs::SetTitleBarMode(bool AValue)
{
  if (FTitleBarMode == AValue)
    return;
  FTitleBarMode = AValue;
  Relayout(false);
}

void TChromeTabs::SetInactiveTabOpacity(int AValue)
{
  FInactiveOpacity = qBound(0, AValue, 255);
  update();
}

void TChromeTabs::SetSpinner(int AStep, int ASweep)
{
  FSpinnerStep = AStep;
  FSpinnerSweep = ASweep;
  update();
}

void TChromeTabs::SetHideImagesWhileSpinning(bool AValue)
{
  FHideImagesWhileSpinning = AValue;
  update();
}

void TChromeTabs::SetScale(qreal AScale)
{
  if (qFuzzyCompare(FScale, AScale))
    return;
  FScale = AScale;
  QFont caption = font();
  // The font has to change before the layout, because ContentWidth measures captions with it.
  caption.setPixelSize(S(12));
  setFont(caption);
  Relayout(false);
}

// ---------------------------------------------------------------------------------------------
// Layout

int TChromeTabs::TabTop() const { return S(5); }

int TChromeTabs::TabsLeft() const { return S(FTitleBarMode ? 8 : 4); }

int TChromeTabs::WindowButtonsWidth() const { return FTitleBarMode ? 3 * S(WindowButtonWidth) : 0; }

int TChromeTabs::TabsRightLimit() const
{
  // Room is kept at the right for the window buttons, the drag area and the new-tab button. With
  // the unscaled sizes in title bar mode, a width of 1000 leaves 1000 - 138 - 40 - 34 = 788.
  return width() - WindowButtonsWidth() - S(FTitleBarMode ? DragAreaWidth : 4) - S(NewTabSize + 8);
}

int TChromeTabs::ContentWidth(const TTab &ATab) const
{
  const int text = fontMetrics().horizontalAdvance(ATab.Caption);
  // Icon and close button are counted even if the tab shows neither. Unscaled this is 78 pixels
  // plus the text; PaintTab leaves the same 78 free, so a caption fits exactly unless the width
  // was bounded.
  return S(ContentLeft + IconSize + 6) + text + S(6 + CloseSize + ContentRight);
}

void TChromeTabs::Relayout(bool AAnimate)
{
  // Inside BeginUpdate and EndUpdate the wish is just noted; the targets stay as they were until
  // the outermost EndUpdate.
  if (FUpdateCount > 0) {
    FLayoutPending = true;
    return;
  }
  FLayoutPending = false;
  const int count = int(FTabs.size());
  const int overlap = S(TabOverlap);
  const int available = TabsRightLimit() - TabsLeft();
  QList<int> widths(count, 0);
  bool fitted = false;
  if (FSizeTabsByContent && count > 0) {
    int span = 0;
    for (int i = 0; i < count; ++i) {
      widths[i] = qBound(S(MinTabWidth), ContentWidth(FTabs[i]), S(MaxTabWidth));
      span += widths[i] - (i > 0 ? overlap : 0);
    }
    // Widths by content are used if the whole row fits; if not, the tabs all fall back to one
    // equal width below.
    fitted = span <= available;
  }
  if (!fitted && count > 0) {
    // Equal widths; the strip never scrolls, so tabs shrink down to the minimum.
    const int equal = qBound(S(MinTabWidth), (available + (count - 1) * overlap) / count, S(MaxTabWidth));
    widths.fill(equal);
  }
  qreal x = TabsLeft();
  for (int i = 0; i < count; ++i) {
    TTab &tab = FTabs[i];
    tab.TargetX = x;
    tab.TargetWidth = widths[i];
    x += widths[i] - overlap;
    // Without animation, or while the strip is hidden, the drawn place jumps to the target;
    // otherwise it stays behind for Tick to move.
    if (!AAnimate || !isVisible()) {
      tab.X = tab.TargetX;
      tab.Width = tab.TargetWidth;
    }
  }
  if (AAnimate && isVisible())
    StartAnimation();
  update();
}

void TChromeTabs::StartAnimation()
{
  if (FTimer.isActive()) {
    // Something moves now besides the spinners, which had the slower tick.
    if (FTimer.interval() != FrameMs)
      FTimer.start(FrameMs);
    return;
  }
  StartClock(FrameMs);
}

void TChromeTabs::StartClock(int AFirstTickMs)
{
  // Clock and FLastTick are reset together, or the first elapsed time in Tick would come out
  // negative.
  FClock.start();
  FLastTick = 0;
  FTimer.start(AFirstTickMs);
}

TChromeTabs::TAnimation TChromeTabs::CurrentAnimation() const
{
  TAnimation animation = TAnimation::None;
  for (int i = 0; i < FTabs.size(); ++i) {
    const TTab &tab = FTabs[i];
    const bool dragged = FDragging && i == FDragIndex;
    const qreal hoverTarget = (FHover.Index == i && FHover.Part != ptNone) ? 1 : 0;
    // Comparing floating-point values exactly works because Tick sets them equal to their targets
    // at the end. The dragged tab's X is left out, as the mouse holds it away from its target; its
    // width still counts.
    if ((!dragged && tab.X != tab.TargetX) || tab.Width != tab.TargetWidth || tab.Hover != hoverTarget)
      return TAnimation::Motion;
    if (tab.Spinning)
      animation = TAnimation::Spinners;
  }
  return animation;
}

void TChromeTabs::Tick()
{
  const qint64 now = FClock.elapsed();
  const qreal elapsed = qreal(now - FLastTick);
  FLastTick = now;
  // Exponential approach: about 95 % of the way after the slide time.
  const qreal slide = 1 - std::exp(-3.0 * elapsed / SlideMs);
  // The fade is linear: a 16 ms tick changes the look by about 0.05, and the full way takes 300
  // ms.
  const qreal fade = elapsed / FadeMs;
  // The approach by fractions would hardly ever arrive. Within half a pixel the value is set to
  // its target, which lets CurrentAnimation report the end and the timer stop.
  const qreal snap = 0.5;
  for (int i = 0; i < FTabs.size(); ++i) {
    TTab &tab = FTabs[i];
    if (!(FDragging && i == FDragIndex)) {
      tab.X += (tab.TargetX - tab.X) * slide;
      if (std::abs(tab.TargetX - tab.X) < snap)
        tab.X = tab.TargetX;
    }
    tab.Width += (tab.TargetWidth - tab.Width) * slide;
    if (std::abs(tab.TargetWidth - tab.Width) < snap)
      tab.Width = tab.TargetWidth;
    const qreal hoverTarget = (FHover.Index == i && FHover.Part != ptNone) ? 1 : 0;
    tab.Hover =
        tab.Hover < hoverTarget ? qMin(hoverTarget, tab.Hover + fade) : qMax(hoverTarget, tab.Hover - fade);
  }
  // FSpinnerStep is in degrees per 50 ms, whatever the real tick: a step of 30 after 100 ms adds
  // 60 degrees. One angle serves all the spinners, so they turn in step.
  FSpinnerAngle = std::fmod(FSpinnerAngle + FSpinnerStep * elapsed / SpinnerTickMs, 360.0);
  // A spinner steps once a tick of its own; a repaint of the strip is a repaint of the whole window,
  // page included, so spinners alone do not take the motion's frame rate.
  const TAnimation animation = CurrentAnimation();
  // The interval is set only when it differs, as setting it starts a running timer's wait anew.
  if (animation == TAnimation::None)
    FTimer.stop();
  else if (const int interval = animation == TAnimation::Spinners ? SpinnerTickMs : FrameMs;
           FTimer.interval() != interval)
    FTimer.setInterval(interval);
  update();
}

void TChromeTabs::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  // Without a slide, so that the tabs keep up while the window is being sized.
  Relayout(false);
}

void TChromeTabs::showEvent(QShowEvent *AEvent)
{
  QWidget::showEvent(AEvent);
  // The maximise button's look follows the window's state.
  if (FWatchedWindow != window()) {
    // The strip may sit in another window than at its last showing, so the filter leaves the old
    // one first.
    if (FWatchedWindow)
      FWatchedWindow->removeEventFilter(this);
    FWatchedWindow = window();
    FWatchedWindow->installEventFilter(this);
  }
  Relayout(false);
}

bool TChromeTabs::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FWatchedWindow && AEvent->type() == QEvent::WindowStateChange)
    update();
  return QWidget::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------------------------
// Geometry

QRect TChromeTabs::TabRect(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FTabs.size())
    return {};
  const TTab &tab = FTabs[AIndex];
  // Targets let a click land where a sliding tab is going, so hits do not depend on the moment. A
  // dragged tab is taken where the mouse has it.
  const qreal x = (FDragging && AIndex == FDragIndex) ? tab.X : tab.TargetX;
  return QRect(qRound(x), TabTop(), qRound(tab.TargetWidth), height() - TabTop());
}

QRect TChromeTabs::CloseButtonRectAt(qreal AX, qreal AWidth, bool AActive) const
{
  // Unscaled, icon and close button both fit from a tab width of 70: 18 + 16 for the edges, 16 +
  // 16 + 4 for the two and their gap. At 69 an active tab shows just the close button, in its
  // middle, and the others just the icon.
  const int left = qRound(AX) + S(ContentLeft);
  const int right = qRound(AX + AWidth) - S(ContentRight);
  const int size = S(CloseSize);
  const int top = TabTop() + (height() - TabTop() - size) / 2;
  // Narrow tabs keep the icon, the active one its close button instead.
  if (right - left >= size + S(IconSize + 4))
    return QRect(right - size, top, size, size);
  if (AActive && qRound(AWidth) >= S(20))
    return QRect(qRound(AX + (AWidth - size) / 2), top, size, size);
  return {};
}

QRect TChromeTabs::IconRectAt(qreal AX, qreal AWidth, bool AActive) const
{
  const int left = qRound(AX) + S(ContentLeft);
  const int right = qRound(AX + AWidth) - S(ContentRight);
  const int size = S(IconSize);
  const int top = TabTop() + (height() - TabTop() - size) / 2;
  // This limit meets the one in CloseButtonRectAt because IconSize and CloseSize are equal. If one
  // is changed, an active tab could show a close button without its icon, or the reverse, at
  // widths in between.
  if (right - left >= size + S(CloseSize + 4))
    return QRect(left, top, size, size);
  if (!AActive)
    return QRect(qRound(AX + (AWidth - size) / 2), top, size, size);
  return {};
}

QRect TChromeTabs::CloseButtonRect(int AIndex) const
{
  if (AIndex < 0 || AIndex >= FTabs.size())
    return {};
  const QRect tab = TabRect(AIndex);
  return CloseButtonRectAt(tab.x(), tab.width(), AIndex == FActive);
}

QRect TChromeTabs::NewTabButtonRect() const
{
  int left = TabsLeft();
  if (!FTabs.isEmpty())
    left = qRound(FTabs.last().TargetX + FTabs.last().TargetWidth) - S(Flare) + S(6);
  // The place follows the last tab's target, so the button stands at its final spot while the tabs
  // still slide.
  const int size = S(NewTabSize);
  return QRect(left, TabTop() + (height() - TabTop() - size) / 2, size, size);
}

QRect TChromeTabs::WindowButtonRect(TWindowButton AButton) const
{
  if (!FTitleBarMode)
    return {};
  const int buttonWidth = S(WindowButtonWidth);
  // The enum's value is the place from the left: in a width of 1000, unscaled, value 0 starts at
  // 1000 - 138 = 862 and value 2 at 954.
  return QRect(width() - (3 - int(AButton)) * buttonWidth, 0, buttonWidth, height());
}

int TChromeTabs::TabAt(const QPoint &APos) const
{
  // The active tab lies on top of its neighbours' overlapping edges.
  if (FActive >= 0 && TabRect(FActive).adjusted(S(Flare), 0, -S(Flare), 0).contains(APos))
    return FActive;
  // The flares are cut off on both sides, yet with an overlap of 15 and flares of 6 neighbours
  // still share 3 pixels. Going from the left gives these to the left tab, which is also painted
  // over the right one.
  for (int i = 0; i < FTabs.size(); ++i)
    if (TabRect(i).adjusted(S(Flare), 0, -S(Flare), 0).contains(APos))
      return i;
  return -1;
}

TChromeTabs::THit TChromeTabs::HitTest(const QPoint &APos) const
{
  if (FTitleBarMode) {
    if (WindowButtonRect(wbMinimize).contains(APos))
      return {ptMinimize, -1};
    if (WindowButtonRect(wbMaximize).contains(APos))
      return {ptMaximize, -1};
    if (WindowButtonRect(wbClose).contains(APos))
      return {ptWindowClose, -1};
  }
  const int index = TabAt(APos);
  // An index of 0 or more comes with ptTab and ptClose alone; the other parts carry -1. The mouse
  // handlers rely on this when they test just the index.
  if (index >= 0)
    return {CloseButtonRect(index).contains(APos) ? ptClose : ptTab, index};
  if (NewTabButtonRect().contains(APos))
    return {ptNewTab, -1};
  return {ptBackground, -1};
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TChromeTabs::SetHover(const THit &AHit)
{
  if (FHover == AHit)
    return;
  FHover = AHit;
  // Tick does the fading, so the timer must run after a change of hover; if there is nothing to
  // fade, it stops at its next tick.
  StartAnimation();
  update();
}

void TChromeTabs::leaveEvent(QEvent *AEvent)
{
  QWidget::leaveEvent(AEvent);
  SetHover({});
}

void TChromeTabs::mousePressEvent(QMouseEvent *AEvent)
{
  const THit hit = HitTest(AEvent->position().toPoint());
  FPressPos = AEvent->position().toPoint();
  if (AEvent->button() == Qt::MiddleButton) {
    // The middle button closes on the press, without waiting for the release.
    if (hit.Index >= 0 && OnCloseButtonClick)
      OnCloseButtonClick(hit.Index);
    return;
  }
  if (AEvent->button() == Qt::RightButton) {
    if (hit.Index >= 0) {
      SetActiveTabIndex(hit.Index);
      ShowTabMenu(hit.Index, AEvent->globalPosition().toPoint());
    }
    return;
  }
  if (AEvent->button() != Qt::LeftButton)
    return;
  FPressed = hit;
  switch (hit.Part) {
  case ptTab:
    SetActiveTabIndex(hit.Index);
    FDragIndex = hit.Index;
    FDragging = false;
    // Keeps the distance from the tab's drawn left edge, so that the same spot stays under the
    // mouse: a tab at 200 pressed at 230 gives 30, and with the mouse at 300 the tab is at 270.
    FDragGrab = AEvent->position().x() - FTabs[hit.Index].X;
    break;
  case ptBackground:
    // The press just arms the move; mouseMoveEvent starts it once the mouse has gone far enough,
    // so a plain click leaves the window still.
    FMovePending = FTitleBarMode;
    break;
  default:
    break;
  }
  update();
}

void TChromeTabs::mouseMoveEvent(QMouseEvent *AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  if (FMovingWindow) {
    // Reckoned in screen coordinates from the start of the move, since positions inside the strip
    // shift along with the window.
    window()->move(FWindowOrigin + AEvent->globalPosition().toPoint() - FMoveOrigin);
    return;
  }
  const bool leftHeld = AEvent->buttons() & Qt::LeftButton;
  const bool farEnough = (pos - FPressPos).manhattanLength() >= QApplication::startDragDistance();
  if (leftHeld && FMovePending && farEnough) {
    // The press is forgotten before the window system takes the mouse over, because the release
    // may then not arrive here.
    FMovePending = false;
    FPressed = {};
    QWindow *handle = window()->windowHandle();
    // Without a window manager that moves windows, the strip moves it itself.
    if (!handle || !handle->startSystemMove()) {
      FMovingWindow = true;
      FMoveOrigin = AEvent->globalPosition().toPoint();
      FWindowOrigin = window()->pos();
    }
    return;
  }
  // The distance counts for the start alone; once dragging, the tab follows the mouse back to
  // where it was pressed as well.
  if (leftHeld && FDragIndex >= 0 && (FDragging || farEnough)) {
    FDragging = true;
    DragTo(pos.x());
    return;
  }
  // With the left button held the hover stays as it was, so passing over other parts does not
  // light them up.
  if (!leftHeld)
    SetHover(HitTest(pos));
}

void TChromeTabs::DragTo(int AMouseX)
{
  TTab &dragged = FTabs[FDragIndex];
  const qreal lastRight = TabsRightLimit() + S(NewTabSize);
  // The inner qMax keeps the upper bound from falling below the lower one in a narrow strip, which
  // qBound requires.
  dragged.X = qBound<qreal>(TabsLeft(), AMouseX - FDragGrab,
                            qMax<qreal>(TabsLeft(), lastRight - dragged.TargetWidth));
  const qreal centre = dragged.X + dragged.TargetWidth / 2;
  int target = FDragIndex;
  // The tab changes places when its centre passes a neighbour's target centre. With widths of 100
  // and targets 8 and 93, the neighbour's centre is 143: the first tab at X 95 has its centre at
  // 145 and moves on. The loop lets one fast mouse move pass several tabs.
  while (target + 1 < FTabs.size() && centre > FTabs[target + 1].TargetX + FTabs[target + 1].TargetWidth / 2)
    ++target;
  while (target > 0 && centre < FTabs[target - 1].TargetX + FTabs[target - 1].TargetWidth / 2)
    --target;
  if (target != FDragIndex) {
    const int from = FDragIndex;
    // The move shifts indices, so the active tab is remembered by its page and looked up again
    // afterwards.
    const QWidget *active = TabData(FActive);
    FTabs.move(from, target);
    FActive = IndexOfData(active);
    FDragIndex = target;
    // The tabs passed over slide to their new targets, while the dragged one stays with the mouse,
    // because Tick leaves its X alone.
    Relayout(true);
    if (OnTabMoved)
      OnTabMoved(from, target);
  }
  update();
}

void TChromeTabs::mouseReleaseEvent(QMouseEvent *AEvent)
{
  if (AEvent->button() != Qt::LeftButton)
    return;
  // Press and drag are copied and cleared before a callback can run, so a handler that changes the
  // tabs meets no half-finished mouse state.
  const THit pressed = FPressed;
  const bool dragged = FDragging;
  FPressed = {};
  FMovePending = false;
  FMovingWindow = false;
  FDragIndex = -1;
  FDragging = false;
  if (dragged) {
    // The tab slides from where it was let go to its target, and a drag does not count as a click.
    Relayout(true);
    return;
  }
  const THit released = HitTest(AEvent->position().toPoint());
  update();
  // Part and tab index must both match, so sliding off a button before letting go cancels it. A
  // plain tab needs nothing here, as the press made it active.
  if (!(released == pressed))
    return;
  switch (pressed.Part) {
  case ptClose:
    if (OnCloseButtonClick)
      OnCloseButtonClick(pressed.Index);
    break;
  case ptNewTab:
    if (OnNewButtonClick)
      OnNewButtonClick();
    break;
  case ptMinimize:
    window()->showMinimized();
    break;
  case ptMaximize:
    ToggleMaximized();
    break;
  case ptWindowClose:
    window()->close();
    break;
  default:
    break;
  }
}

void TChromeTabs::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
  // Qt sends this event in place of the second press. Anywhere but on the background it is passed
  // on as a press, or fast clicks on close buttons would lose some.
  if (AEvent->button() == Qt::LeftButton && FBackgroundDblClickMaximise &&
      HitTest(AEvent->position().toPoint()).Part == ptBackground) {
    FMovePending = false;
    ToggleMaximized();
    return;
  }
  // A quick second click on a button is a click of its own.
  mousePressEvent(AEvent);
}

void TChromeTabs::ToggleMaximized()
{
  QWidget *form = window();
  if (form->isMaximized())
    form->showNormal();
  else
    form->showMaximized();
}

void TChromeTabs::ShowTabMenu(int AIndex, const QPoint &AGlobalPos)
{
  QMenu menu(this);
  // The menu runs its own event loop, in which tabs may come, go or move, so the actions hold on
  // to the page and look up its index when chosen. A page gone by then gives -1 and nothing
  // happens.
  QWidget *data = TabData(AIndex);
  menu.addAction(QStringLiteral("Nová karta"), this, [this]() {
    if (OnNewButtonClick)
      OnNewButtonClick();
  });
  menu.addSeparator();
  menu.addAction(QStringLiteral("Zavřít kartu"), this, [this, data]() {
    if (const int index = IndexOfData(data); index >= 0 && OnCloseButtonClick)
      OnCloseButtonClick(index);
  });
  QAction *others = menu.addAction(QStringLiteral("Zavřít ostatní karty"), this, [this, data]() {
    // The pages are gathered first because the callback may remove tabs from FTabs, which must not
    // happen while the list is being walked. Each index is looked up just before its use for the
    // same reason.
    QList<QWidget *> victims;
    for (const TTab &tab : FTabs)
      if (tab.Data != data)
        victims << tab.Data;
    for (QWidget *victim : victims)
      if (const int index = IndexOfData(victim); index >= 0 && OnCloseButtonClick)
        OnCloseButtonClick(index);
  });
  others->setEnabled(FTabs.size() > 1);
  menu.exec(AGlobalPos);
}

bool TChromeTabs::event(QEvent *AEvent)
{
  if (AEvent->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(AEvent);
    const THit hit = HitTest(help->pos());
    QString text;
    switch (hit.Part) {
    case ptTab:
      text = FTabs[hit.Index].Caption;
      break;
    case ptClose:
      text = QStringLiteral("Zavřít kartu");
      break;
    case ptNewTab:
      text = QStringLiteral("Nová karta");
      break;
    case ptMinimize:
      text = QStringLiteral("Minimalizovat");
      break;
    case ptMaximize:
      text = window()->isMaximized() ? QStringLiteral("Obnovit") : QStringLiteral("Maximalizovat");
      break;
    case ptWindowClose:
      text = QStringLiteral("Zavřít");
      break;
    default:
      break;
    }
    // A background point or an empty caption takes away a tip still showing from another part.
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, this);
    return true;
  }
  return QWidget::event(AEvent);
}

// ---------------------------------------------------------------------------------------------
// Painting

QPainterPath TChromeTabs::TabShape(qreal AX, qreal AWidth) const
{
  // The outline runs clockwise from the bottom left foot. The feet curve outwards by the flare, so
  // the straight sides stand that far inside the tab's width, the same inset that TabAt cuts off.
  const qreal flare = S(Flare);
  const qreal radius = S(TopRadius);
  const qreal top = TabTop();
  const qreal bottom = height();
  const qreal left = AX;
  const qreal right = AX + AWidth;
  QPainterPath path;
  path.moveTo(left, bottom);
  path.quadTo(left + flare, bottom, left + flare, bottom - flare);
  path.lineTo(left + flare, top + radius);
  path.quadTo(left + flare, top, left + flare + radius, top);
  path.lineTo(right - flare - radius, top);
  path.quadTo(right - flare, top, right - flare, top + radius);
  path.lineTo(right - flare, bottom - flare);
  path.quadTo(right - flare, bottom, right, bottom);
  path.closeSubpath();
  return path;
}

void TChromeTabs::PaintBackground(QPainter &APainter) const
{
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, ContainerTop);
  gradient.setColorAt(1, ContainerBottom);
  APainter.fillRect(rect(), gradient);
}

void TChromeTabs::PaintTab(QPainter &APainter, int AIndex) const
{
  const TTab &tab = FTabs[AIndex];
  const bool active = AIndex == FActive;
  // Painted from the drawn X and width, so a sliding tab appears on its way while TabRect already
  // gives its target.
  const QPainterPath shape = TabShape(tab.X, tab.Width);
  if (active) {
    APainter.fillPath(shape, ActiveTabColor);
  } else {
    // The inactive fill lies over the strip's gradient with its opacity; worked out here as an
    // opaque gradient so that overlapping edges of neighbours do not darken.
    const qreal alpha = FInactiveOpacity / 255.0;
    QColor top = Blend(InactiveTabColor, ContainerTop, alpha);
    QColor bottom = Blend(InactiveTabColor, ContainerBottom, alpha);
    top = Blend(HoverTabColor, top, tab.Hover);
    bottom = Blend(HoverTabColor, bottom, tab.Hover);
    QLinearGradient fill(0, TabTop(), 0, height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    APainter.fillPath(shape, fill);
    APainter.setPen(QPen(QColor(0x1E, 0x3F, 0x80, 110), 1));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawPath(shape);
  }

  const QRect close = CloseButtonRectAt(tab.X, tab.Width, active);
  QRect icon = IconRectAt(tab.X, tab.Width, active);
  if (!icon.isNull()) {
    // The spinner comes before the image, which is drawn over it unless images are hidden while
    // spinning.
    if (tab.Spinning)
      TabStripPainting::PaintSpinner(APainter, icon, FSpinnerAngle, FSpinnerSweep, FScale, SpinnerColor);
    if (FImageSource && tab.ImageIndex >= 0 && !(tab.Spinning && FHideImagesWhileSpinning))
      APainter.drawImage(icon, FImageSource(tab.ImageIndex));
  }
  // QRect::right() is the last pixel inside, hence the + 1. Unscaled, a tab at 0 with width 200
  // has its icon from 18 to 33 and its close button from 168, so the text gets 42 to 164, which is
  // 122 pixels.
  const int textLeft = icon.isNull() ? qRound(tab.X) + S(ContentLeft) : icon.right() + 1 + S(8);
  const int textRight = close.isNull() ? qRound(tab.X + tab.Width) - S(ContentRight) : close.left() - S(4);
  TabStripPainting::PaintFadingText(APainter, font(), devicePixelRatioF(), tab.Caption,
                                    QRect(textLeft, TabTop(), textRight - textLeft, height() - TabTop()),
                                    active ? ActiveText : InactiveText, S(24));

  if (!close.isNull()) {
    const bool hot = FHover.Part == ptClose && FHover.Index == AIndex;
    // The pressed look needs the press on this same tab's close button, not just on some close
    // button.
    const bool down = hot && FPressed == FHover;
    if (hot) {
      APainter.setPen(Qt::NoPen);
      APainter.setBrush(QColor(0, 0, 0, down ? 60 : 30));
      APainter.drawEllipse(close);
    }
    TabStripPainting::PaintCross(APainter, QRectF(close).center(), S(4) - 0.5, hot ? ActiveText : CloseGlyph,
                                 qMax<qreal>(1.2, 1.4 * FScale));
  }
}

void TChromeTabs::PaintNewTabButton(QPainter &APainter) const
{
  const QRect button = NewTabButtonRect();
  if (FHover.Part == ptNewTab) {
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(255, 255, 255, FPressed.Part == ptNewTab ? 80 : 45));
    APainter.drawEllipse(button);
  }
  const QPointF centre = QRectF(button).center();
  const qreal half = S(6);
  APainter.setPen(QPen(Qt::white, qMax<qreal>(1.5, 1.6 * FScale), Qt::SolidLine, Qt::RoundCap));
  APainter.drawLine(centre + QPointF(-half, 0), centre + QPointF(half, 0));
  APainter.drawLine(centre + QPointF(0, -half), centre + QPointF(0, half));
}

void TChromeTabs::PaintWindowButtons(QPainter &APainter) const
{
  const qreal pen = qMax<qreal>(1.0, FScale);
  const qreal half = S(5);
  const std::pair<TWindowButton, TPart> buttons[] = {
      {wbMinimize, ptMinimize}, {wbMaximize, ptMaximize}, {wbClose, ptWindowClose}};
  for (const auto &[button, part] : buttons) {
    const QRect area = WindowButtonRect(button);
    const bool hot = FHover.Part == part;
    const bool down = hot && FPressed.Part == part;
    if (hot) {
      QColor fill = part == ptWindowClose ? WindowCloseHover : QColor(255, 255, 255, down ? 70 : 40);
      if (part == ptWindowClose && down)
        fill = fill.darker(115);
      APainter.fillRect(area, fill);
    }
    const QPointF c = QRectF(area).center();
    APainter.setPen(QPen(Qt::white, pen));
    APainter.setBrush(Qt::NoBrush);
    switch (part) {
    case ptMinimize:
      APainter.drawLine(c + QPointF(-half, 0.5), c + QPointF(half, 0.5));
      break;
    case ptMaximize:
      if (window()->isMaximized()) {
        // Unscaled, with a pen of 1, the front square is 8 wide and runs from (-5, -3) to (3, 5)
        // around the centre. The polyline then draws just the part of the back square that sticks
        // out 2 pixels above and to the right.
        const qreal s = half * 1.6;
        APainter.drawRect(QRectF(c.x() - half, c.y() - half + 2 * pen, s, s));
        APainter.drawPolyline(QList<QPointF>{{c.x() - half + 2 * pen, c.y() - half + 2 * pen},
                                             {c.x() - half + 2 * pen, c.y() - half},
                                             {c.x() + half, c.y() - half},
                                             {c.x() + half, c.y() + half - 2 * pen},
                                             {c.x() - half + s, c.y() + half - 2 * pen}});
      } else {
        APainter.drawRect(QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half));
      }
      break;
    default:
      TabStripPainting::PaintCross(APainter, c, half, Qt::white, pen);
      break;
    }
  }
}

void TChromeTabs::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setFont(font());
  PaintBackground(painter);
  // Tabs further left lie over their right neighbours; the active and the dragged tab on top.
  for (int i = int(FTabs.size()) - 1; i >= 0; --i)
    if (i != FActive && !(FDragging && i == FDragIndex))
      PaintTab(painter, i);
  // The toolbar's top edge runs under the inactive tabs and stops at the active one.
  painter.setPen(QPen(QColor(0x1E, 0x3F, 0x80, 120), 1));
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  if (FActive >= 0)
    PaintTab(painter, FActive);
  // The press makes a tab active before it can be dragged, so the two differ only when the active
  // tab changes during the drag.
  if (FDragging && FDragIndex >= 0 && FDragIndex != FActive)
    PaintTab(painter, FDragIndex);
  PaintNewTabButton(painter);
  if (FTitleBarMode)
    PaintWindowButtons(painter);
}
