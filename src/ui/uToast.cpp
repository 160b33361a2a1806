/*
 * Shows a brief message in its own window and drives its life from one timer. Each tick moves the
 * state from fading in through visible to fading out, after which both the window and the helper
 * are freed. The window may vanish earlier, so the ticks check FForm before using it.
 */
#include "ui/uToast.h"

#include "platform/uCompositor.h"
#include "ui/uWindowShape.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace {
QColor ToastColor(TToastType AType)
{
  switch (AType) {
  case ttWarning:
    return QColor(0, 48, 48);
  case ttError:
    return QColor(32, 0, 32);
  default:
    return Qt::black;
  }
}
} // namespace

TToastHelper::TToastHelper(QWidget *AMainWindow, const QString &AMsg, TToastType AToastType, int ADuration)
    : QObject(AMainWindow), FDuration(ADuration)
{
  QFont font(QStringLiteral("Segoe UI"), 12);
  font.setBold(true);
  font.setStyleStrategy(QFont::PreferAntialias);
  const QFontMetrics metrics(font);

  FForm = new QWidget(AMainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
  FForm->setObjectName(QStringLiteral("Toast"));
  FForm->setAttribute(Qt::WA_DeleteOnClose);
  FForm->setAttribute(Qt::WA_ShowWithoutActivating);
  FForm->setAutoFillBackground(true);
  QPalette colours = FForm->palette();
  colours.setColor(QPalette::Window, ToastColor(AToastType));
  colours.setColor(QPalette::WindowText, Qt::white);
  FForm->setPalette(colours);
  // Leaves 20 pixels beside the text and 10 above and below it. Measuring needs the same font as
  // the label gets.
  FForm->resize(qMax(MinWidth, metrics.horizontalAdvance(AMsg) + 40), metrics.height() + 20);
  FForm->setMask(RoundRectRegion(0, 0, FForm->width(), FForm->height(), 20, 20));

  FLabel = new QLabel(FForm);
  // Messages carry names from servers and pages: shown as the text they are, never as markup.
  FLabel->setTextFormat(Qt::PlainText);
  FLabel->setText(AMsg);
  FLabel->setFont(font);
  FLabel->setAlignment(Qt::AlignCenter);
  FLabel->setGeometry(FForm->rect());

  if (AMainWindow) {
    const QRect main = AMainWindow->frameGeometry();
    FForm->move(main.left() + main.width() / 2 - FForm->width() / 2,
                main.top() + main.height() / 2 - FForm->height() / 2);
  }
  FTimer.setInterval(TickInterval);
  connect(&FTimer, &QTimer::timeout, this, &TToastHelper::Tick);
}

// The main window is a parent of both objects and may delete the form first; the QPointer is then
// null and the delete does nothing.
TToastHelper::~TToastHelper() { delete FForm; }

TToastHelper *TToastHelper::ShowToast(QWidget *AMainWindow, const QString &AMsg, TToastType AToastType, int ADuration)
{
  auto *toast = new TToastHelper(AMainWindow, AMsg, AToastType, ADuration);
  toast->Show();
  return toast;
}

void TToastHelper::Show()
{
  FComposed = Platform::HasCompositor();
  // Applied before the window is shown, so that it starts transparent instead of flashing at full
  // strength.
  ApplyAlpha();
  FTimer.start();
  FForm->show();
}

void TToastHelper::ApplyAlpha()
{
  if (FComposed && FForm)
    FForm->setWindowOpacity(FAlpha / 255.0);
}

// Clamping with qMin and qMax makes the alpha land exactly on its limits, which the equality tests
// rely on.
void TToastHelper::Tick()
{
  switch (FState) {
  case tsFadeIn:
    FAlpha = qMin(FAlpha + FAlphaStep, MaxAlpha);
    if (FAlpha == MaxAlpha)
      FState = tsVisible;
    break;
  case tsVisible:
    // Time is counted in whole ticks: at a 20 ms interval, a duration of 50 ends on the third
    // tick, at 60.
    FElapsed += FTimer.interval();
    if (FElapsed >= FDuration)
      FState = tsFadeOut;
    break;
  case tsFadeOut:
    FAlpha = qMax(FAlpha - FAlphaStep, 0);
    if (FAlpha == 0) {
      FTimer.stop();
      if (FForm)
        FForm->close();
      // The helper goes through the event loop because it is still inside its own timer's signal.
      deleteLater();
      return;
    }
    break;
  }
  ApplyAlpha();
}
