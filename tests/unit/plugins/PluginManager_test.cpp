/*
 * These tests run TPluginManager with real plugin libraries whose behaviour is set by a JSON file
 * installed beside them. A test installs a library with its configuration, lets a host load it,
 * calls the host, and checks what came of it in three places: the log lines, the calls the plugin
 * recorded, and the column events collected by the fixture. Hosts are made inside the tests, so a
 * test can end one and begin another on the same folder. Column events are collected from the call
 * of Watch onwards, so tests call it before the step they examine. Much of the file concerns which
 * files may be loaded or deleted; the rest covers page evaluation, downloads, callbacks, the
 * server's list and the data sent to a panel.
 */
#include "plugins/uPluginManager.h"

#include "plugins/uPluginError.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugins.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A null observer leaves the member out, while an empty string would be written as an empty
// script.
QJsonObject Evaluate(bool AShowForm, bool ASendSource = false, const QString &AObserver = QString())
{
  QJsonObject evaluate{{QStringLiteral("showForm"), AShowForm}, {QStringLiteral("sendSource"), ASendSource}};
  if (!AObserver.isNull())
    evaluate.insert(QStringLiteral("jsObserver"), AObserver);
  return evaluate;
}

// A plugin-info JSON with another identifier.
QJsonObject Named(const QString &AID, const QJsonObject &AMore = {})
{
  // The identifier is set last, so it wins over an "id" in AMore. The result has a single member,
  // "info", beside which With puts further settings.
  QJsonObject changes = AMore;
  changes.insert(QStringLiteral("id"), AID);
  return {{QStringLiteral("info"), TTestPlugins::Info(changes)}};
}

// Adds a member next to "info", not inside it. The configuration is taken by value, so calls can
// be nested around Named.
QJsonObject With(QJsonObject AConfig, const QString &AKey, const QJsonValue &AValue)
{
  AConfig.insert(AKey, AValue);
  return AConfig;
}

// Holds what outlives a host: the folders, the log, the column and its events. A host made in a
// test's body is destroyed before these members, so the column still exists when the host lets go
// of it.
class PluginHost : public ::testing::Test {
protected:
  PluginHost() : Log(Environment.Root()), Plugins(Environment.ProgramData() + u"/Plugins")
  {
    // The program-data root is checked too: private to its owner whatever the umask.
    QFile::setPermissions(Environment.ProgramData(), QFile::permissions(Folder()));
  }

  QString Folder() const { return Plugins.PluginsFolder(); }
  QStringList Lines() const { return Log.Lines(); }
  bool Logged(const QString &ALine) const { return Lines().contains(ALine); }
  // Index of ALine among the log lines, after AFrom; -1 when it is not there.
  qsizetype LineAfter(const QString &ALine, qsizetype AFrom = -1) const
  {
    // The lines are fetched once and then searched. The whole line has to match, and the search
    // begins behind AFrom, so chained calls check an order.
    const QStringList lines = Lines();
    for (qsizetype i = AFrom + 1; i < lines.size(); ++i)
      if (lines.at(i) == ALine)
        return i;
    return -1;
  }
  std::string Dump() const { return Lines().join(u'\n').toStdString(); }

  // The column events the host raised.
  void Watch(TPluginManager &AHost)
  {
    // Replaces nothing in PanelEvents: tests that run several hosts clear the list themselves.
    AHost.UseColumn(&Column, [this](bool AVisible, int AWidth) { PanelEvents << qMakePair(AVisible, AWidth); });
  }

  // Comes first because Log and Plugins take their folders from it during construction.
  TTestEnvironment Environment;
  TLogCapture Log;
  TTestPlugins Plugins;
  QWidget Column;
  QList<QPair<bool, int>> PanelEvents;
};

} // namespace

// Follows one library through a folder pass and fixes both the text and the order of the lines it
// logs.
TEST_F(PluginHost, APluginTwoFoldersDeepIsFoundAndLoadedWithItsLogLines)
{
  const QString file = Plugins.Install(QStringLiteral("a/b/t.plugin"));
  TPluginManager host(Folder());
  host.LoadPluginsFromFolder(Folder());

  ASSERT_TRUE(host.HasPlugins()) << Dump();
  const QStringList expected = {
      u"PLUGIN | FOUND | " + file,
      u"PLUGIN | DLL_NAME | " + file,
      QStringLiteral("PLUGIN | CAPABILITY | PLUGIN_CAP_DOWNLOAD_FILE"),
      QStringLiteral("PLUGIN | CAPABILITY | PLUGIN_CAP_SETUP_FORM"),
      QStringLiteral("PLUGIN | PLUGIN_ID | cz.dorvex.test"),
      QStringLiteral("PLUGIN | ASSIGNED | EVALUATE_PAGE"),
      QStringLiteral("PLUGIN | ASSIGNED | PROCESS_FILE"),
      QStringLiteral("PLUGIN | ASSIGNED | SHOW_SETUP_FORM"),
      QStringLiteral("PLUGIN | ASSIGNED | SET_STATUS_CALLBACK"),
      QStringLiteral("PLUGIN | ASSIGNED | SET_UI_CALLBACK"),
      QStringLiteral("PLUGIN | ASSIGNED | SET_LOG_CALLBACK"),
  };
  qsizetype at = -1;
  for (const QString &line : expected) {
    at = LineAfter(line, at);
    ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << Dump();
  }
  // The line directly after the last expected one, so nothing may be logged between the callbacks
  // and the end of the load.
  const QString loaded = Lines().value(at + 1);
  // The handle differs from run to run, so its form is checked: a dollar sign and 16 hexadecimal
  // digits in capitals.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^PLUGIN \\| LOADED \\| Handle=\\$[0-9A-F]{16}$")).match(loaded).hasMatch())
      << loaded.toStdString();

  const TPlugin plugin = host.GetPlugins().value(0);
  EXPECT_EQ(plugin.FileName, file);
  EXPECT_TRUE(plugin.Loaded);
  EXPECT_TRUE(plugin.Enabled);
  EXPECT_TRUE(plugin.VersionInfo.HasSetupForm);
  EXPECT_EQ(plugin.VersionInfo.PluginName, QStringLiteral("test"));
  EXPECT_EQ(plugin.PanelHandle->parentWidget(), host.HostPanel());
  // isVisibleTo asks whether the panel would be shown if its parent were. isVisible would be false
  // in any case here, as no window is open.
  EXPECT_FALSE(plugin.PanelHandle->isVisibleTo(host.HostPanel())) << "panels wait until their plugin is active";
  // The callbacks were handed over; the log callback export is only looked up.
  EXPECT_EQ(Plugins.Calls(QStringLiteral("SetStatusCallback")).size(), 1);
  EXPECT_EQ(Plugins.Calls(QStringLiteral("SetUICallback")).size(), 1);
  // The export is logged as assigned above, yet the host must not call it.
  EXPECT_TRUE(Plugins.Calls(QStringLiteral("SetLogCallback")).isEmpty());
  EXPECT_TRUE(Plugins.Calls(QStringLiteral("CreatePlugin")).value(0).value(QStringLiteral("host")).toBool());
}

