/*
 * Mouse presses and releases are sent to real widgets while a hook is installed, and the outcome
 * is read from callback counters and from the log lines that the hook writes. The fixture owns the
 * widgets and the captured log, and its callbacks decide what the hook sees as overlay, menu and
 * submenu. The notification tests at the end use another path: a message is posted to a window,
 * the event loop delivers it, and the window's event handler passes it on together with its
 * buttons and callbacks. The new version flag is global, so a test that sets it also puts it back.
 */
#include "support/LogCapture.h"

#include "app/AppMsgConst.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "mainwindow/uAppActivity.h"
#include "mainwindow/uAppNotification.h"
#include "server/WebVersion.h"
#include "support/TestEnvironment.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The widget's address in hexadecimal without a prefix, the form in which the expected log lines
// name a window. An address of 0x1f0 gives "1f0".
QString Hex(const QWidget *AWidget) { return QString::number(quintptr(AWidget), 16); }

// A window with a button, an overlay and a main menu with a submenu, each with a child.
class AppActivity : public ::testing::Test {
protected:
  // None of the three popups is shown here, so each test starts with only the main window visible
  // and shows what it needs.
  AppActivity()
  {
    auto *layout = new QVBoxLayout(&FWindow);
    FButton = new QPushButton(QStringLiteral("x"), &FWindow);
    layout->addWidget(FButton);
    FWindow.setGeometry(100, 100, 300, 200);
    FWindow.show();
    for (QWidget *popup : {&FOverlay, &FMenu, &FSubMenu}) {
      popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
      // The popup owns its button as Qt parent and deletes it. ChildOf finds it again by type, so
      // one button per popup keeps the lookup unambiguous.
      new QPushButton(QStringLiteral("item"), popup);
    }
    // The rectangles do not overlap: the window spans x from 100 to 400, overlay and menu start at
    // 500, and the submenu starts at 720, past the menu's end at 700.
    FOverlay.setGeometry(500, 100, 200, 100);
    FMenu.setGeometry(500, 300, 200, 100);
    FSubMenu.setGeometry(720, 300, 200, 100);
    // Returns the overlay even while it is hidden, so a closed overlay has to be recognised by its
    // visibility and not by a null pointer.
    FActivity.Overlay = [this]() { return &FOverlay; };
    FActivity.CloseOverlay = [this]() {
      ++FOverlayClosed;
      // Hiding matters as much as counting: a later press must find the overlay gone and leave the
      // counter at 1.
      FOverlay.hide();
    };
    // Open means the flag, not the visibility: a test that shows the menu must also set FMenuOpen,
    // or the hook gets null.
    FActivity.MainMenu = [this]() { return FMenuOpen ? &FMenu : nullptr; };
    FActivity.SubMenu = [this]() { return FSubMenuOpen ? &FSubMenu : nullptr; };
    FActivity.CloseMenus = [this]() { ++FMenusClosed; };
    FActivity.InstallHook();
  }
  static QWidget *ChildOf(QWidget &APopup) { return APopup.findChild<QPushButton *>(); }
  // The log lines of the hook after ASkip.
  QStringList HookLines(qsizetype ASkip) const
  {
    QStringList lines = FLog.Lines().mid(ASkip);
    // Other parts may write to the same log, so only lines that begin with APPMSG are compared.
    lines.removeIf([](const QString &ALine) { return !ALine.startsWith(u"APPMSG"); });
    return lines;
  }

  // Order matters: the log needs the environment's root, and FActivity comes last so that it is
  // destroyed before the widgets its callbacks point to.
  TTestEnvironment FEnvironment;
  TLogCapture FLog{FEnvironment.Root()};
  QWidget FWindow;
  QPushButton *FButton = nullptr;
  QWidget FOverlay;
  QWidget FMenu;
  QWidget FSubMenu;
  bool FMenuOpen = false;
  bool FSubMenuOpen = false;
  int FOverlayClosed = 0;
  int FMenusClosed = 0;
  TAppActivity FActivity;
};

} // namespace

