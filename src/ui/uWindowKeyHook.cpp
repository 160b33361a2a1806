/*
 * Filters the whole application's events for a few unmodified keys in one window: the
 * ShortcutOverride is accepted so that no shortcut fires, then the KeyPress is swallowed and the
 * action queued.
 */
#include "ui/uWindowKeyHook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

TWindowKeyHook::TWindowKeyHook(QWidget *AWindow, QList<int> AKeys, std::function<void()> AAction)
    : QObject(AWindow), FWindow(AWindow), FKeys(std::move(AKeys)), FAction(std::move(AAction))
{
  qApp->installEventFilter(this);
}

TWindowKeyHook::~TWindowKeyHook() { qApp->removeEventFilter(this); }

bool TWindowKeyHook::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  const QEvent::Type type = AEvent->type();
  if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !AWatched->isWidgetType() || !FWindow ||
      static_cast<QWidget *>(AWatched)->window() != FWindow)
    return false;
  const auto *key = static_cast<QKeyEvent *>(AEvent);
  if (!FKeys.contains(key->key()) ||
      (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
    return false;
  if (type == QEvent::ShortcutOverride) {
    AEvent->accept(); // no shortcut takes it; the key press follows and ends here
    return true;
  }
  // Queued, so that an action which destroys the window, and this hook with it, runs after the
  // filter has returned. A held key runs it once.
  if (!key->isAutoRepeat())
    QMetaObject::invokeMethod(this, [this]() { FAction(); }, Qt::QueuedConnection);
  return true;
}
