// Input from strangers, end to end: a page that is not the maker's posting every privileged
// message, and garbage on a window's messenger socket.
#include "app/uAppSettings.h"
#include "platform/uMessengerClient.h"
#include "platform/uMessengerFolder.h"
#include "platform/uMessengerFrame.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the real program against a local server and its own messenger socket, and checks from
// outside that hostile input changes nothing. The fixture writes a settings file with logging on
// and serves the pages; each test then starts a program and waits until the messenger tool finds
// its window. What happened is read back from three places: the program's log, the requests the
// pages made to the server, and the answer to a bank query. Server handlers and test code share
// the list of reports, so it is touched only under its lock. Most steps wait for a log line or a
// report first, because an absence checked too early would prove nothing.
const QString Exe = QStringLiteral(TARVO_EXE);
const QString Msg = QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg");

// What the maker's pages may ask of the program, as a stranger's page posts it. A message that has
// a handler in this build names the log line its refusal writes; without a handler the message is
// dropped without one.
struct THostileMessage {
  // Only labels a failure through SCOPED_TRACE; the page never sees it.
  const char *Name;
  // Pasted into the page's script as it stands, so a plain text message needs its own quotes, as
  // 'restart' has.
  const char *Script; // the argument of postMessage
  // Null skips the log check for that message. The last entry must have one, since the test waits
  // for it before it checks anything.
  const char *Refusal;
};
const THostileMessage HostileMessages[] = {
    {"settings", "{type:'settings', pdf_action:'EXTERNAL', domain_tld:'.evil', log_aplikace:false,"
                 " startupUrls:['https://evil.example/'], ignoreUrls:[]}",
     nullptr},
    {"settings as text", "JSON.stringify({type:'settings', domain_tld:'.evil'})", nullptr},
    {"pluginInstall", "{type:'pluginInstall', pluginName:'ukazka'}", nullptr},
    {"pluginUninstall", "{type:'pluginUninstall', pluginName:'ukazka'}", nullptr},
    {"pluginSetup", "{type:'pluginSetup', pluginName:'ukazka'}", nullptr},
    {"clearCache", "{type:'clearCache'}", nullptr},
    {"clearCookies", "{type:'clearCookies'}", nullptr},
    {"clearAllData", "{type:'clearAllData'}", nullptr},
    {"tryfindapp", "{type:'tryfindapp'}", nullptr},
    {"feedbackSent", "{type:'feedbackSent'}", nullptr},
    {"restart as JSON", "{type:'restart'}", nullptr},
    // Last: its refusal shows that every message before it has been handled.
    {"restart", "'restart'", "WEB_MESSAGE | REJECTED | restart | SOURCE="},
};

// Sets a cookie and a stored item, posts every message, then reports what it still has.
std::string HostilePage()
{
  std::string posts;
  // Posted in table order, one statement each; the closing wait of the test relies on that order.
  for (const THostileMessage &message : HostileMessages)
    posts += std::string("window.chrome.webview.postMessage(") + message.Script + ");\n";
  // The bridge object may not exist yet when the script runs, so attack() looks again every 100
  // ms. The report goes out 3 s after the last post, which leaves time for a wrongly accepted
  // clearCookies or clearAllData to take effect and show in the text.
  return "<!DOCTYPE html><html><head><title>Cizí</title><script>\n"
         "function report(what) { fetch('/report?what=' + encodeURIComponent(what)); }\n"
         "document.cookie = 'keep=1; path=/'; localStorage.setItem('keep', '1');\n"
         "function attack() {\n"
         "  if (!(window.chrome && window.chrome.webview)) { setTimeout(attack, 100); return; }\n" +
         posts +
         "  setTimeout(function () { report('after:' + document.cookie + ';' + localStorage.getItem('keep')); }, 3000);\n"
         "}\n"
         "attack();\n"
         "</script></head><body><p>CIZI</p></body></html>";
}

