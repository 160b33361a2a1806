#pragma once
#include "ui/uBaseMenuForm.h"
#include "ui/uShadowForm.h"

#include <QPointer>

#include <functional>

class TDownloadList;

// The submenu of one download in the download popup: open, show in folder, cancel or retry,
// as the download's state allows. ADone runs after a command was carried out.
class TfrmDownloadActionsMenu : public TfrmBaseMenu {
  Q_OBJECT
public:
  TfrmDownloadActionsMenu(QWidget *AParent, TDownloadList *AList, int AID, std::function<void()> ADone);

protected:
  void BuildMenu() override;

private:
  void AddCommand(char16_t AIcon, const QString &AText, std::function<void()> ARun);

  QPointer<TDownloadList> FList;
  int FID;
  std::function<void()> FDone;
};
