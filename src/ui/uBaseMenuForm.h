#pragma once
#include "ui/uShadowForm.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QAction;
class TMenuItemPanel;
enum TMenuPanelType : int;

// A popup menu window: white, rounded, with a shadow where windows are composed, its rows stacked
// on one panel. A concrete menu adds its rows in BuildMenu; make it with Create<T>, which builds
// the rows and sizes the window to its visible rows. A submenu opens when the mouse rests 150 ms
// on its row, to the right of the row or, at the screen's edge, to the left; one at a time.
//
// The menu is a tool window over AParent (the main window), so it never keeps the program
// running, and it deletes itself when closed, with its shadow and its submenu. Closing on a
// press outside or on the loss of activation is the owner's (the application hook). Main thread.
class TfrmBaseMenu : public QWidget {
  Q_OBJECT
public:
  using TSubMenuFactory = std::function<TfrmBaseMenu *(QWidget *AParent)>;

  static constexpr int MenuWidth = 300;
  static constexpr int SubMenuDelay = 150;
  static constexpr int ShadowOffset = 5;

  template <class TMenu, class... TArgs>
  static TMenu *Create(QWidget *AParent, TArgs &&...AArgs)
  {
    auto *menu = new TMenu(AParent, std::forward<TArgs>(AArgs)...);
    menu->Build();
    return menu;
  }

  ~TfrmBaseMenu() override;

  // The open submenu, or none.
  TfrmBaseMenu *SubMenu() const { return FSubMenu; }
  TFormShadow *FormShadow() const { return FFormShadow; }
  // The rows, top to bottom.
  QList<TMenuItemPanel *> Items() const;

  // Every row takes its action's state; the height follows the rows left visible.
  virtual void UpdateMenuItems();
  // Rounds the window, puts its shadow behind it and shows it on top.
  void ShowWithShadow();
  // Brought up to date, its right edge at AButton's right edge and its top at AButton's bottom.
  void ShowBelow(const QWidget *AButton);
  void CloseSubMenu();

  // Raised when the menu closes (not when it is released as a submenu).
  std::function<void()> OnClose;

protected:
  explicit TfrmBaseMenu(QWidget *AParent);

  virtual void BuildMenu() = 0;

  // Row builders for BuildMenu; rows stack in the order added.
  TMenuItemPanel *AddItem(TMenuPanelType AType, bool AEnabled);
  TMenuItemPanel *AddSpacer();
  TMenuItemPanel *AddSeparator();
  // Text from the action's caption without "&"; shortcut text from its shortcut, else AHotKey.
  TMenuItemPanel *AddActionItem(char16_t AIcon, QAction *AAction, const QString &AHotKey = QString());
  TMenuItemPanel *AddSubMenuItem(char16_t AIcon, const QString &AText, TSubMenuFactory ASubMenu);
  TMenuItemPanel *AddBitmapSwitchItem(const QPixmap &ABitmap, const QString &AText, std::function<void()> AOnClick,
                                      std::function<void()> AOnToggle, bool AChecked);

  void closeEvent(QCloseEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

  QWidget *const FPanel;
  QPointer<TFormShadow> FFormShadow;

private:
  void Build();
  void AdjustHeight();
  void DoMenuItemEnter();
  void DoSubMenuEnter(TMenuItemPanel *AItem);
  void DoSubMenuLeave(TMenuItemPanel *AItem);
  void DoSubMenuTimer();
  void OpenSubMenu(TMenuItemPanel *AItem);
  // Gone at once, with its own submenu and shadow, without the close handling.
  void Release();
  void HideShadow();

  QPointer<TfrmBaseMenu> FSubMenu;
  QTimer FSubMenuTimer; // a child, so that tests find it by name
  QPointer<TMenuItemPanel> FPendingItem;
  QHash<const TMenuItemPanel *, TSubMenuFactory> FSubMenus;
};
