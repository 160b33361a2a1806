#pragma once
#include <QIcon>
#include <QString>
#include <QStringList>

class QWidget;

// The window title and the taskbar icon that tell the banks apart while an ISTP page is open
// (with the setting UseBankColors).
class TBankBranding {
public:
  TBankBranding(QWidget *AMainWindow, int ABank);

  // The address is a page of the state inspection system: its host (AppConst::ISTPHost) followed
  // by "/default.aspx", or its root.
  static bool IsISTPPage(const QString &AURL);
  // One of the icons "ICON_STK", "ICON_SME", "ICON_DEFAULT"; a null icon for any other name.
  static QIcon BankIcon(const QString &AName);

  // ATabURLs: the current address of each tab's browser, in strip order. Title and icon change
  // only when whether an ISTP page is open changes.
  void UpdateISTPState(const QStringList &ATabURLs);
  void ApplyBankBranding();
  bool HasISTP() const { return FHasISTP; }

private:
  QWidget *FMainWindow;
  int FBank;
  bool FHasISTP = false;
};