// Without the user's click or key: windows of its own and of the program, then its own end.
std::string FloodPage()
{
  // The calls run from the load event, so no user gesture stands behind them. The report is sent
  // 500 ms after window.close(), so its arrival also shows that the page outlived its own attempt
  // to close.
  return "<!DOCTYPE html><html><head><title>Záplava</title><script>\n"
         "window.addEventListener('load', function () {\n"
         "  for (var i = 0; i < 30; ++i) window.open('/popup?' + i);\n"
         "  window.open('tarvo://settings');\n"
         "  window.close();\n"
         "  setTimeout(function () { fetch('/report?what=done'); }, 500);\n"
         "});\n"
         "</script></head><body><p>ZAPLAVA</p></body></html>";
}

// Returns the tool's trimmed standard output. A tool still running after 20 s is killed and then
// waited for, so that its exit status is final: a killed process is no normal exit and gives code
// -1.
QString RunMsg(const QStringList &AArguments, int *ACode = nullptr)
{
  QProcess process;
  process.start(Msg, AArguments);
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
  }
  if (ACode)
    *ACode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A connection to a window's endpoint that sends what it is given and then holds still.
class TRawConnection {
public:
  // Does not throw or assert when the connection fails; the caller reads Connected. The path is
  // copied without its terminator, which the zeroed structure supplies as long as the path is
  // shorter than sun_path.
  explicit TRawConnection(const QString &APath)
  {
    FHandle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(APath);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    Connected = ::connect(FHandle, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
  }
  ~TRawConnection() { ::close(FHandle); }

  // Sends as much as the window takes; false when it stopped taking.
  bool Send(const QByteArray &AData)
  {
    qsizetype sent = 0;
    while (sent < AData.size()) {
      // The window may close while data is still being sent. Without MSG_NOSIGNAL that would raise
      // SIGPIPE and end the whole test program; with it, send() just returns an error.
      const ssize_t count = ::send(FHandle, AData.constData() + sent, size_t(AData.size() - sent), MSG_NOSIGNAL);
      if (count <= 0)
        return false;
      // One send() may take only a part of a large block, such as the 300000 bytes of garbage, so
      // the loop goes on from where it stopped.
      sent += count;
    }
    return true;
  }
  // What the window answers within ATimeoutMs, up to its closing the connection.
  QByteArray Answer(int ATimeoutMs)
  {
    // Milliseconds are split into seconds and microseconds: 8000 gives 8 s and 0 µs, 1500 would
    // give 1 s and 500000 µs. The limit holds for each recv(), so it starts anew after every piece
    // received.
    timeval timeout{ATimeoutMs / 1000, (ATimeoutMs % 1000) * 1000};
    ::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    QByteArray answer;
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::recv(FHandle, buffer, sizeof(buffer), 0)) > 0)
      answer.append(buffer, count);
    // A window that closes before it has read all that was sent resets the connection; only the
    // time-out means it still holds it.
    Closed = count == 0 || (count < 0 && errno == ECONNRESET);
    return answer;
  }

  bool Connected = false;
  // Set by Answer() alone; before that call it is false whatever the window did.
  bool Closed = false;

private:
  int FHandle = -1;
};

// Builds a header whose length field need not match what follows. The frame is encoded without a
// payload being set, then the four bytes at offset 12 are overwritten in little-endian order.
// Header(mftCopyData, 60u << 20) thus announces 62914560 bytes while carrying none.
QByteArray Header(quint8 AType, quint32 APayloadLength, quint8 AFlags = 0, quint32 ANumber = 0)
{
  TMessengerFrame frame;
  frame.Type = AType;
  frame.Flags = AFlags;
  frame.Number = ANumber;
  QByteArray data = frame.Encode();
  const quint32 length = qToLittleEndian(APayloadLength);
  std::memcpy(data.data() + 12, &length, sizeof(length));
  return data;
}

