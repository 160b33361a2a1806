/*
 * Starts the built program as a separate process on an X display and judges it from outside, by
 * its windows, exit code, log and the files it leaves behind. Each test creates a TTestEnvironment
 * before the runner, and the settings and cache are then looked for under that environment's
 * folders. Files are compared only after the process has ended, because the settings are written
 * at close. Tests that need a marker file or a missing font run a copy of the program from a
 * folder of their own.
 */
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);

// The expected bytes of the default settings, and also the text that the log test edits to get its
// own settings.
QString Golden() { return QStringLiteral(TARVO_SOURCE_DIR "/tests/unit/app/golden/default.setup"); }

// A copy of the program in its own folder, so marker files and the font beside it are the test's.
QString CopyProgram(const QString &AFolder, bool AWithFont)
{
  // QFile::copy does not create folders, so the target folder has to exist first.
  QDir().mkpath(AFolder);
  const QString copy = AFolder + u"/tarvo";
  QFile::copy(Exe, copy);
  QFile(copy).setPermissions(QFile(Exe).permissions());
  // Leaving the font out is how the last test gets a program without its icon font.
  if (AWithFont)
    QFile::copy(QFileInfo(Exe).absolutePath() + u"/TarvoIcons.ttf", AFolder + u"/TarvoIcons.ttf");
  return copy;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so
// must expand in the test body itself.
#define REQUIRE_DISPLAY()                                                                                   \
  if (!TProgramRunner::HasDisplay())                                                                        \
  GTEST_SKIP() << "needs an X display (run under xvfb-run)"

} // namespace

TEST(Startup, DefaultSettingsAreWrittenAtCloseAndReadBackUnchanged)
{
  REQUIRE_DISPLAY();
  TTestEnvironment environment;
  const QString settings = environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup";
  // The first run writes the file from nothing, the second reads it and writes it again. A value
  // that does not survive the round trip shows up as a difference in the second run.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start, empty folders" : "second start, file from the first");
    TProgramRunner tarvo(Exe);
    tarvo.Start();
    const quint64 window = tarvo.WaitForWindow(QStringLiteral("TfrmTarvo"));
    ASSERT_NE(window, 0u) << tarvo.Output().toStdString();
    EXPECT_EQ(TProgramRunner::Xdotool({QStringLiteral("getwindowname"), QString::number(window)}), u"Tarvo");
    // Make the saved position deterministic: the default start is maximized.
    ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
    // QProcess gives a meaningful exit code only after a normal exit, so the status is checked
    // before the code.
    EXPECT_EQ(tarvo.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tarvo.ExitCode(), 0) << tarvo.Output().toStdString();
    EXPECT_EQ(ReadFileBytes(settings).toStdString(), ReadFileBytes(Golden()).toStdString());
  }
  // No bank was given on the command line, and the cache is then expected in the folder of bank 0.
  EXPECT_TRUE(QFileInfo(environment.DataHome() + u"/Dorvex/Tarvo/Cache/Bank0").isDir());
}

TEST(Startup, LogLaunchModeAndBankOfACopyWithAMarkerFile)
{
  REQUIRE_DISPLAY();
  TTestEnvironment environment;
  const QString program = CopyProgram(environment.Root() + u"/bin", true);
  // With this file beside the program the window class is TfrmKelmar, where the first test waits
  // for TfrmTarvo.
  WriteFileBytes(environment.Root() + u"/bin/tarvo.kelm", "kelm");
  QByteArray settings = ReadFileBytes(Golden());
  // replace does nothing when the text is not found, so both searched strings must match the
  // golden file to the letter. Otherwise the program would start with the defaults.
  settings.replace("<appLog usingLog=\"0\"/>", "<appLog usingLog=\"1\"/>");
  settings.replace("<groupTaskBarButtons>1</groupTaskBarButtons>", "<groupTaskBarButtons>0</groupTaskBarButtons>");
  WriteFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup", settings);

  TProgramRunner tarvo(program);
  tarvo.Start({QStringLiteral("BANK:1")});
  const quint64 window = tarvo.WaitForWindow(QStringLiteral("TfrmKelmar"));
  ASSERT_NE(window, 0u) << tarvo.Output().toStdString();
  const QByteArray wmClass =
      TProgramRunner::Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_CLASS")});
  // Class by launch mode; instance by bank, so the banks form separate taskbar groups.
  EXPECT_TRUE(wmClass.contains("\"Dorvex.Tarvo.Bank1\", \"TfrmKelmar\"")) << wmClass.toStdString();
  // Taken while the program still runs, as the log file is looked up by this id after the end.
  const qint64 pid = tarvo.Pid();
  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
  EXPECT_EQ(tarvo.ExitCode(), 0);

  const QString log = ProgramLogFile(environment.ProgramData(), pid);
  const QString text = QString::fromUtf8(ReadFileBytes(log));
  // Fatal, because last() below must not be called on an empty list.
  ASSERT_FALSE(text.isEmpty()) << log.toStdString();
  QStringList messages;
  // Drops the first field of a line and keeps the rest with its separators: "x | APP INIT | FONT"
  // becomes "APP INIT | FONT".
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    messages << line.section(QStringLiteral(" | "), 1);
  // value() gives an empty string outside the list, so a log that is too short fails the check and
  // does not crash the test.
  EXPECT_EQ(messages.value(1), QStringLiteral("SESSION START"));
  EXPECT_TRUE(messages.contains(QStringLiteral("APP INIT | FONT | Name = Tarvo Icons"))) << text.toStdString();
  EXPECT_EQ(messages.value(messages.size() - 2), QStringLiteral("=============================="));
  EXPECT_EQ(messages.value(messages.size() - 3), QStringLiteral("SESSION END"));
  EXPECT_EQ(messages.last(), QStringLiteral("--- Log end ---"));
  EXPECT_TRUE(QFileInfo(environment.DataHome() + u"/Dorvex/Tarvo/Cache/Bank1").isDir());
  // The log name the window used is what the next start reads.
  EXPECT_TRUE(ReadFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup")
                  .contains(QByteArray("<appLog usingLog=\"1\" name=\"" + environment.ProgramData().toUtf8() +
                                       "/Dorvex/Tarvo/Logs/Tarvo.log\"/>")));
}

TEST(Startup, WithoutAnyIconFontTheProgramExplainsAndEndsWithCode1)
{
  REQUIRE_DISPLAY();
  TTestEnvironment environment;
  const QString program = CopyProgram(environment.Root() + u"/bin", false);
  TProgramRunner tarvo(program);
  tarvo.Start();
  // Any window will do here; the title checked below tells that it is the program's own message.
  const quint64 box = tarvo.WaitForWindow(QStringLiteral(".*"));
  ASSERT_NE(box, 0u) << tarvo.Output().toStdString() << " exit " << tarvo.ExitCode();
  EXPECT_EQ(TProgramRunner::Xdotool({QStringLiteral("getwindowname"), QString::number(box)}), u"Tarvo");
  // Real key strokes to the focused box; synthetic events to an unfocused window can leave the key
  // held down in the server.
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(box),
                           QStringLiteral("key"), QStringLiteral("Return")});
  // If the key did not close the box, the process is ended here so that the test can go on to its
  // checks.
  if (!tarvo.WaitForExit(15000))
    tarvo.Terminate();
  EXPECT_EQ(tarvo.ExitCode(), 1) << tarvo.Output().toStdString();
  EXPECT_FALSE(QFileInfo::exists(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup"));
}
