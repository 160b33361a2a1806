/*
 * Follows the settings on their way to the page and back. FillScript turns the record into lines
 * of script, TSettingsMessage::Apply reads the page's JSON into the record, and TSettingsBridge
 * ties both to a tab, where it also answers requests for plugins, clearing and the receipts
 * application. The first tests work on plain values; those on SettingsBridgeTest post messages
 * through the fake engine and compare the scripts sent back. The user settings and the launch mode
 * outlive a single test, so SetUp puts both back.
 */
#include "address/uTarvoRouter.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uPendingStorageClear.h"
#include "browser/uBrowserFrame.h"
#include "browser/uReceiptsAppMode.h"
#include "browser/uSettingsBridge.h"
#include "browser/uSettingsMessage.h"
#include "browser/uSettingsPageScript.h"
#include "fake/uFakeWebBrowser.h"
#include "server/WebVersion.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/TestPeFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The result brings its own quotes and goes into a script as it is.
QString Quote(const QString &AText) { return SettingsPageScript::Literal(AText); }

// A value as the page's script engine reads the literal back (a JSON reader is as strict).
QString ReadBack(const QString &ALiteral)
{
  // The brackets are needed because the parser takes an array or an object at the top, not a bare
  // string. A malformed literal gives an empty document, hence the default "<bad>", which matches
  // none of the values.
  return QJsonDocument::fromJson(QByteArray("[" + ALiteral.toUtf8() + "]")).array().at(0).toString(QStringLiteral("<bad>"));
}

} // namespace

TEST(SettingsPageScript, ValuesStayStringsWhateverTheyHold)
{
  // Each value attacks the literal in its own way: quotes and backslashes, a closing script tag,
  // line breaks, the two Unicode separators, and a null string, which must still give a pair of
  // quotes.
  const QString values[] = {
      QStringLiteral("Pro\"t'x\\"),
      QStringLiteral("</script><script>alert(1)</script>"),
      QStringLiteral("1.2.3.4\");alert(1);//"),
      QStringLiteral("řádek\r\ndruhý\tkonec"),
      QString(QChar(0x2028)) + u"a" + QChar(0x2029),
      QStringLiteral("' + alert(1) + '"),
      QString(),
  };
  for (const QString &value : values) {
    const QString literal = Quote(value);
    EXPECT_TRUE(literal.startsWith(u'"') && literal.endsWith(u'"')) << literal.toStdString();
    // The null string reads back as an empty one; QString treats the two as equal.
    EXPECT_EQ(ReadBack(literal), value) << literal.toStdString();
    // No raw line break ends the line; nothing but the quotes at the ends can close the string.
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)})
      EXPECT_FALSE(literal.contains(c)) << literal.toStdString();
  }
  EXPECT_EQ(SettingsPageScript::ArrayLiteral({QStringLiteral("a\"b"), QStringLiteral("c")}), QStringLiteral(R"(["a\"b","c"])"));
  // The value is escaped twice, for two readers. The script literal carries x"] into the page, and
  // there CSS.escape keeps the quote and the bracket from ending the selector.
  EXPECT_EQ(SettingsPageScript::CheckRadio(QStringLiteral("gen_searcher"), QStringLiteral("x\"]")),
            QStringLiteral(R"(try{document.querySelector('input[name="gen_searcher"][value="' + CSS.escape("x\"]") + '"]').checked = true;}catch(e){})"));
}

