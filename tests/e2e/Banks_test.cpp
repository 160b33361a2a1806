/*
 * Runs the built program as real processes against a local HTTP server and checks how windows of
 * the two banks work together: addresses passed between them, titles, storage, profile locks and
 * endpoints. The fixture sets the environment the processes inherit and serves the pages. A test
 * starts its windows, drives them with tarvo-msg or xdotool, then polls until a page, title, log
 * line or report shows the result. Pages say what they see by calling /report, which a server
 * thread handles, so the list of reports is shared under a mutex.
 */
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "platform/uCodePage.h"
#include "platform/uProfileLock.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);
const QString Msg = QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg");

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test's body,
// before the first process is started; in a helper it would leave only the helper.
#define REQUIRE_DISPLAY()                                                                                   \
  if (!TProgramRunner::HasDisplay())                                                                        \
  GTEST_SKIP() << "needs an X display (run under xvfb-run)"

// The text mixes Czech letters with a dash and curly quotes, all of which Windows-1250 can hold,
// so the receipts test can compare the converted file byte for byte.
const char *const StartPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Start</title></head>"
                              "<body><p>Příliš žluťoučký kůň úpěl ďábelské ódy – „start“</p></body></html>";
// "řeřicha" is not on the start page: finding it in a window's source shows that the window has
// moved on to this page.
const char *const Bank1Page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>B1</title></head>"
                              "<body><p>Stránka pro banku 1: řeřicha</p></body></html>";
const char *const ISTPPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>ISTP</title></head>"
                             "<body><p>Informační systém technických prohlídek</p></body></html>";

// Code stays -1 unless the tool ended normally, so a crash or a timeout can't pass for the exit
// codes 0 and 1 the tests expect.
struct TMsgResult {
  int Code = -1;
  QString Out;
  QString Err;
};

// Runs tarvo-msg and blocks until it ends. A tool that doesn't start or overruns ATimeoutMs gives
// the initial result: Code -1 and no output.
TMsgResult RunMsg(const QStringList &AArguments, int ATimeoutMs = 20000)
{
  QProcess process;
  process.start(Msg, AArguments);
  TMsgResult result;
  if (!process.waitForFinished(ATimeoutMs)) {
    process.kill();
    // Reaps the killed tool before the QProcess goes out of scope.
    process.waitForFinished();
    return result;
  }
  // exitCode() means something only after a normal exit.
  result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Out = QString::fromUtf8(process.readAllStandardOutput());
  result.Err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

// Checks at least once, then every 200 ms. The deadline is looked at only between checks, so a
// slow condition can overrun it: a PageSource() begun just before 60 s may take its own 20 s,
// ending near 80 s.
bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs = 60000)
{
  const QDeadlineTimer deadline(ATimeoutMs);
  while (!ACondition()) {
    if (deadline.hasExpired())
      return false;
    QThread::msleep(200);
  }
  return true;
}

// The active page's HTML of the bank's window, when it has one.
QString PageSource(int ABank)
{
  // While the window doesn't answer, the result is a null string; contains() is then false and a
  // polling caller simply tries again.
  const TMsgResult result = RunMsg({QStringLiteral("source"), QString::number(ABank)});
  return result.Code == 0 ? result.Out : QString();
}

// Returns xprop's printed text, property name included, not the raw value. The tests compare whole
// outputs with each other or look for a piece of them.
QByteArray WindowProperty(quint64 AWindow, const QString &AName)
{
  return TProgramRunner::Run(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), QString::number(AWindow), AName});
}

QString WindowTitle(quint64 AWindow)
{
  const QStringList arguments{QStringLiteral("getwindowname"), QString::number(AWindow)};
  return TProgramRunner::Xdotool(arguments);
}

