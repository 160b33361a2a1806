#pragma once
#include <QObject>
#include <QList>
#include <QPointF>
#include <QPointer>

#include <functional>

class QWidget;

// The application-wide rules of the main window: when the program loses the activation the
// overlay and the menus close; and the message hook, which logs mouse presses and closes the
// overlay and the main menu on a press outside them. The hook sees every mouse press before its
// target does and never consumes it. It is installed only while a watched popup is shown.
class TAppActivity : public QObject {
  Q_OBJECT
public:
  explicit TAppActivity(QObject *AParent = nullptr);
  ~TAppActivity() override;

  void InstallHook();
  void RemoveHook();
  // The hook is installed while APopup (the overlay, a menu) is shown and removed when no watched
  // popup is shown any more.
  void WatchPopup(QWidget *APopup);
  bool HookInstalled() const { return FHookInstalled; }

  // Set by the owner. Each may be unset or answer none.
  std::function<QWidget *()> Overlay;  // the omnibox overlay
  std::function<void()> CloseOverlay;
  std::function<QWidget *()> MainMenu; // the main menu while it is open
  std::function<QWidget *()> SubMenu;  // its open submenu
  std::function<void()> CloseMenus;    // the main menu and the active tab's context menu

  // The program lost the activation.
  void ApplicationDeactivated();

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  void ButtonDown(QWidget *ATarget, const QPointF &AGlobalPos);

  bool FHookInstalled = false;
  QList<QPointer<QWidget>> FPopups;
};