// These files are refused quietly: LoadPlugin returns, the log gives the reason, and the host goes
// on with what it has.
TEST_F(PluginHost, RejectedFilesAreLoggedWithTheirReasonAndTheGoodOneStillLoads)
{
  struct TCase {
    const char *Name;
    QJsonObject Config;
    TTestPlugins::TBuild Build;
    QString Reason;      // the line before "SKIPPED"
    // The copy without exports has no DestroyPlugin that could be called, hence 0 there and 1 for
    // the others.
    int DestroyCalls;    // how often the rejected copy's DestroyPlugin ran
  };
  // Letter case counts in different ways: the prefix must be exactly cz.dorvex., so
  // CZ.DORVEX.test2 is an invalid identifier, while cz.dorvex.TEST is well formed and collides
  // with the loaded cz.dorvex.test.
  const TCase cases[] = {
      {"capital prefix", Named(QStringLiteral("CZ.DORVEX.test2")), TTestPlugins::tbFull,
       QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID ID"), 1},
      {"foreign prefix", Named(QStringLiteral("org.example.x")), TTestPlugins::tbFull,
       QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID ID"), 1},
      {"api 0", Named(QStringLiteral("cz.dorvex.api0"), {{QStringLiteral("apiVersion"), 0}}), TTestPlugins::tbFull,
       QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID API"), 1},
      {"api absent", Named(QStringLiteral("cz.dorvex.noapi"), {{QStringLiteral("apiVersion"), QJsonValue()}}),
       TTestPlugins::tbFull, QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID API"), 1},
      {"same id in other letter case", Named(QStringLiteral("cz.dorvex.TEST")), TTestPlugins::tbFull,
       QStringLiteral("PLUGIN | PLUGIN_INFO | DUPLICATED DLL"), 1},
      {"no panel", {{QStringLiteral("createFails"), true}}, TTestPlugins::tbFull,
       QStringLiteral("PLUGIN | CREATE_PLUGIN | FAILED"), 1},
      {"no plugin-info export", {}, TTestPlugins::tbCoreOnly, QStringLiteral("PLUGIN | GET_PLUGIN_INFO | NOT FOUND"), 1},
      {"no exports", {}, TTestPlugins::tbNoExports, QStringLiteral("PLUGIN | CREATE_PLUGIN | NOT FOUND"), 0},
  };
  TPluginManager host(Folder());
  // Loaded before the others, since the duplicate case needs the identifier to be taken already.
  const QString good = Plugins.Install(QStringLiteral("good/t.plugin"));
  host.LoadPlugin(good);
  ASSERT_EQ(host.GetPlugins().size(), 1) << Dump();
  int n = 0;
  for (const TCase &c : cases) {
    // A folder per case keeps the paths apart, so log lines and recorded calls can be assigned to
    // one file.
    const QString file = Plugins.Install(QStringLiteral("bad%1/t.plugin").arg(n++), c.Config, c.Build);
    host.LoadPlugin(file);
    // Two reasons occur in more than one case. Starting at this file's own DLL_NAME line keeps a
    // line of an earlier case from matching.
    const qsizetype reason = LineAfter(c.Reason, LineAfter(u"PLUGIN | DLL_NAME | " + file));
    ASSERT_GE(reason, 0) << c.Name << "\n" << Dump();
    EXPECT_EQ(Lines().value(reason + 1), u"PLUGIN | SKIPPED | " + file) << c.Name;
    EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin"), file).size(), c.DestroyCalls) << c.Name;
    EXPECT_FALSE(host.IsLoaded(file)) << c.Name;
  }
  ASSERT_EQ(host.GetPlugins().size(), 1);
  EXPECT_EQ(host.GetPlugins().value(0).FileName, good);
  // A duplicate is refused by destroying the newcomer, not the plugin that was there first.
  EXPECT_TRUE(Plugins.Calls(QStringLiteral("DestroyPlugin"), good).isEmpty());
}

// Unlike the quiet refusals above, faulty plugin info makes LoadPlugin throw. A direct caller has
// to expect TPluginError, whereas a folder pass catches it.
TEST_F(PluginHost, PluginInfoErrorsEndTheLoadAfterDestroyPluginAndReachTheFolderPass)
{
  TPluginManager host(Folder());
  struct TCase {
    QJsonValue Info;
    QString Error;
  };
  // One text that is not JSON and two infos with a member set to null, each with the message it
  // has to produce.
  const TCase cases[] = {
      {QStringLiteral("{broken"), QStringLiteral("Invalid JSON")},
      {TTestPlugins::Info({{QStringLiteral("version"), QJsonValue()}}), QStringLiteral("Missing Plugin Version")},
      {TTestPlugins::Info({{QStringLiteral("capabilities"), QJsonValue()}}), QStringLiteral("Value 'capabilities' not found")},
  };
  for (const TCase &c : cases) {
    const QString file = Plugins.Install(QStringLiteral("x/t.plugin"), {{QStringLiteral("info"), c.Info}});
    try {
      host.LoadPlugin(file);
      // Reached only if LoadPlugin did not throw; without it such a case would pass unnoticed.
      ADD_FAILURE() << "loaded: " << c.Error.toStdString();
    } catch (const TPluginError &error) {
      EXPECT_EQ(error.Message(), c.Error);
    }
    EXPECT_FALSE(host.HasPlugins());
    // The plugin had already been created when its info was read, so it has to be destroyed before
    // the exception leaves the host.
    EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin"), file).size(), 1) << c.Error.toStdString();
    // The next case uses the same path. With the record removed, its calls are counted from zero.
    QFile::remove(Plugins.RecordFile());
  }

  // In a folder pass the error is logged and the next file follows.
  const QString broken = Plugins.Install(QStringLiteral("x/t.plugin"), {{QStringLiteral("info"), QStringLiteral("{broken")}});
  // Sits in a folder of its own, so the pass has a good file to go on to after the broken one.
  Plugins.Install(QStringLiteral("y/t.plugin"));
  host.LoadPluginsFromFolder(Folder());
  EXPECT_TRUE(Logged(u"PLUGIN | LOAD ERROR | " + broken + u" | Invalid JSON")) << Dump();
  EXPECT_EQ(host.GetPlugins().size(), 1);
}

// A plugin is recognised by the file it comes from, however often and by whatever spelling of the
// path it is reached.
TEST_F(PluginHost, AFileReachedTwiceIsLoadedOnceAndAMissingFolderIsLogged)
{
  const QString file = Plugins.Install(QStringLiteral("a/t.plugin"));
  TPluginManager host(Folder());
  host.LoadPluginsFromFolder(Folder());
  host.LoadPluginsFromFolder(Folder());
  // The path has a detour through "..", yet it leads to the file that is already loaded.
  host.LoadPlugin(Folder() + u"/a/../a/t.plugin");
  EXPECT_EQ(host.GetPlugins().size(), 1);
  EXPECT_EQ(Plugins.Calls(QStringLiteral("CreatePlugin")).size(), 1);

  host.LoadPluginsFromFolder(Folder() + u"/missing");
  EXPECT_TRUE(Logged(u"PLUGIN | FOLDER NOT FOUND | " + Folder() + u"/missing"));
  // A file that is not there fails as a library that does not load.
  host.LoadPlugin(Folder() + u"/a/none.plugin");
  // The failure has to follow the file's own DLL_NAME line directly; no exception is expected
  // here.
  EXPECT_EQ(Lines().value(LineAfter(u"PLUGIN | DLL_NAME | " + Folder() + u"/a/none.plugin") + 1),
            QStringLiteral("PLUGIN | LOAD_LIBRARY | FAILED"))
      << Dump();
}

// Adds one write permission at a time, on the file or on a folder down to the plugins folder.
// Write access to a folder is enough to exchange the library in it, so folders count as much as
// the file.
TEST_F(PluginHost, FilesOrFoldersOthersCanChangeAreRefusedBeforeTheLibraryRuns)
{
  struct TCase {
    const char *Name;
    const char *Path;      // relative to the plugins folder, "" for the folder itself
    QFile::Permissions Add;
  };
  const TCase cases[] = {
      {"file writable by the group", "a/b/t.plugin", QFile::WriteGroup},
      {"file writable by others", "a/b/t.plugin", QFile::WriteOther},
      {"inner folder writable by others", "a/b", QFile::WriteOther},
      {"outer folder writable by the group", "a", QFile::WriteGroup},
      {"plugins folder writable by others", "", QFile::WriteOther},
  };
  TPluginManager host(Folder());
  for (const TCase &c : cases) {
    // Installed again in each round, at the same path.
    const QString file = Plugins.Install(QStringLiteral("a/b/t.plugin"));
    // For the empty path no slash may be added, because the log line is compared with the exact
    // name of the changed folder.
    const QString changed = *c.Path ? Folder() + u'/' + QString::fromUtf8(c.Path) : Folder();
    // The old permissions are put back before anything is checked, so a failed expectation does
    // not spoil the next case.
    const QFile::Permissions before = QFile::permissions(changed);
    QFile::setPermissions(changed, before | c.Add);
    host.LoadPlugin(file);
    QFile::setPermissions(changed, before);
    // The line names the file or folder that is at fault, which need not be the plugin itself.
    EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + changed + u": writable by other users")) << c.Name << "\n" << Dump();
    EXPECT_FALSE(host.HasPlugins()) << c.Name;
    EXPECT_TRUE(Plugins.Records().isEmpty()) << c.Name << ": the library's code must not have run";
  }
  // Changing the owner takes root's rights, so other users skip this part.
  if (::geteuid() == 0) {
    // Root can hand the file to another user, whose file it then is.
    const QString file = Plugins.Install(QStringLiteral("a/b/t.plugin"));
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 54321, 54321), 0);
    host.LoadPlugin(file);
    EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + file + u": owned by another user")) << Dump();
    EXPECT_FALSE(host.HasPlugins());
  }
  // The counter-check: the same path loads once the permissions are as before, so the refusals
  // above came from the changes alone.
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/b/t.plugin")));
  EXPECT_TRUE(host.HasPlugins()) << Dump();
}