TEST_F(AppActivity, HookLogsTheMouseMessagesByTheirNames)
{
  // Lines logged before this point are skipped, so the list below holds only what the six events
  // produce.
  const qsizetype before = FLog.Lines().size();
  QTest::mousePress(FButton, Qt::LeftButton);
  QTest::mouseRelease(FButton, Qt::LeftButton);
  QTest::mousePress(FButton, Qt::RightButton);
  QTest::mouseRelease(FButton, Qt::RightButton);
  QTest::mousePress(FButton, Qt::MiddleButton);
  QTest::mouseRelease(FButton, Qt::MiddleButton); // not one of the logged messages
  const QString target = u" | HWND=" + Hex(FButton);
  EXPECT_EQ(HookLines(before), QStringList({u"APPMSG | WM_LBUTTONDOWN"_qs + target, u"APPMSG | WM_LBUTTONUP"_qs + target,
                                            u"APPMSG | WM_RBUTTONDOWN"_qs + target, u"APPMSG | WM_RBUTTONUP"_qs + target,
                                            u"APPMSG | WM_MBUTTONDOWN"_qs + target}));

  FActivity.RemoveHook();
  const qsizetype after = FLog.Lines().size();
  QTest::mouseClick(FButton, Qt::LeftButton);
  EXPECT_TRUE(HookLines(after).isEmpty());
}

TEST_F(AppActivity, HookIsInstalledOnlyWhileAWatchedPopupIsShown)
{
  // A fresh object, because the fixture's own already has its hook installed by the constructor.
  TAppActivity activity;
  QWidget popup;
  popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  activity.WatchPopup(&popup);
  activity.WatchPopup(&FOverlay);
  EXPECT_FALSE(activity.HookInstalled());
  popup.show();
  EXPECT_TRUE(activity.HookInstalled());
  FOverlay.show();
  popup.hide();
  EXPECT_TRUE(activity.HookInstalled()) << "another popup is still open";
  FOverlay.hide();
  EXPECT_FALSE(activity.HookInstalled());
}

TEST_F(AppActivity, PressOutsideTheOverlayClosesIt)
{
  FOverlay.show();
  QTest::mousePress(ChildOf(FOverlay), Qt::LeftButton);
  EXPECT_EQ(FOverlayClosed, 0);
  QTest::mouseRelease(ChildOf(FOverlay), Qt::LeftButton);
  QTest::mousePress(FButton, Qt::RightButton);
  EXPECT_EQ(FOverlayClosed, 1);
  QTest::mousePress(FButton, Qt::LeftButton); // hidden by now
  EXPECT_EQ(FOverlayClosed, 1);
  EXPECT_EQ(FMenusClosed, 0) << "no menu open";
}

TEST_F(AppActivity, PressOutsideTheMainMenuAndItsSubmenuClosesTheMenus)
{
  FMenu.show();
  FSubMenu.show();
  FMenuOpen = true;
  qsizetype before = FLog.Lines().size();
  QTest::mousePress(ChildOf(FMenu), Qt::LeftButton);
  EXPECT_EQ(FMenusClosed, 0);
  // The first line is the WM_LBUTTONDOWN one, covered by the first test, so mid(1) starts at the
  // menu check.
  EXPECT_EQ(HookLines(before).mid(1),
            QStringList({u"APPMSG | MAIN="_qs + Hex(&FMenu) + u" | MSG=" + Hex(ChildOf(FMenu)), u"APPMSG | ISCHILD=1"_qs,
                         u"APPMSG | SUBMENU | NOT ASSIGNED"_qs}));

  FSubMenuOpen = true;
  before = FLog.Lines().size();
  QTest::mousePress(ChildOf(FSubMenu), Qt::LeftButton);
  EXPECT_EQ(FMenusClosed, 0);
  // Here mid(2) skips the mouse message and the MAIN line. The press is no child of the menu, so
  // the submenu is asked next and claims it.
  EXPECT_EQ(HookLines(before).mid(2), QStringList({u"APPMSG | ISCHILD=0"_qs, u"APPMSG | SUBMENU="_qs + Hex(&FSubMenu),
                                                   u"APPMSG | SUB_ISCHILD=1"_qs}));
  // Sent to the popup itself and not to its button, at a point inside its 200 by 100 area.
  QTest::mousePress(&FSubMenu, Qt::LeftButton, {}, QPoint(190, 90));
  EXPECT_EQ(FMenusClosed, 0) << "the submenu window itself";

  QTest::mousePress(FButton, Qt::LeftButton);
  EXPECT_EQ(FMenusClosed, 1);
  QTest::mouseRelease(FButton, Qt::LeftButton);
  EXPECT_EQ(FMenusClosed, 1) << "releases close nothing";
}

