/*
 * Closes the omnibox overlay and the menus when the program is deactivated or the user presses the
 * mouse outside them. WatchPopup puts this object's filter on each popup; their Show and Hide
 * events then install and remove a second, application-wide filter that sees the mouse presses.
 * Such a press goes from eventFilter, which logs it, to ButtonDown, which decides what to close.
 * The owner supplies the widgets and the closing actions as callbacks.
 */
#include "mainwindow/uAppActivity.h"

#include "app/uLogger.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace {

// The names the log has always used for the mouse messages; none for the others.
const char *MessageName(QEvent::Type AType, Qt::MouseButton AButton)
{
  switch (AType) {
  case QEvent::NonClientAreaMouseButtonPress:
    return AButton == Qt::LeftButton    ? "WM_NCLBUTTONDOWN"
           : AButton == Qt::RightButton ? "WM_NCRBUTTONDOWN"
           : AButton == Qt::MiddleButton ? "WM_NCMBUTTONDOWN"
                                         : nullptr;
  case QEvent::MouseButtonPress:
    return AButton == Qt::LeftButton    ? "WM_LBUTTONDOWN"
           : AButton == Qt::RightButton ? "WM_RBUTTONDOWN"
           : AButton == Qt::MiddleButton ? "WM_MBUTTONDOWN"
                                         : nullptr;
  case QEvent::MouseButtonRelease:
    return AButton == Qt::LeftButton ? "WM_LBUTTONUP" : AButton == Qt::RightButton ? "WM_RBUTTONUP" : nullptr;
  default:
    return nullptr;
  }
}

// The value logged is the address of the widget object, not a native window handle. It serves to
// match log lines about the same widget.
unsigned long long Handle(const QWidget *AWidget) { return quintptr(AWidget); }

} // namespace

TAppActivity::TAppActivity(QObject *AParent) : QObject(AParent)
{
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState AState) {
    if (AState != Qt::ApplicationActive)
      ApplicationDeactivated();
  });
}

TAppActivity::~TAppActivity() { RemoveHook(); }

// The flag makes repeated calls harmless, for instance when a second popup opens. Without it, Qt
// would move the filter to the front of the application's filters each time.
void TAppActivity::InstallHook()
{
  if (FHookInstalled)
    return;
  qApp->installEventFilter(this);
  FHookInstalled = true;
}

void TAppActivity::RemoveHook()
{
  if (!FHookInstalled)
    return;
  qApp->removeEventFilter(this);
  FHookInstalled = false;
}

// The popup needs a filter of its own, since its Show event has to be noticed while the
// application-wide one is not installed. A popup that is already visible sends no new Show, so the
// hook is installed at once.
void TAppActivity::WatchPopup(QWidget *APopup)
{
  FPopups.append(APopup);
  APopup->installEventFilter(this);
  if (APopup->isVisible())
    InstallHook();
}

void TAppActivity::ApplicationDeactivated()
{
  QWidget *overlay = Overlay ? Overlay() : nullptr;
  if (overlay && overlay->isVisible() && CloseOverlay)
    CloseOverlay();
  if (CloseMenus)
    CloseMenus();
}

bool TAppActivity::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const QEvent::Type type = AEvent->type();
  if ((type == QEvent::Show || type == QEvent::Hide) && FPopups.contains(AWatched)) {
    // A destroyed popup leaves a null pointer in the list, which counts as not shown.
    const bool anyShown = std::any_of(FPopups.cbegin(), FPopups.cend(), [](const QPointer<QWidget> &APopup) {
      return APopup && APopup->isVisible();
    });
    if (anyShown)
      InstallHook();
    else
      RemoveHook();
    return false;
  }
  // A press reaches its widget spontaneously once; its copies for the parents do not.
  auto *target = qobject_cast<QWidget *>(AWatched);
  // The application filter also sees events for objects that are not widgets, such as the QWindow
  // behind a top-level widget; the cast drops those, so one press is not handled for both.
  if (!target || !AEvent->spontaneous())
    return false;
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::NonClientAreaMouseButtonPress)
    return false;
  // The cast is valid because the types let through above are all delivered as QMouseEvent.
  const auto *mouse = static_cast<QMouseEvent *>(AEvent);
  const char *name = MessageName(type, mouse->button());
  if (!name)
    return false;
  LogFmt("APPMSG | %s | HWND=%llx", name, Handle(target));
  // A release is logged but closes nothing; the press before it has already done so.
  if (type != QEvent::MouseButtonRelease)
    ButtonDown(target, mouse->globalPosition());
  return false;
}

// The overlay is judged by position and the menus by parentage. The two checks are independent, so
// one press can close both.
void TAppActivity::ButtonDown(QWidget *ATarget, const QPointF &AGlobalPos)
{
  QWidget *overlay = Overlay ? Overlay() : nullptr;
  // frameGeometry is in screen coordinates only for a top-level widget, which this comparison with
  // a global position relies on.
  if (overlay && overlay->isVisible() && !overlay->frameGeometry().contains(AGlobalPos.toPoint()) &&
      CloseOverlay)
    CloseOverlay();

  QWidget *menu = MainMenu ? MainMenu() : nullptr;
  if (!menu)
    return;
  const bool inMenu = menu->isAncestorOf(ATarget);
  LogFmt("APPMSG | MAIN=%llx | MSG=%llx", Handle(menu), Handle(ATarget));
  LogFmt("APPMSG | ISCHILD=%d", inMenu ? 1 : 0);
  bool inSubMenu = false;
  QWidget *subMenu = SubMenu ? SubMenu() : nullptr;
  if (subMenu) {
    inSubMenu = subMenu->isAncestorOf(ATarget);
    LogFmt("APPMSG | SUBMENU=%llx", Handle(subMenu));
    LogFmt("APPMSG | SUB_ISCHILD=%d", inSubMenu ? 1 : 0);
  } else {
    LogLine(QStringLiteral("APPMSG | SUBMENU | NOT ASSIGNED"));
  }
  // isAncestorOf is false for the widget itself and does not look across window borders. So the
  // menu and the submenu are each compared directly too, and a submenu with its own window is
  // tested separately from its menu.
  const bool inside = ATarget == menu || inMenu || (subMenu && (ATarget == subMenu || inSubMenu));
  if (!inside && CloseMenus)
    CloseMenus();
}