TEST(SettingsPageScript, FillsEveryControlInOrderOneGuardedLineEach)
{
  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.General.PDFAction = paDownload;
  setup.StartupURLs = {QStringLiteral("https://a.cz/"), QStringLiteral("https://b.cz/?q=\"x\"")};
  setup.General.Searcher = QStringLiteral("seznam");
  // The page offers no such size: the fill is expected to choose 9 and to write it back into the
  // record.
  setup.Design.FontSize = 14;
  setup.Design.Cursor = crHandPoint;
  setup.Design.GroupTaskbarButtons = false;
  setup.Design.UseBankColors = true;
  setup.Security.SavePassword = false;
  setup.Security.AutoFillPassword = true;
  setup.General.DefaultTLD = QStringLiteral(".com");
  // The page's switch means the opposite, allowing mixed content, so true here becomes
  // setMixedContentSwitch(0) below.
  setup.Security.BlockMixedContent = true;
  setup.Log.UseLog = true;
  setup.System.Protocol = {QStringLiteral("Pro\"t'x\\"), QStringLiteral(".pdf")};
  setup.System.Recorder = {QStringLiteral("Zazn_"), QStringLiteral(".PDF")};
  // Emptied first, so that only the entry added here is expected in the script.
  setup.System.IgnoreCloseURL.Clear();
  setup.System.IgnoreCloseURL.Add(QStringLiteral("tisk</script>"));
  TAppVersion version;
  version.IsNewVersion = true;
  version.DebugBuild = true;
  version.VersionApp = QStringLiteral("1.0.0");
  version.ChromiumVer = QStringLiteral("102.0.5005.177");
  version.VersionOnWeb = QStringLiteral("1.1\"0");
  version.IPAddress = QStringLiteral("1.2.3.4\");alert(1);//");
  // Only two of the fields are set; the others appear as empty strings and false in the
  // addExtension2 line.
  TPluginInfo plugin;
  plugin.PluginName = QStringLiteral("evidence");
  plugin.DisplayName = QStringLiteral("Evidence");

  // Splitting at line breaks is reliable only because the literals hold none of their own.
  const QStringList lines =
      SettingsPageScript::FillScript(setup, version, lmKelm, {plugin}, {}).split(u'\n');
  // Written without the guard, which the loop below puts around each line. One guard per line
  // means that a control missing from the page stops its own line and not the rest.
  const QStringList expected = {
      R"(document.querySelector('input[name="pdf_action"][value="' + CSS.escape("download") + '"]').checked = true;)",
      R"(setStartupUrls(["https://a.cz/","https://b.cz/?q=\"x\""]);)",
      R"(document.querySelector('input[name="gen_searcher"][value="' + CSS.escape("seznam") + '"]').checked = true;)",
      R"(document.querySelector('input[name="gen_menuSize"][value="' + CSS.escape("9") + '"]').checked = true;)",
      R"(document.querySelector('input[name="gen_cursor"][value="' + CSS.escape("handpoint") + '"]').checked = true;)",
      "setWindowGroupingSwitch(false);",
      "setKnIconsSwitch(true);",
      "setSavePasswordSwitch(false);",
      "setAutoFillPasswordSwitch(true);",
      R"(document.getElementById("domainTLD").value = ".com";)",
      "setMixedContentSwitch(0);",
      "setLogAppSwitch(true);",
      R"(document.querySelector('input[name="gen_formName"][value="' + CSS.escape("kelm") + '"]').checked = true;)",
      R"(document.getElementById("protocolName").value = "Pro\"t'x\\";)",
      R"(document.getElementById("protocolExt").value = ".pdf";)",
      R"(document.getElementById("zaznamnikName").value = "Zazn_";)",
      R"(document.getElementById("zaznamnikExt").value = ".PDF";)",
      R"(setIgnoreUrls(["tisk</script>"]);)",
      "showIsNewVerAvailable(true);",
      "showIsDebugVersion(true);",
      R"(setAppVersion("1.0.0");)",
      R"(setChromiumVersion("102.0.5005.177");)",
      R"(setDownloadVersion("1.1\"0");)",
      R"(var el=document.getElementById("ipAddress");if(el) el.textContent="1.2.3.4\");alert(1);//";)",
      R"(addExtension2("evidence", "Evidence", "", "", "", false);)",
  };
  // Has to stop the test on a difference, since the loop indexes both lists by the same number.
  ASSERT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
  for (qsizetype i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], u"try{" + expected[i] + u"}catch(e){}") << i;
  // FillScript takes the record by reference and corrects it; the 14 set above is gone.
  EXPECT_EQ(setup.Design.FontSize, 9) << "an unknown menu size is reset";

  // A preview build shows its badge instead of the debug one; no new version, no download line.
  version.PreRelease = true;
  // DebugBuild is still true from above, so the missing debug badge is due to PreRelease alone.
  version.IsNewVersion = false;
  const QString preview = SettingsPageScript::FillScript(setup, version, lmTarvo, {}, {});
  EXPECT_TRUE(preview.contains(u"try{showIsPreviewVersion(true);}catch(e){}"));
  EXPECT_FALSE(preview.contains(u"showIsDebugVersion"));
  EXPECT_FALSE(preview.contains(u"setDownloadVersion"));
  EXPECT_TRUE(preview.contains(u"setMixedContentSwitch(0)"));
}

