#pragma once
#include "menus/uMenuPlugins.h"
#include "ui/uBaseMenuForm.h"

#include <functional>

class TMainActions;
class TMenuItemPanel;

// What the main menu shows beyond the actions.
struct TMainMenuSources {
  // The plugins submenu's rows and handlers; no rows: no plugins row.
  QList<TPluginMenuRow> Plugins;
  TfrmMenuPlugins::TToggle OnPluginToggle;
  TfrmMenuPlugins::TClick OnPluginClick;
  // The zoom row's buttons.
  std::function<void()> ZoomIn;
  std::function<void()> ZoomOut;
  std::function<void()> ZoomFullScr;
  bool IsAdmin = false; // the application-log row
};

// The menu behind the address row's menu button: new tab and window, the zoom row, printing,
// history, downloads, the display, plugins and help submenus, translation, settings, the page
// source, the application log for administrators and the end of the program.
class TfrmMainMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmMainMenu(QWidget *AParent, TMainActions &AActions, TMainMenuSources ASources);

  // The zoom row shows AZoomFactor (1.0 = 100 %).
  void UpdateZoomValue(double AZoomFactor);
  TMenuItemPanel *ZoomItem() const { return FZoomItem; }

protected:
  void BuildMenu() override;

private:
  void AddZoomItem(char16_t AIcon, const QString &AText, const QString &AZoomText);

  TMainActions &FActions;
  TMainMenuSources FSources;
  TMenuItemPanel *FZoomItem = nullptr;
};