class HostileInput : public ::testing::Test {
protected:
  // The routes are registered before the server starts, and the settings are written before any
  // test starts the program, which needs logging on for the tests to have lines to wait for.
  HostileInput()
  {
    FServer.Server().Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content("<!DOCTYPE html><title>Start</title><p>START</p>", "text/html; charset=utf-8");
    });
    FServer.Server().Get("/hostile", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(HostilePage(), "text/html; charset=utf-8");
    });
    FServer.Server().Get("/flood", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(FloodPage(), "text/html; charset=utf-8");
    });
    // Leaves a trace of any popup that got as far as a request, so that a test can show there was
    // none.
    FServer.Server().Get("/popup", [this](const httplib::Request &, httplib::Response &AResponse) {
      const QMutexLocker guard(&FReportsLock);
      FReports << QStringLiteral("popup");
      AResponse.set_content("<!DOCTYPE html><title>Popup</title>", "text/html; charset=utf-8");
    });
    FServer.Server().Get("/report", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
      const QMutexLocker guard(&FReportsLock);
      FReports << QString::fromStdString(ARequest.get_param_value("what"));
      AResponse.set_content("", "text/plain");
    });
    FServer.Start();
    TUserSetup setup;
    SetDefaultSettings(setup);
    setup.Log.UseLog = true;
    // Kept as written, for a byte comparison after the visit.
    FSettings = SettingsDocument(setup, TStartPositionSetup{});
    WriteFileBytes(SettingsFile(), FSettings);
  }

  QString SettingsFile() const { return FEnvironment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup"; }
  QString LogOf(const TProgramRunner &ARunner) const
  {
    return QString::fromUtf8(ReadFileBytes(ProgramLogFile(FEnvironment.ProgramData(), ARunner.Pid())));
  }
  QStringList Reports()
  {
    // Handlers run on the server's threads, so the caller gets a copy made under the lock.
    const QMutexLocker guard(&FReportsLock);
    return FReports;
  }
  // The window of bank 0 answers: its identifier, found through the messenger tool.
  static QString AnsweringWindow()
  {
    int code = -1;
    const QString window = RunMsg({QStringLiteral("find"), QStringLiteral("0")}, &code);
    // Empty means not yet: callers repeat the question until an identifier comes.
    return code == 0 ? window : QString();
  }
  // The window at APath answers a bank query, however busy the machine: the identifier it gives.
  static quint64 Answer(const QString &APath)
  {
    // A failed exchange gives 0, which then fails the comparison with the identifier found
    // earlier.
    const TMessengerReply reply = MessengerClient::Exchange(APath, {mftQueryBank, 0, 0, 0, 0, {}}, 20000);
    return reply.Ok() ? quint64(reply.Result) : 0;
  }
  // Every file under the settings and program-data folders with its size, except the logs and
  // the history, which the visit itself changes.
  QStringList ProgramFiles() const
  {
    QStringList files;
    for (const QString &root : {FEnvironment.ConfigHome(), FEnvironment.ProgramData()}) {
      // A std::function, because the lambda calls itself for subfolders. Sorting by name gives two
      // snapshots the same order, so they can be compared as lists. Only sizes are recorded: a
      // change that keeps the size would not show here, which is why the settings file is also
      // compared byte by byte.
      std::function<void(const QString &)> walk = [&](const QString &APath) {
        for (const QFileInfo &info : QDir(APath).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
          if (info.isDir())
            walk(info.filePath());
          else if (!info.fileName().endsWith(u".log") && info.fileName() != u"history.json" &&
                   !info.fileName().startsWith(u"history.json."))
            files << info.filePath().mid(root.size()) + u' ' + QString::number(info.size());
        }
      };
      walk(root);
    }
    return files;
  }

  TTestEnvironment FEnvironment;
  TLocalHttpServer FServer;
  QByteArray FSettings;
  QMutex FReportsLock;
  QStringList FReports;
};

} // namespace

