/*
 * Fills the menu with rows that pair a glyph code with an image action; the actions are held by
 * reference, so they must outlive the menu.
 */
#include "menus/uImageContextMenu.h"

#include "commands/uMainActions.h"

TfrmImageContextMenu::TfrmImageContextMenu(QWidget *AParent, TMainActions &AActions)
    : TfrmBaseMenu(AParent), FActions(AActions)
{
  setObjectName(QStringLiteral("frmImageContextMenu"));
}

void TfrmImageContextMenu::BuildMenu()
{
  AddSpacer();
  AddActionItem(0xF407, FActions.actImageNewCard);
  AddActionItem(0xE792, FActions.actImageSaveAs);
  AddActionItem(0xE8C8, FActions.actImageCopy);
  AddActionItem(0xF413, FActions.actImageCopyLink);
  AddActionItem(0xED14, FActions.actImageQRCode);
  AddSpacer();
  UpdateMenuItems();
}
