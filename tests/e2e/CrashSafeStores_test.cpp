// Stores killed with SIGKILL at random moments: every file is always a complete old or new version
// and nothing that was saved before a kill is lost. The moments come from a seed the test prints
// (TARVO_KILL_SEED replays one); TARVO_KILL_CYCLES sets how many kills each test makes.
#include "app/uAppSettings.h"
#include "favorites/uFavoritesManager.h"
#include "favorites/uFavoritesXmlStore.h"
#include "history/uHistoryJson.h"
#include "history/uHistoryManager.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);
// The writer child's folder and its first round; set only in the child.
const char *const WriterFolderVariable = "TARVO_STORE_WRITER_DIR";
const char *const WriterRoundVariable = "TARVO_STORE_WRITER_ROUND";

int Cycles(int ADefault)
{
  bool ok = false;
  const int cycles = qEnvironmentVariableIntValue("TARVO_KILL_CYCLES", &ok);
  return ok && cycles > 0 ? cycles : ADefault;
}

quint32 Seed()
{
  bool ok = false;
  const quint32 given = quint32(qEnvironmentVariable("TARVO_KILL_SEED").toUInt(&ok));
  const quint32 seed = ok ? given : QRandomGenerator::global()->generate();
  std::printf("kill moments from TARVO_KILL_SEED=%u\n", seed);
  return seed;
}

// The addresses a store's file holds; none, without an error, while there is no file yet.
QSet<QString> HistoryURLs(const QString &AFileName, QString &AError)
{
  QList<THistoryItem> items;
  QSet<QString> urls;
  if (QFile::exists(AFileName) && HistoryJson::Parse(ReadFileBytes(AFileName), items, AError))
    for (const THistoryItem &item : items)
      urls.insert(item.URL);
  return urls;
}

QSet<QString> FavoriteURLs(const QString &AFileName, QString &AError)
{
  TFavoriteItemList bar, list;
  QSet<QString> urls;
  if (QFile::exists(AFileName) && TFavoritesXmlStore().Parse(ReadFileBytes(AFileName), bar, list, &AError))
    for (const auto &item : bar)
      urls.insert(item->URL);
  return urls;
}

// The settings file as the program reads it: complete (no ".bad" copy made) and with what we set.
bool SettingsIntact(const QString &AFileName, TUserSetup &ASetup, QString &AError)
{
  const QString copy = AFileName + u".check";
  QFile::remove(copy);
  QFile::remove(copy + u".bad");
  if (!QFile::copy(AFileName, copy)) {
    AError = QStringLiteral("no settings file");
    return false;
  }
  SetDefaultSettings(ASetup);
  const QStringList lines = LoadSettings(ASetup, copy);
  if (QFile::exists(copy + u".bad")) {
    AError = lines.join(u" / ");
    return false;
  }
  return true;
}

// Leftover temporary files of a killed save are allowed; the stores' own files must be whole.
class CrashSafeStores : public ::testing::Test {
protected:
  QString Roaming() const { return FEnvironment.ConfigHome() + u"/Dorvex/Tarvo"; }

  TTestEnvironment FEnvironment;
};

} // namespace

// The child: saves all three stores again and again, one more entry each time, and says which
// round is on disk only after every save of it has returned.
TEST(CrashSafeStoresWriter, DISABLED_SavesUntilKilled)
{
  const QString folder = qEnvironmentVariable(WriterFolderVariable);
  ASSERT_FALSE(folder.isEmpty());
  TFavoritesManager favorites(folder + u"/Bookmarks");
  favorites.Load();
  THistoryManager history;
  history.LoadFromFile(folder + u"/history.json");
  TUserSetup setup;
  SetDefaultSettings(setup);
  LoadSettings(setup, folder + u"/tarvo.setup");
  // A round cut off by a kill is done again in full.
  for (int round = qEnvironmentVariableIntValue(WriterRoundVariable);; ++round) {
    const QString url = QStringLiteral("https://store.example/%1").arg(round);
    favorites.AddLink(QStringLiteral("Položka %1").arg(round), url, 0, TFavoritesArea::faBar);
    history.Add(url, QStringLiteral("Stránka %1").arg(round));
    setup.StartupURLs << url;
    ASSERT_TRUE(favorites.Save());
    ASSERT_TRUE(history.SaveToFile(folder + u"/history.json"));
    SaveSettings(setup, TStartPositionSetup{}, folder + u"/tarvo.setup");
    std::printf("SAVED %d\n", round);
    std::fflush(stdout);
  }
}