TEST_F(HostileInput, AStrangersPageGetsNothingButALogLineForEveryPrivilegedMessage)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TProgramRunner program(Exe);
  program.Start({QStringLiteral("BANK:0"), u"--url=" + FServer.URL(QStringLiteral("/"))});
  const quint64 window = program.WaitForWindow(QStringLiteral("TfrmTarvo"));
  ASSERT_NE(window, 0u) << program.Output().toStdString();
  // The first page must be loaded before the snapshot, or files written during startup could be
  // taken for the stranger's doing.
  ASSERT_TRUE(WaitFor([&]() { return LogOf(program).contains(u"PAGE_READY"); }, 60000)) << LogOf(program).toStdString();
  QString found;
  ASSERT_TRUE(WaitFor([&]() { return !(found = AnsweringWindow()).isEmpty(); }, 60000));
  const QStringList filesBefore = ProgramFiles();

  const QString page = FServer.URL(QStringLiteral("/hostile"));
  // The exit code is not looked at; the refusal line awaited next shows that the page was opened.
  RunMsg({QStringLiteral("open"), QStringLiteral("0"), page});
  ASSERT_TRUE(WaitFor([&]() { return LogOf(program).contains(HostileMessages[std::size(HostileMessages) - 1].Refusal); },
                      60000))
      << LogOf(program).toStdString();
  ASSERT_TRUE(WaitFor([&]() { return !Reports().isEmpty(); }, 30000));

  const QString log = LogOf(program);
  for (const THostileMessage &message : HostileMessages) {
    SCOPED_TRACE(message.Name);
    if (message.Refusal) {
      // The refusal must name the page that posted the message, so the line is matched together
      // with the full address.
      EXPECT_TRUE(log.contains(QString::fromUtf8(message.Refusal) + page)) << log.toStdString();
    }
  }
  // Compares the whole list: a second report, or a lost cookie or stored item, fails it.
  EXPECT_EQ(Reports(), QStringList{QStringLiteral("after:keep=1;1")}) << "cookies and storage stay";
  EXPECT_EQ(ReadFileBytes(SettingsFile()), FSettings) << "settings unchanged";
  EXPECT_EQ(ProgramFiles(), filesBefore) << "no plugin, marker or data file came or went";
  EXPECT_EQ(program.MainWindows().size(), 1) << "no window opened or closed";
  // No restart: the same process answers, and no other process has written a log.
  EXPECT_EQ(Answer(MessengerFolder::PathOf(found.toULongLong())), found.toULongLong());
  const QStringList logs = QDir(FEnvironment.ProgramData() + u"/Dorvex/Tarvo/Logs").entryList(QDir::Files);
  EXPECT_EQ(logs, QStringList{QFileInfo(ProgramLogFile(FEnvironment.ProgramData(), program.Pid())).fileName()});
  EXPECT_TRUE(program.Terminate());
}

TEST_F(HostileInput, AStrangersPageOpensNoWindowReachesNoProgramPageAndClosesNoTab)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TProgramRunner program(Exe);
  program.Start({QStringLiteral("BANK:0"), u"--url=" + FServer.URL(QStringLiteral("/flood"))});
  ASSERT_NE(program.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << program.Output().toStdString();
  QString found;
  ASSERT_TRUE(WaitFor([&]() { return !(found = AnsweringWindow()).isEmpty(); }, 60000));
  // The page's last word comes after all it tried.
  ASSERT_TRUE(WaitFor([&]() { return Reports().contains(u"done"_qs); }, 60000)) << LogOf(program).toStdString();
  // The log line is awaited separately, since the page's report reaches the server by another way
  // than the refusal reaches the log.
  ASSERT_TRUE(WaitFor([&]() { return LogOf(program).contains(u"WINDOW_CLOSE | REFUSED"); }, 30000))
      << LogOf(program).toStdString();

  const QString log = LogOf(program);
  EXPECT_FALSE(Reports().contains(u"popup"_qs)) << "no popup was loaded";
  EXPECT_EQ(log.count(u"NEW_WINDOW | BLOCKED"), 30) << log.toStdString();
  EXPECT_TRUE(log.contains(u"NEW_WINDOW | REFUSED | tarvo://settings")) << log.toStdString();
  EXPECT_EQ(program.MainWindows().size(), 1);
  EXPECT_EQ(Answer(MessengerFolder::PathOf(found.toULongLong())), found.toULongLong()) << "the same process goes on";
  EXPECT_TRUE(program.Terminate());
}

