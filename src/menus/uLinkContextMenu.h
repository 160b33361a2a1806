#pragma once
#include "ui/uBaseMenuForm.h"

class TMainActions;

// The context menu of a link: open it in a new tab or window, copy its address, its QR code.
class TfrmLinkContextMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmLinkContextMenu(QWidget *AParent, TMainActions &AActions);

protected:
  void BuildMenu() override;

private:
  TMainActions &FActions;
};
