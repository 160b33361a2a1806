/*
 * Builds the zoom popup and governs its short life. Clicks go out through the three callbacks, and
 * the factor comes back through ShowZoom, so the popup itself holds no zoom state. ShowWithShadow
 * places and activates it and starts watching the whole application; from then on a lost
 * activation or a press outside leads to close(), and closeEvent ends the watching and removes the
 * shadow.
 */
#include "mainwindow/uZoomForm.h"

#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "commands/uZoomLevels.h"
#include "ui/RoundedPanel.h"
#include "ui/uGlyphButton.h"
#include "ui/uShadowForm.h"
#include "ui/uWindowShape.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int ShadowOffset = 5;
const QColor HoverGrey(240, 240, 240);

TGlyphButton *NewStepButton(QWidget *AParent, const char *AName, int ALeft, char16_t AGlyph, const QString &AHint)
{
  auto *button = new TGlyphButton(AParent);
  button->setObjectName(QString::fromLatin1(AName));
  button->setGeometry(ALeft, 8, 36, 36);
  QFont font(IconFont::IconFontName());
  font.setPixelSize(16);
  font.setBold(true);
  button->setFont(font);
  button->SetGlyph(AGlyph);
  button->setToolTip(AHint);
  button->SetNormalColor(Qt::white);
  button->SetHoverColor(HoverGrey);
  button->SetCornerRadius(18);
  button->setMask(RoundRectRegion(0, 0, 37, 37, 30, 30));
  return button;
}

} // namespace

TfrmZoomScreen::TfrmZoomScreen(QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
  setObjectName(QStringLiteral("frmZoomScreen"));
  // Every accepted close also frees the window, so a popup is shown once and a new one is made for
  // the next time.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
  QFont text(QStringLiteral("Tahoma"));
  text.setPixelSize(13);
  setFont(text);
  setFixedSize(324, 50);

  lblZoomValue = new QLabel(QStringLiteral("100 %"), this);
  lblZoomValue->setObjectName(QStringLiteral("lblZoomValue"));
  lblZoomValue->move(16, 16);
  lblZoomValue->setFixedWidth(64);

  btnZoomMinus = NewStepButton(this, "btnZoomMinus", 87, IconFont::Glyph::ZoomOut, QStringLiteral("Zmenšit text"));
  btnZoomPlus = NewStepButton(this, "btnZoomPlus", 135, IconFont::Glyph::ZoomIn, QStringLiteral("Zvětšit text"));
  connect(btnZoomMinus, &QAbstractButton::clicked, this, [this]() {
    // The callbacks are assigned after construction, so each is tested at the moment of the click;
    // an unset one makes the click do nothing.
    if (OnZoomOut)
      OnZoomOut();
  });
  connect(btnZoomPlus, &QAbstractButton::clicked, this, [this]() {
    if (OnZoomIn)
      OnZoomIn();
  });

  btnZoomReset = new TRoundedPanel(this);
  btnZoomReset->setObjectName(QStringLiteral("btnZoomReset"));
  btnZoomReset->setGeometry(190, 8, 121, 36);
  btnZoomReset->SetCaption(QStringLiteral("Resetovat"));
  btnZoomReset->setToolTip(QStringLiteral("Výchozí velikost"));
  btnZoomReset->SetNormalColor(QColor(240, 245, 251));
  btnZoomReset->SetColor(QColor(240, 245, 251));
  btnZoomReset->SetHoverColor(HoverGrey);
  btnZoomReset->SetBorderColors(QColor(26, 115, 232), HoverGrey);
  btnZoomReset->OnClick = [this]() {
    if (OnZoomReset)
      OnZoomReset();
  };

  const QCursor cursor(UserSetup().Design.Cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor);
  for (QWidget *button : {static_cast<QWidget *>(btnZoomMinus), static_cast<QWidget *>(btnZoomPlus),
                          static_cast<QWidget *>(btnZoomReset)})
    button->setCursor(cursor);
  setMask(RoundRectRegion(0, 0, width() + 1, height() + 1, 20, 20));
}

TfrmZoomScreen::~TfrmZoomScreen()
{
  // A popup deleted without being closed never reaches closeEvent, so the same cleanup is repeated
  // here. After a normal close FFormShadow is null and both lines have no effect.
  qApp->removeEventFilter(this);
  delete FFormShadow;
}

void TfrmZoomScreen::ShowWithShadow(const QPoint &ATopLeft)
{
  move(ATopLeft);
  FFormShadow = TFormShadow::ShowNewBehind(this, ShadowOffset, ShadowOffset);
  show();
  raise();
  activateWindow();
  // A press anywhere else closes the popup, also where no window manager moves the activation.
  qApp->installEventFilter(this);
}

void TfrmZoomScreen::ShowZoom(double AFactor)
{
  // Rounding to whole percent hides floating-point residue: a factor of 1.1 shows as "110 %".
  lblZoomValue->setText(QString::asprintf("%.0f %%", AFactor * 100));
  btnZoomMinus->setEnabled(ZoomLevels::CanZoomOut(AFactor));
  btnZoomPlus->setEnabled(ZoomLevels::CanZoomIn(AFactor));
}

bool TfrmZoomScreen::event(QEvent *AEvent)
{
  // The visibility test keeps a deactivation caused by hiding the popup from closing it a second
  // time.
  if (AEvent->type() == QEvent::WindowDeactivate && isVisible())
    close();
  return QWidget::event(AEvent);
}

bool TfrmZoomScreen::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // The filter sees the events of every object in the application. Presses on the popup's own
  // buttons have this popup as their window() and pass; objects that are not widgets are left out
  // before the cast.
  if ((AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::NonClientAreaMouseButtonPress) &&
      AWatched->isWidgetType() && static_cast<QWidget *>(AWatched)->window() != this && isVisible())
    // Later: the press goes on to its target, which must not meet a popup half taken apart.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  return QWidget::eventFilter(AWatched, AEvent);
}

void TfrmZoomScreen::closeEvent(QCloseEvent *AEvent)
{
  qApp->removeEventFilter(this);
  // The shadow exists only after ShowWithShadow. Clearing the pointer afterwards keeps the
  // destructor from deleting it twice.
  if (FFormShadow)
    FFormShadow->hide();
  delete FFormShadow;
  FFormShadow = nullptr;
  QWidget::closeEvent(AEvent);
}
