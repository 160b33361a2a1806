#pragma once
#include <QList>
#include <QString>

#include <functional>

// One saved sign-in: a user name and its password for an origin.
struct TSavedLogin {
  QString Origin;
  QString UserName;
  QString Password; // empty in lists of sites
};

enum TPasswordStoreResult {
  psrDone,
  psrUnavailable, // no password service runs on the desktop
  psrFailed
};

// Where the passwords of one bank are kept. Every call answers later, on the main thread, through its
// handler; the store must outlive no handler's owner (callers guard their handlers).
class TPasswordStore {
public:
  using TLoginsHandler = std::function<void(TPasswordStoreResult AResult, const QList<TSavedLogin> &ALogins)>;
  using TResultHandler = std::function<void(TPasswordStoreResult AResult)>;

  virtual ~TPasswordStore() = default;
  // The sign-ins of AOrigin with their passwords.
  virtual void Find(const QString &AOrigin, TLoginsHandler AHandler) = 0;
  // Every sign-in of the bank, without passwords, ordered by origin and user name.
  virtual void List(TLoginsHandler AHandler) = 0;
  // Adds the sign-in or replaces the password of the same origin and user name.
  virtual void Save(const TSavedLogin &ALogin, TResultHandler AHandler) = 0;
  virtual void Remove(const QString &AOrigin, const QString &AUserName, TResultHandler AHandler) = 0;
};
