/*
 * Runs the debug logger against real files in a temporary environment and reads the bytes back.
 * FileLines cuts a log into lines, Message drops the time stamp from one of them, and
 * ExpectSession joins the two to check the shape of a whole run. Tests that look at the end line
 * let the logger go out of scope first, since closing the log is what writes it. Public address
 * lookup and upload are answered by a local HTTP server, which has to be started before its URL is
 * used.
 */
#include "app/uLogger.h"
#include "platform/uPlatform.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {
// Splits at CRLF alone, so a lone line feed stays inside its line. A file that ends with CRLF
// yields an empty last piece, which is dropped to make the size equal the number of lines:
// "a\r\nb\r\n" gives two, not three.
QStringList FileLines(const QString &AFileName)
{
  const QString text = QString::fromUtf8(ReadFileBytes(AFileName));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}
// Section 1 onwards keeps later separators: "2025-01-01 00:00:00.000 | HOTKEY | Frame=7" becomes
// "HOTKEY | Frame=7".
QString Message(const QString &ALine) { return ALine.section(QStringLiteral(" | "), 1); }

// One run of the log: banners, system information, the lines written, the end line.
void ExpectSession(const QStringList &lines)
{
  // Six lines are read from the front and three from the back, so nine is the least that keeps the
  // indexes valid and the two groups apart. A failed ASSERT leaves this helper but not the test
  // that called it.
  ASSERT_GE(lines.size(), 9);
  // The stamp is required on the banners and system information too, not just on logged text.
  const QRegularExpression stamp(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \| )"));
  for (const QString &line : lines)
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
  EXPECT_EQ(Message(lines[0]), QString(30, u'='));
  EXPECT_EQ(Message(lines[1]), QStringLiteral("SESSION START"));
  EXPECT_EQ(Message(lines[2]), QString(30, u'='));
  EXPECT_EQ(Message(lines[3]), QStringLiteral("Process ID: %1").arg(Platform::CurrentProcessId()));
  EXPECT_TRUE(Message(lines[4]).startsWith(u"Název PC: "));
  EXPECT_TRUE(Message(lines[5]).startsWith(u"Verze OS: "));
  // value(0) gives an empty string when nothing matches, so a missing address fails the check
  // instead of reading past the list. The count below also rules out a second address line.
  EXPECT_TRUE(lines.contains(lines.filter(u"Public IP: 198.51.100.7").value(0)));
  EXPECT_EQ(lines.filter(u"Public IP: 198.51.100.7").size(), 1);
  // Counted from the end, because the number of system information lines before the logged ones is
  // not fixed here.
  EXPECT_EQ(Message(lines[lines.size() - 3]), QStringLiteral("STARTUP | NEXT_URL | https://č.cz"));
  EXPECT_EQ(Message(lines[lines.size() - 2]), QStringLiteral("HOTKEY | Frame=7 | Action=hkaNewTab"));
  EXPECT_EQ(Message(lines.last()), QStringLiteral("--- Log end ---"));
}
} // namespace

