#include "platform/uCompositor.h"

#include <QByteArray>
#include <QGuiApplication>

// Last: Xlib's macros (None, Bool, Status) would clash with Qt's names.
#include <X11/Xlib.h>

namespace Platform {

namespace {

std::optional<bool> Forced;

bool X11CompositorRunning(Display *ADisplay)
{
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(ADisplay));
  // An atom nobody has made yet: nobody ever claimed the selection.
  const Atom selection = XInternAtom(ADisplay, name.constData(), True);
  return selection != None && XGetSelectionOwner(ADisplay, selection) != None;
}

} // namespace

bool HasCompositor()
{
  if (Forced)
    return *Forced;
  // Only on xcb: the offscreen platform answers for X11 too, without a display.
  if (!qGuiApp || QGuiApplication::platformName() != u"xcb")
    return true;
  const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display *display = x11 ? x11->display() : nullptr;
  return !display || X11CompositorRunning(display);
}

void OverrideCompositor(std::optional<bool> AState)
{
  Forced = AState;
}

} // namespace Platform