TEST(SettingsMessage, EveryMemberWithItsDefaultAndKind)
{
  TUserSetup setup;
  SetDefaultSettings(setup);
  // Must be replaced by the message's list, not joined with it.
  setup.StartupURLs = {QStringLiteral("https://old.cz/")};
  // The kinds are mixed on purpose: a number and a boolean among the addresses, the menu size as
  // text, "TRUE" and "yes" for switches, and a number as an extension. Apply converts them, so 5
  // becomes "5" and "TRUE" counts as true while "yes" does not.
  const QJsonObject full = QJsonDocument::fromJson(R"({
    "type":"settings","pdf_action":"external","startupUrls":["https://a.cz/",5,true],
    "gen_searcher":"bing","gen_searcher_url":"https://www.bing.com/search?q=","gen_menuSize":"11",
    "win_grouping":false,"kn_icons":"TRUE","sec_savePassword":false,"sec_autoFillPassword":true,
    "domain_tld":".sk","mixed_content":true,"log_aplikace":"yes","gen_formName":"KELM",
    "istp_protocol_name":"Pro\"t","istp_protocol_ext":7,"istp_zaznamnik_name":"Z_","istp_zaznamnik_ext":".pdf",
    "ignoreUrls":["tisk","Tisk","print"]})").object();
  // The record takes the values; the returned object keeps what the caller still has to act on,
  // the chosen form name and whether the password switches changed.
  const TSettingsMessage read = TSettingsMessage::Apply(full, setup);
  EXPECT_EQ(setup.General.PDFAction, paExternal);
  EXPECT_EQ(setup.StartupURLs, (QStringList{"https://a.cz/", "5", "true"}));
  EXPECT_EQ(setup.General.Searcher, QStringLiteral("bing"));
  EXPECT_EQ(setup.General.SearchUri, QStringLiteral("https://www.bing.com/search?q="));
  EXPECT_EQ(setup.Design.FontSize, 11);
  // Follows from the size 11 in the message; the whole table stands at the end of this test.
  EXPECT_EQ(setup.Design.MenuItemHeight, 38);
  EXPECT_FALSE(setup.Design.GroupTaskbarButtons);
  EXPECT_TRUE(setup.Design.UseBankColors);
  EXPECT_FALSE(setup.Security.SavePassword);
  EXPECT_TRUE(read.PasswordsChanged());
  EXPECT_EQ(setup.General.DefaultTLD, QStringLiteral(".sk"));
  // Turned round on the way in as on the way out: allowing mixed content means not blocking it.
  EXPECT_FALSE(setup.Security.BlockMixedContent);
  EXPECT_FALSE(setup.Log.UseLog) << "only \"true\" is true";
  EXPECT_EQ(read.FormName(), QStringLiteral("kelm"));
  EXPECT_EQ(setup.System.Protocol.Name, QStringLiteral("Pro\"t"));
  EXPECT_EQ(setup.System.Protocol.Ext, QStringLiteral("7"));
  // Three entries became two: "tisk" and "Tisk" are the same without letter case, the first
  // spelling stays, and the list is sorted.
  EXPECT_EQ(setup.System.IgnoreCloseURL.Items(), (QStringList{"print", "tisk"}));

  // An empty message: every default, both lists emptied, a menu size without a row height keeps it.
  setup.Design.MenuItemHeight = 50;
  // The size comes as a number this time, and ignoreUrls as a text instead of a list, which counts
  // as no entries.
  const TSettingsMessage empty =
      TSettingsMessage::Apply(QJsonDocument::fromJson(R"({"type":"settings","gen_menuSize":14,"ignoreUrls":"tisk"})").object(), setup);
  EXPECT_EQ(setup.General.PDFAction, paInternal);
  EXPECT_TRUE(setup.StartupURLs.isEmpty());
  EXPECT_EQ(setup.System.IgnoreCloseURL.Count(), 0);
  EXPECT_EQ(setup.General.Searcher, QStringLiteral("google"));
  EXPECT_EQ(setup.General.SearchUri, QStringLiteral("https://www.google.com/search?q="));
  // Stored as it came, although the page offers no such size; the correction to 9 happens when the
  // page is filled.
  EXPECT_EQ(setup.Design.FontSize, 14);
  EXPECT_EQ(setup.Design.MenuItemHeight, 50);
  EXPECT_TRUE(setup.Design.GroupTaskbarButtons);
  EXPECT_FALSE(setup.Design.UseBankColors);
  EXPECT_TRUE(setup.Security.SavePassword);
  EXPECT_TRUE(setup.Security.AutoFillPassword);
  // The message names no password switch, but SavePassword was false after the first message and
  // its default is true, so that is a change.
  EXPECT_TRUE(empty.PasswordsChanged());
  EXPECT_EQ(setup.General.DefaultTLD, QStringLiteral(".cz"));
  EXPECT_TRUE(setup.Security.BlockMixedContent);
  EXPECT_TRUE(empty.FormName().isEmpty());
  EXPECT_TRUE(setup.System.Protocol.Name.isEmpty());

  // From 8 to 12 the height grows by two for each point, from 32 to 40. Outside that range 0 means
  // that there is no height to set.
  const struct {
    int Size;
    int Height;
  } heights[] = {{7, 0}, {8, 32}, {9, 34}, {10, 36}, {11, 38}, {12, 40}, {13, 0}};
  for (const auto &h : heights)
    EXPECT_EQ(TSettingsMessage::MenuItemHeight(h.Size), h.Height) << h.Size;
}

