#include "main/uAppBootstrap.h"

#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uCommandLineInfo.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "app/uPendingStorageClear.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uBankBranding.h"
#include "mainwindow/uProcessContext.h"
#include "mainwindow/uWindowList.h"
#include "platform/uLocalMessenger.h"
#include "platform/uPlatform.h"
#include "platform/uProfileLock.h"
#include "platform/uTermination.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

QStringList RawArguments(int argc, char **argv)
{
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// How long a restarted process waits for its predecessor to let go of the profile, and how long a
// second launch keeps trying to reach the process that has it.
constexpr int RestartWaitMs = 10000;
constexpr int HandOffWaitMs = 10000;

enum class TProfileClaim { Owned, HandedOff, Failed };

// One process per bank profile: this process takes the bank's lock, or hands its request (a new
// window, with the command line's address) to the process that holds it and ends.
TProfileClaim ClaimProfile(TProfileLock &ALock, int ABank, const QString &AURL, QString &ALogLine)
{
  const QString lockFile = Folders::BankProfileFolder(ABank) + u"/tarvo.lock";
  QString error;
  if (ALock.TryLock(lockFile, &error)) {
    ALogLine = QStringLiteral("STARTUP | PROFILE LOCK | BANK=%1 | ACQUIRED").arg(ABank);
    return TProfileClaim::Owned;
  }
  if (!error.isEmpty()) {
    // A folder that cannot hold the lock cannot hold the profile either; the engine says the rest.
    ALogLine = QStringLiteral("STARTUP | PROFILE LOCK | BANK=%1 | FAILED | %2").arg(ABank).arg(error);
    return TProfileClaim::Owned;
  }
  const QString caption = QString::fromUtf16(AppConst::AppTitle);
  if (AppParams::IsRestart()) {
    QElapsedTimer waited;
    waited.start();
    if (ALock.WaitLock(lockFile, RestartWaitMs, &error)) {
      ALogLine = QStringLiteral("STARTUP | PROFILE LOCK | BANK=%1 | ACQUIRED AFTER RESTART | WAITED %2 ms")
                         .arg(ABank)
                         .arg(waited.elapsed());
      return TProfileClaim::Owned;
    }
    Platform::ShowErrorMessage(caption, QStringLiteral("Předchozí okno aplikace Tarvo (banka %1) se neukončilo, "
                                                       "proto se aplikace nemohla znovu spustit. "
                                                       "Zavřete je a spusťte aplikaci znovu.")
                                            .arg(ABank));
    return TProfileClaim::Failed;
  }
  // The holder may still be starting (no window yet) or about to end (then the lock comes free).
  const QDeadlineTimer deadline(HandOffWaitMs);
  for (;;) {
    TLocalMessenger messenger;
    if (messenger.RequestNewWindow(ABank, AURL) == TNewWindowStatus::nwsSent)
      return TProfileClaim::HandedOff;
    if (ALock.TryLock(lockFile)) {
      ALogLine = QStringLiteral("STARTUP | PROFILE LOCK | BANK=%1 | ACQUIRED AFTER HOLDER ENDED").arg(ABank);
      return TProfileClaim::Owned;
    }
    if (deadline.hasExpired())
      break;
    QThread::msleep(200);
  }
  Platform::ShowErrorMessage(caption, QStringLiteral("Aplikace Tarvo pro banku %1 už běží, ale neodpovídá. "
                                                     "Ukončete ji a spusťte aplikaci znovu.")
                                          .arg(ABank));
  return TProfileClaim::Failed;
}

} // namespace

int RunTarvo(int argc, char **argv)
{
  const QStringList arguments = RawArguments(argc, argv);
  // Help and version are answered before anything else: no profile, settings or window.
  if (const std::optional<QString> info = CommandLineInfo::Answer(arguments)) {
    std::fputs(info->toUtf8().constData(), stdout);
    return 0;
  }

  // 1. The bank, before anything else.
  AppParams::SetArguments(arguments);
  AppParams::SetBank(AppParams::ParseBank(arguments));
  // 2.-4. Settings lists and router exist as process-wide values from here on.
  TUserSetup &setup = UserSetup();
  TarvoRouter();
  // 5. Floating-point faults yield special values.
  Platform::MaskFloatingPointExceptions();

  // 6. Bootstrap: settings, taskbar identity.
  const QStringList settingsLog = LoadSettings(setup, SettingsFileName());
  if (!setup.Design.GroupTaskbarButtons)
    Platform::SetTaskbarIdentity(QStringLiteral("Dorvex.Tarvo.Bank%1").arg(AppParams::Bank()));

  // 7. Main program.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TWebEnvironment::RegisterSchemes();
  // Windows are composed through the graphics API from the start, as the pages need it: otherwise
  // the main window is made anew, under another window id, when its first page appears.
  if (!qEnvironmentVariableIsSet("QT_WIDGETS_RHI"))
    qputenv("QT_WIDGETS_RHI", "1");
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(Folders::ProgramFilesFolder(Platform::ExecutablePath())))
    return 1;
  const TLaunchMode mode = AppParams::DetectLaunchMode(Platform::ExecutablePath());
  AppParams::SetLaunchMode(mode);
  Platform::SetWindowClassName(AppParams::WindowClassName(mode));
  QApplication::setWindowIcon(TBankBranding::BankIcon(QStringLiteral("ICON_DEFAULT")));

  // The bank's profile is this process's alone for its whole life.
  TProfileLock profileLock;
  QString claimLine; // for the log, once it exists
  switch (ClaimProfile(profileLock, AppParams::Bank(), AppParams::GetURLParam(), claimLine)) {
  case TProfileClaim::HandedOff:
    return 0;
  case TProfileClaim::Failed:
    return 1;
  case TProfileClaim::Owned:
    break;
  }

  // Site data that "clear all data" could not reach while the engine ran, before it opens the profile.
  const QString clearLine = PendingStorageClear::RunPending(Folders::BankProfileFolder(AppParams::Bank()));

  // The engine loader with the bank's folder. Freed in reverse: the windows, then the process's
  // stores, then the profile, whose pages went with the windows.
  TWebEnvironment environment(Folders::BankProfileFolder(AppParams::Bank()));
  TProcessContext context(&environment);
  context.Open(settingsLog);
  LogLine(claimLine);
  if (!clearLine.isEmpty())
    LogLine(clearLine);
  TWindowList windows(context);
  windows.Open(AppParams::GetURLParam());
  Platform::InstallTerminationHandler([&windows]() { windows.CloseAll(); });
  // The identity is the window's now; processes this one starts (other banks) choose their own.
  Platform::ClearTaskbarIdentity();
  return application.exec();
}
