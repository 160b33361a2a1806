/*
 * Builds the submenu of one download from the state it has at that moment, and turns a choice into
 * a call on the download list followed by FDone.
 */
#include "downloads/uDownloadActionsMenu.h"

#include "downloads/uDownloadList.h"

#include <QAction>

TfrmDownloadActionsMenu::TfrmDownloadActionsMenu(QWidget *AParent, TDownloadList *AList, int AID,
                                                 std::function<void()> ADone)
    : TfrmBaseMenu(AParent), FList(AList), FID(AID), FDone(std::move(ADone))
{
}

void TfrmDownloadActionsMenu::AddCommand(char16_t AIcon, const QString &AText, std::function<void()> ARun)
{
  auto *action = new QAction(AText, this);
  // The commands use FList unchecked and rely on this test; when the list is gone the command is
  // skipped, but FDone still runs.
  connect(action, &QAction::triggered, this, [this, run = std::move(ARun)]() {
    if (FList)
      run();
    // The menus close; this one with them.
    if (FDone)
      FDone();
  });
  AddActionItem(AIcon, action);
}

void TfrmDownloadActionsMenu::BuildMenu()
{
  AddSpacer();
  const TDownloadEntry *entry = FList ? FList->Find(FID) : nullptr;
  // The commands keep the ID, not the entry, which can move or disappear while the menu is open.
  const int id = FID;
  // A missing entry takes the failed branch, where the test of entry leaves the menu without
  // commands.
  switch (entry ? entry->State : desFailed) {
  case desCompleted:
    AddCommand(0xE78B, QStringLiteral("Otevřít"), [this, id]() { FList->Open(id); });
    AddCommand(0xE792, QStringLiteral("Zobrazit ve složce"), [this, id]() { FList->ShowInFolder(id); });
    break;
  case desInProgress:
    AddCommand(0xE711, QStringLiteral("Zrušit"), [this, id]() { FList->Cancel(id); });
    break;
  case desFailed:
  case desCancelled:
    if (entry)
      AddCommand(0xE72C, QStringLiteral("Zkusit znovu"), [this, id]() { FList->Retry(id); });
    break;
  }
  AddSpacer();
}
