/*
 * Checks where the program keeps its data, whether those folders are created, and that its own
 * ones are open to the owner alone. TTestEnvironment supplies the base folders, so the expected
 * paths are built from it. Folders::SetCreateFolders is a shared switch: while it is off the path
 * functions only compute, while it is on, asking for a path also creates the folder. Tests that
 * turn it on therefore turn it off again right after the calls.
 */
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uPendingStorageClear.h"
#include "app/uSharedFile.h"
#include "support/FolderModes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

TEST(Folders, KnownFoldersComeFromTheEnvironment)
{
  TTestEnvironment environment;
  // Must come before the table, because the path functions already run while its rows are being
  // filled.
  Folders::SetCreateFolders(false);
  const struct {
    QString Path;
    QString Expected;
  } cases[] = {
      {Folders::RoamingDataFolder(), environment.ConfigHome() + u"/Dorvex/Tarvo"},
      {Folders::FaviconsFolder(), environment.ConfigHome() + u"/Dorvex/Tarvo/Favicons"},
      {Folders::LocalDataFolder(), environment.DataHome() + u"/Dorvex/Tarvo"},
      {Folders::BankProfileFolder(1), environment.DataHome() + u"/Dorvex/Tarvo/Cache/Bank1"},
      {Folders::SharedDataFolder(), environment.ProgramData() + u"/Dorvex/Tarvo"},
      {Folders::PluginsFolder(), environment.ProgramData() + u"/Dorvex/Tarvo/Plugins"},
      {Folders::PluginFolder(QStringLiteral("Stk")), environment.ProgramData() + u"/Dorvex/Tarvo/Plugins/Stk"},
      {Folders::LogsFolder(), environment.ProgramData() + u"/Dorvex/Tarvo/Logs"},
      {Folders::TempFolder(), environment.ProgramData() + u"/Dorvex/Tarvo/Temp"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.Path, c.Expected);
    EXPECT_FALSE(QFileInfo::exists(c.Path)) << "computed only while the switch is off";
  }
}

TEST(Folders, CreateSwitchMakesEachFolderWithItsParents)
{
  TTestEnvironment environment;
  Folders::SetCreateFolders(true);
  // Asking for the path is what creates the folder, so both calls have to happen before the switch
  // goes off.
  const QString logs = Folders::LogsFolder();
  const QString plugin = Folders::PluginFolder(QStringLiteral("Demo"));
  Folders::SetCreateFolders(false);
  EXPECT_TRUE(QFileInfo(logs).isDir());
  EXPECT_TRUE(QFileInfo(plugin).isDir());
}

TEST(Folders, ProgramsOwnFoldersAreClosedToOthersAndTheKnownFoldersLeftAlone)
{
  TTestEnvironment environment;
  TUsualUmask umask;
  // The user's and the machine's folders, open to all; of the program's own, one left open by hand.
  MakeFolderWithMode(environment.ConfigHome(), 0777);
  MakeFolderWithMode(environment.ProgramData(), 0777);
  // Both levels exist with mode 0777 before the first call, so the 0700 expected below proves that
  // existing folders are tightened as well, not only new ones.
  MakeFolderWithMode(environment.ConfigHome() + u"/Dorvex/Tarvo", 0777);
  MakeFolderWithMode(environment.ConfigHome() + u"/Dorvex", 0777);
  // Read before any path function runs, as the reference for the unchanged home folder at the end.
  const int homeMode = FileMode(environment.Home());
  Folders::SetCreateFolders(true);
  const QStringList returned = {Folders::RoamingDataFolder(), Folders::FaviconsFolder(),
                                Folders::LocalDataFolder(),   Folders::DocumentsFolder(),
                                Folders::SharedDataFolder(),  Folders::PluginsFolder(),
                                Folders::PluginFolder(QStringLiteral("Demo")), Folders::LogsFolder(),
                                Folders::TempFolder()};
  Folders::SetCreateFolders(false);
  // The returned paths do not name the Dorvex level, so it is added by hand; a parent made on the
  // way must be as private as the folder asked for.
  QStringList own;
  for (const QString &known : {environment.ConfigHome(), environment.DataHome(), environment.ProgramData()})
    own << known + u"/Dorvex" << known + u"/Dorvex/Tarvo";
  for (const QString &folder : own + returned)
    EXPECT_EQ(FileMode(folder), 0700) << folder.toStdString();
  // The folders above Dorvex belong to the user or the machine, so their open mode must survive
  // the calls.
  EXPECT_EQ(FileMode(environment.ConfigHome()), 0777);
  EXPECT_EQ(FileMode(environment.ProgramData()), 0777);
  EXPECT_EQ(FileMode(environment.Home()), homeMode);
}

