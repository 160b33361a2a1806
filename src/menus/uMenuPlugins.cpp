/*
 * Makes one switch row per plugin and reports clicks and flips by the plugin's position in FRows.
 */
#include "menus/uMenuPlugins.h"

#include "ui/ModernSwitch.h"
#include "ui/uMenuItemPanel.h"

#include <QPointer>

TfrmMenuPlugins::TfrmMenuPlugins(QWidget *AParent, QList<TPluginMenuRow> ARows, TToggle AOnToggle, TClick AOnClick)
    : TfrmBaseMenu(AParent), FRows(std::move(ARows)), FOnToggle(std::move(AOnToggle)), FOnClick(std::move(AOnClick))
{
}

void TfrmMenuPlugins::BuildMenu()
{
  AddSpacer();
  for (int index = 0; index < FRows.size(); ++index) {
    const TPluginMenuRow &row = FRows.at(index);
    // The toggle handler needs the row that AddBitmapSwitchItem returns only after taking the
    // handler. The shared holder is filled afterwards, and its guarded pointer turns null once the
    // row is gone.
    auto item = std::make_shared<QPointer<TMenuItemPanel>>();
    *item = AddBitmapSwitchItem(
        row.Icon, row.DisplayName,
        [this, index]() {
          if (FOnClick)
            FOnClick(index);
        },
        [this, index, item]() {
          if (FOnToggle && *item)
            FOnToggle(index, (*item)->Switch()->Checked());
        },
        row.Enabled);
  }
  AddSpacer();
}