TEST(ReceiptsAppMode, VersionsSuggestTheirMode)
{
  const struct {
    const char *Version;
    const char *Mode;
    const char *Type;
    const char *Named;
  } cases[] = {
      {"2.4.30.1", "tarvo", "info", "\"Tarvo\""},   {"3", "tarvo", "info", "\"Tarvo\""},
      {"2.4.30.0", "kelm", "info", "\"Kelmar\""},   {"2.4.30", "kelm", "info", "\"Kelmar\""},
      {"2.4.6", "kelm", "info", "\"Kelmar\""},      {"2.4.5.119", "kelm", "info", "\"Kelmar\""},
      {"2.4.5.118", "kelm", "warning", "\"Kelmar\". V případě potíží zkuste nastavit režim \"Vantry\""},
      {"2.4.5.117", "vant", "info", "\"Vantry\""},  {"2.4", "vant", "info", "\"Vantry\""},
      {"x", "vant", "info", "\"Vantry\""},
  };
  for (const auto &c : cases) {
    const ReceiptsAppMode::TSuggestion s = ReceiptsAppMode::Suggest(QString::fromUtf8(c.Version));
    EXPECT_EQ(s.Mode, QString::fromUtf8(c.Mode)) << c.Version;
    EXPECT_EQ(s.ToastType, QString::fromUtf8(c.Type)) << c.Version;
    // Named holds the rest of the sentence, so the row with the warning also brings its additional
    // advice.
    EXPECT_EQ(s.Toast, u"Zjištěna verze " + QString::fromUtf8(c.Version) + u". Nastavuji režim " + QString::fromUtf8(c.Named))
        << c.Version;
  }
}

