#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QMutex>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);
const QString MainClass = QStringLiteral("TfrmTarvo");

QRect WindowGeometry(quint64 AWindow)
{
  QRect geometry;
  for (const QString &line : TProgramRunner::Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                      QString::number(AWindow)})
                                 .split(u'\n')) {
    const QString value = line.section(u'=', 1);
    if (line.startsWith(u"X="))
      geometry.moveLeft(value.toInt());
    else if (line.startsWith(u"Y="))
      geometry.moveTop(value.toInt());
    else if (line.startsWith(u"WIDTH="))
      geometry.setWidth(value.toInt());
    else if (line.startsWith(u"HEIGHT="))
      geometry.setHeight(value.toInt());
  }
  return geometry;
}

// The program against a local server with the given start pages, the log on.
class Keyboard : public testing::Test {
protected:
  void SetUp() override
  {
    if (!TProgramRunner::HasDisplay())
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    FServer.Server().set_keep_alive_max_count(1);
    FServer.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
      res.set_content("{\"currentVersion\":\"1.0.0\",\"runtimeErrorLink\":\"\",\"plugins\":[]}",
                      "application/json");
    });
  }

  // Serves APath with the body, every request recorded (path and query).
  void Page(const std::string &APath, const std::string &ABody)
  {
    FServer.Server().Get(APath, [this, ABody](const httplib::Request &req, httplib::Response &res) {
      Record(req);
      // Never from the cache: going back asks the server again.
      res.set_header("Cache-Control", "no-store");
      res.set_content("<!doctype html><html><head><meta charset=\"utf-8\"><title>Stránka</title></head>"
                      "<body style=\"margin:0\">" +
                          ABody + "</body></html>",
                      "text/html; charset=utf-8");
    });
  }

  void Record(const httplib::Request &ARequest)
  {
    QString entry = QString::fromStdString(ARequest.path);
    if (ARequest.has_param("v"))
      entry += u"?v=" + QString::fromStdString(ARequest.get_param_value("v"));
    QMutexLocker guard(&FLock);
    FRequests << entry;
    if (ARequest.has_header("Cookie"))
      FCookies << QString::fromStdString(ARequest.get_header_value("Cookie"));
  }

  QStringList Requests()
  {
    QMutexLocker guard(&FLock);
    return FRequests;
  }

  // Starts the program on AStartPages and waits for its main window and the last page.
  quint64 Start(const QStringList &AStartPaths)
  {
    FServer.Start();
    FEnvironment.Set("TARVO_MAKER_URL", FServer.URL(QStringLiteral("/Tarvo/")).toUtf8());
    TUserSetup setup;
    SetDefaultSettings(setup);
    setup.Log.UseLog = true;
    setup.General.StartPosition = {false, 100, 80, 1000, 700};
    for (const QString &path : AStartPaths)
      setup.StartupURLs << FServer.URL(path);
    WriteFileBytes(FEnvironment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup", SettingsDocument(setup, TStartPositionSetup{}));
    FProgram = std::make_unique<TProgramRunner>(Exe);
    FProgram->Start();
    const quint64 window = FProgram->WaitForWindow(MainClass);
    if (window == 0)
      return 0;
    FLog = ProgramLogFile(FEnvironment.ProgramData(), FProgram->Pid());
    const QString last = u"STARTUP | PAGE_READY | URL=" + FServer.URL(AStartPaths.last());
    if (!WaitFor([&]() { return LogMessages(FLog).contains(last); }, 90000))
      return 0;
    return window;
  }

  // The commands run, in their order; without the menu closing a page's focus asks for.
  QStringList HotKeys() const
  {
    QStringList actions;
    for (const QString &line : Matching(QStringLiteral("^HOTKEY \\| Frame=\\S+ \\| Action=\\w+$")))
      if (line != u"Action=HideMenu")
        actions << line.mid(int(qstrlen("Action=")));
    return actions;
  }
  QStringList Matching(const QString &APattern) const
  {
    const QRegularExpression pattern(APattern);
    QStringList lines;
    for (const QString &line : LogMessages(FLog))
      if (pattern.match(line).hasMatch())
        lines << line.section(QStringLiteral(" | "), -1);
    return lines;
  }
  // Sends the keys to AWindow, one after the other.
  void Keys(quint64 AWindow, const QStringList &AKeys)
  {
    QStringList arguments = {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(AWindow),
                             QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
    TProgramRunner::Xdotool(arguments + AKeys);
  }
  // A left click at (AX, AY) in AWindow.
  void Click(quint64 AWindow, int AX, int AY)
  {
    TProgramRunner::Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(AWindow),
                             QString::number(AX), QString::number(AY), QStringLiteral("click"), QStringLiteral("1")});
  }
  QList<quint64> AllWindows() const { return FProgram->Windows(QStringLiteral(".*")); }

  TTestEnvironment FEnvironment;
  TLocalHttpServer FServer;
  QMutex FLock;
  QStringList FRequests;
  QStringList FCookies;
  std::unique_ptr<TProgramRunner> FProgram;
  QString FLog;
};

