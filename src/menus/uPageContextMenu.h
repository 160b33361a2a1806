#pragma once
#include "ui/uBaseMenuForm.h"

class TMainActions;

// The context menu of a page: navigation, the clipboard, saving, printing (the whole page or the
// selection), its QR code, translation and its source. The window sets the actions' states from
// the target before the menu is made.
class TfrmPageContextMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmPageContextMenu(QWidget *AParent, TMainActions &AActions);

protected:
  void BuildMenu() override;

private:
  TMainActions &FActions;
};
