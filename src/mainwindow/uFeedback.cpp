/*
 * Runs a frameless window that shows the feedback page in a TWebBrowser and supplies its own title
 * strip, close button, rounded outline and shadow. The constructor builds the controls and sets
 * the browser's callbacks; ShowWithShadow then starts the browser, whose creation callback loads
 * the page. Mouse events on the strip and the button come through eventFilter, those on the window
 * itself through the mouse handlers, and both share FDragging and FDragOffset. Closing stops the
 * timer and removes the shadow, after which Qt deletes the window.
 */
#include "mainwindow/uFeedback.h"

#include "address/uTarvoRouter.h"
#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "engine/uWebBrowser.h"
#include "ui/uShadowForm.h"
#include "ui/uWindowKeyHook.h"
#include "ui/uWindowShape.h"

#include <QCloseEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int ShadowOffset = 5;
constexpr int DragHeight = 30;
const QColor CloseHoverRed(232, 17, 35);

void Fill(QWidget *AWidget, const QColor &AColor)
{
  // A plain child widget paints no background by default, so without this the palette colour would
  // not show.
  AWidget->setAutoFillBackground(true);
  QPalette colours = AWidget->palette();
  colours.setColor(QPalette::Window, AColor);
  AWidget->setPalette(colours);
}

} // namespace

