#pragma once
#include "ui/uBaseMenuForm.h"

class TMainActions;

// The display submenu: favorites bar, title bar, status bar and tab widths, each row with its
// action's current caption.
class TfrmMenuUI : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmMenuUI(QWidget *AParent, TMainActions &AActions);

protected:
  void BuildMenu() override;

private:
  TMainActions &FActions;
};