// Counts the opens of one file, by any process, from its construction on.
class TFileOpenWatch {
public:
  // Non-blocking, so that Opens() returns when nothing is queued instead of waiting for the next
  // open. The file must exist already, as inotify watches the file itself and not its name.
  explicit TFileOpenWatch(const QString &AFileName) : FHandle(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
  {
    ::inotify_add_watch(FHandle, QFile::encodeName(AFileName).constData(), IN_OPEN);
  }
  ~TFileOpenWatch() { ::close(FHandle); }
  // A copy would close the same descriptor a second time.
  TFileOpenWatch(const TFileOpenWatch &) = delete;
  TFileOpenWatch &operator=(const TFileOpenWatch &) = delete;

  // Adds the events queued since the last call to the running total and returns the total, so it
  // can be polled without losing earlier opens.
  int Opens()
  {
    // Aligned because the bytes are read in place as inotify_event structures.
    alignas(inotify_event) char buffer[4096];
    ssize_t length = 0;
    // One read can return several events, each a header followed by len bytes of name, so the
    // inner loop steps by both. An empty queue makes read() return -1, which ends the outer loop.
    while ((length = ::read(FHandle, buffer, sizeof(buffer))) > 0)
      for (ssize_t at = 0; at < length; at += ssize_t(sizeof(inotify_event) + reinterpret_cast<inotify_event *>(buffer + at)->len))
        FOpens += (reinterpret_cast<inotify_event *>(buffer + at)->mask & IN_OPEN) != 0;
    return FOpens;
  }

private:
  int FHandle;
  int FOpens = 0;
};

// GoogleTest makes a new fixture for each test, so the server and the list of reports start afresh
// every time.
class Banks : public ::testing::Test {
protected:
  Banks()
  {
    // The receipts test looks for Programy/Web.txt under this folder.
    FEnvironment.Set("TARVO_PROGRAMY_ROOT", QFile::encodeName(FEnvironment.Root() + u"/c"));
    FServer.Server().Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(StartPage, "text/html; charset=utf-8");
    });
    FServer.Server().Get("/b1", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(Bank1Page, "text/html; charset=utf-8");
    });
    FServer.Server().Get("/Default.aspx", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(ISTPPage, "text/html; charset=utf-8");
    });
    // A page that logs in (a session cookie) and stores an item; pages that report what they see.
    FServer.Server().Get("/login", [](const httplib::Request &, httplib::Response &AResponse) {
      // Without an expiry the cookie lives only as long as the browser session, and without
      // HttpOnly the script of /check can read it.
      AResponse.set_header("Set-Cookie", "sid=istp42; Path=/");
      AResponse.set_content(StoragePage("localStorage.setItem('first', '1');", "LOGGED-IN"),
                            "text/html; charset=utf-8");
    });
    // Reports first and stores "second" afterwards. In a storage nobody has written to, getItem()
    // gives null, which joins the text as "null": the report is then "cookie=;first=null".
    FServer.Server().Get("/check", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(StoragePage("report('cookie=' + document.cookie + ';first=' + localStorage.getItem('first'));"
                                        "localStorage.setItem('second', '2');",
                                        "CHECKED"),
                            "text/html; charset=utf-8");
    });
    // Sorted, so that the report doesn't depend on the order in which the storage lists its keys.
    FServer.Server().Get("/items", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content(StoragePage("report('items=' + Object.keys(localStorage).sort().join(','));", "ITEMS"),
                            "text/html; charset=utf-8");
    });
    FServer.Server().Get("/report", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
      const QMutexLocker guard(&FReportsLock);
      FReports << QString::fromStdString(ARequest.get_param_value("what"));
      AResponse.set_content("", "text/plain");
    });
    // The handlers are registered before the server starts; the host variable follows because it
    // contains the port. Both come before a test's first process, which inherits the environment.
    FServer.Start();
    FEnvironment.Set("TARVO_ISTP_HOST", QStringLiteral("127.0.0.1:%1").arg(FServer.Port()).toUtf8());
  }

  // A window of the bank showing AURL, ready to answer; its X window.
  quint64 StartWindow(TProgramRunner &ARunner, int ABank, const QString &AURL, const QString &AMarker)
  {
    // As the program starts its own processes: the address as one argument.
    ARunner.Start({u"BANK:" + QString::number(ABank), u"--url=" + AURL});
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void, and this one
    // returns the window. After a failure the caller therefore goes on.
    EXPECT_NE(ARunner.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << ARunner.Output().toStdString();
    EXPECT_TRUE(WaitUntil([&]() { return PageSource(ABank).contains(AMarker); }))
        << ARunner.Output().toStdString();
    // The window may have been made anew while it set itself up.
    return ARunner.WaitForWindow(QStringLiteral("TfrmTarvo"));
  }

  // The list has one line for each endpoint, so the line breaks are counted. A call that timed out
  // has no output and counts as 0.
  static int Endpoints() { return RunMsg({QStringLiteral("list")}).Out.count(u'\n'); }

  // AScript is pasted unescaped behind report(), in the head, so it has run by the time the marker
  // in the body is parsed. The fetch it may start is asynchronous: seeing the marker doesn't mean
  // the report has arrived, which is why tests use WaitForReport().
  static std::string StoragePage(const char *AScript, const char *AMarker)
  {
    return std::string("<!DOCTYPE html><html><head><title>Storage</title><script>"
                       "function report(what) { fetch('/report?what=' + encodeURIComponent(what)); }") +
           AScript + "</script></head><body><p>" + AMarker + "</p></body></html>";
  }
  // Matches a whole report, not a part of one. The lock is held for a single look only; held
  // across the wait, it would keep the /report handler from adding anything.
  bool WaitForReport(const QString &AReport)
  {
    return WaitUntil([&]() {
      const QMutexLocker guard(&FReportsLock);
      return FReports.contains(AReport);
    });
  }
  QString Reports()
  {
    const QMutexLocker guard(&FReportsLock);
    return FReports.join(u" / ");
  }
  // Reads the file anew at each call, so it can be polled while the process writes. The process id
  // picks the log, which keeps processes of one test apart.
  QString LogOf(const TProgramRunner &ARunner) const
  {
    return QString::fromUtf8(ReadFileBytes(ProgramLogFile(FEnvironment.ProgramData(), ARunner.Pid())));
  }
  // Settings with the log on, so that a test can read what a process did.
  void WriteSettingsWithLog()
  {
    // Call it before the process under test starts. Everything but the log switch keeps its
    // default value.
    TUserSetup setup;
    SetDefaultSettings(setup);
    setup.Log.UseLog = true;
    WriteFileBytes(FEnvironment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup",
                   SettingsDocument(setup, TStartPositionSetup{}));
  }

  TTestEnvironment FEnvironment;
  TLocalHttpServer FServer;
  // Guards FReports, which a server thread appends to while the test reads it.
  QMutex FReportsLock;
  QStringList FReports;
};

} // namespace