// Continues the previous test upwards. The sticky bit stops users from renaming or deleting what
// belongs to others, which is enough for a folder above the program-data root such as /tmp, but
// not for the root itself.
TEST_F(PluginHost, FoldersAboveThePluginsFolderAreCheckedUpToTheTop)
{
  // The program-data root and the folder it lies in (the test's own, inside the sticky /tmp).
  const QString root = Environment.ProgramData();
  const QString parent = Environment.Root();
  struct TCase {
    const char *Name;
    QString Changed;
    QFile::Permissions Add;
    bool Sticky;
    bool Loads;
  };
  // The third and the last case both set the sticky bit. It is no excuse on the program-data root,
  // while the folder above with the same bit lets the plugin load.
  const TCase cases[] = {
      {"program-data root writable by the group", root, QFile::WriteGroup, false, false},
      {"program-data root writable by others", root, QFile::WriteOther, false, false},
      {"program-data root writable by others even when sticky", root, QFile::WriteOther, true, false},
      {"folder above the root writable by others", parent, QFile::WriteOther, false, false},
      {"folder above the root writable by all, but sticky", parent, QFile::WriteGroup | QFile::WriteOther, true, true},
  };
  const QString file = Plugins.Install(QStringLiteral("a/t.plugin"));
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // A new host per case, so a plugin loaded in one round is not still there in the next.
    TPluginManager host(Folder());
    const QFile::Permissions before = QFile::permissions(c.Changed);
    QFile::setPermissions(c.Changed, before | c.Add);
    if (c.Sticky) {
      // QFile's permissions have no flag for the sticky bit, so chmod adds it to the mode just
      // set.
      ASSERT_EQ(::chmod(QFile::encodeName(c.Changed).constData(), mode_t(FileMode(c.Changed) | S_ISVTX)), 0);
    }
    host.LoadPlugin(file);
    QFile::setPermissions(c.Changed, before);
    // Checks that restoring the permissions has also removed the sticky bit; left in place it
    // would change the meaning of the next case.
    ASSERT_EQ(FileMode(c.Changed) & S_ISVTX, 0);
    EXPECT_EQ(host.HasPlugins(), c.Loads) << Dump();
    if (!c.Loads) {
      EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + c.Changed + u": writable by other users")) << Dump();
      EXPECT_TRUE(Plugins.Records().isEmpty()) << "the library's code must not have run";
    }
  }
  if (::geteuid() == 0) {
    // Root can hand a folder to another user, whose folder it then is.
    for (const QString &folder : {parent, root}) {
      // The owner is read first so that it can be given back. This happens right after the load,
      // before the expectations, so the folder belongs to its owner again for the next round.
      TPluginManager host(Folder());
      struct stat owner {};
      ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &owner), 0);
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 54321, 54321), 0);
      host.LoadPlugin(file);
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner.st_uid, owner.st_gid), 0);
      EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + folder + u": owned by another user")) << Dump();
      EXPECT_FALSE(host.HasPlugins());
    }
  }
}

// Replaces every level in turn by a link, from the program-data root down to the library file.
TEST_F(PluginHost, NoLinkIsFollowedFromTheProgramDataRootDownToThePlugin)
{
  // Each link leads to what was there, as private to its owner as before.
  const char *const linked[] = {"", "/Plugins", "/Plugins/a", "/Plugins/a/t.plugin"};
  const QString file = Plugins.Install(QStringLiteral("a/t.plugin"));
  const QString moved = Environment.Root() + u"/moved";
  for (const char *relative : linked) {
    // The empty entry stands for the program-data root itself.
    const QString path = Environment.ProgramData() + QString::fromUtf8(relative);
    SCOPED_TRACE(path.toStdString());
    // The original is moved away and a link to it takes its name. The path still leads to the same
    // file with the same permissions, so the link is the only thing left to refuse.
    ASSERT_TRUE(QDir().rename(path, moved));
    ASSERT_TRUE(QFile::link(moved, path));
    {
      // The block ends this host before the link is taken away again.
      TPluginManager host(Folder());
      host.LoadPlugin(file);
      EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + path + u": symbolic link")) << Dump();
      EXPECT_TRUE(Logged(u"PLUGIN | SKIPPED | " + file)) << Dump();
      EXPECT_FALSE(host.HasPlugins());
      EXPECT_TRUE(Plugins.Records().isEmpty()) << "the library's code must not have run";
    }
    // Removes the link and not what it leads to, which then moves back to its own name.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().rename(moved, path));
  }
  // After all four rounds everything is back in place and has to load.
  TPluginManager host(Folder());
  host.LoadPlugin(file);
  EXPECT_TRUE(host.HasPlugins()) << Dump();
}

