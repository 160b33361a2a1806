/*
 * Runs the browser with three start pages from a local server, lets the last one move on to a
 * fourth, ends the program and then compares three records of the session. The server's list shows
 * what was requested, the program's log shows the order of the start-up steps, and the history
 * file shows what was kept. The log and history are judged only after the program has ended, so
 * what it writes on the way out is included.
 */
#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);

} // namespace

TEST(MainWindow, StartPagesOpenInOrderAndTheVisitsAreKeptAfterSigterm)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TTestEnvironment environment;
  // Guards requested, which the server's handlers fill on their own threads while the test reads
  // it. Both are declared before the server and so outlive it.
  QMutex lock;
  QStringList requested;
  TLocalHttpServer server;
  // One request per connection, so idle kept-alive connections do not occupy the server's worker
  // threads.
  server.Server().set_keep_alive_max_count(1);
  auto page = [&](const std::string &APath, const std::string &ATitle, const std::string &AScript) {
    // The title and script are copied, as the handler runs long after page() has returned and its
    // parameters are gone; the lock and the list are shared by reference.
    server.Server().Get(APath, [&, ATitle, AScript](const httplib::Request &req, httplib::Response &res) {
      {
        QMutexLocker guard(&lock);
        requested << QString::fromStdString(req.path);
      }
      res.set_content("<html><head><meta charset=\"utf-8\"><title>" + ATitle + "</title></head><body>" +
                          ATitle + "<script>" + AScript + "</script></body></html>",
                      "text/html; charset=utf-8");
    });
  };
  page("/a", "Stránka A", "");
  page("/b", "Stránka B", "");
  // The last start page moves on by itself, so its tab leaves it for another page.
  page("/c", "Stránka C",
       "window.addEventListener('load', function () { setTimeout(function () {"
       " location.href = '/d'; }, 300); });");
  // Not among the start pages: only the script in /c leads here.
  page("/d", "Stránka D", "");
  server.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("{\"currentVersion\":\"1.0.0\",\"runtimeErrorLink\":\"\",\"plugins\":[]}",
                    "application/json");
  });
  server.Start();
  environment.Set("TARVO_MAKER_URL", server.URL(QStringLiteral("/Tarvo/")).toUtf8());

  const QStringList pages = {server.URL(QStringLiteral("/a")), server.URL(QStringLiteral("/b")),
                             server.URL(QStringLiteral("/c"))};
  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.Log.UseLog = true;
  setup.StartupURLs = pages;
  const QString config = environment.ConfigHome() + u"/Dorvex/Tarvo";
  WriteFileBytes(config + u"/tarvo.setup", SettingsDocument(setup, TStartPositionSetup{}));

  TProgramRunner tarvo(Exe);
  tarvo.Start();
  ASSERT_NE(tarvo.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << tarvo.Output().toStdString();
  const QString log = ProgramLogFile(environment.ProgramData(), tarvo.Pid());
  ASSERT_TRUE(WaitFor(
      [&]() {
        QMutexLocker guard(&lock);
        // Both conditions are needed: the request arrives before the page has finished loading,
        // and ending the program at that point could cut off the log lines checked below.
        return requested.contains(QStringLiteral("/d")) &&
               LogMessages(log).contains(u"STARTUP | PAGE_READY | URL=" + server.URL(QStringLiteral("/d")));
      },
      90000))
      << LogMessages(log).join(u'\n').toStdString() << tarvo.Output().toStdString();
  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
  // Checked apart from the exit code, which says nothing reliable after a crash.
  EXPECT_EQ(tarvo.ExitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tarvo.ExitCode(), 0) << tarvo.Output().toStdString();

  {
    QMutexLocker guard(&lock);
    // Exact equality also rules out a page loaded twice. Requests for other paths, such as a
    // favicon, do not disturb it, since only the handlers made by page() add entries.
    EXPECT_EQ(requested, (QStringList{"/a", "/b", "/c", "/d"}));
  }
  // The start-up lines, in their order: each start page opens after the previous one is ready.
  const QStringList messages = LogMessages(log);
  const QStringList expected = {
      QStringLiteral("SESSION START"),
      QStringLiteral("APP INIT | FONT | Name = Tarvo Icons"),
      QStringLiteral("STARTUP | ACTIVE BROWSER | NIL"),
      QStringLiteral("STARTUP | INDEX/COUNT | 0/3"),
      u"STARTUP | NEXT_URL | " + pages[0],
      u"STARTUP | PAGE_READY | URL=" + pages[0],
      QStringLiteral("STARTUP | PAGE_READY | INDEX=1"),
      QStringLiteral("STARTUP | PAGE_READY | FStartupLoading=1"),
      QStringLiteral("STARTUP | INDEX/COUNT | 1/3"),
      u"STARTUP | NEXT_URL | " + pages[1],
      u"STARTUP | PAGE_READY | URL=" + pages[1],
      QStringLiteral("STARTUP | INDEX/COUNT | 2/3"),
      u"STARTUP | NEXT_URL | " + pages[2],
      u"STARTUP | PAGE_READY | URL=" + pages[2],
      QStringLiteral("STARTUP | PAGE_READY | INDEX=3"),
      QStringLiteral("STARTUP | INDEX/COUNT | 3/3"),
      QStringLiteral("STARTUP | NEXT_URL | NO NEXT URL - SUCCESS"),
      u"STARTUP | PAGE_READY | URL=" + server.URL(QStringLiteral("/d")),
      QStringLiteral("STARTUP | PAGE_READY | FStartupLoading=0"),
      QStringLiteral("SESSION END"),
      QStringLiteral("--- Log end ---"),
  };
  // Looks for the expected lines as a subsequence: other messages may stand between them, but none
  // may come earlier than the one before it. Each search starts at the previous match itself, so
  // the expected lines must differ from one another. A missing line gives -1 and stops the test
  // before that value is used as a start position.
  qsizetype at = 0;
  for (const QString &line : expected) {
    at = messages.indexOf(line, at);
    ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n"
                     << messages.join(u'\n').toStdString();
  }
  // The search above would accept repeats; this shows that loading /d did not run the end of the
  // start sequence again.
  EXPECT_EQ(messages.count(QStringLiteral("STARTUP | NEXT_URL | NO NEXT URL - SUCCESS")), 1);

  // Every visited page is in the history file, under its own address and title.
  const QByteArray historyFile = ReadFileBytes(config + u"/history.json");
  // The UTF-8 byte order mark; fatal, so that mid(3) below cuts off exactly these three bytes.
  ASSERT_TRUE(historyFile.startsWith("\xEF\xBB\xBF"));
  // Keyed by address, so a page listed twice keeps its last title. Unreadable JSON leaves the map
  // empty, and every comparison below then fails.
  QMap<QString, QString> visited;
  for (const QJsonValue &item : QJsonDocument::fromJson(historyFile.mid(3)).array())
    visited.insert(item.toObject().value(QStringLiteral("url")).toString(),
                   item.toObject().value(QStringLiteral("title")).toString());
  // The expected title comes from the last letter of the path: "/a" gives "Stránka A". New pages
  // must keep this pattern.
  for (const QString &path : {u"/a"_qs, u"/b"_qs, u"/c"_qs, u"/d"_qs})
    EXPECT_EQ(visited.value(server.URL(path)), u"Stránka " + path.back().toUpper())
        << path.toStdString() << "\n" << historyFile.toStdString();
}
