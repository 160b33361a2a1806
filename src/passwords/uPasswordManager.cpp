/*
 * Stands between the user interface and the password store. Lists are passed straight through,
 * while saving and removing are wrapped so that a success also emits SavedLoginsChanged, by which
 * open views know to reload. The store answers later, so the wrappers must cope with a manager
 * that is gone by then.
 */
#include "passwords/uPasswordManager.h"

#include "app/uFolders.h"
#include "passwords/uSecretServiceStore.h"

#include <QPointer>

TPasswordManager::TPasswordManager(std::unique_ptr<TPasswordStore> AStore, const QString &ANeverListFileName)
    : FStore(std::move(AStore)), FNeverList(ANeverListFileName)
{
}

TPasswordManager::~TPasswordManager() = default;

std::unique_ptr<TPasswordManager> TPasswordManager::ForBank(int ABank, const QString &AFolder)
{
  // One file per bank: bank 2 uses PasswordsNeverSaved-Bank2.txt.
  const QString neverList = Folders::Combine(AFolder, QStringLiteral("PasswordsNeverSaved-Bank%1.txt").arg(ABank));
  return std::make_unique<TPasswordManager>(std::make_unique<TSecretServiceStore>(ABank), neverList);
}

bool TPasswordManager::TakeUnavailableNote()
{
  if (FUnavailableNoted)
    return false;
  // Set by asking, not by showing: a caller that gets true has to show the note, as no later call
  // returns true.
  FUnavailableNoted = true;
  return true;
}

void TPasswordManager::ListSavedLogins(TPasswordStore::TLoginsHandler AHandler)
{
  // Passed on unwrapped, so the caller must guard its own lifetime in the handler.
  FStore->List(std::move(AHandler));
}

void TPasswordManager::RemoveSavedLogin(const QString &AOrigin, const QString &AUserName,
                                        TPasswordStore::TResultHandler AHandler)
{
  // The handler may be empty. It runs before the signal, and self is tested after it because the
  // handler itself may destroy the manager.
  FStore->Remove(AOrigin, AUserName, [self = QPointer(this), handler = std::move(AHandler)](TPasswordStoreResult result) {
    if (handler)
      handler(result);
    if (self && result == psrDone)
      Q_EMIT self->SavedLoginsChanged();
  });
}

void TPasswordManager::SaveLogin(const TSavedLogin &ALogin, TPasswordStore::TResultHandler AHandler)
{
  // Same order as in RemoveSavedLogin: handler first, then the signal, and no signal unless the
  // result is psrDone.
  FStore->Save(ALogin, [self = QPointer(this), handler = std::move(AHandler)](TPasswordStoreResult result) {
    if (handler)
      handler(result);
    if (self && result == psrDone)
      Q_EMIT self->SavedLoginsChanged();
  });
}