namespace {

// A tab showing the settings page on the fake engine; the page's scripts are collected.
class SettingsBridgeTest : public ::testing::Test {
protected:
  // Prepares a bridge whose files lie below the test's own root and whose saving is replaced, then
  // loads the settings page once. The scripts of that first fill are thrown away at the end, so a
  // test sees only what it causes itself.
  void SetUp() override
  {
    SetDefaultSettings(UserSetup());
    AppParams::SetLaunchMode(lmTarvo);
    auto browser = std::make_unique<TFakeWebBrowser>();
    Fake = browser.get();
    Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    auto &bridge = *new TSettingsBridge(*Frame);
    QDir().mkpath(Environment.Root() + u"/bin");
    // The launch mode's marker is laid beside this path, as tarvo.kelm for example, so the folder
    // is made first. No program has to exist there.
    bridge.ExecutablePath = Environment.Root() + u"/bin/tarvo";
    bridge.ProfileFolder = Environment.Root() + u"/Bank0";
    // The exception comes before the count, so Saves holds the successful saves only.
    bridge.SaveSettings = [this]() {
      if (SaveFails)
        throw std::runtime_error("disk full");
      ++Saves;
    };
    Frame->OnPluginInstall = [this](const QString &name) { Plugins << u"install " + name; };
    Frame->OnPluginUninstall = [this](const QString &name) { Plugins << u"uninstall " + name; };
    Frame->OnPluginSetup = [this](const QString &name) { Plugins << u"setup " + name; };
    Frame->StartBrowser();
    Fake->CompleteCreation();
    Fake->SimulateNavigation(MakerPage());
    Fake->Scripts.clear();
  }
  // The launch mode belongs to the process, and a test that sets lmKelm would otherwise hand it on
  // to the next one.
  void TearDown() override { AppParams::SetLaunchMode(lmTarvo); }

  static QString MakerPage() { return TarvoRouter().Resolve(QStringLiteral("tarvo://settings")); }

  // Empties the collected scripts first, so Scripts() then holds the answer to this one message.
  // The source is the settings page unless a test names another.
  void Post(const QJsonObject &AMessage, const QString &ASource = MakerPage())
  {
    Fake->Scripts.clear();
    Fake->SimulateJsonMessage(ASource, QString::fromUtf8(QJsonDocument(AMessage).toJson(QJsonDocument::Compact)));
  }

  QStringList Scripts() const { return Fake->Scripts; }

  // The basic message chooses the mode that SetUp runs in, so saving it asks for no restart.
  // Members of the same name replace the basic ones, even "type", which makes another kind of
  // message of it.
  static QJsonObject Settings(const QJsonObject &AMembers = {})
  {
    QJsonObject message{{"type", "settings"}, {"log_aplikace", true}, {"gen_formName", "tarvo"}};
    for (auto it = AMembers.begin(); it != AMembers.end(); ++it)
      message.insert(it.key(), it.value());
    return message;
  }

  // Finds files with an extension after the program's name, so the program itself would not be
  // listed.
  QStringList Markers() const { return QDir(Environment.Root() + u"/bin").entryList({QStringLiteral("tarvo.*")}); }

  TTestEnvironment Environment;
  // Must stay below Environment: members are initialised in the order of their declaration, and
  // this one needs its root.
  TLogCapture Log{Environment.Root()};
  TFakeWebBrowser *Fake = nullptr;
  std::unique_ptr<TBrowserFrame> Frame;
  int Saves = 0;
  bool SaveFails = false;
  QStringList Plugins;
};

// Compared letter by letter with the script sent after the toast. The page answers with the bare
// text "restart", not with an object that has a type.
const QString Restart = QStringLiteral(
    "showConfirm(\"Chcete aplikaci restartovat pro načtení nové konfigurace?\").then(function(result){if(result){"
    "window.chrome.webview.postMessage(\"restart\");}});");

} // namespace

