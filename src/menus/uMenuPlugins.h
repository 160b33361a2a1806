#pragma once
#include "ui/uBaseMenuForm.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

// One loaded plugin as its switch row shows it.
struct TPluginMenuRow {
  QPixmap Icon; // none: an empty icon place
  QString DisplayName;
  bool Enabled = false;
};

// The plugins submenu: a switch row per loaded plugin, in load order. Flipping a switch raises
// OnToggle with the plugin's index and the new state; a click beside the switch raises OnClick.
class TfrmMenuPlugins : public TfrmBaseMenu {
  Q_OBJECT
public:
  using TToggle = std::function<void(int AIndex, bool AEnabled)>;
  using TClick = std::function<void(int AIndex)>;

  TfrmMenuPlugins(QWidget *AParent, QList<TPluginMenuRow> ARows, TToggle AOnToggle, TClick AOnClick);

protected:
  void BuildMenu() override;

private:
  QList<TPluginMenuRow> FRows;
  TToggle FOnToggle;
  TClick FOnClick;
};
