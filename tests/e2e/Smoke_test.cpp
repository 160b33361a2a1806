// What every user does first, as a user does it: the program starts, a new tab opens, an address
// typed into the address bar loads, the main menu opens and closes. CTest runs it once more with
// the engine's default OpenGL, as users run the program (tests/CMakeLists.txt).
#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// The HTML of the bank's active page, through the messenger as the receipts application asks.
QString ActivePageSource()
{
  return QString::fromUtf8(TProgramRunner::Run(QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg"),
                                               {QStringLiteral("source"), QStringLiteral("0")}, 20000));
}

} // namespace

TEST(Smoke, StartNewTabTypedAddressAndMainMenu)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TTestEnvironment environment;
  TLocalHttpServer server;
  QMutex lock;
  QStringList requested;
  const auto page = [&](const std::string &APath, const std::string &AText) {
    server.Server().Get(APath, [&, AText](const httplib::Request &ARequest, httplib::Response &AResponse) {
      {
        const QMutexLocker guard(&lock);
        requested << QString::fromStdString(ARequest.path);
      }
      AResponse.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Stránka</title></head><body>"
                            "<p>" + AText + "</p></body></html>",
                            "text/html; charset=utf-8");
    });
  };
  page("/first", "první stránka");
  page("/second", "druhá stránka: řeřicha");
  server.Start();
  environment.Set("TARVO_MAKER_URL", server.URL(QStringLiteral("/Tarvo/")).toUtf8());
  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.Log.UseLog = true;
  WriteFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup",
                 SettingsDocument(setup, {false, 10, 10, 1000, 700}));

  TProgramRunner tarvo(QStringLiteral(TARVO_EXE));
  const QString first = server.URL(QStringLiteral("/first"));
  tarvo.Start({u"--url=" + first});
  const quint64 window = tarvo.WaitForWindow(QStringLiteral("TfrmTarvo"));
  ASSERT_NE(window, 0u) << tarvo.Output().toStdString();
  const QString log = ProgramLogFile(environment.ProgramData(), tarvo.Pid());
  ASSERT_TRUE(WaitFor([&]() { return LogMessages(log).contains(u"STARTUP | PAGE_READY | URL=" + first); }, 90000))
      << tarvo.Output().toStdString();
  ASSERT_TRUE(ActivePageSource().contains(u"první stránka"));
  const auto hotKeys = [&]() {
    static const QRegularExpression line(QStringLiteral("^HOTKEY \\| Frame=\\S+ \\| Action=(\\w+)$"));
    QStringList actions;
    for (const QString &message : LogMessages(log)) {
      const QRegularExpressionMatch match = line.match(message);
      if (match.hasMatch() && match.captured(1) != u"HideMenu")
        actions << match.captured(1);
    }
    return actions;
  };
  const auto keys = [&](const QStringList &AKeys) {
    TProgramRunner::Xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                        QString::number(window), QStringLiteral("key"), QStringLiteral("--delay"),
                                        QStringLiteral("100")} +
                            AKeys);
  };

  // A new tab, its address typed.
  keys({QStringLiteral("ctrl+t")});
  ASSERT_TRUE(WaitFor([&]() { return hotKeys() == QStringList{QStringLiteral("NewTab")}; }, 20000))
      << hotKeys().join(u',').toStdString();
  ASSERT_TRUE(WaitFor([&]() { return !ActivePageSource().contains(u"první stránka"); }, 20000))
      << "the new tab is the active page";
  keys({QStringLiteral("ctrl+l")});
  ASSERT_TRUE(WaitFor([&]() { return hotKeys().size() == 2; }, 20000)) << hotKeys().join(u',').toStdString();
  // The address is typed where the user types it: into the address overlay, once it has the
  // keyboard. Moving the focus back to the main window first would close the overlay.
  const auto overlayHasTheKeyboard = [&]() {
    const quint64 focused = TProgramRunner::Xdotool({QStringLiteral("getwindowfocus")}).toULongLong();
    return focused != window && tarvo.Windows(QStringLiteral(".*")).contains(focused);
  };
  ASSERT_TRUE(WaitFor(overlayHasTheKeyboard, 20000));
  const QString second = server.URL(QStringLiteral("/second"));
  TProgramRunner::Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), second});
  TProgramRunner::Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
  EXPECT_TRUE(WaitFor([&]() { return ActivePageSource().contains(u"řeřicha"); }, 60000))
      << LogMessages(log).join(u'\n').toStdString();
  {
    const QMutexLocker guard(&lock);
    // Each page loaded once. The overlay may also ask for the first page once, as the icon of
    // its suggestion while the address is typed.
    EXPECT_EQ(requested.value(0), u"/first");
    EXPECT_LE(requested.count(QStringLiteral("/first")), 2);
    EXPECT_EQ(requested.count(QStringLiteral("/second")), 1);
    EXPECT_EQ(requested.size(), requested.count(QStringLiteral("/first")) + 1) << requested.join(u',').toStdString();
  }

  // The main menu: a window of its own, opened and closed by F10.
  // The log has one such line for every opening.
  const auto menusOpened = [&]() {
    return LogMessages(log).filter(QRegularExpression(QStringLiteral("^MENU_OPEN \\| OMNIBOX_VISIBLE="))).size();
  };
  const qsizetype menusBefore = menusOpened();
  const QList<quint64> before = tarvo.Windows(QStringLiteral(".*"));
  keys({QStringLiteral("F10")});
  quint64 menu = 0;
  ASSERT_TRUE(WaitFor(
      [&]() {
        for (const quint64 candidate : tarvo.Windows(QStringLiteral(".*")))
          if (!before.contains(candidate))
            menu = candidate;
        return menu != 0 && menusOpened() == menusBefore + 1;
      },
      20000))
      << LogMessages(log).join(u'\n').toStdString();
  keys({QStringLiteral("F10")});
  EXPECT_TRUE(WaitFor([&]() { return !tarvo.Windows(QStringLiteral(".*")).contains(menu); }, 20000));
  EXPECT_EQ(hotKeys(), (QStringList{QStringLiteral("NewTab"), QStringLiteral("FocusAddressBar"),
                                    QStringLiteral("ShowMenu"), QStringLiteral("ShowMenu")}));

  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
  EXPECT_EQ(tarvo.ExitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tarvo.ExitCode(), 0) << tarvo.Output().toStdString();
}