// The tool plays bank 0's part here, sending "activate" and then "open" to bank 1; the click that
// leads to this is tested at the end.
TEST_F(Banks, AnAddressOfTheOtherBankOpensInItsRunningWindow)
{
  REQUIRE_DISPLAY();
  TProgramRunner bank0(Exe);
  TProgramRunner bank1(Exe);
  StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  StartWindow(bank1, 1, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  // Counted once both windows are up, so that an equal count at the end shows that the address
  // went to an existing window.
  const int endpoints = Endpoints();
  EXPECT_EQ(endpoints, 2);

  // What bank 0 does for a bank-1 favorite when a bank 1 window answers.
  EXPECT_EQ(RunMsg({QStringLiteral("activate"), QStringLiteral("1")}).Code, 0);
  const QString bank1Page = FServer.URL(QStringLiteral("/b1"));
  EXPECT_EQ(RunMsg({QStringLiteral("open"), QStringLiteral("1"), bank1Page}).Code, 0);
  EXPECT_TRUE(WaitUntil([]() { return PageSource(1).contains(u"řeřicha"); }));
  EXPECT_TRUE(PageSource(0).contains(u"Příliš")) << "bank 0 keeps its page";
  EXPECT_EQ(Endpoints(), endpoints) << "no process started";
  EXPECT_TRUE(bank0.Terminate());
  EXPECT_TRUE(bank1.Terminate());
}

TEST_F(Banks, WithoutItsWindowTheOtherBankStartsWithTheAddress)
{
  REQUIRE_DISPLAY();
  // Exit code 1 is the tool's answer when no window of that bank is found; it makes sure the start
  // below is the first.
  EXPECT_EQ(RunMsg({QStringLiteral("find"), QStringLiteral("1")}).Code, 1);
  TProgramRunner bank1(Exe);
  // The command line LaunchBankProcess gives: BANK:1 --url=address.
  StartWindow(bank1, 1, FServer.URL(QStringLiteral("/b1")), QStringLiteral("řeřicha"));
  EXPECT_TRUE(bank1.Terminate());
}

TEST_F(Banks, PageSourceAndTheReceiptsExchange)
{
  REQUIRE_DISPLAY();
  TProgramRunner bank0(Exe);
  StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  const QString html = PageSource(0);
  EXPECT_TRUE(html.contains(u"Příliš žluťoučký kůň úpěl ďábelské ódy – „start“")) << html.toStdString();

  QProcess receipts;
  // With --count=1 the tool ends by itself after one message, which lets the test wait for its
  // exit and read all the output at once.
  receipts.start(Msg, {QStringLiteral("--count=1"), QStringLiteral("listen-receipts")});
  // The listener has to be listed before "receipts" is sent, or the message could go out with
  // nobody there to receive it.
  ASSERT_TRUE(
      WaitUntil([]() { return RunMsg({QStringLiteral("list")}).Out.contains(u"TfrmVRXMain"); }, 20000));
  EXPECT_EQ(RunMsg({QStringLiteral("receipts"), QStringLiteral("0")}).Code, 0);
  ASSERT_TRUE(receipts.waitForFinished(20000));
  EXPECT_EQ(receipts.readAllStandardOutput(), QByteArray("0x754B wParam=0 lParam=0\n"));
  // Read as soon as the listener has its message: the file must be complete before the message is
  // sent.
  const QByteArray web = ReadFileBytes(FEnvironment.Root() + u"/c/Programy/Web.txt");
  EXPECT_EQ(web, CodePage::ToWindows1250(html)) << "byte for byte the page in Windows-1250";
  // A check against fixed bytes, independent of CodePage, which the comparison above relies on.
  EXPECT_TRUE(web.contains(QByteArray::fromHex("50f8ed6c699a209e6c759d6f75e86bfd"))) << "Příliš žluťoučký";
  EXPECT_FALSE(QFile::exists(FEnvironment.Root() + u"/c/Programy/Web.txt.tmp"));
  EXPECT_TRUE(bank0.Terminate());
}

// A window asked about its own bank answers with its id; asked about the other bank, it answers 0.
// The query goes to the id that "find" printed.
TEST_F(Banks, QueryBankOfTheOtherBankAnswersZeroAndAnEmptyOpenOnlyRaises)
{
  REQUIRE_DISPLAY();
  TProgramRunner bank0(Exe);
  StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  const TMsgResult found = RunMsg({QStringLiteral("find"), QStringLiteral("0")});
  ASSERT_EQ(found.Code, 0);
  const QString id = found.Out.trimmed();
  EXPECT_EQ(RunMsg({QStringLiteral("query"), id, QStringLiteral("1")}).Out, u"0\n"_qs);
  EXPECT_EQ(RunMsg({QStringLiteral("query"), id, QStringLiteral("0")}).Out, id + u'\n');
  // Handled before its answer comes back: a new tab would be the active page by now.
  EXPECT_EQ(RunMsg({QStringLiteral("open"), QStringLiteral("0"), QString()}).Code, 0);
  EXPECT_TRUE(PageSource(0).contains(u"Příliš")) << "still the same active page";
  EXPECT_TRUE(bank0.Terminate());
}

TEST_F(Banks, AnISTPPageInBank1GivesTheEmissionTitleAndIconUntilItsTabCloses)
{
  REQUIRE_DISPLAY();
  TProgramRunner bank1(Exe);
  const quint64 window = StartWindow(bank1, 1, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  EXPECT_EQ(WindowTitle(window), u"Tarvo"_qs);
  // Taken before the ISTP page opens, as the picture to compare the emission icon with.
  const QByteArray plainIcon = WindowProperty(window, QStringLiteral("_NET_WM_ICON"));

  // This address has the host and port given in TARVO_ISTP_HOST.
  const QString istp = FServer.URL(QStringLiteral("/Default.aspx"));
  EXPECT_EQ(RunMsg({QStringLiteral("open"), QStringLiteral("1"), istp}).Code, 0);
  EXPECT_TRUE(WaitUntil([&]() { return WindowTitle(window) == u"Tarvo - Emise"; }))
      << WindowTitle(window).toStdString();
  const QByteArray emissionIcon = WindowProperty(window, QStringLiteral("_NET_WM_ICON"));
  EXPECT_TRUE(emissionIcon.contains("Icon (")) << emissionIcon.left(200).toStdString();
  EXPECT_NE(emissionIcon, plainIcon);

  // Ctrl+W closes the active tab, the ISTP page.
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                           QStringLiteral("key"), QStringLiteral("ctrl+w")});
  // Compared for equality, since the emission title also begins with "Tarvo" and a looser match
  // would succeed before the tab has closed.
  EXPECT_TRUE(WaitUntil([&]() { return WindowTitle(window) == u"Tarvo"; }))
      << WindowTitle(window).toStdString();
  EXPECT_NE(WindowProperty(window, QStringLiteral("_NET_WM_ICON")), emissionIcon);
  EXPECT_TRUE(bank1.Terminate());
}