TEST_F(SettingsBridgeTest, TheSettingsPageIsFilledFromTheRecord)
{
  // Changed after SetUp has already filled the page, so the test also shows that the record is
  // read anew at each load.
  UserSetup().System.Protocol.Name = QStringLiteral("Pro\"t'x\\");
  Frame->SetNavigationSection(QStringLiteral("o\"aplikaci"));
  // The fragment does not make it another page: it is still filled.
  Fake->SimulateNavigation(MakerPage() + u"#x");
  ASSERT_EQ(Scripts().size(), 1);
  const QString script = Scripts().first();
  EXPECT_TRUE(script.contains(u"try{document.getElementById(\"protocolName\").value = \"Pro\\\"t'x\\\\\";}catch(e){}"));
  // The section is chosen in the last line, after the controls are filled, and its name is escaped
  // like any other value.
  EXPECT_TRUE(script.endsWith(u"\ntry{selectSection(\"o\\\"aplikaci\");}catch(e){}")) << script.toStdString();
}

TEST_F(SettingsBridgeTest, SavingAndItsToastsByLevel)
{
  struct TCase {
    const char *Name;
    QJsonObject Members;
    QStringList Scripts;
    QStringList Markers;
  };
  // The cases build on each other. The second turns the password switch off and the third turns it
  // on again, which is a change, but the restart outweighs it in the toast. The fourth chooses the
  // mode already running: no restart is asked for, and the marker from the third stays.
  const TCase cases[] = {
      {"search engine only", {{"gen_searcher", "bing"}}, {"showToast('Nastavení bylo úspěšně uloženo', 'info', 3);"}, {}},
      {"password switch",
       {{"sec_savePassword", false}},
       {"showToast('Nastavení bylo úspěšně uloženo. Změny se projeví po otevření nové karty', 'info', 5);"},
       {}},
      {"password and launch mode",
       {{"sec_savePassword", true}, {"gen_formName", "Kelm"}},
       {"showToast('Nastavení bylo úspěšně uloženo. Změny se projeví po restartu aplikace Tarvo', 'info', 5);", Restart},
       {"tarvo.kelm"}},
      {"back to tarvo",
       {{"gen_formName", "tarvo"}},
       {"showToast('Nastavení bylo úspěšně uloženo', 'info', 3);"},
       {"tarvo.kelm"}},
  };
  for (const TCase &c : cases) {
    const int saves = Saves;
    Post(Settings(c.Members));
    EXPECT_EQ(Saves, saves + 1) << c.Name;
    EXPECT_EQ(Scripts(), c.Scripts) << c.Name;
    EXPECT_EQ(Markers(), c.Markers) << c.Name;
  }
  EXPECT_EQ(ReadFileBytes(Environment.Root() + u"/bin/tarvo.kelm"), QByteArray("kelm"));
  // The first case saved bing; the later messages had no gen_searcher, so the default came back.
  EXPECT_EQ(UserSetup().General.Searcher, QStringLiteral("google"));

  // Running as kelm, choosing tarvo removes the marker and asks for the restart.
  AppParams::SetLaunchMode(lmKelm);
  Post(Settings());
  // The second script, after the toast; value() gives an empty string instead of failing when
  // there is none.
  EXPECT_EQ(Scripts().value(1), Restart);
  EXPECT_TRUE(Markers().isEmpty());
  EXPECT_TRUE(Log.Lines().contains(u"WEB_MESSAGE | SETTINGS | SAVED | LEVEL=2"));
}

