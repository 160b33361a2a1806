/*
 * Fills the submenu with the help and feedback actions, which are held by reference and therefore
 * must outlive it.
 */
#include "menus/uMenuFeedback.h"

#include "commands/uMainActions.h"

TfrmMenuFeedback::TfrmMenuFeedback(QWidget *AParent, TMainActions &AActions)
    : TfrmBaseMenu(AParent), FActions(AActions)
{
}

void TfrmMenuFeedback::BuildMenu()
{
  AddSpacer();
  AddActionItem(0xE9CE, FActions.actHelp);
  AddSeparator();
  AddActionItem(0xED15, FActions.actFeedback);
  AddSeparator();
  AddActionItem(0xEC24, FActions.actNews);
  AddActionItem(0xE946, FActions.actAbout);
  AddSpacer();
}
