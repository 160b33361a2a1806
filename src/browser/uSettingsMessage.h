#pragma once
#include <QJsonObject>
#include <QString>

struct TUserSetup;

// The settings page's "settings" message read into the settings record.
class TSettingsMessage {
public:
  // Reads every member into ASetup; a missing member gives its default, a list member that is not
  // an array empties the list.
  static TSettingsMessage Apply(const QJsonObject &AMessage, TUserSetup &ASetup);

  // The password switches changed: they reach only tabs opened afterwards.
  bool PasswordsChanged() const { return FPasswordsChanged; }
  // The launch mode the page chose, lower-cased ("tarvo", "kelm", "vant", or anything the page sent).
  QString FormName() const { return FFormName; }

  // The menu row height of a menu font size; 0 when the size has none (the height stays).
  static int MenuItemHeight(int AFontSize);

private:
  bool FPasswordsChanged = false;
  QString FFormName;
};
