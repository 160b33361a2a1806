#pragma once
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// A real secret service of the test's own: a session bus nobody else uses (dbus-daemon, as
// dbus-run-session starts it) and on it gnome-keyring-daemon with an unlocked keyring under the
// test's data folder (XDG_DATA_HOME), so the machine's own keyrings are never touched. Both end
// with the object, and with the test process when it is killed.
class TSecretService {
public:
  TSecretService() = default;
  ~TSecretService();
  TSecretService(const TSecretService &) = delete;
  TSecretService &operator=(const TSecretService &) = delete;

  // Starts both with the current HOME and XDG folders (XDG_RUNTIME_DIR is made as ARuntimeFolder)
  // and points this process's DBUS_SESSION_BUS_ADDRESS at the bus; true once the keyring answers.
  bool Start(const QString &ARuntimeFolder);

  using TItem = QMap<QString, QString>; // "label", "secret", "schema", ...
  // Every item whose attributes match, as secret-tool finds them.
  static QList<TItem> Search(const QStringList &AAttributes);
  // Removes every item whose attributes match.
  static void Clear(const QStringList &AAttributes);

private:
  bool KeyringOnBus() const;

  QProcess FBus;
  QProcess FDaemon;
};