TEST_F(AppActivity, LosingTheActivationClosesOverlayAndMenus)
{
  // No menu is reported open here, yet CloseMenus is called: deactivation closes menus
  // unconditionally, but the overlay only when it is visible.
  FActivity.ApplicationDeactivated();
  EXPECT_EQ(FOverlayClosed, 0) << "hidden";
  EXPECT_EQ(FMenusClosed, 1);
  FOverlay.show();
  FActivity.ApplicationDeactivated();
  EXPECT_EQ(FOverlayClosed, 1);
  EXPECT_EQ(FMenusClosed, 2);
}

namespace {

// Receives the posted notifications and shows its buttons as they say.
class TNotifiedWindow : public QWidget {
public:
  TNotifiedWindow()
  {
    for (QWidget *button : {&btnNewVer, &btnWarning, &btnPluginInfo}) {
      button->setParent(this);
      button->hide();
    }
    Targets = {&btnNewVer, &btnWarning, &btnPluginInfo, [this]() { ++NewsOpened; }, [this]() { ++Resized; }};
  }
  bool event(QEvent *AEvent) override
  {
    // Only events that Handle accepts are counted and end here. The rest goes to QWidget, which
    // needs them for its normal work.
    if (TAppNotification::Handle(AEvent, Targets)) {
      ++Handled;
      return true;
    }
    return QWidget::event(AEvent);
  }

  QPushButton btnNewVer;
  QPushButton btnWarning;
  QPushButton btnPluginInfo;
  TAppNotification::TTargets Targets;
  int NewsOpened = 0;
  int Resized = 0;
  int Handled = 0;
};

} // namespace

TEST(AppNotification, PostedNotificationsShowTheirButtons)
{
  TNotifiedWindow window;
  AppVersion().IsNewVersion = false;
  TAppNotification::Post(&window, AppMsg::WM_NEW_VERSION, 0);
  TAppNotification::Post(&window, AppMsg::WM_PLUGIN_NEWS, 1);
  EXPECT_EQ(window.Handled, 0) << "posted: handled from the event loop";
  QCoreApplication::sendPostedEvents(&window);
  EXPECT_EQ(window.Handled, 2);
  // isHidden tells whether the button itself was hidden. isVisible would be false throughout, as
  // the window is never shown.
  EXPECT_TRUE(window.btnNewVer.isHidden());
  EXPECT_EQ(window.NewsOpened, 0);
  EXPECT_FALSE(window.btnPluginInfo.isHidden());

  AppVersion().IsNewVersion = true;
  TAppNotification::Post(&window, AppMsg::WM_NEW_VERSION, 0);
  TAppNotification::Post(&window, AppMsg::WM_RUNTIME_ERRORS, 0);
  TAppNotification::Post(&window, AppMsg::WM_PLUGIN_NEWS, 0);
  QCoreApplication::sendPostedEvents(&window);
  AppVersion().IsNewVersion = false;
  EXPECT_FALSE(window.btnNewVer.isHidden());
  EXPECT_EQ(window.NewsOpened, 1);
  EXPECT_FALSE(window.btnWarning.isHidden());
  EXPECT_TRUE(window.btnPluginInfo.isHidden());
  // One resize for each posted message, two in the first batch and three in the second, even for
  // the one that changed no button.
  EXPECT_EQ(window.Resized, 5);

  QEvent other(QEvent::User);
  EXPECT_FALSE(TAppNotification::Handle(&other, window.Targets));
}

TEST(AppNotification, RefreshTabPluginsHandsTheListsToEveryTabThenPostsTheNews)
{
  TNotifiedWindow window;
  TBrowserFrame first(nullptr, std::make_unique<TFakeWebBrowser>());
  TBrowserFrame second(nullptr, std::make_unique<TFakeWebBrowser>());
  TPluginInfo installed;
  installed.PluginID = QStringLiteral("stk");
  TPluginInfo offered;
  offered.PluginID = QStringLiteral("sme");
  RefreshTabPlugins(&window, {&first, &second}, {installed}, {installed, offered}, true);
  for (const TBrowserFrame *frame : {&first, &second}) {
    // ASSERT and not EXPECT, since first() on an empty list is undefined.
    ASSERT_EQ(frame->PluginInfos().size(), 1);
    EXPECT_EQ(frame->PluginInfos().first().PluginID, u"stk"_qs);
    EXPECT_EQ(frame->AvailablePlugins().size(), 2);
  }
  QCoreApplication::sendPostedEvents(&window);
  EXPECT_FALSE(window.btnPluginInfo.isHidden());
}
