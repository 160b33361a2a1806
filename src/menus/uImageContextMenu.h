#pragma once
#include "ui/uBaseMenuForm.h"

class TMainActions;

// The context menu of an image: open, save or copy it, copy its address, its QR code.
class TfrmImageContextMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmImageContextMenu(QWidget *AParent, TMainActions &AActions);

protected:
  void BuildMenu() override;

private:
  TMainActions &FActions;
};