// Two situations: first the plugins folder is a link to the download folder, then the configured
// download folder is one of the program's own.
TEST_F(PluginHost, NothingIsLoadedFromTheDownloadFolderHoweverItIsReached)
{
  // Plugins pointed at the download folder, as another user could set it up in a shared root.
  const QString downloads = Environment.Home() + u"/Downloads";
  QDir().mkpath(downloads);
  QFile::copy(TTestPlugins::BuiltPlugin(TTestPlugins::tbFull), downloads + u"/evil.plugin");
  // The copy gets the same private permissions as the plugins folder, so it cannot be refused
  // merely because others may write to it.
  QFile::setPermissions(downloads + u"/evil.plugin", QFile::permissions(Folder()));
  const QString aside = Environment.Root() + u"/plugins-aside";
  // The real folder is kept aside, since the second half of the test needs it back.
  ASSERT_TRUE(QDir().rename(Folder(), aside));
  ASSERT_TRUE(QFile::link(downloads, Folder()));
  {
    TPluginManager host(Folder());
    host.LoadPluginsFromFolder(Folder());
    // The pass does find the file through the link and then skips it by the name it was reached
    // under.
    EXPECT_TRUE(Logged(u"PLUGIN | SKIPPED | " + Folder() + u"/evil.plugin")) << Dump();
    EXPECT_FALSE(host.HasPlugins());
    EXPECT_TRUE(Plugins.Records().isEmpty()) << "the library's code must not have run";
  }
  ASSERT_TRUE(QFile::remove(Folder()));
  ASSERT_TRUE(QDir().rename(aside, Folder()));

  // The download folder where the program keeps its own files, named so or through a link.
  struct TCase {
    const char *Name;
    QString Downloads;
    QString Refused; // the folder named in the refusal; empty: the plugin loads
  };
  const QString file = Plugins.Install(QStringLiteral("a/t.plugin"));
  const QString link = Environment.Root() + u"/downloads-link";
  // A second name for the plugin's folder. It tests that the comparison looks at the folder
  // itself, not at the spelling in the configuration.
  ASSERT_TRUE(QFile::link(Folder() + u"/a", link));
  // The refusal names the program's folder even where the setting names the link. The last case
  // shows the limit: a download folder above the program-data root does not stop the plugin.
  const TCase cases[] = {
      {"the plugin's folder", Folder() + u"/a", Folder() + u"/a"},
      {"the plugin's folder through a link", link, Folder() + u"/a"},
      {"the plugins folder", Folder(), Folder()},
      {"the program-data root", Environment.ProgramData(), Environment.ProgramData()},
      {"the folder above the root", Environment.Root(), QString()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // XDG_DOWNLOAD_DIR in user-dirs.dirs is where the desktop keeps the download folder's place.
    // The file is rewritten before each host is made.
    WriteFileBytes(Environment.ConfigHome() + u"/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(c.Downloads) + "\"\n");
    TPluginManager host(Folder());
    host.LoadPlugin(file);
    EXPECT_EQ(host.HasPlugins(), c.Refused.isEmpty()) << Dump();
    if (!c.Refused.isEmpty()) {
      EXPECT_TRUE(Logged(u"PLUGIN | UNSAFE FILE | " + c.Refused + u": the download folder")) << Dump();
    }
  }
}

// Plugins are asked in the order they were loaded, and the pass ends at the first that wants its
// panel. Column events mark a change of the active plugin, not each page.
TEST_F(PluginHost, FirstPluginThatWantsItsPanelWinsAndAskingAgainRaisesNothing)
{
  const QString first = Plugins.Install(QStringLiteral("a/t.plugin"),
                                        With(Named(QStringLiteral("cz.dorvex.first")), QStringLiteral("evaluate"),
                                             Evaluate(true, true, QStringLiteral("observe();"))));
  const QString second = Plugins.Install(QStringLiteral("b/t.plugin"),
                                         With(Named(QStringLiteral("cz.dorvex.second"), {{QStringLiteral("showWidth"), 250}}),
                                              QStringLiteral("evaluate"), Evaluate(true)));
  TPluginManager host(Folder());
  // The order of these two calls decides who is asked first; both plugins want the panel for any
  // address.
  host.LoadPlugin(first);
  host.LoadPlugin(second);
  Watch(host);

  TPluginPageResponse response = host.EvaluateURL(QStringLiteral("https://example.cz/č"));
  EXPECT_TRUE(response.ShowForm);
  EXPECT_TRUE(response.SendSource);
  EXPECT_EQ(response.JSObserver, QStringLiteral("observe();"));
  EXPECT_EQ(host.ActiveIndex(), 0);
  // A width of 0 is reported because this plugin gives no showWidth.
  EXPECT_EQ(PanelEvents, (QList<QPair<bool, int>>{{true, 0}}));
  EXPECT_TRUE(host.GetActivePanelHandle()->isVisibleTo(host.HostPanel()));
  EXPECT_EQ(Plugins.Calls(QStringLiteral("EvaluatePage"), first).value(0).value(QStringLiteral("url")).toString(),
            QStringLiteral("https://example.cz/č"));
  EXPECT_TRUE(Plugins.Calls(QStringLiteral("EvaluatePage"), second).isEmpty()) << "the pass ends at the first";

  // The plugin is asked about the new page again; only the event is left out.
  host.EvaluateURL(QStringLiteral("https://example.cz/2"));
  EXPECT_EQ(PanelEvents.size(), 1) << "the same plugin again raises no panel event";

  // A disabled plugin is passed over; the next one is asked and becomes active.
  host.SetPluginEnabled(0, false);
  EXPECT_TRUE(Logged(QStringLiteral("PLUGIN | first | DISABLED")));
  response = host.EvaluateURL(QStringLiteral("https://example.cz/3"));
  EXPECT_TRUE(response.ShowForm);
  // The second plugin has no observer, so the first one's script must not remain in the answer.
  EXPECT_TRUE(response.JSObserver.isEmpty());
  EXPECT_EQ(host.ActiveIndex(), 1);
  // The second event carries the new plugin's showWidth of 250, and the first plugin's panel gives
  // way to its own.
  EXPECT_EQ(PanelEvents.value(1), qMakePair(true, 250));
  EXPECT_FALSE(host.GetPlugins().value(0).PanelHandle->isVisibleTo(host.HostPanel()));
}

// The plugin wants its panel only for addresses containing "istp", so the two pages below differ
// in that.
TEST_F(PluginHost, NoPluginWantingThePanelLeavesNoActivePluginAndTheColumnToTheCaller)
{
  const QString shown = Plugins.Install(QStringLiteral("a/t.plugin"),
                                        With(Named(QStringLiteral("cz.dorvex.a")), QStringLiteral("evaluate"),
                                             QJsonObject{{QStringLiteral("showForm"), true},
                                                         {QStringLiteral("urlContains"), QStringLiteral("istp")}}));
  TPluginManager host(Folder());
  host.LoadPlugin(shown);
  Watch(host);
  host.EvaluateURL(QStringLiteral("https://istp.cz/"));
  ASSERT_EQ(host.ActiveIndex(), 0);
  const TPluginPageResponse response = host.EvaluateURL(QStringLiteral("https://example.cz/"));
  EXPECT_FALSE(response.ShowForm);
  // No plugin is active any more, but no closing event is raised either: whoever called
  // EvaluateURL has to close the column on seeing ShowForm false.
  EXPECT_EQ(host.ActiveIndex(), -1);
  EXPECT_EQ(PanelEvents.size(), 1) << "the host does not hide the panel itself";
  EXPECT_EQ(host.GetActivePanelHandle(), nullptr);
}

TEST_F(PluginHost, PanelWidthFollowsShowWidth)
{
  // No value gives 0, a text that is no number gives 400, and a number counts whether it is
  // written as 250 or as "320".
  const std::pair<QJsonValue, int> cases[] = {
      {QJsonValue(), 0}, {QStringLiteral("wide"), 400}, {250, 250}, {QStringLiteral("320"), 320}};
  int n = 0;
  for (const auto &[width, expected] : cases) {
    // A host per round, because all rounds use the identifier cz.dorvex.w and a second plugin with
    // it would be refused as a duplicate.
    TPluginManager host(Folder());
    const QString file = Plugins.Install(QStringLiteral("w%1/t.plugin").arg(n++),
                                         With(Named(QStringLiteral("cz.dorvex.w"), {{QStringLiteral("showWidth"), width}}),
                                              QStringLiteral("evaluate"), Evaluate(true)));
    host.LoadPlugin(file);
    PanelEvents.clear();
    Watch(host);
    host.EvaluateURL(QStringLiteral("https://example.cz/"));
    EXPECT_EQ(PanelEvents, (QList<QPair<bool, int>>{{true, expected}})) << expected;
  }
}

// The loaded plugins are asked in turn until one has both handled the file and succeeded. If none
// gives a path, the caller gets back the path it passed in.
TEST_F(PluginHost, DownloadedFilesGoToTheFirstPluginThatHandlesThem)
{
  // One plugin of a case: its name, its answer to ProcessFile, and whether it may be asked at all.
  struct TStep {
    const char *Name;
    QJsonObject Process;
    bool Download = true; // has the download capability
    bool Enabled = true;
  };
  struct TCase {
    const char *Name;
    QList<TStep> Plugins;
    QString Expected;
    QStringList Asked; // the plugins asked, by name
    QString LogLine;
  };
  // Without AOutput the member is left out, so the plugin reports success and supplies no path.
  auto process = [](bool AHandled, bool ASucceeded, const QJsonValue &AOutput = QJsonValue()) {
    QJsonObject result{{QStringLiteral("handled"), AHandled}, {QStringLiteral("succeeded"), ASucceeded}};
    if (!AOutput.isNull())
      result.insert(QStringLiteral("output"), AOutput);
    return result;
  };
  const QString input = QStringLiteral("/tmp/doc.pdf");
  // A plugin that handled the file but failed does not end the search: with a failing and b
  // returning /out, the result is /out and a's identifier is logged. In the last case one plugin
  // lacks the capability and the other is disabled, so neither is asked and the input comes back.
  const TCase cases[] = {
      {"handled with a new path", {{"a", process(true, true, QStringLiteral("/tmp/doc-č.pdf"))}},
       QStringLiteral("/tmp/doc-č.pdf"), {"a"}, QStringLiteral("PLUGIN | DOWNLOAD PROCESSED | /tmp/doc-č.pdf")},
      {"handled without a path", {{"a", process(true, true)}}, input, {"a"},
       u"PLUGIN | DOWNLOAD PROCESSED | " + input},
      {"failed, then handled by the next",
       {{"a", process(true, false)}, {"b", process(true, true, QStringLiteral("/out"))}},
       QStringLiteral("/out"), {"a", "b"}, QStringLiteral("PLUGIN | DOWNLOAD PROCESS FAILED | cz.dorvex.a")},
      {"not handled, then handled", {{"a", process(false, false)}, {"b", process(true, true)}}, input, {"a", "b"},
       QString()},
      {"handled stops the rest", {{"a", process(true, true)}, {"b", process(true, true)}}, input, {"a"}, QString()},
      {"without the capability or disabled",
       {{"a", process(true, true, QStringLiteral("/x")), false}, {"b", process(true, true, QStringLiteral("/y")), true, false}},
       input, {}, QString()},
  };
  int n = 0;
  for (const TCase &c : cases) {
    TPluginManager host(Folder());
    for (const TStep &step : c.Plugins) {
      const QString name = QString::fromLatin1(step.Name);
      QJsonObject changes;
      // An empty list takes away all capabilities, the download one among them.
      if (!step.Download)
        changes.insert(QStringLiteral("capabilities"), QJsonArray());
      const QString file = Plugins.Install(QStringLiteral("p%1/%2.plugin").arg(n).arg(name),
                                           With(Named(u"cz.dorvex." + name, changes), QStringLiteral("processFile"), step.Process));
      host.LoadPlugin(file);
      // The index is looked up by identifier, so the right plugin is switched whatever its place
      // in the list.
      host.SetPluginEnabled(host.GetPluginIndexByID(u"cz.dorvex." + name), step.Enabled);
    }
    EXPECT_EQ(host.ProcessFile(input), c.Expected) << c.Name;
    QStringList asked;
    for (const QJsonObject &call : Plugins.Calls(QStringLiteral("ProcessFile"))) {
      // The record holds the library's path; p0/a.plugin gives "a", which is how the expected
      // lists name the plugins.
      asked << QFileInfo(call.value(QStringLiteral("file")).toString()).baseName();
      EXPECT_EQ(call.value(QStringLiteral("input")).toString(), input);
      EXPECT_TRUE(call.value(QStringLiteral("outputNull")).toBool()) << "the out-pointer starts null";
    }
    // Compares the order as well as the names, so a plugin asked too early is noticed too.
    EXPECT_EQ(asked, c.Asked) << c.Name;
    if (!c.LogLine.isEmpty()) {
      EXPECT_TRUE(Logged(c.LogLine)) << c.Name << "\n" << Dump();
    }
    // The record covers all hosts of the test, so it is removed before the next case counts its
    // calls.
    QFile::remove(Plugins.RecordFile());
    ++n;
  }
}

// The active plugin is kept as an index into the list, which has to move when an earlier entry is
// removed.
TEST_F(PluginHost, TheActiveIndexFollowsUnloadsAndUnloadingTheActiveOneClosesTheColumn)
{
  TPluginManager host(Folder());
  for (const char *name : {"a", "b", "c"})
    host.LoadPlugin(Plugins.Install(QStringLiteral("%1/t.plugin").arg(QLatin1String(name)),
                                    With(Named(u"cz.dorvex." + QLatin1String(name)), QStringLiteral("evaluate"),
                                         Evaluate(QLatin1String(name) == u"c"))));
  Watch(host);
  host.EvaluateURL(QStringLiteral("https://example.cz/"));
  // Only c asks for its panel, and it was loaded third, so its index is 2.
  ASSERT_EQ(host.ActiveIndex(), 2);
  QWidget *panel = host.GetActivePanelHandle();

  // Removing the first entry shifts c from 2 to 1. Had the index stayed at 2, it would point
  // behind the two remaining plugins.
  host.UnloadPlugin(0);
  EXPECT_EQ(host.ActiveIndex(), 1);
  EXPECT_EQ(host.GetActivePanelHandle(), panel) << "page data still reaches the same plugin";
  // Nothing changed for the user, so the opening event remains the only one.
  EXPECT_EQ(PanelEvents.size(), 1);

  host.UnloadPlugin(1);
  EXPECT_EQ(host.ActiveIndex(), -1);
  // Here, unlike after a page nobody wants, the host closes the column itself, because the panel
  // shown in it is gone.
  EXPECT_EQ(PanelEvents.value(1), qMakePair(false, 0));
  EXPECT_EQ(host.GetActivePanelHandle(), nullptr);

  // Indexes outside the list are ignored in both directions; b is still loaded afterwards.
  host.UnloadPlugin(5);
  host.UnloadPlugin(-1);
  EXPECT_EQ(host.GetPlugins().size(), 1);
}

// Two unruly plugins: one leaves its panel behind when destroyed, the other throws from
// DestroyPlugin. Neither may keep the host from finishing the unload.
TEST_F(PluginHost, UnloadingDestroysThePluginDeletesALeftPanelAndLogsDestroyErrors)
{
  const QString kept = Plugins.Install(QStringLiteral("a/t.plugin"),
                                       With(Named(QStringLiteral("cz.dorvex.kept")), QStringLiteral("keepPanel"), true));
  const QString throwing = Plugins.Install(QStringLiteral("b/t.plugin"),
                                           With(Named(QStringLiteral("cz.dorvex.throws")), QStringLiteral("destroyThrows"), true));
  // A QPointer turns null when its widget is deleted, so the deletion can be seen without touching
  // a dead pointer.
  QPointer<QWidget> leftPanel;
  {
    TPluginManager host(Folder());
    host.LoadPlugin(kept);
    host.LoadPlugin(throwing);
    leftPanel = host.GetPlugins().value(0).PanelHandle;
    ASSERT_TRUE(leftPanel);
    host.UnloadPlugin(0);
    EXPECT_TRUE(leftPanel.isNull()) << "the host deletes a panel its plugin left behind";
    EXPECT_TRUE(Logged(u"PLUGIN | UNLOAD | " + kept));
    EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin"), kept).size(), 1);

    // The exception is caught and logged with its text, and the plugin leaves the list all the
    // same.
    host.UnloadAll();
    EXPECT_TRUE(Logged(QStringLiteral("PLUGIN | DESTROY_PLUGIN | ERROR | destroy failed"))) << Dump();
    EXPECT_FALSE(host.HasPlugins());

    // Loaded once more so that the end of the block leaves the host's destructor a failing plugin
    // to destroy.
    host.LoadPlugin(throwing);
  }
  // The host's end destroys what is still loaded, naming the file of a failing plugin.
  EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin"), throwing).size(), 2);
  // The destructor writes another line than UnloadAll did: it names the file instead of repeating
  // the error's text.
  EXPECT_TRUE(Logged(u"PLUGIN | DESTROY ERROR | " + throwing)) << Dump();
}

// What is deleted depends on where the library lies: the file alone in the plugins folder,
// otherwise the whole first folder below it.
TEST_F(PluginHost, UninstallDeletesOnlyWhatThePluginWasInstalledAs)
{
  struct TCase {
    const char *Name;
    QStringList Installed;   // relative paths, the first is uninstalled
    QStringList Gone;        // relative paths that must be gone afterwards
    QStringList Kept;        // relative paths that must still exist
    bool Refused;
  };
  // For a/b/t.plugin the folder a goes as a whole. For a/t.plugin the same folder also holds the
  // loaded a/sub/o.plugin, so the uninstall is refused and both files stay. A library directly in
  // the plugins folder leaves even its t.plugin.json behind.
  const TCase cases[] = {
      {"directly in the plugins folder", {"t.plugin", "other/o.plugin"}, {"t.plugin"}, {"other/o.plugin", "t.plugin.json"}, false},
      {"deep below its own folder", {"a/b/t.plugin", "other/o.plugin"}, {"a"}, {"other/o.plugin"}, false},
      {"sharing its folder with a loaded plugin", {"a/t.plugin", "a/sub/o.plugin"}, {}, {"a/t.plugin", "a/sub/o.plugin"}, true},
  };
  for (const TCase &c : cases) {
    // Each case begins with an empty plugins folder; files kept by an earlier case would otherwise
    // take part in it.
    QDir(Folder()).removeRecursively();
    TTestPlugins fresh(Folder());
    TPluginManager host(Folder());
    int n = 0;
    for (const QString &path : c.Installed)
      host.LoadPlugin(Plugins.Install(path, Named(QStringLiteral("cz.dorvex.p%1").arg(n++))));
    // Both plugins have to be loaded, since a neighbour protects its folder by being loaded.
    ASSERT_EQ(host.GetPlugins().size(), c.Installed.size()) << c.Name << "\n" << Dump();
    TPluginInfo offered;
    offered.PluginID = QStringLiteral("cz.dorvex.p0");
    host.SetAvailablePlugins({offered});
    // IsInstalled is worked out here and not when the list is set, so the check below needs this
    // call.
    host.RefreshAvailablePlugins();
    ASSERT_TRUE(host.GetAvailablePlugins().value(0).IsInstalled);

    const qsizetype before = Lines().size();
    // The identifier is given in capitals: it is matched without regard to letter case, while the
    // log line keeps the caller's spelling.
    host.UnistallPlugin(QStringLiteral("CZ.DORVEX.P0"));
    EXPECT_EQ(host.PluginIDExists(QStringLiteral("cz.dorvex.p0")), c.Refused) << c.Name;
    // Read without another refresh, so the uninstall itself has to bring the server's list up to
    // date.
    EXPECT_EQ(host.GetAvailablePlugins().value(0).IsInstalled, c.Refused) << c.Name;
    EXPECT_EQ(Lines().mid(before).contains(QStringLiteral("PLUGIN | UNINSTALL | CZ.DORVEX.P0")), !c.Refused) << c.Name;
    for (const QString &path : c.Gone)
      EXPECT_FALSE(QFileInfo::exists(Folder() + u'/' + path)) << c.Name << ": " << path.toStdString();
    for (const QString &path : c.Kept)
      EXPECT_TRUE(QFileInfo::exists(Folder() + u'/' + path)) << c.Name << ": " << path.toStdString();
    // The plugins folder has to survive, also when the plugin lay directly in it.
    EXPECT_TRUE(QFileInfo(Folder()).isDir()) << c.Name;
  }
}

// UninstallTarget decides what would be deleted, and an empty result means nothing. The table
// checks the decision, the second half a real uninstall.
TEST_F(PluginHost, UninstallTargetNeverLeavesThePluginsFolder)
{
  QDir().mkpath(Folder() + u"/a/b");
  QDir().mkpath(Environment.Root() + u"/elsewhere");
  // A folder nobody else may write, whatever the umask: only its place outside keeps the uninstall away.
  QFile::setPermissions(Environment.Root() + u"/elsewhere", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                                QFile::ReadGroup | QFile::ExeGroup |
                                                                QFile::ReadOther | QFile::ExeOther);
  // A link inside the plugins folder that leads out of it; by its spelling alone, a file below it
  // would seem to lie inside.
  QFile::link(Environment.Root() + u"/elsewhere", Folder() + u"/link");
  // The third kind of answer matters most: for a file outside, for one reached through the link
  // and for the plugins folder itself the target is empty. A detour through ".." that ends inside
  // is resolved, so a/../t.plugin gives t.plugin.
  const std::pair<QString, QString> cases[] = {
      {Folder() + u"/t.plugin", Folder() + u"/t.plugin"},
      {Folder() + u"/a/b/t.plugin", Folder() + u"/a"},
      {Folder() + u"/a/t.plugin", Folder() + u"/a"},
      {Folder() + u"/a/../t.plugin", Folder() + u"/t.plugin"},
      {Environment.Root() + u"/elsewhere/t.plugin", QString()},
      {Folder() + u"/link/t.plugin", QString()},
      {Folder(), QString()},
  };
  for (const auto &[file, target] : cases)
    EXPECT_EQ(TPluginManager::UninstallTarget(file, Folder()), target) << file.toStdString();

  TPluginManager host(Folder());
  const QString outside = Environment.Root() + u"/elsewhere/t.plugin";
  QFile::copy(TTestPlugins::BuiltPlugin(TTestPlugins::tbFull), outside);
  // A library outside the plugins folder may be loaded when it is named directly; what is refused
  // is deleting it.
  host.LoadPlugin(outside);
  ASSERT_TRUE(host.HasPlugins()) << Dump();
  host.UnistallPlugin(QStringLiteral("cz.dorvex.test"));
  // The refusal comes before unloading, so the plugin goes on working.
  EXPECT_TRUE(host.HasPlugins());
  EXPECT_TRUE(QFileInfo::exists(outside));
  EXPECT_TRUE(Logged(u"PLUGIN | UNINSTALL | REFUSED | OUTSIDE PLUGINS FOLDER | " + outside)) << Dump();
}

// A restart is an unload and a load of the same path, which the counts of two creates and one
// destroy show.
TEST_F(PluginHost, RestartLoadsTheSameFileAnew)
{
  const QString file = Plugins.Install(QStringLiteral("a/t.plugin"));
  TPluginManager host(Folder());
  host.LoadPlugin(file);
  // An unknown identifier does nothing and writes no restart line.
  host.RestartPlugin(QStringLiteral("cz.dorvex.unknown"));
  host.RestartPlugin(QStringLiteral("cz.dorvex.test"));
  EXPECT_EQ(Plugins.Calls(QStringLiteral("CreatePlugin")).size(), 2);
  EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin")).size(), 1);
  EXPECT_TRUE(host.IsLoaded(file));
  EXPECT_TRUE(Logged(QStringLiteral("PLUGIN | RESTART | cz.dorvex.test")));
  EXPECT_FALSE(Logged(QStringLiteral("PLUGIN | RESTART | cz.dorvex.unknown")));
}

// The plugin's callbacks are triggered from its setup form, where it plays the list given as
// "onSetup". The cases differ in the event, the identifier and the thread that calls.
TEST_F(PluginHost, UICallbackActsForKnownPluginsOnTheMainThreadAndReturnsAtOnceFromOthers)
{
  // Without AID the member is left out. AThread makes the plugin call from a thread of its own
  // instead of the main one.
  auto call = [](int AEvent, bool AThread, const QString &AID = QString(), const QString &AParam = QString()) {
    QJsonObject result{{QStringLiteral("ui"), AEvent}, {QStringLiteral("thread"), AThread}, {QStringLiteral("param"), AParam}};
    if (!AID.isEmpty())
      result.insert(QStringLiteral("id"), AID);
    return result;
  };
  struct TCase {
    const char *Name;
    QJsonArray Calls;
    QList<QPair<bool, int>> Events;
  };
  // An unknown identifier has no effect, while another letter case still finds the plugin.
  // Navigating and refreshing do not concern the column, so they raise no event there.
  const TCase cases[] = {
      {"show panel", {call(peShowPanel, false)}, {{true, 0}}},
      {"show, then close", {call(peShowPanel, false), call(peClosePanel, false)}, {{true, 0}, {false, 0}}},
      {"unknown plugin", {call(peShowPanel, false, QStringLiteral("cz.dorvex.nobody"))}, {}},
      {"identifier in other case", {call(peShowPanel, false, QStringLiteral("CZ.DORVEX.TEST"))}, {{true, 0}}},
      {"navigate and refresh", {call(peNavigate, false), call(peRefresh, false)}, {}},
      {"show panel from a thread", {call(peShowPanel, true)}, {{true, 0}}},
  };
  int n = 0;
  for (const TCase &c : cases) {
    TPluginManager host(Folder());
    host.LoadPlugin(Plugins.Install(QStringLiteral("u%1/t.plugin").arg(n++), {{QStringLiteral("onSetup"), c.Calls}}));
    PanelEvents.clear();
    Watch(host);
    // The plugin is looked up by its name here, again without regard to letter case.
    host.ShowSetupPlugin(QStringLiteral("TEST"));
    PanelEvents.removeFirst(); // the setup form opens the column first
    // A call from a plugin's thread is queued for the main thread, so events have to be processed
    // before its effect can be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(PanelEvents, c.Events) << c.Name;
  }
}

// Shows why a callback must not wait for the main thread: the setup form runs there and itself
// waits for the thread that calls back.
TEST_F(PluginHost, AToastFromAPluginThreadIsShownAfterTheCallReturned)
{
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"),
                                  {{QStringLiteral("onSetup"),
                                    QJsonArray{QJsonObject{{QStringLiteral("ui"), peShowToast},
                                                           {QStringLiteral("thread"), true},
                                                           {QStringLiteral("param"), QStringLiteral("Uloženo ✓")}}}}}));
  // A toast is a window of its own, so it is found among the top-level widgets by its object name.
  auto toasts = []() {
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (widget->objectName() == u"frmToast" && widget->isVisible())
        found << widget;
    return found;
  };
  // The setup form joins the thread that called: a callback waiting for the main thread would
  // never return.
  host.ShowSetupPlugin(QStringLiteral("test"));
  // The call has returned inside the plugin although no toast is visible yet; the request is
  // merely waiting.
  EXPECT_EQ(Plugins.Calls(QStringLiteral("uiCallReturned")).size(), 1);
  EXPECT_TRUE(toasts().isEmpty()) << "the toast waits for the main thread";
  // Waiting lets the event loop run, which is what makes the toast appear.
  TRY_COMPARE(toasts().size(), 1);
  EXPECT_EQ(toasts().value(0)->findChild<QLabel *>()->text(), QStringLiteral("Uloženo ✓"));
  // The toast also has to vanish by itself, within ten seconds.
  TRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 10000);
}