TEST_F(SettingsBridgeTest, FailedSaveOrMarkerIsReportedWithoutRestart)
{
  SaveFails = true;
  // Asks for another mode too, so that the failed save has a marker and a restart to hold back.
  Post(Settings({{"gen_formName", "vant"}}));
  EXPECT_EQ(Scripts(), QStringList{"showToast('Nastavení se nepodařilo uložit', 'error', 5);"});
  EXPECT_TRUE(Log.Lines().contains(u"WEB_MESSAGE | SETTINGS | SAVE FAILED | disk full"));
  EXPECT_TRUE(Markers().isEmpty()) << "the launch mode stays with the file";

  // A marker that cannot be written: the settings are saved, the launch mode is not promised.
  SaveFails = false;
  // A folder with something in it cannot be removed like a file. It stands under the name of
  // vant's marker while kelm is chosen, so the change of mode has to deal with the other marker as
  // well.
  QDir().mkpath(Environment.Root() + u"/bin/tarvo.vant/x");
  Post(Settings({{"gen_formName", "kelm"}}));
  EXPECT_EQ(Scripts(), QStringList{"showToast('Nastavení bylo uloženo, ale režim spuštění se nepodařilo změnit', 'error', 5);"});
  // Only the second message counts; the first one threw before the count.
  EXPECT_EQ(Saves, 1);
  EXPECT_EQ(Log.Lines().filter(u"WEB_MESSAGE | SETTINGS | LAUNCH MODE FAILED | ").size(), 1);
}

TEST_F(SettingsBridgeTest, OtherPagesChangeNothing)
{
  const QString evil = QStringLiteral("http://127.0.0.1:9/evil.html");
  // The additional members make each message complete for its type, so nothing but the foreign
  // source can be the reason for refusing it.
  for (const char *type : {"settings", "clearCache", "clearCookies", "clearAllData", "tryfindapp", "pdf-action",
                           "pluginInstall", "pluginUninstall", "pluginSetup"})
    Post(Settings({{"type", type}, {"pluginName", "x"}, {"value", "settings"}, {"gen_searcher", "bing"}}), evil);
  EXPECT_EQ(Saves, 0);
  EXPECT_EQ(UserSetup().General.Searcher, QStringLiteral("google"));
  EXPECT_TRUE(Fake->Calls.filter(u"Clear").isEmpty());
  EXPECT_TRUE(Fake->Scripts.isEmpty());
  EXPECT_TRUE(Plugins.isEmpty());
  EXPECT_TRUE(Log.Lines().contains(u"WEB_MESSAGE | REJECTED | settings | SOURCE=" + evil));
  // One line for each of the nine types in the loop.
  EXPECT_EQ(Log.Lines().filter(u"WEB_MESSAGE | REJECTED | ").size(), 9);
}

TEST_F(SettingsBridgeTest, PluginRequestsBecomeTabEvents)
{
  Post({{"type", "pluginInstall"}, {"pluginName", "ukazka"}});
  Post({{"type", "pluginUninstall"}, {"pluginName", "evidence"}});
  Post({{"type", "pluginSetup"}, {"pluginName", "evidence"}});
  // Without a name the request is still passed on, with an empty one, as the last entry below
  // shows.
  Post({{"type", "pluginInstall"}});
  EXPECT_EQ(Plugins, (QStringList{"install ukazka", "uninstall evidence", "setup evidence", "install "}));
  const QStringList lines = Log.Lines();
  EXPECT_TRUE(lines.contains(u"WEB_MESSAGE | INSTALL_PLUGIN | NAME=ukazka"));
  EXPECT_TRUE(lines.contains(u"WEB_MESSAGE | UNINSTALL_PLUGIN | NAME=evidence"));
}

