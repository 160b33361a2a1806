#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

class QPainter;
class QPainterPath;

// The tab strip of the main window: tabs with a page icon (or a loading spinner), a title and a
// close button, overlapping like the tabs of a desktop browser, a button for a new tab right
// after the last tab, and, when the strip replaces the window's title bar, the window's own
// minimise, maximise and close buttons with the empty strip as the place to drag the window by.
//
// Each tab carries a data pointer (the page it stands for). The strip never frees anything: it
// reports clicks and the owner decides what a tab's closing means.
class TChromeTabs : public QWidget {
  Q_OBJECT
public:
  enum TWindowButton { wbMinimize, wbMaximize, wbClose };

  explicit TChromeTabs(QWidget *AParent = nullptr);

  int TabCount() const { return int(FTabs.size()); }
  // Appends a tab without activating it; returns its index.
  int AddTab(const QString &ACaption, QWidget *AData, int AImageIndex = -1);
  // Removes a tab. When it was the active one, its right neighbour (or the new last tab) becomes
  // active and OnActiveTabChanged is raised.
  void DeleteTab(int AIndex);
  int IndexOfData(const QWidget *AData) const;
  QWidget *TabData(int AIndex) const;
  QString TabCaption(int AIndex) const;
  void SetTabCaption(int AIndex, const QString &ACaption);
  int TabImageIndex(int AIndex) const;
  void SetTabImageIndex(int AIndex, int AImageIndex);
  // The loading spinner of a tab, shown in place of its icon.
  bool TabSpinning(int AIndex) const;
  void SetTabSpinning(int AIndex, bool ASpinning);
  qreal SpinnerAngle() const { return FSpinnerAngle; }
  // The clock of the slides and spinners runs: something will be painted again.
  bool Animating() const { return FTimer.isActive(); }

  int ActiveTabIndex() const { return FActive; }
  // Raises OnActiveTabChanged when the active tab changes; an index outside the strip is ignored.
  void SetActiveTabIndex(int AIndex);

  // The picture of a tab's image index (a null image for none).
  using TImageSource = std::function<QImage(int AIndex)>;
  void SetImageSource(TImageSource ASource);

  // Options. Changes made between BeginUpdate and EndUpdate are laid out once, at the end.
  void BeginUpdate();
  void EndUpdate();
  bool SizeTabsByContent() const { return FSizeTabsByContent; }
  void SetSizeTabsByContent(bool AValue);
  bool BackgroundDblClickMaximise() const { return FBackgroundDblClickMaximise; }
  void SetBackgroundDblClickMaximise(bool AValue) { FBackgroundDblClickMaximise = AValue; }
  // The strip stands in for the title bar: window buttons shown, the background moves the window.
  bool TitleBarMode() const { return FTitleBarMode; }
  void SetTitleBarMode(bool AValue);
  // Opacity (0-255) of the fill of inactive tabs over the strip's background.
  void SetInactiveTabOpacity(int AValue);
  // Degrees the spinner turns per 50 ms, and the length of its arc in degrees.
  void SetSpinner(int AStep, int ASweep);
  void SetHideImagesWhileSpinning(bool AValue);
  // Pixels per pixel at 96 dots per inch.
  void SetScale(qreal AScale);

  // Where things are, in the strip's coordinates (where they are going while tabs slide).
  QRect TabRect(int AIndex) const;
  // Empty when the tab is too narrow to show it.
  QRect CloseButtonRect(int AIndex) const;
  QRect NewTabButtonRect() const;
  // Empty when the window buttons are not shown.
  QRect WindowButtonRect(TWindowButton AButton) const;
  int TabAt(const QPoint &APos) const;

  QSize sizeHint() const override;

  std::function<void()> OnActiveTabChanged;
  std::function<void(int AIndex)> OnCloseButtonClick;
  std::function<void()> OnNewButtonClick;
  // After a tab was dragged from one place to another.
  std::function<void(int AFrom, int ATo)> OnTabMoved;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  bool event(QEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  struct TTab {
    QString Caption;
    QWidget *Data = nullptr;
    int ImageIndex = -1;
    bool Spinning = false;
    qreal X = 0; // drawn place, sliding towards the target
    qreal Width = 0;
    qreal TargetX = 0;
    qreal TargetWidth = 0;
    qreal Hover = 0; // 0..1, fading in and out
  };
  enum TPart { ptNone, ptTab, ptClose, ptNewTab, ptMinimize, ptMaximize, ptWindowClose, ptBackground };
  struct THit {
    TPart Part = ptNone;
    int Index = -1;
    bool operator==(const THit &AOther) const { return Part == AOther.Part && Index == AOther.Index; }
  };

  int S(qreal AValue) const { return qRound(AValue * FScale); }
  int TabTop() const;
  int TabsLeft() const;
  int TabsRightLimit() const;
  int WindowButtonsWidth() const;
  int ContentWidth(const TTab &ATab) const;
  void Relayout(bool AAnimate);
  void StartAnimation();
  // The animation clock from zero, its first tick after AFirstTickMs.
  void StartClock(int AFirstTickMs);
  void Tick();
  enum class TAnimation { None, Spinners, Motion };
  TAnimation CurrentAnimation() const;
  THit HitTest(const QPoint &APos) const;
  QRect CloseButtonRectAt(qreal AX, qreal AWidth, bool AActive) const;
  QRect IconRectAt(qreal AX, qreal AWidth, bool AActive) const;
  void SetHover(const THit &AHit);
  void ToggleMaximized();
  void ShowTabMenu(int AIndex, const QPoint &AGlobalPos);
  void DragTo(int AMouseX);

  QPainterPath TabShape(qreal AX, qreal AWidth) const;
  void PaintBackground(QPainter &APainter) const;
  void PaintTab(QPainter &APainter, int AIndex) const;
  void PaintNewTabButton(QPainter &APainter) const;
  void PaintWindowButtons(QPainter &APainter) const;

  QList<TTab> FTabs;
  int FActive = -1;
  TImageSource FImageSource;
  int FUpdateCount = 0;
  bool FLayoutPending = false;
  bool FSizeTabsByContent = false;
  bool FBackgroundDblClickMaximise = true;
  bool FTitleBarMode = false;
  bool FHideImagesWhileSpinning = true;
  int FInactiveOpacity = 210;
  int FSpinnerStep = 20;
  int FSpinnerSweep = 135;
  qreal FScale = 1.0;

  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLastTick = 0;
  qreal FSpinnerAngle = 0;

  THit FHover;
  THit FPressed;
  QPoint FPressPos;
  int FDragIndex = -1;
  bool FDragging = false;
  qreal FDragGrab = 0;
  bool FMovePending = false;  // the background was pressed; moving the mouse moves the window
  bool FMovingWindow = false; // moved by us where the window manager cannot
  QPoint FMoveOrigin;
  QPoint FWindowOrigin;
  QWidget *FWatchedWindow = nullptr;
};