TfrmFeedback::TfrmFeedback(QWidget *AOwner, const QColor &ATitleBarColor, std::unique_ptr<TWebBrowser> ABrowser)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint), tmrClose(this), FTitleBarColor(ATitleBarColor),
      FBrowser(std::move(ABrowser))
{
  setObjectName(QStringLiteral("frmFeedback"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Váš názor"));
  Fill(this, Qt::white);
  resize(ClientWidth, ClientHeight);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pnlDrag = new QWidget(this);
  pnlDrag->setObjectName(QStringLiteral("pnlDrag"));
  pnlDrag->setFixedHeight(DragHeight);
  Fill(pnlDrag, ATitleBarColor);
  auto *title = new QVBoxLayout(pnlDrag);
  title->setContentsMargins(0, 0, 0, 0);
  lblTitle = new QLabel(QStringLiteral("Váš názor"), pnlDrag);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(15);
  font.setBold(true);
  lblTitle->setFont(font);
  lblTitle->setAlignment(Qt::AlignCenter);
  QPalette text = lblTitle->palette();
  text.setColor(QPalette::WindowText, Qt::white);
  lblTitle->setPalette(text);
  title->addWidget(lblTitle);
  // The label covers the strip and gets its mouse events first, so both are watched for dragging.
  pnlDrag->installEventFilter(this);
  lblTitle->installEventFilter(this);
  column->addWidget(pnlDrag);

  WVWindowParent1 = new QWidget(this);
  WVWindowParent1->setObjectName(QStringLiteral("WVWindowParent1"));
  column->addWidget(WVWindowParent1, 1);
  CreateClosePanel(ATitleBarColor);

  tmrClose.setObjectName(QStringLiteral("tmrClose"));
  tmrClose.setInterval(CloseDelay);
  tmrClose.setSingleShot(true);
  connect(&tmrClose, &QTimer::timeout, this, &QWidget::close);

  new TWindowKeyHook(this, {Qt::Key_Escape}, [this]() { close(); });
  // The page is loaded from this callback because the browser is created only in ShowWithShadow
  // and cannot navigate before that.
  FBrowser->OnAfterCreated = [this]() { FBrowser->Navigate(TarvoRouter().Resolve(QStringLiteral("tarvo://feedback"))); };
  FBrowser->OnWebMessageReceived = [this](const TWebMessage &message) { MessageReceived(message.Json); };
}

TfrmFeedback::~TfrmFeedback()
{
  // Already null after an ordinary close. A window deleted without being closed still has its
  // shadow, which is freed here.
  delete FFormShadow;
  // The page goes before the controls it is shown in.
  FBrowser.reset();
}

void TfrmFeedback::CreateClosePanel(const QColor &ATitleBarColor)
{
  ClosePanel = new QWidget(this);
  ClosePanel->setObjectName(QStringLiteral("ClosePanel"));
  // Placed by hand, outside the layout, so that it lies over the right end of the strip: 656 - 45
  // puts it at x = 611. resizeEvent keeps it at the right edge.
  ClosePanel->setGeometry(ClientWidth - 45, 0, 45, DragHeight);
  Fill(ClosePanel, ATitleBarColor);
  ClosePanel->setCursor(Qt::PointingHandCursor);
  auto *fill = new QVBoxLayout(ClosePanel);
  fill->setContentsMargins(0, 0, 0, 0);
  CloseLbl = new QLabel(IconFont::GlyphText(IconFont::Glyph::Stop), ClosePanel);
  CloseLbl->setObjectName(QStringLiteral("CloseLbl"));
  QFont glyph(IconFont::IconFontName());
  glyph.setPointSize(12);
  CloseLbl->setFont(glyph);
  CloseLbl->setAlignment(Qt::AlignCenter);
  CloseLbl->setCursor(UserSetup().Design.Cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  fill->addWidget(CloseLbl);
  ClosePanel->installEventFilter(this);
  CloseLbl->installEventFilter(this);
  SetCloseHover(false);
  // Must lie above the drag strip, which covers the same area.
  ClosePanel->raise();
}

void TfrmFeedback::SetCloseHover(bool AHover)
{
  Fill(ClosePanel, AHover ? CloseHoverRed : FTitleBarColor);
  QPalette text = CloseLbl->palette();
  text.setColor(QPalette::WindowText, AHover ? Qt::white : Qt::black);
  CloseLbl->setPalette(text);
}

void TfrmFeedback::ShowWithShadow()
{
  FFormShadow = TFormShadow::ShowNewBehind(this, ShadowOffset, ShadowOffset);
  show();
  raise();
  activateWindow();
  // Comes last, when the widget the browser is created in is already on the screen.
  FBrowser->CreateBrowser(WVWindowParent1);
}

void TfrmFeedback::MessageReceived(const QString &AJson)
{
  // Text that is not a JSON object gives an empty object here; its type is then empty and the
  // message is ignored.
  const QJsonObject message = QJsonDocument::fromJson(AJson.toUtf8()).object();
  // A second notice while the timer runs changes nothing: the window closes once.
  if (message.value(QStringLiteral("type")).toString() == u"feedbackSent" && !tmrClose.isActive())
    tmrClose.start();
}

bool TfrmFeedback::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const bool closeButton = AWatched == ClosePanel || AWatched == CloseLbl;
  switch (AEvent->type()) {
  case QEvent::Enter:
    if (closeButton)
      SetCloseHover(true);
    break;
  case QEvent::Leave:
    // The label fills the panel, so moving from one to the other sends a Leave although the mouse
    // is still over the button. Asking the panel keeps the red from flickering.
    if (closeButton && !ClosePanel->underMouse())
      SetCloseHover(false);
    break;
  case QEvent::MouseButtonPress:
    // Returning true ends the press here; otherwise it could travel up to mousePressEvent and
    // begin the drag a second time.
    if (!closeButton && static_cast<QMouseEvent *>(AEvent)->button() == Qt::LeftButton) {
      BeginDrag(static_cast<QMouseEvent *>(AEvent)->globalPosition());
      return true;
    }
    break;
  case QEvent::MouseMove:
    if (!closeButton && FDragging) {
      DragTo(static_cast<QMouseEvent *>(AEvent)->globalPosition());
      return true;
    }
    break;
  case QEvent::MouseButtonRelease:
    // A release outside the label does not close, so a press can be called off by sliding away
    // from the button.
    if (AWatched == CloseLbl && CloseLbl->rect().contains(static_cast<QMouseEvent *>(AEvent)->position().toPoint())) {
      close();
      return true;
    }
    FDragging = false;
    break;
  default:
    break;
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmFeedback::BeginDrag(const QPointF &AGlobalPos)
{
  // The window manager moves the window as by its title bar; without one, the window follows the
  // mouse itself.
  if (windowHandle() && windowHandle()->startSystemMove())
    return;
  // Grabbed at (500, 300) with the window at (420, 290), the offset is (80, 10); a mouse at (510,
  // 305) then moves the window to (430, 295).
  FDragging = true;
  FDragOffset = AGlobalPos.toPoint() - pos();
}

void TfrmFeedback::DragTo(const QPointF &AGlobalPos) { move(AGlobalPos.toPoint() - FDragOffset); }

void TfrmFeedback::mousePressEvent(QMouseEvent *AEvent)
{
  if (AEvent->button() == Qt::LeftButton)
    BeginDrag(AEvent->globalPosition());
  QWidget::mousePressEvent(AEvent);
}

void TfrmFeedback::mouseMoveEvent(QMouseEvent *AEvent)
{
  if (FDragging)
    DragTo(AEvent->globalPosition());
  QWidget::mouseMoveEvent(AEvent);
}

void TfrmFeedback::mouseReleaseEvent(QMouseEvent *AEvent)
{
  FDragging = false;
  QWidget::mouseReleaseEvent(AEvent);
}

void TfrmFeedback::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  // The panel is in no layout, so nothing else would move it when the width changes.
  ClosePanel->move(width() - ClosePanel->width(), 0);
  // The mask is cut for one size, so it is built anew at each resize.
  setMask(RoundRectRegion(1, 1, width(), height(), 20, 20));
}

void TfrmFeedback::moveEvent(QMoveEvent *AEvent)
{
  QWidget::moveEvent(AEvent);
  // The window can be moved before ShowWithShadow has made the shadow, and after closeEvent has
  // removed it.
  if (FFormShadow)
    FFormShadow->UpdatePosition(this, ShadowOffset, ShadowOffset);
}

void TfrmFeedback::closeEvent(QCloseEvent *AEvent)
{
  tmrClose.stop();
  if (FFormShadow)
    FFormShadow->hide();
  delete FFormShadow;
  // Cleared so that a later moveEvent or the destructor does not use the deleted shadow.
  FFormShadow = nullptr;
  QWidget::closeEvent(AEvent);
}
