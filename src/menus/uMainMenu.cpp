/*
 * Assembles the main menu from the shared actions and from the sources handed over at
 * construction. BuildMenu decides which optional rows exist, and the submenus are made by
 * factories that get their parent when called. The zoom row is the one row remembered afterwards,
 * so that its text can follow the browser.
 */
#include "menus/uMainMenu.h"

#include "app/SegoeFonts.h"
#include "commands/uMainActions.h"
#include "menus/uMenuFeedback.h"
#include "menus/uMenuUI.h"
#include "ui/uMenuItemPanel.h"

TfrmMainMenu::TfrmMainMenu(QWidget *AParent, TMainActions &AActions, TMainMenuSources ASources)
    : TfrmBaseMenu(AParent), FActions(AActions), FSources(std::move(ASources))
{
  setObjectName(QStringLiteral("frmMainMenu"));
}

void TfrmMainMenu::BuildMenu()
{
  TMainActions &a = FActions;
  AddSpacer();
  AddActionItem(0xF407, a.actNewCard);
  AddActionItem(0xE78B, a.actNewWindow);
  AddSeparator();
  AddZoomItem(0xE8A3, QStringLiteral("Lupa"), QStringLiteral(" 100 %"));
  AddSeparator();
  AddActionItem(0xE749, a.actPrint);
  AddActionItem(0xE81C, a.actHistory);
  AddActionItem(0xE896, a.actDownloads);
  // Capturing the local reference binds the action set itself, so the factory stays valid after
  // BuildMenu returns.
  AddSubMenuItem(0xE8BC, QStringLiteral("Nastavení zobrazení"),
                 [&a](QWidget *parent) { return Create<TfrmMenuUI>(parent, a); });
  if (!FSources.Plugins.isEmpty())
    AddSubMenuItem(0xEA86, QStringLiteral("Správce rozšíření"), [this](QWidget *parent) {
      // The factory reads FSources through this, so it may run only while this menu exists.
      return Create<TfrmMenuPlugins>(parent, FSources.Plugins, FSources.OnPluginToggle, FSources.OnPluginClick);
    });
  AddActionItem(0xF2B7, a.actTranslate);
  AddSeparator();
  AddActionItem(0xE713, a.actSetup);
  AddSubMenuItem(0xE9CE, QStringLiteral("Nápověda a zpětná vazba"),
                 [&a](QWidget *parent) { return Create<TfrmMenuFeedback>(parent, a); });
  AddSeparator();
  AddActionItem(0xEA35, a.actSource);
  AddActionItem(0xE78C, a.actSaveSource);
  if (FSources.IsAdmin)
    AddActionItem(0xE946, a.actAppLog);
  AddSeparator();
  AddActionItem(0xE805, a.actAppExit);
  AddSpacer();
  // Called last, when all rows have been added.
  UpdateMenuItems();
}

void TfrmMainMenu::AddZoomItem(char16_t AIcon, const QString &AText, const QString &AZoomText)
{
  FZoomItem = AddItem(mptZoom, true);
  FZoomItem->SetZoomItem(IconFont::GlyphText(AIcon), AText, AZoomText, FSources.ZoomIn, FSources.ZoomOut,
                         FSources.ZoomFullScr);
}

void TfrmMainMenu::UpdateZoomValue(double AZoomFactor)
{
  // Before BuildMenu has made the row there is nothing to update and the factor is dropped.
  if (FZoomItem)
    FZoomItem->SetZoomText(AZoomFactor);
}