TEST_F(PluginHost, StatusCallbackWritesItsLines)
{
  // The last pair has a bit set above the low byte and must still be read as psConnected. The
  // message text is sent with every status but appears in the error line alone.
  const std::pair<int, QString> cases[] = {
      {psConnected, QStringLiteral("PLUGIN | DB | CONNECTED")},
      {psDisconnected, QStringLiteral("PLUGIN | DB | DISCONNECTED")},
      {psReConnected, QStringLiteral("PLUGIN | DB | RECONNECTED")},
      {psDataError, QStringLiteral("PLUGIN | DB | SQL DATA ERROR")},
      {psError, QStringLiteral("PLUGIN | DB | ERROR: spojení selhalo")},
      {0x100 | psConnected, QStringLiteral("PLUGIN | DB | CONNECTED")},
  };
  QJsonArray calls;
  for (const auto &[status, line] : cases)
    calls << QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("msg"), QStringLiteral("spojení selhalo")}};
  // Sent last and without an expected line; the count at the end fails if it writes one.
  calls << QJsonObject{{QStringLiteral("status"), psConnecting}, {QStringLiteral("msg"), QStringLiteral("nikdy")}};
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"), {{QStringLiteral("onSetup"), calls}}));
  const qsizetype before = Lines().size();
  host.ShowSetupPlugin(QStringLiteral("test"));
  const QStringList lines = Lines().mid(before);
  // The connected line is expected twice. Searching on from the last hit makes the second one a
  // line of its own.
  qsizetype at = -1;
  for (const auto &[status, line] : cases) {
    at = lines.indexOf(line, at + 1);
    EXPECT_GE(at, 0) << line.toStdString() << "\n" << Dump();
  }
  // Six pairs give six lines, so the seventh call has left no trace.
  EXPECT_EQ(lines.filter(QStringLiteral("PLUGIN | DB")).size(), int(std::size(cases))) << "connecting writes nothing";
}

