/*
 * Runs a small borderless window that reports on a long operation. A Show... call sets the texts
 * and picks bar, marquee or spinner, and UpdateProgress and UpdateStatus then refresh it while the
 * work goes on. Cancelling goes through closeEvent, which refuses while the operation is critical
 * and otherwise sets a flag that the working code has to poll. The shadow is a separate window, so
 * moves and resizes pass its new place on to it.
 */
#include "ui/uProgressForm.h"

#include "ui/uActivityIndicator.h"
#include "ui/uShadowForm.h"
#include "ui/uSystemColors.h"
#include "ui/uWindowShape.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
// Sized in pixels, not points, so that the text keeps fitting the fixed pixel geometry of the
// labels.
QFont PixelFont(int APixels, bool ABold = false)
{
  QFont font(QStringLiteral("Segoe UI"));
  font.setPixelSize(APixels);
  font.setBold(ABold);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}
} // namespace

TProgressForm::TProgressForm(QWidget *AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      lblTitle(new QLabel(QStringLiteral("Zpracování"), this)), lblStatus(new QLabel(this)),
      btnCancel(new QPushButton(QStringLiteral("Zrušit"), this)), ProgressBar(new QProgressBar(this)),
      ActivityIndicator(new TActivityIndicator(this))
{
  setObjectName(QStringLiteral("ProgressForm"));
  // Plugins and documents name what is processed: shown as text, never as markup.
  lblTitle->setTextFormat(Qt::PlainText);
  lblStatus->setTextFormat(Qt::PlainText);
  // An accepted close deletes the form, so a pointer kept elsewhere dangles unless it is a
  // QPointer or is cleared in OnDestroyed.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  colours.setColor(QPalette::WindowText, SystemColor::WindowText);
  setPalette(colours);
  QFont form(QStringLiteral("Segoe UI"));
  form.setStyleStrategy(QFont::PreferAntialias);
  setFont(form);
  resize(395, 162);

  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setFont(PixelFont(20, true));
  lblTitle->setGeometry(16, 12, 395 - 32, 30);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setFont(PixelFont(11));
  lblStatus->setGeometry(16, 48, 395 - 32, 20);
  QPalette grey = lblStatus->palette();
  grey.setColor(QPalette::WindowText, SystemColor::GrayText);
  lblStatus->setPalette(grey);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(292, 108, 80, 26);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(8, 78, 356, 4);
  ProgressBar->setTextVisible(false);
  ActivityIndicator->setObjectName(QStringLiteral("ActivityIndicator"));
  ActivityIndicator->setGeometry(16, 104, 32, 32);
  ActivityIndicator->hide();

  // The button takes the same path as any other close, so closeEvent alone decides whether it
  // succeeds.
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
}

// The shadow is a child of the form's parent, not of the form, so it has to be deleted here. The
// QPointer is null when closeEvent's deleteLater has already freed it. OnDestroyed runs while the
// form's own members still exist, so a handler can still read CancelRequested.
TProgressForm::~TProgressForm()
{
  delete FFormShadow;
  if (OnDestroyed)
    OnDestroyed();
}

// The form is shown first: showEvent puts it in place, and the shadow raises only a form that is
// already visible. A second call keeps the existing shadow.
void TProgressForm::ShowWithShadow()
{
  show();
  winId();
  if (!FFormShadow)
    FFormShadow = TFormShadow::ShowNewBehind(this, ShadowOffset, ShadowOffset);
}

void TProgressForm::SetTexts(const QString &ATitle, const QString &AStatus, bool ACritical)
{
  FCriticalOperation = ACritical;
  // Each new operation starts uncancelled, even when the same form is used again.
  FCancelRequested = false;
  lblTitle->setText(ATitle);
  lblStatus->setText(AStatus);
  btnCancel->setVisible(!ACritical);
}

void TProgressForm::ShowDeterminate(const QString &ATitle, const QString &AStatus, int AMax, bool ACritical)
{
  SetTexts(ATitle, AStatus, ACritical);
  // An AMax of 0 gives the empty range of the marquee, and UpdateProgress then leaves the value
  // alone.
  ProgressBar->setRange(0, AMax);
  ProgressBar->setValue(0);
  ProgressBar->show();
  ActivityIndicator->show();
}

void TProgressForm::ShowIndeterminate(const QString &ATitle, const QString &AStatus, bool ACritical)
{
  SetTexts(ATitle, AStatus, ACritical);
  // An empty range runs the bar as a marquee.
  ProgressBar->setRange(0, 0);
  ProgressBar->show();
  ActivityIndicator->hide();
}

void TProgressForm::ShowIndeterminateSpinner(const QString &ATitle, const QString &AStatus, bool ACritical)
{
  SetTexts(ATitle, AStatus, ACritical);
  ProgressBar->hide();
  ActivityIndicator->show();
  ActivityIndicator->SetAnimate(true);
}

void TProgressForm::UpdateProgress(int AValue, const QString &AStatus)
{
  // False for the marquee's 0 to 0 range, where there is no position to set.
  if (ProgressBar->maximum() > ProgressBar->minimum())
    ProgressBar->setValue(AValue);
  lblStatus->setText(AStatus);
}

void TProgressForm::UpdateStatus(const QString &AText) { lblStatus->setText(AText); }

void TProgressForm::UpdatePositionRelativeTo(const QWidget *AOwner)
{
  if (!AOwner)
    return;
  const QRect owner = AOwner->frameGeometry();
  // An owner at left 100 and 1000 wide puts the 395 wide form at 100 + 605 / 2 = 402.
  move(owner.left() + (owner.width() - width()) / 2, owner.top() + (owner.height() - height()) / 2);
  // A move to the place the form already has raises no move event, so the shadow is placed here as
  // well.
  FollowWithShadow();
}

void TProgressForm::FollowWithShadow()
{
  if (FFormShadow)
    FFormShadow->UpdatePosition(this, ShadowOffset, ShadowOffset);
}

void TProgressForm::showEvent(QShowEvent *AEvent)
{
  QWidget::showEvent(AEvent);
  if (parentWidget())
    UpdatePositionRelativeTo(parentWidget()->window());
  setMask(RoundRectRegion(1, 1, width() - 1, height() - 1, 20, 20));
}

void TProgressForm::moveEvent(QMoveEvent *AEvent)
{
  QWidget::moveEvent(AEvent);
  FollowWithShadow();
}

void TProgressForm::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  FollowWithShadow();
}

// An ignored event keeps the form open and leaves CancelRequested unset. An accepted one only asks
// for cancellation; the form is deleted soon after, so the flag has to be read before that or in
// OnDestroyed.
void TProgressForm::closeEvent(QCloseEvent *AEvent)
{
  if (FCriticalOperation) {
    AEvent->ignore();
    return;
  }
  FCancelRequested = true;
  lblStatus->setText(QStringLiteral("Ruším operaci..."));
  AEvent->accept();
  ActivityIndicator->SetAnimate(false);
  if (FFormShadow) {
    // Hidden at once, because deleteLater waits for the event loop and the shadow would outlast
    // its form on the screen.
    FFormShadow->hide();
    FFormShadow->deleteLater();
  }
}