TEST(LogFileName, ProcessIdGoesBetweenNameAndExtension)
{
  // The id goes before the last dot of the file name. A dot in a folder does not count, so
  // "/a.b/Tarvo" gets the id at its very end, and "my.app.log" is split before ".log", not before
  // ".app".
  const struct {
    const char *In;
    const char *Out;
  } cases[] = {
      {"/var/logs/Tarvo.log", "/var/logs/Tarvo_PID_4711.log"},
      {"Tarvo.log", "Tarvo_PID_4711.log"},
      {"/a.b/Tarvo", "/a.b/Tarvo_PID_4711"},
      {"/x/my.app.log", "/x/my.app_PID_4711.log"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TDebugLogger::MakeFileName(QString::fromUtf8(c.In), 4711), QString::fromUtf8(c.Out)) << c.In;
}

TEST(Logger, SessionIsWrittenWithBannersSystemInfoAndTimedLines)
{
  TTestEnvironment environment;
  TLocalHttpServer echo;
  // The reply is padded with a space and a newline on purpose. ExpectSession looks for the address
  // directly after "Public IP: ", so the padding has to be trimmed.
  echo.Server().Get("/ip", [](const httplib::Request &, httplib::Response &AResponse) {
    AResponse.set_content(" 198.51.100.7\n", "text/plain");
  });
  echo.Start();
  // Must be set before a logger is opened or gathering is started, as both passes below expect the
  // address from this server.
  environment.Set("TARVO_PUBLIC_IP_URL", echo.URL(QStringLiteral("/ip")).toUtf8());

  // The system information gathered as the log opens, or beforehand on a thread of its own.
  for (const bool gatheredBefore : {false, true}) {
    SCOPED_TRACE(gatheredBefore ? "gathered before" : "gathered on opening");
    // Each pass has its own base name. With a shared one the second run would append, and
    // ExpectSession would find the first run's banner and two address lines.
    const QString base = environment.Root() + (gatheredBefore ? u"/Early.log" : u"/Tarvo.log");
    QString fileName;
    {
      // A default-constructed future holds no result, which leaves the logger to gather the
      // information itself. The block ends before the file is read, so that the end line is there.
      TDebugLogger logger(base, true, gatheredBefore ? TDebugLogger::StartGatheringLogInfo() : std::future<TLogInfo>());
      fileName = logger.FileName();
      logger.Log(QStringLiteral("STARTUP | NEXT_URL | https://č.cz"));
      logger.Log("HOTKEY | Frame=%d | Action=%s", 7, "hkaNewTab");
    }
    EXPECT_EQ(fileName, TDebugLogger::MakeFileName(base, Platform::CurrentProcessId()));
    ExpectSession(FileLines(fileName));
  }
}

TEST(Logger, ASecondRunWithTheSameIdAppends)
{
  TTestEnvironment environment;
  // Both runs belong to one process and share this base, so they work out the same file name.
  const QString base = environment.Root() + u"/Tarvo.log";
  QString fileName;
  { TDebugLogger first(base, true); fileName = first.FileName(); first.Log(QStringLiteral("first")); }
  // Counted after the first logger is gone, so its end line is included. That puts "first" at
  // firstRun - 2, the second run's upper banner at firstRun and its SESSION START at firstRun + 1.
  const qsizetype firstRun = FileLines(fileName).size();
  { TDebugLogger second(base, true); second.Log(QStringLiteral("second")); }
  const QStringList lines = FileLines(fileName);
  EXPECT_GT(lines.size(), firstRun);
  EXPECT_EQ(Message(lines[firstRun - 2]), QStringLiteral("first"));
  EXPECT_EQ(Message(lines[firstRun + 1]), QStringLiteral("SESSION START"));
  EXPECT_EQ(Message(lines[lines.size() - 2]), QStringLiteral("second"));
}

TEST(Logger, TheLogIsTheUsersAloneAndNeverWrittenThroughALink)
{
  TTestEnvironment environment;
  const QString base = environment.Root() + u"/Tarvo.log";
  QString fileName;
  { TDebugLogger logger(base, true); fileName = logger.FileName(); logger.Log(QStringLiteral("own")); }
  // Read and write for the owner, nothing for group and others.
  EXPECT_EQ(FileMode(fileName), 0600);
  EXPECT_EQ(Message(FileLines(fileName).value(FileLines(fileName).size() - 2)), QStringLiteral("own"));

  // Another user of a shared logs folder points the log at a file of the victim's.
  const QString victim = environment.Root() + u"/bashrc";
  WriteFileBytes(victim, "export A=1\n");
  // The next logger derives the same name from the base and process id, so it meets the link where
  // its log would be.
  QFile::remove(fileName);
  ASSERT_TRUE(QFile::link(victim, fileName));
  { TDebugLogger logger(base, true); logger.Log(QStringLiteral("echo pwned")); }
  EXPECT_EQ(ReadFileBytes(victim), QByteArray("export A=1\n"));
}

TEST(Logger, OutsideTextCannotStartALineOfItsOwn)
{
  TTestEnvironment environment;
  // This logger stays open while its file is read, so each line has to reach the file without
  // waiting for the logger to close.
  TDebugLogger logger(environment.Root() + u"/Tarvo.log", true);
  SetDebugLogger(&logger);
  const qsizetype before = FileLines(logger.FileName()).size();
  // A raw string: \r\n here is four visible characters, the form in which the real line break sent
  // below must appear.
  const QString escaped = QStringLiteral(R"(https://evil.example/\r\n2025-01-01 00:00:00.000 | STARTUP | PAGE_READY)");
  logger.Log(QStringLiteral("WEB_MESSAGE | REJECTED | settings | SOURCE=https://evil.example/\r\n"
                            "2025-01-01 00:00:00.000 | STARTUP | PAGE_READY"));
  LogLine(QStringLiteral("TITLE | a\nb\rc"));
  LogFmt("WEB_MESSAGE | REJECTED | %s | SOURCE=%s", "restart", "x\n\ny");
  SetDebugLogger(nullptr);
  const QStringList lines = FileLines(logger.FileName());
  // Three calls must add exactly three lines. An unescaped CRLF in the first would make a fourth;
  // the lone breaks in the other two are caught by comparing the text.
  ASSERT_EQ(lines.size(), before + 3);
  EXPECT_EQ(Message(lines[before]), u"WEB_MESSAGE | REJECTED | settings | SOURCE=" + escaped);
  EXPECT_EQ(Message(lines[before + 1]), QStringLiteral("TITLE | a\\nb\\rc"));
  EXPECT_EQ(Message(lines[before + 2]), QStringLiteral("WEB_MESSAGE | REJECTED | restart | SOURCE=x\\n\\ny"));
}

TEST(Logger, SwitchedOffWritesNothingAndNoLoggerIsHarmless)
{
  TTestEnvironment environment;
  const QString base = environment.Root() + u"/Tarvo.log";
  {
    TDebugLogger logger(base, false);
    SetDebugLogger(&logger);
    logger.Log(QStringLiteral("x"));
    LogLine(QStringLiteral("y"));
    LogFmt("%s", "z");
    logger.SetUseLog(true); // turning it on later does not open the file
    logger.Log(QStringLiteral("only to the debug output"));
    EXPECT_FALSE(QFile::exists(logger.FileName()));
  }
  EXPECT_EQ(DebugLogger(), nullptr) << "a destroyed logger unregisters itself";
  // With no logger registered, both calls must simply return.
  LogLine(QStringLiteral("after"));
  LogFmt("%d", 1);
}

TEST(Logger, UnwritableFolderLeavesTheProgramRunning)
{
  TTestEnvironment environment;
  // A plain file stands where the folder should be, so nothing can be created beneath it, whatever
  // rights the user has.
  WriteFileBytes(environment.Root() + u"/file", "x");
  TDebugLogger logger(environment.Root() + u"/file/Tarvo.log", true);
  logger.Log(QStringLiteral("goes nowhere"));
  logger.Flush();
  EXPECT_FALSE(QFile::exists(logger.FileName()));
}

TEST(Logger, SendLogFilePostsTheFileAndTheMachineFields)
{
  TTestEnvironment environment;
  TLocalHttpServer server;
  std::string logfile, logContentType, os;
  bool hasComputer = false, hasPublicIP = false;
  // SendLogFile judges the reply, so it returns after this handler has run and the captured
  // variables can be read straight away.
  server.Server().Post("/upload", [&](const httplib::Request &ARequest, httplib::Response &AResponse) {
    if (ARequest.has_file("logfile")) {
      logfile = ARequest.get_file_value("logfile").content;
      logContentType = ARequest.get_file_value("logfile").content_type;
    }
    // Checked for presence alone, while the system description is compared with what Platform
    // reports.
    hasComputer = ARequest.has_file("computer");
    hasPublicIP = ARequest.has_file("public_ip");
    if (ARequest.has_file("os"))
      os = ARequest.get_file_value("os").content;
    AResponse.set_content("ok", "text/plain");
  });
  server.Server().Post("/fail", [](const httplib::Request &, httplib::Response &AResponse) { AResponse.status = 500; });
  server.Start();

  TDebugLogger logger(environment.Root() + u"/Tarvo.log", true);
  logger.Log(QStringLiteral("uploaded line"));
  // The log is sent while still open, so the line just written must already be part of the upload.
  EXPECT_TRUE(logger.SendLogFile(server.URL(QStringLiteral("/upload"))));
  EXPECT_NE(logfile.find("uploaded line"), std::string::npos);
  EXPECT_EQ(logContentType, "text/plain");
  EXPECT_EQ(QString::fromStdString(os), Platform::OSDescription());
  EXPECT_TRUE(hasComputer);
  EXPECT_TRUE(hasPublicIP);
  EXPECT_FALSE(logger.SendLogFile(server.URL(QStringLiteral("/fail"))));

  // Logging is off and the folder does not exist, so there is no file to send. The result is false
  // although this address accepted the earlier upload.
  TDebugLogger missing(environment.Root() + u"/none/Tarvo.log", false);
  EXPECT_FALSE(missing.SendLogFile(server.URL(QStringLiteral("/upload"))));
}