// One plugin has the setup capability and one has none; the second must neither be called nor open
// the column.
TEST_F(PluginHost, SetupFormOpensTheColumnOnlyWithTheCapability)
{
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"), Named(QStringLiteral("cz.dorvex.setup"),
                                                                       {{QStringLiteral("showWidth"), 333}})));
  host.LoadPlugin(Plugins.Install(QStringLiteral("b/t.plugin"),
                                  Named(QStringLiteral("cz.dorvex.plain"), {{QStringLiteral("capabilities"), QJsonArray()}})));
  Watch(host);
  host.ShowSetupPlugin(QStringLiteral("plain"));
  // A name that no plugin has is ignored without an event.
  host.ShowSetupPlugin(QStringLiteral("nobody"));
  EXPECT_TRUE(PanelEvents.isEmpty());
  EXPECT_EQ(Plugins.Calls(QStringLiteral("ShowSetupForm")).size(), 0);
  host.ShowSetupPlugin(QStringLiteral("Setup"));
  // The column opens with the plugin's showWidth of 333, the same rule as for a page.
  EXPECT_EQ(PanelEvents, (QList<QPair<bool, int>>{{true, 333}}));
  EXPECT_EQ(Plugins.Calls(QStringLiteral("ShowSetupForm")).size(), 1);
  EXPECT_TRUE(Logged(QStringLiteral("PLUGIN | SHOW_SETUP | cz.dorvex.setup")));
}

