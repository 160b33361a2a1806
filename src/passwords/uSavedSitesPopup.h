#pragma once
#include "passwords/uPasswordPopup.h"

#include "passwords/uPasswordStore.h"

class TPasswordManager;

// The list of the bank's saved sign-ins behind the key icon of the address bar: one row per origin
// and user name with a button that removes it. It fills itself from the store when made.
class TSavedSitesPopup : public TPasswordPopup {
  Q_OBJECT
public:
  TSavedSitesPopup(QWidget *AOwner, TPasswordManager *AManager);

private:
  void Reload();
  void Fill(TPasswordStoreResult AResult, const QList<TSavedLogin> &ALogins);
  void ClearRows();

  TPasswordManager *const FManager;
};
