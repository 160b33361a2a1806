#include "ui/uToast.h"

#include "platform/uCompositor.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int TickMs = 20;
constexpr int FullAlpha = 230;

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

QRegion RoundedRegion(const QSize &ASize, int ACornerDiameter)
{
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, ASize.width(), ASize.height()), ACornerDiameter / 2.0, ACornerDiameter / 2.0);
  return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TToastHelper::TToastHelper(const QString &AMsg, TToastType AToastType, int ADurationMs, QWidget *AMainWindow)
    : FDuration(ADurationMs)
{
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(12);
  font.setBold(true);
  const QSize text = QFontMetrics(font).size(0, AMsg);

  FForm = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  FForm->setObjectName(QStringLiteral("frmToast"));
  FForm->setAttribute(Qt::WA_DeleteOnClose);
  FForm->setAttribute(Qt::WA_ShowWithoutActivating);
  FForm->setAutoFillBackground(true);
  QPalette palette = FForm->palette();
  palette.setColor(QPalette::Window, ToastColor(AToastType));
  palette.setColor(QPalette::WindowText, Qt::white);
  FForm->setPalette(palette);
  FForm->resize(qMax(600, text.width() + 40), text.height() + 20);
  FForm->setMask(RoundedRegion(FForm->size(), 20));

  FLabel = new QLabel(AMsg, FForm);
  FLabel->setObjectName(QStringLiteral("lblToast"));
  FLabel->setFont(font);
  FLabel->setAlignment(Qt::AlignCenter);
  auto *layout = new QVBoxLayout(FForm);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FLabel);

  QWidget *over = AMainWindow ? AMainWindow->window() : QApplication::activeWindow();
  const QRect area = over ? over->frameGeometry()
                          : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect());
  FForm->move(area.left() + area.width() / 2 - FForm->width() / 2, area.top() + area.height() / 2 - FForm->height() / 2);

  // Translucency needs a compositing manager; without one the toast is simply shown and hidden.
  FFade = Platform::HasCompositor();
  FForm->setWindowOpacity(FFade ? 0.0 : 1.0);
  FTimer.setInterval(TickMs);
  connect(&FTimer, &QTimer::timeout, this, &TToastHelper::Tick);
}

TToastHelper::~TToastHelper()
{
  if (FForm)
    FForm->close();
}

void TToastHelper::Show()
{
  FTimer.start();
  FForm->show();
}

void TToastHelper::Tick()
{
  switch (FState) {
  case tsFadeIn:
    FAlpha = FFade ? qMin(FullAlpha, FAlpha + FAlphaStep) : FullAlpha;
    if (FAlpha >= FullAlpha)
      FState = tsVisible;
    break;
  case tsVisible:
    FElapsed += TickMs;
    if (FElapsed >= FDuration)
      FState = tsFadeOut;
    break;
  case tsFadeOut:
    FAlpha = FFade ? qMax(0, FAlpha - FAlphaStep) : 0;
    if (FAlpha <= 0) {
      FTimer.stop();
      deleteLater();
    }
    break;
  }
  if (FForm && FFade)
    FForm->setWindowOpacity(FAlpha / 255.0);
}

TToastHelper *TToastHelper::ShowToast(const QString &AMsg, TToastType AToastType, int ADurationMs, QWidget *AMainWindow)
{
  auto *toast = new TToastHelper(AMsg, AToastType, ADurationMs, AMainWindow);
  toast->Show();
  return toast;
}