// The server's list is compared with what is loaded: the same version is no update, a higher one
// is, and a plugin not installed counts as news.
TEST_F(PluginHost, ServerListKnowsWhatIsInstalledAndWhatIsNew)
{
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"), Named(QStringLiteral("cz.dorvex.a"))));
  auto entry = [](const char *AID, const char *AName, const char *AVersion) {
    TPluginInfo info;
    info.PluginID = QString::fromLatin1(AID);
    info.PluginName = QString::fromLatin1(AName);
    info.ServerVersion = QString::fromLatin1(AVersion);
    return info;
  };
  struct TCase {
    TPluginInfo Entry;
    bool Installed;
    bool Update;
    bool News;
  };
  const TCase cases[] = {
      {entry("CZ.DORVEX.A", "a", "1.0.0"), true, false, false},
      {entry("cz.dorvex.a", "a", "1.0.0.1"), true, true, true},
      {entry("cz.dorvex.a", "a", "0.9"), true, false, false},
      {entry("cz.dorvex.b", "b", "1.0.0"), false, false, true},
  };
  for (const TCase &c : cases) {
    host.SetAvailablePlugins({c.Entry});
    EXPECT_FALSE(host.GetAvailablePlugins().value(0).IsInstalled) << "replacing the list refreshes nothing";
    // Compares the list with the loaded plugins and fills IsInstalled, UpdateAvailable and
    // InstalledVersion.
    host.RefreshAvailablePlugins();
    const TPluginInfo info = host.GetAvailablePlugins().value(0);
    EXPECT_EQ(info.IsInstalled, c.Installed) << c.Entry.ServerVersion.toStdString();
    EXPECT_EQ(info.UpdateAvailable, c.Update) << c.Entry.ServerVersion.toStdString();
    EXPECT_EQ(info.InstalledVersion, c.Installed ? QStringLiteral("1.0.0") : QString());
    // News means an available update or a plugin that is not installed; an installed older or
    // equal version gives none.
    EXPECT_EQ(host.HasPluginNews(), c.News) << c.Entry.ServerVersion.toStdString();
  }
  host.SetAvailablePlugins({entry("cz.dorvex.a", "a", "1"), entry("cz.dorvex.b", "Evidence", "2")});
  // This lookup goes by the plugin's name, not its identifier, and ignores letter case.
  EXPECT_EQ(host.GetPluginInfo(QStringLiteral("evidence")).PluginID, QStringLiteral("cz.dorvex.b"));
  // An unknown name gives an empty entry, so callers can tell by the empty identifier.
  EXPECT_TRUE(host.GetPluginInfo(QStringLiteral("missing")).PluginID.isEmpty());
  EXPECT_EQ(host.GetInstalledVersion(QStringLiteral("cz.dorvex.A")), QStringLiteral("1.0.0"));
  EXPECT_EQ(host.GetPluginInfos().value(0).PluginID, QStringLiteral("cz.dorvex.a"));
}