TEST_F(CrashSafeStores, StoreWritersKilledAtRandomMomentsKeepEveryFileWhole)
{
  const int cycles = Cycles(30);
  QRandomGenerator random(Seed());
  const QString folder = Roaming();
  QDir().mkpath(folder);
  int lastSaved = -1;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(cycle);
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(WriterFolderVariable), folder);
    environment.insert(QString::fromLatin1(WriterRoundVariable), QString::number(lastSaved + 1));
    // The writer needs no X server of its own: it would start one for every kill.
    environment.remove(QStringLiteral("DISPLAY"));
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=CrashSafeStoresWriter.DISABLED_SavesUntilKilled"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(writer.waitForStarted());
    // Somewhere from before the first save to a few dozen saves in.
    QThread::msleep(random.bounded(50, 1500));
    ::kill(pid_t(writer.processId()), SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(30000));
    const QString output = QString::fromUtf8(writer.readAllStandardOutput());
    ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "the writer ended by itself: " << output.toStdString();
    for (const QString &line : output.split(u'\n'))
      if (line.startsWith(u"SAVED "))
        lastSaved = line.mid(6).toInt();

    QString error;
    const QSet<QString> favoriteURLs = FavoriteURLs(folder + u"/Bookmarks", error);
    ASSERT_TRUE(error.isEmpty()) << "Bookmarks torn: " << error.toStdString();
    const QSet<QString> historyURLs = HistoryURLs(folder + u"/history.json", error);
    ASSERT_TRUE(error.isEmpty()) << "history.json torn: " << error.toStdString();
    TUserSetup setup;
    const bool settingsRead = !QFile::exists(folder + u"/tarvo.setup") || SettingsIntact(folder + u"/tarvo.setup", setup, error);
    ASSERT_TRUE(settingsRead) << "settings torn: " << error.toStdString();
    const QSet<QString> startupURLs(setup.StartupURLs.begin(), setup.StartupURLs.end());
    for (int round = 0; round <= lastSaved; ++round) {
      const QString url = QStringLiteral("https://store.example/%1").arg(round);
      ASSERT_TRUE(favoriteURLs.contains(url)) << "favorite lost: " << url.toStdString();
      ASSERT_TRUE(historyURLs.contains(url)) << "history lost: " << url.toStdString();
      ASSERT_TRUE(startupURLs.contains(url)) << "settings lost: " << url.toStdString();
    }
  }
  EXPECT_GE(lastSaved, cycles / 4) << "the kills came too early to prove anything";
  std::printf("%d rounds saved whole over %d kills\n", lastSaved + 1, cycles);
}

// The program itself: pages that load one after another add history (saved shortly after each),
// a window that closes writes the settings; SIGKILL comes while the program runs or while it
// closes after SIGTERM.
TEST_F(CrashSafeStores, TheProgramKilledWhileSavingKeepsHistoryAndSettingsWhole)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  const int cycles = Cycles(4);
  QRandomGenerator random(Seed());
  TLocalHttpServer server;
  // Each page loads the next a moment after it is shown, so the history keeps changing.
  server.Server().Get("/p", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
    const std::string cycle = ARequest.get_param_value("c");
    const int step = std::atoi(ARequest.get_param_value("k").c_str());
    AResponse.set_content("<!DOCTYPE html><html><head><title>Krok " + std::to_string(step) +
                              "</title></head><body><script>setTimeout(function(){location.href='/p?c=" + cycle +
                              "&k=" + std::to_string(step + 1) + "';},150);</script></body></html>",
                          "text/html; charset=utf-8");
  });
  server.Start();
  const QString runtime = FEnvironment.Root() + u"/run";
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  FEnvironment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

  const QString settingsFile = Roaming() + u"/tarvo.setup";
  TUserSetup written;
  SetDefaultSettings(written);
  written.Log.UseLog = true; // what a reset to defaults would lose
  WriteFileBytes(settingsFile, SettingsDocument(written, TStartPositionSetup{}));
  const QString historyFile = Roaming() + u"/history.json";

  QSet<QString> saved;
  int historyWrites = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(cycle);
    TProgramRunner program(Exe);
    program.Start({QStringLiteral("BANK:0"), u"--url=" + server.URL(QStringLiteral("/p?c=%1&k=0").arg(cycle))});
    ASSERT_NE(program.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << program.Output().toStdString();
    // From the first page on, a save is at most a couple of seconds away.
    const QString log = ProgramLogFile(FEnvironment.ProgramData(), program.Pid());
    ASSERT_TRUE(WaitFor([&]() { return ReadFileBytes(log).contains("PAGE_READY"); }, 60000));
    QThread::msleep(random.bounded(0, 6000));
    if (random.bounded(3) == 0) {
      // Closing: the settings and the last history are written now.
      ::kill(pid_t(program.Pid()), SIGTERM);
      QThread::msleep(random.bounded(0, 400));
    }
    ::kill(pid_t(program.Pid()), SIGKILL);
    ASSERT_TRUE(program.WaitForExit());

    QString error;
    const QSet<QString> urls = HistoryURLs(historyFile, error);
    ASSERT_TRUE(error.isEmpty()) << "history.json torn: " << error.toStdString();
    for (const QString &url : saved)
      ASSERT_TRUE(urls.contains(url)) << "history lost: " << url.toStdString();
    historyWrites += urls.size() > saved.size();
    saved = urls;
    TUserSetup setup;
    ASSERT_TRUE(SettingsIntact(settingsFile, setup, error)) << "settings torn: " << error.toStdString();
    EXPECT_TRUE(setup.Log.UseLog) << "the settings were reset";
  }

  // After all the kills the stores still take saves: a last run closes normally.
  TProgramRunner program(Exe);
  const QString last = server.URL(QStringLiteral("/p?c=last&k=0"));
  program.Start({QStringLiteral("BANK:0"), u"--url=" + last});
  ASSERT_NE(program.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << program.Output().toStdString();
  ASSERT_TRUE(WaitFor(
      [&]() {
        QString error;
        return HistoryURLs(historyFile, error).contains(last);
      },
      60000))
      << "the first page of the last run never reached the history file";
  EXPECT_TRUE(program.Terminate());
  std::printf("history grew in %d of %d kills\n", historyWrites, cycles);
}