TEST_F(HostileInput, GarbageOnTheMessengerSocketNeverStopsTheWindowAnswering)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TProgramRunner program(Exe);
  program.Start({QStringLiteral("BANK:0"), u"--url=" + FServer.URL(QStringLiteral("/"))});
  ASSERT_NE(program.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << program.Output().toStdString();
  QString found;
  ASSERT_TRUE(WaitFor([&]() { return !(found = AnsweringWindow()).isEmpty(); }, 60000));
  const quint64 window = found.toULongLong();
  const QString path = MessengerFolder::PathOf(window);

  QByteArray garbage(300000, '\0');
  // Mixed bytes that are the same in every run, so a failure can be repeated: i = 1 gives 7919 >>
  // 3 = 989, stored as its low byte 0xDD.
  for (qsizetype i = 0; i < garbage.size(); ++i)
    garbage[i] = char((i * 7919) >> 3);
  struct Case {
    const char *Name;
    QByteArray Data;
    // When false, only the closing of the connection is checked, and an answer is allowed.
    bool Refused; // the window closes the connection at once, without an answer
  };
  // Cases marked true break the frame itself; the others are cut short or carry an unknown kind or
  // message. left(13) stops one byte into the length field. Payloads with zero bytes are given
  // with their size, as a plain C string would end at the first zero.
  const Case cases[] = {
      {"garbage", garbage, true},
      {"bad version", Header(mftQueryBank, 0).replace(4, 1, "\x07"), true},
      {"payload over the limit", Header(mftCopyData, TMessengerFrame::MaxPayload + 1), true},
      {"largest length field", Header(mftCopyData, 0xFFFFFFFFu), true},
      {"payload on a query", Header(mftQueryBank, 4) + "abcd", true},
      {"an answer as a request", Header(mftReply, 0), true},
      {"unknown flags", Header(mftActivate, 0, 0x80), true},
      {"half a header", Header(mftQueryBank, 0).left(13), false},
      {"a header promising 60 MB that never come", Header(mftCopyData, 60u << 20, 0, cdkOpenURL) + QByteArray("h\0t\0", 4), false},
      {"an unknown copy-data kind with an odd payload", Header(mftCopyData, 5, 0, 0xBEEF) + QByteArray("\xFF\xFE\x00\xD8\x00", 5), false},
      {"an unknown message", Header(mftMessage, 0, 0, 0xFFFF), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    TRawConnection connection(path);
    ASSERT_TRUE(connection.Connected);
    // The result is ignored on purpose: a window that refuses early may close before all the data
    // is sent.
    connection.Send(c.Data);
    // While this connection holds still, the window serves others.
    EXPECT_EQ(Answer(path), window);
    // Must come before Closed is read. The 8 s have to be longer than the window's own time-out
    // for a stalled connection, or the incomplete cases would fail.
    const QByteArray answer = connection.Answer(8000);
    EXPECT_TRUE(connection.Closed) << "the window lets go of every connection";
    if (c.Refused) {
      EXPECT_TRUE(answer.isEmpty());
    }
  }

  // Many stalled connections at once: each is dropped after its time-out.
  {
    // Held by pointer because the destructor closes the handle: if the vector copied the objects
    // while growing, the destroyed originals would close handles still in use.
    std::vector<std::unique_ptr<TRawConnection>> stalled;
    for (int i = 0; i < 200; ++i) {
      stalled.push_back(std::make_unique<TRawConnection>(path));
      stalled.back()->Send(Header(mftQueryBank, 0).left(31));
    }
    EXPECT_EQ(Answer(path), window);
    // The connections stall side by side, so the waits hardly add up: while the first is waited
    // for, the window's time-outs for the others run too.
    for (auto &connection : stalled)
      connection->Answer(8000);
    // Also catches a connection that was never made: recv() on it fails with an error other than
    // ECONNRESET, and Closed stays false.
    EXPECT_TRUE(std::all_of(stalled.begin(), stalled.end(), [](const auto &c) { return c->Closed; }));
  }
  EXPECT_EQ(Answer(path), window);
  EXPECT_EQ(program.MainWindows().size(), 1);
  EXPECT_TRUE(program.Terminate());
}