// Fixes the form of the messages that plugins receive: their numbers, the text encoding and the
// size in bytes.
TEST_F(PluginHost, ThePanelGetsThePageAndTheFormAsUtf16Messages)
{
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"), {{QStringLiteral("evaluate"), Evaluate(true, true)}}));
  // With no active panel the text is dropped and a line is logged; nothing reaches the plugin, as
  // the count of two below confirms.
  host.SendToActivePanel(cdkPluginPageSource, QStringLiteral("<p>nothing active</p>"));
  EXPECT_TRUE(Logged(QStringLiteral("COPY_DATA | INVALID HWND: 0")));
  host.EvaluateURL(QStringLiteral("https://example.cz/"));
  const QString html = QStringLiteral("<html><body>Čeština: žluťoučký kůň</body></html>");
  host.SendToActivePanel(cdkPluginPageSource, html);
  host.SendToActivePanel(cdkPluginFormData, TPluginManager::FormDataJson({{QStringLiteral("f"), QStringLiteral("č")}}));
  const QList<QJsonObject> messages = Plugins.Calls(QStringLiteral("copyData"));
  ASSERT_EQ(messages.size(), 2);
  // The numbers are written out here because plugins are built separately and depend on the
  // values, not on the names of the constants.
  EXPECT_EQ(messages[0].value(QStringLiteral("kind")).toInt(), 3);
  EXPECT_EQ(messages[0].value(QStringLiteral("text")).toString(), html);
  // Two bytes for each UTF-16 unit and two more for the closing null: a text of 2 units would take
  // (2 + 1) * 2 = 6 bytes.
  EXPECT_EQ(messages[0].value(QStringLiteral("bytes")).toInt(), (html.size() + 1) * 2);
  EXPECT_EQ(messages[1].value(QStringLiteral("kind")).toInt(), 12);
  EXPECT_EQ(messages[1].value(QStringLiteral("text")).toString(),
            QStringLiteral("{\"type\":\"form\",\"payload\":{\"f\":\"\\u010d\"}}"));
}

// FormDataJson is a static function, so this test needs neither a host nor the fixture.
TEST(PluginFormData, EveryCharacterOutsidePrintableAsciiIsEscaped)
{
  const std::pair<QHash<QString, QString>, QString> cases[] = {
      {{}, QStringLiteral("{\"type\":\"form\",\"payload\":{}}")},
      {{{QStringLiteral("spz"), QStringLiteral("1AB 2345")}},
       QStringLiteral("{\"type\":\"form\",\"payload\":{\"spz\":\"1AB 2345\"}}")},
      {{{QStringLiteral("jméno"), QStringLiteral("Žofie\n\"Q\"\\")}},
       QStringLiteral("{\"type\":\"form\",\"payload\":{\"jm\\u00e9no\":\"\\u017dofie\\u000a\\\"Q\\\"\\\\\"}}")},
      {{{QStringLiteral("e"), QStringLiteral("\x7f€😀")}},
       QStringLiteral("{\"type\":\"form\",\"payload\":{\"e\":\"\x7f\\u20ac\\ud83d\\ude00\"}}")},
  };
  for (const auto &[fields, json] : cases) {
    const QString text = TPluginManager::FormDataJson(fields);
    EXPECT_EQ(text, json);
    // 127 is the highest value let through, so the text reads the same in any encoding based on
    // ASCII.
    for (const QChar c : text)
      EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 127) << text.toStdString();
    // Reading the text back with Qt's parser shows that the escapes are valid JSON and lose
    // nothing.
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto field = fields.cbegin(); field != fields.cend(); ++field)
      EXPECT_EQ(parsed.value(QStringLiteral("payload")).toObject().value(field.key()).toString(), field.value());
  }
}

// The host has one panel for all windows. It moves to whichever window calls UseColumn, and the
// window it leaves is told to close its column.
TEST_F(PluginHost, TheHostPanelMovesToTheWindowThatAskedLast)
{
  TPluginManager host(Folder());
  host.LoadPlugin(Plugins.Install(QStringLiteral("a/t.plugin"), {{QStringLiteral("evaluate"), Evaluate(true)}}));
  QWidget first;
  QWidget second;
  QList<QString> events;
  // Builds a callback that notes its window's name with + for opening and - for closing, so one
  // list shows the order across both windows.
  auto watch = [&events](const char *AName) {
    return [&events, AName](bool AVisible, int) { events << QString::fromLatin1(AName) + (AVisible ? u"+" : u"-"); };
  };
  host.UseColumn(&first, watch("first"));
  EXPECT_EQ(host.HostPanel()->parentWidget(), &first);
  host.EvaluateURL(QStringLiteral("https://example.cz/"));
  // Moving the panel ends the active plugin, which is why the page has to be evaluated again
  // before the second window opens.
  host.UseColumn(&second, watch("second"));
  EXPECT_EQ(host.HostPanel()->parentWidget(), &second);
  EXPECT_EQ(host.ActiveIndex(), -1);
  host.EvaluateURL(QStringLiteral("https://example.cz/"));
  // The first window's closing comes before the second one's opening.
  EXPECT_EQ(events, (QList<QString>{"first+", "first-", "second+"}));

  host.ReleaseColumn(&first); // not the holder: nothing happens
  EXPECT_EQ(host.HostPanel()->parentWidget(), &second);
  // Leaves the host panel without a parent. The windows are destroyed before the host, and a panel
  // still belonging to one of them would be deleted with it.
  host.ReleaseColumn(&second);
  EXPECT_EQ(host.HostPanel()->parentWidget(), nullptr);
  EXPECT_EQ(host.Column(), nullptr);
  EXPECT_EQ(host.ActiveIndex(), -1);
  EXPECT_EQ(events.size(), 3) << "a window that goes is not told to close its column";
  EXPECT_TRUE(host.GetPlugins().value(0).PanelHandle) << "the panels outlive the column";
}

// Callbacks find their host through Instance(), which points to a host while it lives and is null
// before and after.
TEST_F(PluginHost, OnlyOneHostIsReachedByTheCallbacks)
{
  EXPECT_EQ(TPluginManager::Instance(), nullptr);
  {
    TPluginManager host(Folder());
    EXPECT_EQ(TPluginManager::Instance(), &host);
  }
  EXPECT_EQ(TPluginManager::Instance(), nullptr);
}

// Loads the small plugin from the build folder as a user would install it and uses it from the
// first page to the visible panel.
TEST_F(PluginHost, TheDocumentedMinimalPluginLoadsAndWantsItsSite)
{
  const QString file = Folder() + u"/ahoj/ahoj.plugin";
  QDir().mkpath(QFileInfo(file).path());
  // A folder made by mkpath gets its permissions from the umask. They are set like those of the
  // plugins folder so that the check for other writers passes.
  QFile::setPermissions(QFileInfo(file).path(), QFile::permissions(Folder()));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TARVO_BINARY_DIR "/plugins/ahoj.plugin"), file));
  TPluginManager host(Folder());
  host.LoadPluginsFromFolder(Folder());
  ASSERT_TRUE(host.PluginIDExists(QStringLiteral("cz.dorvex.ahoj"))) << Dump();
  Watch(host);
  // An address outside the plugin's site comes first; it must raise no event, so the single one
  // expected below belongs to the second address.
  EXPECT_FALSE(host.EvaluateURL(QStringLiteral("https://example.cz/")).ShowForm);
  EXPECT_TRUE(host.EvaluateURL(QStringLiteral("https://istp.md.gov.cz/prohlidky")).ShowForm);
  EXPECT_EQ(PanelEvents, (QList<QPair<bool, int>>{{true, 0}}));
  // The panel of this plugin is a QLabel itself; the cast gives null for any other widget.
  auto *label = qobject_cast<QLabel *>(host.GetActivePanelHandle());
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text(), QStringLiteral("Ahoj z pluginu!"));
  Column.resize(300, 500);
  Column.show();
  // The new size reaches the label through the column and the host panel while events are
  // processed, so it cannot be read at once.
  EXPECT_TRUE(WaitUntil([&]() { return label->size() == QSize(300, 500); }))
      << "the panel follows the column: " << label->width() << "x" << label->height();
}
