#pragma once
#include "app/uOriginList.h"
#include "passwords/uPasswordStore.h"

#include <QObject>

#include <memory>

// Saved passwords of the process (its bank): the store, the "never for this site" list, and whether
// the user has been told that no password service runs. Shared by the tabs of every window.
// Main thread only.
class TPasswordManager : public QObject {
  Q_OBJECT
public:
  TPasswordManager(std::unique_ptr<TPasswordStore> AStore, const QString &ANeverListFileName);
  ~TPasswordManager() override;

  // The bank's store in the desktop's secret service, the list in AFolder.
  static std::unique_ptr<TPasswordManager> ForBank(int ABank, const QString &AFolder);

  TPasswordStore &Store() { return *FStore; }
  TOriginList &NeverList() { return FNeverList; }
  // True the first time only: the note that no password service runs is shown once per process.
  bool TakeUnavailableNote();

  // The saved sign-ins without passwords (origin and user name), for the lists the user sees
  // (the key icon of the address bar, the settings page).
  void ListSavedLogins(TPasswordStore::TLoginsHandler AHandler);
  // Removes one saved sign-in; SavedLoginsChanged follows when it is gone.
  void RemoveSavedLogin(const QString &AOrigin, const QString &AUserName, TPasswordStore::TResultHandler AHandler);
  // Saves (or updates) a sign-in; SavedLoginsChanged follows when it is stored.
  void SaveLogin(const TSavedLogin &ALogin, TPasswordStore::TResultHandler AHandler);

Q_SIGNALS:
  void SavedLoginsChanged();

private:
  std::unique_ptr<TPasswordStore> FStore;
  TOriginList FNeverList;
  bool FUnavailableNoted = false;
};
