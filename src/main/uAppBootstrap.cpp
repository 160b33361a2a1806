#include "main/uAppBootstrap.h"

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uTarvoRouter.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uBankBranding.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "platform/uPlatform.h"
#include "platform/uTermination.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>

namespace {

QStringList RawArguments(int argc, char **argv)
{
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

} // namespace

int RunTarvo(int argc, char **argv)
{
  const QStringList arguments = RawArguments(argc, argv);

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
  // Windows are composed through the graphics API from the start, as the pages need it: otherwise
  // the main window is made anew, under another window id, when its first page appears.
  if (!qEnvironmentVariableIsSet("QT_WIDGETS_RHI"))
    qputenv("QT_WIDGETS_RHI", "1");
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QFileInfo(Platform::ExecutablePath()).absolutePath()))
    return 1;
  const TLaunchMode mode = AppParams::DetectLaunchMode(Platform::ExecutablePath());
  AppParams::SetLaunchMode(mode);
  Platform::SetWindowClassName(AppParams::WindowClassName(mode));
  QApplication::setWindowIcon(TBankBranding::BankIcon(QStringLiteral("ICON_DEFAULT")));

  // The engine loader with the bank's folder. Freed in reverse: the window, then the process's
  // stores, then the profile, whose pages went with the window.
  TWebEnvironment environment(Folders::BankProfileFolder(AppParams::Bank()));
  TProcessContext context(&environment);
  context.Open(settingsLog);
  TMainForm mainForm(context);
  Platform::InstallTerminationHandler([&mainForm]() { mainForm.close(); });
  mainForm.show();
  // The identity is the window's now; processes this one starts (other banks) choose their own.
  Platform::ClearTaskbarIdentity();
  return application.exec();
}
