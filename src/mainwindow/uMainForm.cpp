#include "mainwindow/uMainForm.h"

#include "app/AppConst.h"
#include "app/AppMsgConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "engine/uWebEnvironment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

#include <exception>

TMainForm::TMainForm(QWidget *AParent) : QMainWindow(AParent)
{
  setWindowTitle(QString::fromUtf16(AppConst::AppTitle));
  setAttribute(Qt::WA_DeleteOnClose, false);

  // 1. Working list of start pages, start-up state cleared.
  FStartupURLs.clear();
  FStartupLoading = false;
  FStartupIndex = 0;

  // 2. The engine environment tells us when it is ready.
  if (TWebEnvironment *environment = WebEnvironment()) {
    environment->Start([this]() {
      // The window exists with a handle by now (the call is queued); post like the others do.
      QCoreApplication::postEvent(this, new QEvent(AppMsg::WV_INITIALIZED));
    });
  }

  // 3. From here on every folder function creates its folder.
  Folders::SetCreateFolders(true);

  // 4. The log, with the process id in its name.
  TUserSetup &setup = UserSetup();
  setup.Log.FileName =
      Folders::Combine(Folders::LogsFolder(), QString::fromUtf16(AppConst::ProductFolderName) + u".log");
  FLogger = std::make_unique<TDebugLogger>(setup.Log.FileName, setup.Log.UseLog);
  SetDebugLogger(FLogger.get());

  // 5. Sizes scaled to the screen; the icon font in use.
  LogFmt("APP INIT | FONT | Name = %s", qUtf8Printable(IconFont::IconFontName()));

  // 15. Position from the settings.
  ApplyStartPosition();

  // 16. The environment may have been ready before the window was.
  if (WebEnvironment() && WebEnvironment()->IsReady()) {
    QCoreApplication::postEvent(this, new QEvent(AppMsg::WV_INITIALIZED));
    LogFmt("Odeslána WV_INITIALIZED pro MainForm.Handle: %llu", quint64(winId()));
  }

  // 17. Status bar: launch mode and bank.
  FStatusMode = new QLabel(AppParams::LaunchModeStatusText(AppParams::LaunchMode()), this);
  FStatusBank = new QLabel(u"B:#" + QString::number(AppParams::Bank()), this);
  statusBar()->addWidget(FStatusMode, 1);
  statusBar()->addPermanentWidget(FStatusBank);
  statusBar()->setVisible(setup.Design.StatusBarVisible);
  resize(Scaled(1024), Scaled(700));
}

TMainForm::~TMainForm()
{
  if (FLogger) {
    FLogger->Log(QStringLiteral("=============================="));
    FLogger->Log(QStringLiteral("SESSION END"));
    FLogger->Log(QStringLiteral("=============================="));
    SetDebugLogger(nullptr);
    FLogger.reset();
  }
}

int TMainForm::Scaled(int APixels) const
{
  const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return qRound(APixels * dpi / 96.0);
}

void TMainForm::ApplyStartPosition()
{
  const TStartPositionSetup &position = UserSetup().General.StartPosition;
  if (position.Maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  resize(position.Width, position.Height);
  move(position.Left, position.Top);
}

TWindowPlacement TMainForm::CurrentPlacement() const
{
  const QRect frame = frameGeometry();
  return {isMaximized(), frame.left(), frame.top(), frame.width(), frame.height()};
}

bool TMainForm::event(QEvent *AEvent)
{
  if (AEvent->type() == AppMsg::WV_INITIALIZED) {
    OnWVInitialized();
    return true;
  }
  return QMainWindow::event(AEvent);
}

void TMainForm::OnWVInitialized()
{
  LogLine(QStringLiteral("STARTUP | WV_INITIALIZED"));
}

void TMainForm::closeEvent(QCloseEvent *AEvent)
{
  if (!FSettingsSaved) {
    FSettingsSaved = true;
    try {
      SaveSettings(UserSetup(), CurrentPlacement(), SettingsFileName());
    } catch (const std::exception &error) {
      // The window closes all the same; the user's file stays as it was.
      LogFmt("SETTINGS | SAVE FAILED | %s", error.what());
    }
  }
  AEvent->accept();
}
