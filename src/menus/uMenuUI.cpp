/*
 * Fills the submenu with the toggles for the window's bars and tab width, grouped by separators,
 * from actions held by reference.
 */
#include "menus/uMenuUI.h"

#include "commands/uMainActions.h"

TfrmMenuUI::TfrmMenuUI(QWidget *AParent, TMainActions &AActions) : TfrmBaseMenu(AParent), FActions(AActions) {}

void TfrmMenuUI::BuildMenu()
{
  AddSpacer();
  AddActionItem(0xE728, FActions.actToggleBookmarksBar);
  AddSeparator();
  AddActionItem(0xE737, FActions.actToggleTitleBar);
  AddActionItem(0xE75B, FActions.actToggleStatusBar);
  AddSeparator();
  AddActionItem(0xE78A, FActions.actToggleTabWidth);
  AddSpacer();
}