TEST_F(Banks, EndpointAndItsFolderAreTheUsersOnly)
{
  REQUIRE_DISPLAY();
  TProgramRunner bank0(Exe);
  StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  const QString folder = FEnvironment.Root() + u"/run/dorvex-tarvo";
  struct stat info{};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
  // The mask 07777 takes in the set-id and sticky bits too, so none of them may be set either.
  EXPECT_EQ(info.st_mode & 07777, mode_t(0700));
  // QDir::System is needed here: sockets are not regular files and a plain file listing would
  // leave them out.
  const QStringList sockets = QDir(folder).entryList(QDir::System);
  ASSERT_EQ(sockets.size(), 1);
  EXPECT_TRUE(sockets.first().startsWith(u"TfrmTarvo-"));
  // lstat() looks at the entry itself, so a symbolic link to a socket would fail the check below.
  ASSERT_EQ(::lstat(QFile::encodeName(folder + u'/' + sockets.first()).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
  EXPECT_TRUE(bank0.Terminate());
  // Looked at once, without polling: the socket must be gone by the time Terminate() returns.
  EXPECT_TRUE(QDir(folder).entryList(QDir::System).isEmpty()) << "the endpoint goes with its window";
}

TEST_F(Banks, ASecondLaunchOpensAWindowOfTheRunningProcessWhichSharesItsStorage)
{
  REQUIRE_DISPLAY();
  TProgramRunner first(Exe);
  StartWindow(first, 0, FServer.URL(QStringLiteral("/login")), QStringLiteral("LOGGED-IN"));

  // Started as the user or another program would: the request goes to the running process.
  TProgramRunner second(Exe);
  // No BANK argument: the launch ends up with bank 0, whose process is already running. It must
  // hand over its address and exit with 0 by itself.
  second.Start({u"--url=" + FServer.URL(QStringLiteral("/check"))});
  ASSERT_TRUE(second.WaitForExit(30000));
  EXPECT_EQ(second.ExitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.ExitCode(), 0) << second.Output().toStdString();
  // The session cookie and the stored item both come from the first window's /login page, so this
  // report proves that the new window shares its storage.
  EXPECT_TRUE(WaitForReport(QStringLiteral("cookie=sid=istp42;first=1"))) << Reports().toStdString();
  EXPECT_TRUE(WaitUntil([&]() { return first.MainWindows().size() == 2; }));
  // The other bank is a process of its own with a storage of its own.
  TProgramRunner bank1(Exe);
  bank1.Start({QStringLiteral("BANK:1"), u"--url=" + FServer.URL(QStringLiteral("/check"))});
  EXPECT_TRUE(WaitForReport(QStringLiteral("cookie=;first=null"))) << Reports().toStdString();
  EXPECT_TRUE(bank1.Terminate());

  // What both windows stored is there at the next start.
  EXPECT_TRUE(first.Terminate());
  // Started only after the first process has ended, so it reads what was kept on disk: "first"
  // came from /login and "second" from /check, hence "items=first,second".
  TProgramRunner next(Exe);
  next.Start({u"--url=" + FServer.URL(QStringLiteral("/items"))});
  EXPECT_TRUE(WaitForReport(QStringLiteral("items=first,second"))) << Reports().toStdString();
  EXPECT_TRUE(next.Terminate());
}

// One press, one window. The new window's blank tab starts with the address being typed in the
// address overlay, a window of its own a moment later: only main windows count.
TEST_F(Banks, NewWindowKeyOpensASecondWindowOfTheSameProcess)
{
  REQUIRE_DISPLAY();
  // The log has to be on from the start, as the checks count its lines: one PAGE_READY for the
  // start page and one for the new window's blank page make two.
  WriteSettingsWithLog();
  TProgramRunner bank0(Exe);
  const quint64 window = StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                           QStringLiteral("key"), QStringLiteral("ctrl+n")});
  // The new window is whole once its blank page is ready.
  ASSERT_TRUE(WaitUntil([&]() { return LogOf(bank0).count(u"STARTUP | PAGE_READY | URL=") == 2; }))
      << LogOf(bank0).toStdString() << bank0.Output().toStdString();
  EXPECT_EQ(bank0.MainWindows().size(), 2);
  EXPECT_EQ(LogOf(bank0).count(u"| Action=NewWindow"), 1) << LogOf(bank0).toStdString();
  EXPECT_TRUE(LogOf(bank0).contains(u"WINDOW | OPEN | 2"));
  // A third window would mean that one key press was handled twice.
  EXPECT_FALSE(LogOf(bank0).contains(u"WINDOW | OPEN | 3"));
  EXPECT_EQ(Endpoints(), 2) << "each window answers for itself";
  EXPECT_TRUE(bank0.Terminate()) << "one signal closes every window";
}

