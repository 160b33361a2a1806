/*
 * Lists the link actions in two groups, opening and then address; the actions are held by
 * reference and must outlive the menu.
 */
#include "menus/uLinkContextMenu.h"

#include "commands/uMainActions.h"

TfrmLinkContextMenu::TfrmLinkContextMenu(QWidget *AParent, TMainActions &AActions)
    : TfrmBaseMenu(AParent), FActions(AActions)
{
  setObjectName(QStringLiteral("frmLinkContextMenu"));
}

void TfrmLinkContextMenu::BuildMenu()
{
  AddSpacer();
  AddActionItem(0xF407, FActions.actLinkNewCard);
  AddActionItem(0xE78B, FActions.actLinkNewWindow);
  AddSeparator();
  AddActionItem(0xE71B, FActions.actLinkCopy);
  AddActionItem(0xED14, FActions.actLinkQRCode);
  AddSpacer();
  UpdateMenuItems();
}
