#include "mainwindow/uWindowList.h"

#include "app/AppMsgConst.h"
#include "app/uLogger.h"
#include "mainwindow/uProcessContext.h"

#include <QApplication>
#include <QTimer>

namespace {

// How far a new window moves from the one it came from, so both stay visible.
constexpr int CascadeOffset = 32;

} // namespace

TWindowList::TWindowList(TProcessContext &AContext, TMainForm::TBrowserFactory ABrowserFactory)
    : FContext(AContext), FBrowserFactory(std::move(ABrowserFactory))
{
  // Asked from a window's handler: the new window comes up once that handler is done.
  FContext.SetWindowOpener([this](const QString &AURL) {
    QTimer::singleShot(0, qApp, [this, AURL]() { Open(AURL); });
  });
}

TWindowList::~TWindowList()
{
  FContext.SetWindowOpener(nullptr);
  for (const QPointer<TMainForm> &window : std::as_const(FWindows))
    delete window.data();
}

TMainForm *TWindowList::Open(const QString &AStartURL)
{
  FWindows.removeIf([](const QPointer<TMainForm> &AWindow) { return AWindow.isNull(); });
  const QList<TMainForm *> windows = Windows();
  auto *window = new TMainForm(FContext, FBrowserFactory, AStartURL);
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (!windows.isEmpty()) {
    const QWidget *active = QApplication::activeWindow();
    const QWidget *from = active && windows.contains(active->window()) ? active->window() : windows.last();
    if (!from->isMaximized())
      window->setGeometry(from->normalGeometry().translated(CascadeOffset, CascadeOffset));
  }
  FWindows << window;
  LogFmt("WINDOW | OPEN | %d", int(FWindows.size()));
  // With the engine ready, the first page starts loading now rather than after the window's first
  // paint, which takes a good part of the start-up.
  QCoreApplication::sendPostedEvents(window, AppMsg::WV_INITIALIZED);
  window->show();
  return window;
}

void TWindowList::CloseAll()
{
  for (TMainForm *window : Windows())
    window->close();
}

QList<TMainForm *> TWindowList::Windows() const
{
  QList<TMainForm *> windows;
  for (const QPointer<TMainForm> &window : FWindows)
    if (window)
      windows << window.data();
  return windows;
}