TEST(Folders, StoresMakeTheFoldersTheyWriteInPrivate)
{
  TTestEnvironment environment;
  TUsualUmask umask;
  // Each store receives a path whose last two levels do not exist yet and has to make them itself,
  // without help from the Folders functions.
  const struct {
    const char *Name;
    std::function<void(const QString &AFolder)> Write;
  } stores[] = {
      {"settings",
       [](const QString &AFolder) {
         TUserSetup setup;
         SetDefaultSettings(setup);
         SaveSettings(setup, {true, 0, 0, 800, 600}, AFolder + u"/tarvo.setup");
       }},
      {"history and favorites",
       [](const QString &AFolder) {
         // The first callback accepts whatever it is given; the second reports success only if
         // both bytes were written.
         SaveSharedFile(
             AFolder + u"/history.json", QStringLiteral("HISTORY"),
             [](const QByteArray &, QString &) { return true; },
             [](QIODevice &AOut) { return AOut.write("{}") == 2; });
       }},
      {"pending storage clear",
       [](const QString &AFolder) {
         QString error;
         PendingStorageClear::Mark(AFolder, &error);
       }},
  };
  for (const auto &store : stores) {
    SCOPED_TRACE(store.Name);
    const QString folder = environment.Root() + u'/' + QString::fromUtf8(store.Name) + u"/Dorvex/Tarvo";
    store.Write(folder);
    // QDir::Files leaves hidden files out, so this means one visible file and no visible leftover
    // from saving.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(FileMode(folder), 0700);
    // The parent folder was made on the way and needs the same mode as the one the store asked
    // for.
    EXPECT_EQ(FileMode(QFileInfo(folder).path()), 0700);
  }
}

TEST(Folders, ProgramDataFallsBackToAPerUserFolder)
{
  TTestEnvironment environment;
  // Without this variable the shared data moves below the user's own data folder. The extra
  // ProgramData level keeps it apart from LocalDataFolder(), which would otherwise be the same
  // path.
  qunsetenv("TARVO_PROGRAMDATA");
  EXPECT_EQ(Folders::SharedDataFolder(), environment.DataHome() + u"/ProgramData/Dorvex/Tarvo");
  EXPECT_NE(Folders::SharedDataFolder(), Folders::LocalDataFolder());
}

TEST(Folders, ProgramFilesComeFromTheInstallPrefixElseFromBesideTheExecutable)
{
  TTestEnvironment environment;
  const QString root = environment.Root();
  QDir().mkpath(root + u"/usr/share/tarvo");
  QDir().mkpath(root + u"/usr/bin");
  QDir().mkpath(root + u"/build");
  QDir().mkpath(root + u"/odd/bin");
  QDir().mkpath(root + u"/odd/share");
  WriteFileBytes(root + u"/odd/share/tarvo", "not a folder");
  // The first choice is share/tarvo next to the executable's folder: /usr/bin/tarvo leads to
  // /usr/share/tarvo. If that is not a folder, the executable's own folder is used, so
  // /build/tarvo gives /build.
  const struct {
    QString Executable;
    QString Expected;
  } cases[] = {
      {root + u"/usr/bin/tarvo", root + u"/usr/share/tarvo"},          // installed
      {root + u"/build/tarvo", root + u"/build"},                      // build tree
      {root + u"/odd/bin/tarvo", root + u"/odd/bin"},                  // a file of that name is no folder
      {root + u"/usr/bin/../bin/tarvo", root + u"/usr/share/tarvo"},   // the path comes out clean
  };
  // For the build tree the lookup goes to "share" directly below the root, which the check after
  // this loop expects to be still absent.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Executable.toStdString());
    EXPECT_EQ(Folders::ProgramFilesFolder(c.Executable), c.Expected);
  }
  EXPECT_FALSE(QFileInfo::exists(root + u"/share")) << "looked up beside the build folder, never created";
}
