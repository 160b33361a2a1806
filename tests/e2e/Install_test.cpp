/*
 * Installs the build into a temporary prefix and checks the result from the outside: file layout,
 * metadata, command-line answers, and a full session of the installed browser against a local HTTP
 * server. The fixture repeats the installation for every test, so no test sees files left by
 * another. Processes that end by themselves go through RunProgram, which waits for them and
 * collects their output; the browser itself is held by TProgramRunner, so the test can act while
 * it runs.
 */
#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>


namespace {

const QString AppId = QStringLiteral("cz.dorvex.tarvo");

struct TRunResult {
  // A crash and a timeout both give -1, but output is kept only for the crash.
  int Code = -1; // -1: did not end normally in time
  QByteArray Out;
  QByteArray Err;
};

// Blocks until the program ends, for at most 120 seconds. A program that cannot be started also
// makes waitForFinished return false, so a missing tool shows up as Code -1 with both outputs
// empty.
TRunResult RunProgram(const QString &AProgram, const QStringList &AArguments,
                      const QProcessEnvironment &AEnvironment = QProcessEnvironment::systemEnvironment())
{
  QProcess process;
  process.setProcessEnvironment(AEnvironment);
  // A child that reads its input gets end of file at once instead of waiting for the timeout.
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(AProgram, AArguments);
  TRunResult result;
  if (!process.waitForFinished(120000)) {
    process.kill();
    // Collects the killed child before the QProcess is destroyed, which must not happen while it
    // still runs.
    process.waitForFinished();
    return result;
  }
  // exitCode() means something only after a normal exit.
  result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.Out = process.readAllStandardOutput();
  result.Err = process.readAllStandardError();
  return result;
}

// The build installed into a fresh prefix, as a package would lay it out under /usr.
class Install : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests may take a completed
  // installation for granted.
  void SetUp() override
  {
    ASSERT_TRUE(FRoot.isValid());
    const TRunResult installed = RunProgram(QStringLiteral(TARVO_CMAKE_COMMAND),
                                            {QStringLiteral("--install"), QStringLiteral(TARVO_BINARY_DIR),
                                             QStringLiteral("--prefix"), Prefix()});
    ASSERT_EQ(installed.Code, 0) << installed.Out.toStdString() << installed.Err.toStdString();
  }

  // Root stands for the file system's "/" and Prefix for the /usr inside it; the metadata
  // validator needs the former, the path checks the latter.
  QString Root() const { return FRoot.path(); }
  QString Prefix() const { return FRoot.path() + u"/usr"; }
  QString Tarvo() const { return Prefix() + u"/bin/tarvo"; }

  // Deletes the whole tree when the fixture is destroyed, after the locals of the test body,
  // including a program started from it, are gone.
  QTemporaryDir FRoot;
};

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would not leave the test.
#define REQUIRE_DISPLAY()                                                                                   \
  if (!TProgramRunner::HasDisplay())                                                                        \
  GTEST_SKIP() << "needs an X display (run under xvfb-run)"

} // namespace

TEST_F(Install, EachFileGoesWhereTheDesktopLooksForIt)
{
  const struct {
    QString Path;
    bool Executable;
  } files[] = {
      {QStringLiteral("bin/tarvo"), true},
      {QStringLiteral("bin/tarvo-msg"), true},
      {QStringLiteral("share/tarvo/TarvoIcons.ttf"), false},
      {QStringLiteral("share/applications/") + AppId + u".desktop", false},
      {QStringLiteral("share/metainfo/") + AppId + u".metainfo.xml", false},
      {QStringLiteral("share/icons/hicolor/scalable/apps/") + AppId + u".svg", false},
  };
  for (const auto &f : files) {
    const QFileInfo info(Prefix() + u'/' + f.Path);
    EXPECT_TRUE(info.isFile()) << f.Path.toStdString();
    // Compared in both directions: a data file installed with the execute bit fails just as a
    // program without it does.
    EXPECT_EQ(info.isExecutable(), f.Executable) << f.Path.toStdString();
  }
  // The font is found in the data folder, not beside the program.
  EXPECT_EQ(QDir(Prefix() + u"/bin").entryList(QDir::Files | QDir::NoDotAndDotDot),
            QStringList({QStringLiteral("tarvo"), QStringLiteral("tarvo-msg")}));

  // For 16 the path ends in 16x16/apps/cz.dorvex.tarvo.png, as %2 is replaced in both places, and
  // the centre pixel read is (8, 8).
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png").arg(Prefix()).arg(size).arg(AppId));
    // Fatal, because the pixel reads below need a loaded image.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(size, size));
    // Drawn, not an empty canvas: the centre is opaque, the corner of the rounded square is not.
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  }
}

