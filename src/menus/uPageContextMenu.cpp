/*
 * Lays out the page actions in groups, from navigation down to translation and source. The actions
 * are shared and held by reference, so a state set on them elsewhere applies to these rows too.
 */
#include "menus/uPageContextMenu.h"

#include "commands/uMainActions.h"

TfrmPageContextMenu::TfrmPageContextMenu(QWidget *AParent, TMainActions &AActions)
    : TfrmBaseMenu(AParent), FActions(AActions)
{
  setObjectName(QStringLiteral("frmPageContextMenu"));
}

void TfrmPageContextMenu::BuildMenu()
{
  TMainActions &a = FActions;
  AddSpacer();
  // The third argument gives the row its own key text, here a spelled-out arrow key.
  AddActionItem(0xE72B, a.actPageGoBack, QStringLiteral("Alt+klávesa šipka vlevo"));
  AddActionItem(0xE72A, a.actPageGoForward, QStringLiteral("Alt+klávesa šipka vpravo"));
  AddActionItem(0xE72C, a.actPageReload);
  AddSeparator();
  AddActionItem(0xE8C6, a.actPageCut);
  AddActionItem(0xE8C8, a.actPageCopy);
  AddActionItem(0xE77F, a.actPagePaste);
  AddActionItem(0xE8B3, a.actPageSelectAll);
  AddSeparator();
  AddActionItem(0xE792, a.actPageSaveAs);
  AddActionItem(0xE749, a.actPagePrint, QStringLiteral("Ctrl+P"));
  // Both print rows carry the same key text and glyph, but each has its own action.
  AddActionItem(0xE749, a.actPagePrintSelected, QStringLiteral("Ctrl+P"));
  AddSeparator();
  AddActionItem(0xED14, a.actPageQRCode);
  AddSeparator();
  AddActionItem(0xF2B7, a.actPageTranslate, QStringLiteral("Ctrl+Shift+T"));
  AddActionItem(0xEA35, a.actSource);
  AddSpacer();
  UpdateMenuItems();
}