TEST_F(Banks, ARestartWaitsForTheOldProcessAndAKilledOneLeavesNoLock)
{
  REQUIRE_DISPLAY();
  WriteSettingsWithLog();
  TProgramRunner old(Exe);
  StartWindow(old, 1, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  // Every try of the new process opens the lock file: three tries, and it is waiting.
  TFileOpenWatch lockTries(Folders::BankProfileFolder(1) + u"/tarvo.lock");
  TProgramRunner restarted(Exe);
  restarted.Start({QStringLiteral("BANK:1"), QStringLiteral("--restart")});
  ASSERT_TRUE(WaitUntil([&]() { return lockTries.Opens() >= 3; }, 30000)) << restarted.Output().toStdString();
  // The pattern matches windows of any class, so the waiting process may not even show a message
  // box.
  EXPECT_TRUE(restarted.Windows(QStringLiteral(".*")).isEmpty()) << "waits while the old one runs";
  EXPECT_TRUE(old.Terminate());
  EXPECT_NE(restarted.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << restarted.Output().toStdString();
  EXPECT_TRUE(LogOf(restarted).contains(u"STARTUP | PROFILE LOCK | BANK=1 | ACQUIRED AFTER RESTART"))
      << LogOf(restarted).toStdString();
  // A LevelDB database admits one process at a time; a message about it would hint that the
  // profile was opened before the old process had let go.
  EXPECT_FALSE(restarted.Output().contains("LevelDB")) << restarted.Output().toStdString();

  // Killed, the process leaves nothing that stops the next one.
  ::kill(pid_t(restarted.Pid()), SIGKILL);
  // The killed process must be gone before the next start, which has to get the lock without
  // --restart.
  ASSERT_TRUE(restarted.WaitForExit());
  TProgramRunner after(Exe);
  StartWindow(after, 1, FServer.URL(QStringLiteral("/b1")), QStringLiteral("řeřicha"));
  EXPECT_TRUE(LogOf(after).contains(u"STARTUP | PROFILE LOCK | BANK=1 | ACQUIRED")) << LogOf(after).toStdString();
  EXPECT_TRUE(after.Terminate());
}

TEST_F(Banks, ALaunchWhoseHolderDoesNotAnswerSaysSoAndEndsWithAnError)
{
  REQUIRE_DISPLAY();
  // A holder of bank 0's profile that has no window to answer: a hung process, as far as a launch
  // can tell.
  const QString lockFile = Folders::BankProfileFolder(0) + u"/tarvo.lock";
  // Shows that the lock is free and gives it back, so that flock below can take it.
  TProfileLock probe;
  ASSERT_TRUE(probe.TryLock(lockFile));
  probe.Unlock();
  // Without a fork: the process that holds the lock is the one the test ends.
  QProcess holder;
  // With --no-fork, flock becomes the sleep command and keeps the lock. Otherwise killing flock
  // would leave its child sleeping on with the lock held.
  holder.start(QStringLiteral("flock"),
               {QStringLiteral("--no-fork"), QStringLiteral("-x"), lockFile, QStringLiteral("sleep"), QStringLiteral("300")});
  // flock takes a moment to start. Only when a try from here fails is the lock surely held, and
  // the launch can meet a busy profile.
  ASSERT_TRUE(WaitUntil([&]() {
    TProfileLock lock;
    return !lock.TryLock(lockFile);
  }));

  TProgramRunner launch(Exe);
  launch.Start({u"--url=" + FServer.URL(QStringLiteral("/"))});
  // Any window class will do, as the expected window is a message box and not a main window.
  const quint64 box = launch.WaitForWindow(QStringLiteral(".*"));
  ASSERT_NE(box, 0u) << launch.Output().toStdString();
  EXPECT_EQ(WindowTitle(box), u"Tarvo"_qs);
  EXPECT_EQ(launch.Windows(QStringLiteral(".*")), QList<quint64>{box}) << "no main window: the profile is not opened twice";
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box),
                           QStringLiteral("key"), QStringLiteral("Return")});
  // The process ends only after Return has closed the box, and its exit code 1 tells the caller
  // that nothing was opened.
  ASSERT_TRUE(launch.WaitForExit(15000));
  EXPECT_EQ(launch.ExitCode(), 1) << launch.Output().toStdString();
  holder.kill();
  holder.waitForFinished();
}

