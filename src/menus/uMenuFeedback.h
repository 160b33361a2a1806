#pragma once
#include "ui/uBaseMenuForm.h"

class TMainActions;

// The help and feedback submenu: help, the feedback window, news and tips, about.
class TfrmMenuFeedback : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmMenuFeedback(QWidget *AParent, TMainActions &AActions);

protected:
  void BuildMenu() override;

private:
  TMainActions &FActions;
};