TEST_F(Install, InstalledMetadataPassesTheValidator)
{
  // The tree check also finds the launcher named by the metadata.
  const TRunResult checked = RunProgram(QStringLiteral("appstreamcli"),
                                        {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), Root()});
  EXPECT_EQ(checked.Code, 0) << checked.Out.toStdString() << checked.Err.toStdString();
  // The exit code alone would not show that this file was among those examined; its name in the
  // report does.
  EXPECT_TRUE(checked.Out.contains(QByteArray(AppId.toUtf8() + ".metainfo.xml"))) << checked.Out.toStdString();
}

TEST_F(Install, HelpAndVersionAnswerWithoutADisplayAndTouchNoFolder)
{
  TTestEnvironment environment;
  // Copied after the test environment is set up, so variables it has put into this process reach
  // the child too.
  QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
  noDisplay.remove(QStringLiteral("DISPLAY"));
  noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // A window system the program cannot reach: opening the application would fail.
  noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  const struct {
    const char *Option;
    QByteArray Expected; // the whole output, or its start
    bool Whole;
  } cases[] = {
      {"--version", "Tarvo " TARVO_VERSION "\n", true},
      {"--help", "Použití: tarvo [BANK:<číslo>] [--url=<adresa>]\n", false},
      {"-h", "Použití: tarvo ", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Option);
    const TRunResult answer = RunProgram(Tarvo(), {QString::fromUtf8(c.Option)}, noDisplay);
    EXPECT_EQ(answer.Code, 0) << answer.Err.toStdString();
    // The version line must match to the last byte, while for help only the start is fixed, so the
    // list of options can change without breaking the test.
    if (c.Whole)
      EXPECT_EQ(answer.Out.toStdString(), c.Expected.toStdString());
    else
      EXPECT_TRUE(answer.Out.startsWith(c.Expected)) << answer.Out.toStdString();
    // Even a single warning on the error stream fails the test.
    EXPECT_EQ(answer.Err.toStdString(), "");
  }
  // Checked once after all three runs, so a folder created by any of them is caught.
  for (const QString &folder : {environment.ConfigHome(), environment.DataHome(), environment.ProgramData()})
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

TEST_F(Install, InstalledProgramShowsThePageWithItsOwnIconFont)
{
  REQUIRE_DISPLAY();
  TTestEnvironment environment;

  TLocalHttpServer server;
  server.Server().Get("/page", [](const httplib::Request &, httplib::Response &AResponse) {
    AResponse.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Instalace</title></head>"
                          "<body><p>Nainstalovaný prohlížeč: čeřen</p></body></html>",
                          "text/html; charset=utf-8");
  });
  server.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &AResponse) {
    AResponse.set_content("{\"currentVersion\":\"" TARVO_VERSION "\",\"runtimeErrorLink\":\"\",\"plugins\":[]}",
                          "application/json");
  });
  server.Start();
  // Set before the program starts, since a child gets its environment at launch.
  environment.Set("TARVO_MAKER_URL", server.URL(QStringLiteral("/Tarvo/")).toUtf8());
  // The log tells which icon font the program found.
  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.Log.UseLog = true;
  WriteFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup", SettingsDocument(setup, TStartPositionSetup{}));

  TProgramRunner tarvo(Tarvo());
  tarvo.Start({u"--url=" + server.URL(QStringLiteral("/page"))});
  ASSERT_NE(tarvo.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << tarvo.Output().toStdString();
  // The installed messenger tool asks the window for its page.
  const QString msg = Prefix() + u"/bin/tarvo-msg";
  QString source;
  const QDeadlineTimer deadline(60000);
  // Each round runs the tool anew, and a failed call empties the source so that the next round
  // tries again. Running out of time is not reported here but by the check after the loop.
  while (!source.contains(u"čeřen") && !deadline.hasExpired()) {
    QThread::msleep(200);
    const TRunResult answer = RunProgram(msg, {QStringLiteral("source"), QStringLiteral("0")});
    source = answer.Code == 0 ? QString::fromUtf8(answer.Out) : QString();
  }
  // The awaited word is the last of this sentence, so once the loop has seen it the whole text
  // should be there. The accented letters also prove that UTF-8 survives the way from the page to
  // the tool's output.
  EXPECT_TRUE(source.contains(u"Nainstalovaný prohlížeč: čeřen")) << tarvo.Output().toStdString();
  // Taken while the program still runs, because its log file is looked up by this number after it
  // has ended.
  const qint64 pid = tarvo.Pid();
  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
  EXPECT_EQ(tarvo.ExitCode(), 0) << tarvo.Output().toStdString();

  const QString log = QString::fromUtf8(ReadFileBytes(ProgramLogFile(environment.ProgramData(), pid)));
  // The line end belongs to the match, so a font whose name merely begins with "Tarvo Icons" does
  // not pass.
  EXPECT_TRUE(log.contains(u" | APP INIT | FONT | Name = Tarvo Icons\r\n")) << log.toStdString();
}
