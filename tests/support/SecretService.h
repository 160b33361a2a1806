#pragma once
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// A real secret service of the test's own. The test program first runs itself again inside
// dbus-run-session (a session bus nobody else uses); there, Start runs gnome-keyring-daemon with an
// unlocked keyring under the test's data folder (XDG_DATA_HOME), so nothing of the machine's own
// keyrings is touched.
class TSecretService {
public:
  TSecretService() = default;
  ~TSecretService();
  TSecretService(const TSecretService &) = delete;
  TSecretService &operator=(const TSecretService &) = delete;

  // Outside the own bus: runs this program (argv) again inside one and returns its exit code.
  // Inside it: nothing.
  static std::optional<int> RunInOwnBus(int argc, char **argv);

  // Starts the daemon with the current HOME and XDG folders (XDG_RUNTIME_DIR is made under
  // ARuntimeFolder); true once it answers on the bus.
  bool Start(const QString &ARuntimeFolder);

  using TItem = QMap<QString, QString>; // "label", "secret", "schema", ...
  // Every item whose attributes match, as secret-tool finds them.
  static QList<TItem> Search(const QStringList &AAttributes);
  // Removes every item whose attributes match.
  static void Clear(const QStringList &AAttributes);

private:
  QProcess FDaemon;
};
