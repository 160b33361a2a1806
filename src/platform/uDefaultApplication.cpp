/*
 * Runs xdg-mime to learn the desktop entry that handles a MIME type, then reads the application's
 * name from that entry. Process end, failed start and time-out all meet in one closure that lets
 * only the first through.
 */
#include "platform/uDefaultApplication.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace DefaultApplication {

namespace {

constexpr int AnswerTimeoutMs = 3000;

// The name the desktop entry AId gives, else the identifier itself.
QString ApplicationName(const QString &AId)
{
  // A slash would let the identifier lead out of the applications directories.
  if (AId.isEmpty() || AId.contains(u'/'))
    return QString();
  QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, AId));
  if (entry.fileName().isEmpty() || !entry.open(QIODevice::ReadOnly))
    return AId;
  const QString name = DesktopEntryName(entry.read(64 * 1024));
  return name.isEmpty() ? AId : name;
}

} // namespace

QString DesktopEntryName(const QByteArray &AEntry)
{
  // Names in other sections, such as an action's, are passed over, and so are translated keys like
  // "Name[cs]=".
  bool inEntry = false;
  for (const QByteArray &raw : AEntry.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('['))
      inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.startsWith("Name="))
      return QString::fromUtf8(line.mid(5)).trimmed();
  }
  return QString();
}

void Query(const QString &AMimeType, QObject *AContext, std::function<void(const QString &AName)> AHandler)
{
  // Being a child of AContext, the process dies with it, and the connections and the timer's call
  // go too.
  auto *process = new QProcess(AContext);
  auto handler = std::make_shared<std::function<void(const QString &)>>(std::move(AHandler));
  // Exactly once, whichever of answer, failure and time-out comes first.
  const auto finish = [process, handler](const QString &AName) {
    if (!*handler)
      return;
    // Emptied before the call, so a later signal, such as the end of a killed process, finds
    // nothing to run.
    const auto call = std::move(*handler);
    *handler = nullptr;
    // Deleted later because this runs inside the process's own signal.
    process->deleteLater();
    call(AName);
  };
  QObject::connect(process, &QProcess::finished, process, [process, finish](int exitCode, QProcess::ExitStatus status) {
    const bool answered = status == QProcess::NormalExit && exitCode == 0;
    finish(answered ? ApplicationName(QString::fromUtf8(process->readAllStandardOutput()).trimmed()) : QString());
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      finish(QString());
  });
  QTimer::singleShot(AnswerTimeoutMs, process, [process, finish]() {
    process->kill();
    finish(QString());
  });
  // Started last, so that a failure to start already finds its handler connected.
  process->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), AMimeType});
}

} // namespace DefaultApplication
