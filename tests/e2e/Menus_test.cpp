/*
 * Starts the real program on a page from a local server, with a settings file written beforehand,
 * and sends it F10 through xdotool. The program's log tells when the page is ready. The menu is
 * then recognised as a window id missing from the list taken before the first key press, so that
 * list must come first. The geometry of the two windows shows where the menu stands, and a second
 * F10 has to make its id disappear.
 */
#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// The window's geometry as xdotool reports it: x, y, width, height.
QList<int> Geometry(quint64 AWindow)
{
  const QString text = TProgramRunner::Xdotool(
      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(AWindow)});
  QList<int> values;
  // The names drive the outer loop, so the values keep this order however xdotool sorts its lines.
  // A missing line adds no value, so callers check for four values before they index the list.
  for (const char *name : {"X=", "Y=", "WIDTH=", "HEIGHT="})
    for (const QString &line : text.split(u'\n'))
      if (line.startsWith(QLatin1String(name)))
        values << line.mid(int(qstrlen(name))).toInt();
  return values;
}

} // namespace

// F10 typed into the program opens the main menu under the window's top-right corner, and F10
// closes it again.
TEST(Menus, F10OpensAndClosesTheMainMenu)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TTestEnvironment environment;
  TLocalHttpServer server;
  server.Server().Get("/page", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("<html><head><title>Stránka</title></head><body>text</body></html>", "text/html; charset=utf-8");
  });
  server.Start();
  environment.Set("TARVO_MAKER_URL", server.URL(QStringLiteral("/Tarvo/")).toUtf8());
  TUserSetup setup;
  SetDefaultSettings(setup);
  // The waits below read the log, so it has to be switched on before the start.
  setup.Log.UseLog = true;
  setup.General.StartPosition = {false, 10, 10, 900, 700};
  WriteFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup", SettingsDocument(setup, {false, 10, 10, 900, 700}));

  TProgramRunner tarvo(QStringLiteral(TARVO_EXE));
  const QString page = server.URL(QStringLiteral("/page"));
  tarvo.Start({u"--url=" + page});
  const quint64 window = tarvo.WaitForWindow(QStringLiteral("TfrmTarvo"));
  ASSERT_NE(window, 0u) << tarvo.Output().toStdString();
  const QString log = ProgramLogFile(environment.ProgramData(), tarvo.Pid());
  ASSERT_TRUE(WaitFor([&]() { return LogMessages(log).contains(u"STARTUP | PAGE_READY | URL=" + page); }, 90000));
  const auto shown = [&]() { return tarvo.Windows(QStringLiteral(".*")); };
  // Taken after the page is ready, so that windows opened during the start are not mistaken for
  // the menu.
  const QList<quint64> before = shown();

  const auto pressF10 = [&]() {
    // Focus and key go in one xdotool call, and --sync holds the key back until the window has the
    // focus.
    TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                             QStringLiteral("key"), QStringLiteral("F10")});
  };
  pressF10();
  quint64 menu = 0;
  ASSERT_TRUE(WaitFor(
      [&]() {
        for (quint64 candidate : shown())
          if (!before.contains(candidate))
            menu = candidate;
        return menu != 0;
      },
      20000))
      << LogMessages(log).join(u'\n').toStdString();
  EXPECT_TRUE(LogMessages(log).contains(QStringLiteral("MENU_OPEN | OMNIBOX_VISIBLE=0")));
  const QList<int> frame = Geometry(window);
  const QList<int> popup = Geometry(menu);
  ASSERT_EQ(frame.size(), 4);
  ASSERT_EQ(popup.size(), 4);
  // Under the address row, its right edge near the window's (the menu button's right edge).
  EXPECT_GT(popup[1], frame[1]);
  // For a window at x 10 that is 900 wide the right edge is 910: the menu's right edge may lie
  // from 851 to 910.
  EXPECT_LE(popup[0] + popup[2], frame[0] + frame[2]);
  EXPECT_GT(popup[0] + popup[2], frame[0] + frame[2] - 60);

  pressF10();
  EXPECT_TRUE(WaitFor([&]() { return !shown().contains(menu); }, 20000));
  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
}