TEST_F(SettingsBridgeTest, ClearingBrowsingDataOfTheBank)
{
  const QString wait = QStringLiteral("showWaiting('Čekejte prosím...');");
  const QString hide = QStringLiteral("hideWaiting();");
  struct TCase {
    const char *Type;
    bool Succeeds;
    QString Toast;
  };
  // The failing clearAllData stands before the successful one: the mark stays once it is set, and
  // in the other order the failure would seem to have left it.
  const TCase cases[] = {
      {"clearCache", true, "showToast('Cache prohlížeče byla vymazána', 'info', 3);"},
      {"clearCache", false, "showToast('Nepodařilo se vymazat cache prohlížeče', 'error', 5);"},
      {"clearCookies", true, "showToast('Všechny cookies byly odstraněny', 'info', 3);"},
      {"clearAllData", false, "showToast('Nepodařilo se vymazat data prohlížeče', 'error', 5);"},
      {"clearAllData", true,
       "showToast('Data prohlížeče byla vymazána. Uložená data stránek se odstraní po restartu aplikace Tarvo', 'info', 5);"},
  };
  for (const TCase &c : cases) {
    Fake->ClearingSucceeds = c.Succeeds;
    Post({{"type", c.Type}});
    // The waiting display is taken away before the toast, after a failure as well.
    EXPECT_EQ(Scripts(), (QStringList{wait, hide, c.Toast})) << c.Type;
    // Only a successful clearAllData leaves the mark in the profile folder, for the part that its
    // toast puts off until the restart.
    EXPECT_EQ(PendingStorageClear::IsMarked(Environment.Root() + u"/Bank0"),
              QByteArray(c.Type) == "clearAllData" && c.Succeeds)
        << c.Type;
  }
  // Two each for clearCache and clearAllData; the cookies go through a call of their own, counted
  // below.
  EXPECT_EQ(Fake->Calls.filter(u"Clear").size(), 4);
  EXPECT_EQ(Fake->Calls.count(QStringLiteral("DeleteAllCookies")), 1);
}

TEST_F(SettingsBridgeTest, TheReceiptsApplicationsVersionChoosesTheMode)
{
  // Set before the file name is asked for, so that the program is looked for below the test's root
  // and not on the machine.
  Environment.Set("TARVO_PROGRAMY_ROOT", Environment.Root().toUtf8());
  const QString exe = ReceiptsAppMode::ProgramFileName();
  QDir().mkpath(QFileInfo(exe).path());
  const QString wait = QStringLiteral("showWaiting('Čekejte prosím...');");
  const QString hide = QStringLiteral("hideWaiting();");
  const QString remember =
      QStringLiteral("showToast('Při změně módu spuštění nezapomeňte uložit změny nastavení!', 'warning', 5);");
  const struct {
    const char *Version;
    const char *Named;
    const char *Mode;
  } cases[] = {{"2.4.30.1", "Tarvo", "tarvo"}, {"2.4.30.0", "Kelmar", "kelm"}, {"2.4.5.117", "Vantry", "vant"}};
  for (const auto &c : cases) {
    // Builds a program file with the version in question, which replaces the one of the case
    // before.
    TTestPeFile pe;
    pe.FileVersion = QString::fromUtf8(c.Version);
    WriteFileBytes(exe, pe.Build());
    Post({{"type", "tryfindapp"}});
    // The order is part of the check. The radio button and enableSaveButton() travel in one
    // script: checking a button from a script raises no change event, so the page would not notice
    // that there is something to save.
    EXPECT_EQ(Scripts(),
              (QStringList{wait, hide,
                           QStringLiteral("showToast('Zjištěna verze %1. Nastavuji režim \"%2\"', 'info', 5);")
                               .arg(QString::fromUtf8(c.Version), QString::fromUtf8(c.Named)),
                           SettingsPageScript::CheckRadio(QStringLiteral("gen_formName"), QString::fromUtf8(c.Mode)) +
                               u" enableSaveButton();",
                           remember}))
        << c.Version;
  }
  const QString failed = QStringLiteral("showToast('Nepodařilo se zjistit verzi aplikace VRX-Účtenky', 'error', 5);");
  TTestPeFile pe;
  pe.FileVersion = QStringLiteral("2.4.30.1");
  // The first 300 bytes only: the file exists, but its version can no longer be read. The answer
  // is the same as for the missing file below.
  WriteFileBytes(exe, pe.Build().left(300));
  Post({{"type", "tryfindapp"}});
  EXPECT_EQ(Scripts(), (QStringList{wait, hide, failed}));
  QFile::remove(exe);
  Post({{"type", "tryfindapp"}});
  EXPECT_EQ(Scripts(), (QStringList{wait, hide, failed}));
  // The suggestion changes the page's radio button alone; the record waits for a settings message.
  EXPECT_EQ(Saves, 0) << "nothing is saved until the page is";
}
