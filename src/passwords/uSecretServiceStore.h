#pragma once
#include "passwords/uPasswordStore.h"

#include <QObject>
#include <QThreadPool>

// The passwords of one bank in the desktop's secret service (through libsecret): one item per origin
// and user name, with the bank, the origin and the user name as its attributes. The service's calls
// block, so they run one after another on a thread of the store's own; the answers come back on the
// main thread. A locked keyring is left locked when looking passwords up (its items are skipped) and
// unlocked by the service's own prompt when saving.
class TSecretServiceStore : public QObject, public TPasswordStore {
  Q_OBJECT
public:
  explicit TSecretServiceStore(int ABank, QObject *AParent = nullptr);
  // Waits for the call in progress.
  ~TSecretServiceStore() override;

  void Find(const QString &AOrigin, TLoginsHandler AHandler) override;
  void List(TLoginsHandler AHandler) override;
  void Save(const TSavedLogin &ALogin, TResultHandler AHandler) override;
  void Remove(const QString &AOrigin, const QString &AUserName, TResultHandler AHandler) override;

private:
  void RunLogins(std::function<TPasswordStoreResult(QList<TSavedLogin> &ALogins)> AWork, TLoginsHandler AHandler);
  void RunResult(std::function<TPasswordStoreResult()> AWork, TResultHandler AHandler);

  const int FBank;
  QThreadPool FPool;
};
