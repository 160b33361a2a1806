/*
 * Shows one page over a whole monitor in a browser of its own. LoadURL only stores the address;
 * ShowView places the window and starts the browser, whose creation callback sets the zoom and
 * then loads the address. LoadURL therefore has to come before ShowView.
 */
#include "mainwindow/uFullScreenView.h"

#include "engine/uWebBrowser.h"
#include "ui/uToast.h"
#include "ui/uWindowKeyHook.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

TfrmFullScreenView::TfrmFullScreenView(QWidget *AMainWindow, std::unique_ptr<TWebBrowser> ABrowser)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FMainWindow(AMainWindow), FBrowser(std::move(ABrowser))
{
  setObjectName(QStringLiteral("frmFullScreenView"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto *fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  WVWindowParent1 = new QWidget(this);
  WVWindowParent1->setObjectName(QStringLiteral("WVWindowParent1"));
  fill->addWidget(WVWindowParent1);
  new TWindowKeyHook(this, {Qt::Key_Escape, Qt::Key_F11}, [this]() { close(); });
  FBrowser->OnAfterCreated = [this]() {
    // Resizes that came before the browser existed set no zoom, so it is set now, ahead of the
    // first page.
    ApplyZoom();
    if (!FURL.isEmpty())
      FBrowser->Navigate(FURL);
  };
}

TfrmFullScreenView::~TfrmFullScreenView() { FBrowser.reset(); }

void TfrmFullScreenView::ShowView()
{
  if (!FBoundsApplied) {
    FBoundsApplied = true;
    QScreen *screen = FMainWindow && FMainWindow->screen() ? FMainWindow->screen() : QGuiApplication::primaryScreen();
    // Forces the native window into being; until then windowHandle() may be null.
    winId();
    windowHandle()->setScreen(screen);
    setGeometry(screen->geometry());
  }
  // With a window manager only the full-screen state covers the panels; without one the
  // geometry above does.
  showFullScreen();
  raise();
  activateWindow();
  FBrowser->CreateBrowser(WVWindowParent1);
  TToastHelper::ShowToast(this, QStringLiteral("Stiskněte F11 nebo ESC pro ukončení režimu celé obrazovky"), ttInfo,
                          1500);
}

void TfrmFullScreenView::ApplyZoom()
{
  // The engine already scales by the device pixel ratio: only the logical density counts here.
  if (FBrowser->Initialized() && screen())
    FBrowser->SetZoomFactor(screen()->logicalDotsPerInch() / 96.0);
}

void TfrmFullScreenView::resizeEvent(QResizeEvent *AEvent)
{
  QWidget::resizeEvent(AEvent);
  // At 120 logical dots per inch the factor is 120 / 96 = 1.25.
  ApplyZoom();
}

void TfrmFullScreenView::closeEvent(QCloseEvent *AEvent)
{
  QWidget::closeEvent(AEvent);
  // A main window that is hidden, or already gone, is not brought up.
  if (FMainWindow && FMainWindow->isVisible()) {
    FMainWindow->raise();
    FMainWindow->activateWindow();
  }
}