TEST_F(Banks, ABank1FavoriteClickedInBank0OpensInTheRunningBank1Window)
{
  REQUIRE_DISPLAY();
  // Both banks share one favorites file: a single bank-1 link on the bar.
  const QString bank1Page = FServer.URL(QStringLiteral("/b1"));
  // Written before either bank starts. The item's bank="1" is what sends a click in bank 0 to the
  // other bank's window.
  WriteFileBytes(FEnvironment.ConfigHome() + u"/Dorvex/Tarvo/Bookmarks",
                 "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<favorites version=\"1.0\">\r\n"
                 "  <area id=\"bar\" title=\"Oblíbené\">\r\n    <item id=\"1\" type=\"link\" title=\"Banka 1\" url=\"" +
                     bank1Page.toUtf8() +
                     "\" bank=\"1\" />\r\n  </area>\r\n  <area id=\"list\" title=\"Další oblíbené\" />\r\n"
                     "</favorites>");
  TProgramRunner bank1(Exe);
  StartWindow(bank1, 1, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  TProgramRunner bank0(Exe);
  const quint64 window = StartWindow(bank0, 0, FServer.URL(QStringLiteral("/")), QStringLiteral("Příliš"));
  // Taken with both windows open. The click that follows lands at x 28 (8 + 20) and y 86 (30 + 42
  // + 2 + 12) inside bank 0's window.
  const int endpoints = Endpoints();

  // The bar's first button lies under the tab strip (30 pixels) and the address row (42), after
  // the first gap (8); bank 0's window goes on top of bank 1's first.
  TProgramRunner::Xdotool({QStringLiteral("windowraise"), QString::number(window), QStringLiteral("mousemove"),
                           QStringLiteral("--window"), QString::number(window), QString::number(8 + 20),
                           QString::number(30 + 42 + 2 + 12), QStringLiteral("click"), QStringLiteral("1")});
  EXPECT_TRUE(WaitUntil([]() { return PageSource(1).contains(u"řeřicha"); })) << bank0.Output().toStdString();
  EXPECT_TRUE(PageSource(0).contains(u"Příliš")) << "bank 0 keeps its page";
  EXPECT_EQ(Endpoints(), endpoints) << "no process or window started";
  EXPECT_TRUE(bank0.Terminate());
  EXPECT_TRUE(bank1.Terminate());
}