// Where the pages sit in the main window: below the tab strip and the address row.
constexpr int PageX = 300;
constexpr int PageY = 250;

} // namespace

TEST_F(Keyboard, TabKeysActTheSameFromThePageAndFromTheAddressBar)
{
  Page("/a", "<p style=\"height:600px\">A</p>");
  Page("/b", "<p style=\"height:600px\">B</p>");
  Page("/c", "<p style=\"height:600px\">C</p>");
  const quint64 window = Start({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")});
  ASSERT_NE(window, 0u) << FProgram->Output().toStdString();
  const auto settle = [&](const QStringList &AActions) {
    return WaitFor([&]() { return HotKeys() == AActions; }, 15000);
  };

  // In the page.
  const QString indexLines = QStringLiteral("^ACTIVE_BROWSER \\| ACTIVE_PAGE_IDX \\| ");
  const qsizetype startIndexes = Matching(indexLines).size();
  Click(window, PageX, PageY);
  Keys(window, {QStringLiteral("ctrl+1"), QStringLiteral("ctrl+9"), QStringLiteral("ctrl+8"),
                QStringLiteral("ctrl+Tab"), QStringLiteral("ctrl+shift+Tab"), QStringLiteral("ctrl+alt+t")});
  const QStringList fromPage = {"Tab1", "LastTab", "Tab8", "NextTab", "PrevTab"};
  ASSERT_TRUE(settle(fromPage)) << HotKeys().join(u',').toStdString();
  // 0, then the last, Ctrl+8 with three tabs nothing, Ctrl+Tab from the last the first, and back.
  EXPECT_EQ(Matching(indexLines).mid(startIndexes), (QStringList{"0", "2", "0", "2"}))
      << LogMessages(FLog).join(u'\n').toStdString();

  // From the address bar, reached by F6 and by Ctrl+L, a new tab and its closing.
  Keys(window, {QStringLiteral("F6"), QStringLiteral("ctrl+t")});
  ASSERT_TRUE(settle(fromPage + QStringList{"FocusAddressBar", "NewTab"}))
      << HotKeys().join(u',').toStdString() << LogMessages(FLog).mid(LogMessages(FLog).size() - 30).join(u'\n').toStdString();
  Keys(window, {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+w"), QStringLiteral("ctrl+1")});
  ASSERT_TRUE(settle(fromPage + QStringList{"FocusAddressBar", "NewTab", "FocusAddressBar", "CloseTab", "Tab1"}))
      << HotKeys().join(u',').toStdString();
  // The page again: Ctrl+W closes its tab.
  Click(window, PageX, PageY);
  Keys(window, {QStringLiteral("ctrl+w")});
  ASSERT_TRUE(settle(fromPage + QStringList{"FocusAddressBar", "NewTab", "FocusAddressBar", "CloseTab", "Tab1",
                                            "CloseTab"}))
      << HotKeys().join(u',').toStdString();

  ASSERT_TRUE(FProgram->Terminate()) << FProgram->Output().toStdString();
  EXPECT_EQ(FProgram->ExitCode(), 0);
}

// Backspace in a form field edits the field and goes nowhere; Alt+Left there goes back.
TEST_F(Keyboard, BackspaceInAFieldEditsAndAltLeftGoesBack)
{
  // A link over the whole first page: a click follows it as the user does.
  Page("/first", "<a href=\"/form\" style=\"display:block;height:900px\">Formulář</a>");
  // The page says when its field has the focus.
  Page("/form", "<input id=\"f\" style=\"width:100%;height:300px;font-size:40px\"><script>"
                "document.getElementById('f').addEventListener('input', function (e) {"
                " fetch('/value?v=' + encodeURIComponent(e.target.value)); });"
                "document.getElementById('f').addEventListener('focus', function () { fetch('/value?v=focused'); });"
                "</script>");
  FServer.Server().Get("/value", [this](const httplib::Request &req, httplib::Response &res) {
    Record(req);
    res.set_content("", "text/plain");
  });
  const quint64 window = Start({QStringLiteral("/first")});
  ASSERT_NE(window, 0u) << FProgram->Output().toStdString();
  Click(window, PageX, PageY);
  // Loaded: no later click can follow the first page's link.
  ASSERT_TRUE(WaitFor([&]() { return LogMessages(FLog).contains(u"STARTUP | PAGE_READY | URL=" + FServer.URL(QStringLiteral("/form"))); },
                      30000))
      << LogMessages(FLog).join(u'\n').toStdString();
  // A click into the field gives it the keys. The engine passes a page no click for a moment after
  // it has loaded (until the new page's input widget is shown; about half a second here): the
  // click is repeated, as a user would, until the page says the field has the focus. A click into
  // the focused field changes nothing.
  ASSERT_TRUE(WaitFor(
      [&]() {
        Click(window, PageX, PageY);
        return WaitFor([&]() { return Requests().contains(QStringLiteral("/value?v=focused")); }, 500);
      },
      30000))
      << Requests().join(u',').toStdString();
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                           QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"),
                           QStringLiteral("abc")});
  ASSERT_TRUE(WaitFor([&]() { return Requests().contains(QStringLiteral("/value?v=abc")); }, 15000))
      << Requests().join(u',').toStdString();
  Keys(window, {QStringLiteral("BackSpace")});
  ASSERT_TRUE(WaitFor([&]() { return Requests().contains(QStringLiteral("/value?v=ab")); }, 15000))
      << Requests().join(u',').toStdString();
  // Nothing went back.
  EXPECT_EQ(Requests().count(QStringLiteral("/first")), 1);
  EXPECT_TRUE(HotKeys().isEmpty()) << HotKeys().join(u',').toStdString();

  Keys(window, {QStringLiteral("alt+Left")});
  EXPECT_TRUE(WaitFor([&]() { return Requests().count(QStringLiteral("/first")) == 2; }, 30000))
      << Requests().join(u',').toStdString();
  EXPECT_EQ(HotKeys(), QStringList({"GoBack"}));
  ASSERT_TRUE(FProgram->Terminate()) << FProgram->Output().toStdString();
  EXPECT_EQ(FProgram->ExitCode(), 0);
}

// The feedback window over the main window, closed by Esc from its page; a second one left open
// and the program ended by SIGTERM.
TEST_F(Keyboard, FeedbackWindowIsCentredAndGoesWithTheProgram)
{
  Page("/a", "<p>A</p>");
  Page("/Tarvo/feedback.html", "<textarea id=\"t\" autofocus style=\"width:90%;height:300px\"></textarea>");
  const quint64 window = Start({QStringLiteral("/a")});
  ASSERT_NE(window, 0u) << FProgram->Output().toStdString();
  const QList<quint64> shown = AllWindows();
  const QSet<quint64> before(shown.cbegin(), shown.cend());

  Keys(window, {QStringLiteral("ctrl+shift+i")});
  quint64 feedback = 0;
  ASSERT_TRUE(WaitFor(
      [&]() {
        for (quint64 candidate : AllWindows())
          if (!before.contains(candidate) && WindowGeometry(candidate).width() == 656)
            feedback = candidate;
        return feedback != 0;
      },
      20000));
  const QRect main = WindowGeometry(window);
  const QRect box = WindowGeometry(feedback);
  EXPECT_EQ(box.size(), QSize(656, 571));
  EXPECT_EQ(box.topLeft(), QPoint(main.left() + (main.width() - 656) / 2, main.top() + (main.height() - 571) / 2))
      << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();
  ASSERT_TRUE(WaitFor([&]() { return Requests().contains(QStringLiteral("/Tarvo/feedback.html")); }, 30000));
  EXPECT_EQ(HotKeys(), QStringList({"Feedback"}));

  // Esc with the page's field focused.
  Click(feedback, 300, 150);
  Keys(feedback, {QStringLiteral("Escape")});
  EXPECT_TRUE(WaitFor([&]() { return !AllWindows().contains(feedback); }, 15000));
  EXPECT_TRUE(AllWindows().contains(window));

  Keys(window, {QStringLiteral("ctrl+shift+i")});
  ASSERT_TRUE(WaitFor([&]() { return Requests().count(QStringLiteral("/Tarvo/feedback.html")) == 2; }, 30000));
  ASSERT_TRUE(FProgram->Terminate()) << FProgram->Output().toStdString();
  EXPECT_EQ(FProgram->ExitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FProgram->ExitCode(), 0);
  EXPECT_FALSE(FProgram->Output().contains("still not deleted")) << FProgram->Output().toStdString();
}

// F11: the tab's address on the whole screen with the tab's cookies; F11 closes it; open again, the
// program ends by SIGTERM.
TEST_F(Keyboard, FullScreenViewCarriesTheCookiesAndGoesWithTheProgram)
{
  FServer.Server().Get("/login", [this](const httplib::Request &req, httplib::Response &res) {
    Record(req);
    res.set_header("Cache-Control", "no-store");
    if (!req.has_header("Cookie"))
      res.set_header("Set-Cookie", "istp=prihlasen; Path=/");
    res.set_content("<html><body><p style=\"height:600px\">Přihlášen</p></body></html>", "text/html; charset=utf-8");
  });
  const quint64 window = Start({QStringLiteral("/login")});
  ASSERT_NE(window, 0u) << FProgram->Output().toStdString();
  const QList<quint64> shown = AllWindows();
  const QSet<quint64> before(shown.cbegin(), shown.cend());
  Keys(window, {QStringLiteral("F11")});
  quint64 view = 0;
  const QRect screen(
      QPoint(0, 0), QSize(TProgramRunner::Xdotool({QStringLiteral("getdisplaygeometry")}).section(u' ', 0, 0).toInt(),
                          TProgramRunner::Xdotool({QStringLiteral("getdisplaygeometry")}).section(u' ', 1, 1).toInt()));
  ASSERT_TRUE(WaitFor(
      [&]() {
        for (quint64 candidate : AllWindows())
          if (!before.contains(candidate) && WindowGeometry(candidate) == screen)
            view = candidate;
        return view != 0;
      },
      20000));
  ASSERT_TRUE(WaitFor([&]() { return Requests().count(QStringLiteral("/login")) == 2; }, 30000));
  {
    QMutexLocker guard(&FLock);
    EXPECT_EQ(FCookies, QStringList({"istp=prihlasen"}));
  }

  Keys(view, {QStringLiteral("F11")});
  EXPECT_TRUE(WaitFor([&]() { return !AllWindows().contains(view); }, 15000));
  Keys(window, {QStringLiteral("F11")});
  ASSERT_TRUE(WaitFor([&]() { return Requests().count(QStringLiteral("/login")) == 3; }, 30000));
  ASSERT_TRUE(FProgram->Terminate()) << FProgram->Output().toStdString();
  EXPECT_EQ(FProgram->ExitStatus(), QProcess::NormalExit);
  EXPECT_EQ(FProgram->ExitCode(), 0);
  EXPECT_FALSE(FProgram->Output().contains("still not deleted")) << FProgram->Output().toStdString();
}
