#include "app/uFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Folders, KnownFoldersComeFromTheEnvironment)
{
  TTestEnvironment environment;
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
  const QString logs = Folders::LogsFolder();
  const QString plugin = Folders::PluginFolder(QStringLiteral("Demo"));
  Folders::SetCreateFolders(false);
  EXPECT_TRUE(QFileInfo(logs).isDir());
  EXPECT_TRUE(QFileInfo(plugin).isDir());
}

TEST(Folders, ProgramDataFallsBackToAPerUserFolder)
{
  TTestEnvironment environment;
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
  const struct {
    QString Executable;
    QString Expected;
  } cases[] = {
      {root + u"/usr/bin/tarvo", root + u"/usr/share/tarvo"},          // installed
      {root + u"/build/tarvo", root + u"/build"},                      // build tree
      {root + u"/odd/bin/tarvo", root + u"/odd/bin"},                  // a file of that name is no folder
      {root + u"/usr/bin/../bin/tarvo", root + u"/usr/share/tarvo"},   // the path comes out clean
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Executable.toStdString());
    EXPECT_EQ(Folders::ProgramFilesFolder(c.Executable), c.Expected);
  }
  EXPECT_FALSE(QFileInfo::exists(root + u"/share")) << "looked up beside the build folder, never created";
}
