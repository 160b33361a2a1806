// The main windows with the process's plugin host, over the scripted engine and the tests' plugin:
// the pages the active tab finishes, the page source and form fields for the active panel, the
// plugin column shared by two windows, the tabs' plugin lists and the server's plugin list.

#include "address/uTarvoRouter.h"
#include "app/AppMsgConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "mainwindow/uAppNotification.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uMainStatusBar.h"
#include "mainwindow/uPageSource.h"
#include "mainwindow/uProcessContext.h"
#include "mainwindow/uTabHost.h"
#include "mainwindow/uWindowPlugins.h"
#include "plugins/uPluginManager.h"
#include "server/WebVersion.h"
#include "support/EventWait.h"
#include "support/MakerServerProcess.h"
#include "support/ProgramLog.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugins.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSplitter>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// The two addresses differ in what counts here: this one contains "plugin.test", the text the test
// plugin looks for, and the other one does not.
const QString PluginPage = QStringLiteral("https://plugin.test/form");
const QString OtherPage = QStringLiteral("https://other.test/");

// A plugin that wants its panel, the page source and an observer on pages of plugin.test.
QJsonObject Wanting(const QString &AID = QStringLiteral("cz.dorvex.test"))
{
  // These are instructions for the tests' plugin: what it reports about itself and how it answers
  // when asked about a page. Another ID lets a test install a second plugin beside the first.
  return {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), AID}})},
          {QStringLiteral("evaluate"), QJsonObject{{QStringLiteral("showForm"), true},
                                                   {QStringLiteral("sendSource"), true},
                                                   {QStringLiteral("jsObserver"), QStringLiteral("observe();")},
                                                   {QStringLiteral("urlContains"), QStringLiteral("plugin.test")}}}};
}

} // namespace

// Each test installs the tests' plugin with a prescribed behaviour, opens windows on one shared
// process context and plays page loads and messages through fake browsers. A finished page in the
// active tab makes the window ask the plugin host, whose answer decides about the column, the
// panel and the scripts sent to the page. The other direction is read from the records the plugin
// keeps of the calls it received. Plugins must be installed before the first OpenWindow, which
// creates the context.
class TMainFormPluginsTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void aWantedPageOpensTheColumnAndFeedsThePanel();
  void aPageNobodyWantsClosesTheColumn();
  void backgroundTabsAskNoPlugin();
  void theColumnFollowsTheWindowThatAskedLast();
  void closingAWindowKeepsThePluginsLoaded();
  void tabsGetThePluginListsAndTheServersList();
  void uninstallFromTheSettingsPageRefreshesEveryTab();
  void downloadsOfAnyTabGoToThePlugins();
  void installFromTheSettingsPageLoadsTheMakersDemoPlugin();

private:
  TMainForm *OpenWindow();
  TFakeWebBrowser *OpenTab(TMainForm *AForm, const QString &AURL);
  QWidget *Column(TMainForm *AForm) const { return AForm->findChild<QWidget *>(QStringLiteral("pnlPlugin")); }
  QSplitter *Splitter(TMainForm *AForm) const { return AForm->findChild<QSplitter *>(QStringLiteral("Splitter")); }
  // The messages of one kind that the plugins received, in the order of their records.
  QList<QJsonObject> Messages(int AKind) const;

  std::unique_ptr<TTestEnvironment> FEnvironment;
  std::unique_ptr<TTestPlugins> FPlugins;
  // Created by the first OpenWindow and not in init, so that a test can put its plugins in place
  // beforehand.
  std::unique_ptr<TProcessContext> FContext;
  // Owned by the test; a window deleted earlier has to be taken out of the list first.
  QList<TMainForm *> FForms;
  // Not owned: each browser belongs to the window that asked for it, and its pointer is stale once
  // that window or tab is gone.
  QList<TFakeWebBrowser *> FBrowsers;
};

void TMainFormPluginsTest::init()
{
  // Made first, since the server address is set in it and the plugin folder lies beneath its
  // program data folder.
  FEnvironment = std::make_unique<TTestEnvironment>();
  FEnvironment->Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
  SetDefaultSettings(UserSetup());
  // Some tests read what the program wrote to its log.
  UserSetup().Log.UseLog = true;
  UserSetup().General.StartPosition = {false, 20, 20, 1000, 600};
  AppParams::SetBank(0);
  AppParams::SetLaunchMode(lmTarvo);
  FPlugins = std::make_unique<TTestPlugins>(FEnvironment->ProgramData() + u"/Dorvex/Tarvo/Plugins");
}

void TMainFormPluginsTest::cleanup()
{
  // The windows refer to the context, so they go before it. The context then unloads the plugins
  // while their files and records still exist, and the folders are removed last.
  qDeleteAll(FForms);
  FForms.clear();
  FContext.reset();
  FBrowsers.clear();
  FPlugins.reset();
  FEnvironment.reset();
}

TMainForm *TMainFormPluginsTest::OpenWindow()
{
  // Only the first window of a test opens the context. Later ones share it, and with it one plugin
  // host and one plugin column.
  if (!FContext) {
    // No engine is passed, because the windows get their browsers from the function given to them
    // below.
    FContext = std::make_unique<TProcessContext>(nullptr);
    FContext->Open();
  }
  auto *form = new TMainForm(*FContext, [this]() {
    auto browser = std::make_unique<TFakeWebBrowser>();
    // The raw pointer is noted before the ownership passes to the window; afterwards the test
    // could not get at the browser.
    FBrowsers << browser.get();
    return browser;
  });
  FForms << form;
  form->show();
  if (!QTest::qWaitForWindowExposed(form))
    qWarning("window not exposed");
  return form;
}

// Takes the browser the window has just requested and plays the engine's part: creation finished,
// then a navigation to the address. The new tab is the active one, so its page is the one shown to
// the plugins.
TFakeWebBrowser *TMainFormPluginsTest::OpenTab(TMainForm *AForm, const QString &AURL)
{
  AForm->CreateNewTab(AURL);
  TFakeWebBrowser *browser = FBrowsers.last();
  browser->CompleteCreation();
  browser->SimulateNavigation(AURL, true);
  return browser;
}

QList<QJsonObject> TMainFormPluginsTest::Messages(int AKind) const
{
  QList<QJsonObject> messages;
  // Each record of a message received by the plugin carries its kind as a number, and only those
  // of the kind asked for are kept.
  for (const QJsonObject &record : FPlugins->Calls(QStringLiteral("copyData")))
    if (record.value(QStringLiteral("kind")).toInt() == AKind)
      messages << record;
  return messages;
}

void TMainFormPluginsTest::aWantedPageOpensTheColumnAndFeedsThePanel()
{
  // Installed two folders deep, so the search for plugins has to go below the first level.
  FPlugins->Install(QStringLiteral("a/b/t.plugin"), Wanting());
  TMainForm *form = OpenWindow();
  TFakeWebBrowser *browser = OpenTab(form, PluginPage);

  // The source script for the plugin, then the observer.
  const auto source = std::find_if(browser->ResultScripts.cbegin(), browser->ResultScripts.cend(),
                                   [](const TFakeWebBrowser::TResultScriptCall &ACall) {
                                     return ACall.Script == QString::fromUtf16(PageSource::SourceScript);
                                   });
  QVERIFY(source != browser->ResultScripts.cend());
  // The observer comes last. It also proves that the plugin's wish arrived unchanged.
  QCOMPARE(browser->Scripts.last(), QStringLiteral("observe();"));

  QVERIFY(Column(form)->isVisible());
  QCOMPARE(Column(form)->width(), 300);
  QCOMPARE(Splitter(form)->handleWidth(), 3);
  QWidget *panel = FContext->PluginManager()->GetActivePanelHandle();
  QVERIFY(panel && panel->isVisible());
  // The panel belongs to the plugin but has to hang somewhere below this window's column.
  QVERIFY(Column(form)->isAncestorOf(panel));
  // The panel gets its size from the layout, which may run later than the check of the column's
  // own width.
  TRY_COMPARE(panel->width(), 300);

  // The page's HTML arrives as the script's JSON text, percent-encoded UTF-8.
  const QString html = QStringLiteral("<html><body><p>Příliš žluťoučký kůň</p></body></html>");
  // As the page's script delivers it: "ř" becomes %C5%99 and "<" becomes %3C, so the text is plain
  // ASCII and the added quotation marks make it a JSON string.
  const QString result = u'"' + QString::fromLatin1(QUrl::toPercentEncoding(html)) + u'"';
  source->Handler(0, result);
  QCOMPARE(Messages(cdkPluginPageSource).size(), 1);
  // The plugin gets the decoded HTML, without the quotation marks and the percent signs.
  QCOMPARE(Messages(cdkPluginPageSource).value(0).value(QStringLiteral("text")).toString(), html);

  // Typing into an observed field.
  browser->SimulateStringMessage(PluginPage, QStringLiteral("{\"type\":\"fieldChanged\",\"logicalId\":\"f\",\"value\":\"čtyři\"}"));
  QCOMPARE(Messages(cdkPluginFormData).size(), 1);
  QCOMPARE(Messages(cdkPluginFormData).value(0).value(QStringLiteral("text")).toString(),
           QStringLiteral("{\"type\":\"form\",\"payload\":{\"f\":\"\\u010dty\\u0159i\"}}"));

  const QString log = QString::fromUtf8(ReadFileBytes(FContext->Logger()->FileName()));
  // The logged size is that of the script's raw answer, percent signs and both quotation marks
  // counted, and not the length of the decoded HTML.
  QVERIFY2(log.contains(u"EXE_JSCRIPT | GET_SOURCE | HTML SIZE = " + QString::number(result.size())), qPrintable(log));
  QVERIFY(form->findChild<TMainStatusBar *>()->PanelHint(TMainStatusBar::spPlugins) ==
          QStringLiteral("Některá rozšíření byla načtena"));
}

void TMainFormPluginsTest::aPageNobodyWantsClosesTheColumn()
{
  FPlugins->Install(QStringLiteral("a/t.plugin"), Wanting());
  TMainForm *form = OpenWindow();
  TFakeWebBrowser *browser = OpenTab(form, PluginPage);
  QVERIFY(Column(form)->isVisible());
  // Forgets the scripts of the first page, among them its observer, so that only those of the
  // second one are judged.
  browser->Scripts.clear();
  browser->SimulateNavigation(OtherPage, true);
  QVERIFY(!Column(form)->isVisible());
  // The value -1 means that no plugin is active.
  QCOMPARE(FContext->PluginManager()->ActiveIndex(), -1);
  // Other scripts may be sent to the page, but the plugin's observer must not be the last of them.
  // The empty list is tested first because last needs an entry.
  QVERIFY(browser->Scripts.isEmpty() || browser->Scripts.last() != u"observe();");
  // Field values of a page no plugin wants go nowhere.
  browser->SimulateStringMessage(OtherPage, QStringLiteral("{\"type\":\"init\",\"logicalId\":\"x\",\"value\":\"1\"}"));
  QVERIFY(Messages(cdkPluginFormData).isEmpty());
}

void TMainFormPluginsTest::backgroundTabsAskNoPlugin()
{
  FPlugins->Install(QStringLiteral("a/t.plugin"), Wanting());
  TMainForm *form = OpenWindow();
  TFakeWebBrowser *background = OpenTab(form, OtherPage);
  // Opening a second tab puts the first into the background.
  OpenTab(form, OtherPage);
  // Counted only now, because both tabs were active while they loaded and each load could ask the
  // plugin. What matters is that the number does not grow afterwards.
  const qsizetype asked = FPlugins->Calls(QStringLiteral("EvaluatePage")).size();
  // The background tab goes to a page the plugin would want, so the silence that follows is due to
  // the tab's place and not to the address.
  background->SimulateNavigation(PluginPage, true);
  QCOMPARE(FPlugins->Calls(QStringLiteral("EvaluatePage")).size(), asked);
  QVERIFY(!Column(form)->isVisible());
  background->SimulateStringMessage(PluginPage, QStringLiteral("{\"type\":\"init\",\"logicalId\":\"x\",\"value\":\"1\"}"));
  QVERIFY(Messages(cdkPluginFormData).isEmpty());
}

void TMainFormPluginsTest::theColumnFollowsTheWindowThatAskedLast()
{
  FPlugins->Install(QStringLiteral("a/t.plugin"), Wanting());
  TMainForm *first = OpenWindow();
  TFakeWebBrowser *firstPage = OpenTab(first, PluginPage);
  TMainForm *second = OpenWindow();
  // Merely opening a second window leaves the column where it is; it moves only when a page there
  // asks for it.
  QVERIFY(Column(first)->isVisible());

  OpenTab(second, PluginPage);
  QVERIFY(Column(second)->isVisible());
  QVERIFY(!Column(first)->isVisible());
  // There is a single panel for the process, so showing it in one window means taking it out of
  // the other.
  QVERIFY(Column(second)->isAncestorOf(FContext->PluginManager()->GetActivePanelHandle()));

  // The first window's page no longer reaches the panel shown in the second.
  firstPage->SimulateStringMessage(PluginPage, QStringLiteral("{\"type\":\"init\",\"logicalId\":\"x\",\"value\":\"1\"}"));
  QVERIFY(Messages(cdkPluginFormData).isEmpty());
  // The same kind of message from the second window's page gets through. This shows that the empty
  // list above was not caused by the message itself.
  FBrowsers.last()->SimulateStringMessage(PluginPage, QStringLiteral("{\"type\":\"init\",\"logicalId\":\"y\",\"value\":\"2\"}"));
  QCOMPARE(Messages(cdkPluginFormData).size(), 1);
}

void TMainFormPluginsTest::closingAWindowKeepsThePluginsLoaded()
{
  const QString file = FPlugins->Install(QStringLiteral("a/t.plugin"), Wanting());
  TMainForm *form = OpenWindow();
  OpenTab(form, PluginPage);
  // The pointer turns null if the panel is deleted, which tells whether it survives its window.
  QPointer<QWidget> panel = FContext->PluginManager()->GetActivePanelHandle();
  // Taken out of the list before the deletion; otherwise the windows deleted further down would
  // include this one a second time.
  FForms.removeOne(form);
  delete form;
  QVERIFY(panel);
  // Qt deletes child widgets with their parent, so the host's panel has to be detached from the
  // column before the window dies. Having no parent shows that it was.
  QCOMPARE(FContext->PluginManager()->HostPanel()->parentWidget(), nullptr);
  QVERIFY(FPlugins->Calls(QStringLiteral("DestroyPlugin")).isEmpty());

  // Another window takes the column over.
  TMainForm *next = OpenWindow();
  OpenTab(next, PluginPage);
  // It is the same panel as before, not one created anew for the second window.
  QVERIFY(Column(next)->isAncestorOf(panel));

  qDeleteAll(FForms);
  FForms.clear();
  // The plugins are bound to the context and not to a window, so they are unloaded only here,
  // after the last window has gone.
  FContext.reset();
  // Exactly one call for this plugin's file: closing two windows and then the context must not
  // unload it twice.
  QCOMPARE(FPlugins->Calls(QStringLiteral("DestroyPlugin"), file).size(), 1);
  QVERIFY(panel.isNull());
}

void TMainFormPluginsTest::tabsGetThePluginListsAndTheServersList()
{
  FPlugins->Install(QStringLiteral("a/t.plugin"), Wanting());
  TMainForm *form = OpenWindow();
  OpenTab(form, OtherPage);
  // Searched for anew on each call, so that tabs opened later are included.
  auto frames = [form]() { return form->findChildren<TBrowserFrame *>(); };
  QCOMPARE(frames().value(0)->PluginInfos().value(0).PluginID, QStringLiteral("cz.dorvex.test"));

  // The server's answer: the host keeps the list, every tab gets it, the news button shows.
  TServerInfoResult answer;
  // The server's answer is put together here, so the test needs no connection: one plugin that is
  // installed and one that is not.
  answer.Success = true;
  TPluginInfo offered;
  offered.PluginID = QStringLiteral("cz.dorvex.novy");
  offered.PluginName = QStringLiteral("novy");
  offered.ServerVersion = QStringLiteral("1.0");
  TPluginInfo installed;
  installed.PluginID = QStringLiteral("cz.dorvex.test");
  installed.PluginName = QStringLiteral("test");
  installed.ServerVersion = QStringLiteral("1.0.0");
  answer.Plugins = {installed, offered};
  TServerInfoHandlers handlers;
  // The message is posted to the window and not sent, so it is handled when events next run. For
  // that reason the button is waited for further down.
  handlers.PostMessage = [form](QEvent::Type AMessage, int AWParam) {
    QCoreApplication::postEvent(form, new TAppNotification(AMessage, AWParam));
  };
  const TWindowPlugins side(FContext->PluginManager(), nullptr, nullptr, form, frames);
  // Adds the handlers that concern plugins to the one set above; ApplyServerInfo then calls them
  // as it would for a real answer.
  side.SetServerInfoHandlers(handlers);
  ApplyServerInfo(answer, handlers);
  const QList<TPluginInfo> kept = FContext->PluginManager()->GetAvailablePlugins();
  QCOMPARE(kept.size(), 2);
  // The flag was not set in the answer. The host finds it out by comparing IDs with its own
  // plugins: the first entry matches the test plugin and the second matches none.
  QVERIFY(kept[0].IsInstalled);
  QVERIFY(!kept[1].IsInstalled);
  QCOMPARE(frames().value(0)->AvailablePlugins().size(), 2);
  TRY_VERIFY(form->findChild<QWidget *>(QStringLiteral("btnPluginInfo"))->isVisible());

  // A tab opened afterwards gets both lists too.
  OpenTab(form, OtherPage);
  QCOMPARE(FBrowsers.size(), 2);
  // The older tab was given the lists when the answer came and the newer one at its opening; both
  // have to end up with the same numbers.
  for (TBrowserFrame *frame : frames()) {
    QCOMPARE(frame->PluginInfos().size(), 1);
    QCOMPARE(frame->AvailablePlugins().size(), 2);
  }
}

void TMainFormPluginsTest::uninstallFromTheSettingsPageRefreshesEveryTab()
{
  // A second plugin that has to stay, so that removing one cannot pass by emptying the whole list.
  FPlugins->Install(QStringLiteral("keep/k.plugin"), {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.keep")}})}});
  const QString gone = FPlugins->Install(QStringLiteral("gone/g.plugin"),
                                         {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.gone")}})}});
  TMainForm *form = OpenWindow();
  TPluginManager *host = FContext->PluginManager();
  QCOMPARE(host->GetPlugins().size(), 2);
  TPluginInfo entry;
  entry.PluginID = QStringLiteral("cz.dorvex.gone");
  entry.PluginName = QStringLiteral("gone");
  entry.ServerVersion = QStringLiteral("1.0.0");
  // The server still offers the plugin that is about to go, so after its removal it has to be
  // listed as available.
  host->SetAvailablePlugins({entry});
  TFakeWebBrowser *settings = OpenTab(form, TarvoRouter().Resolve(QStringLiteral("tarvo://settings")));
  // Puts the settings page into the background, because its refresh must not depend on its being
  // the active tab.
  OpenTab(form, OtherPage);
  settings->Scripts.clear();

  // The first frame is the settings tab, which was opened first.
  TBrowserFrame *frame = form->findChildren<TBrowserFrame *>().value(0);
  // The name comes in capitals though the entry says "gone", so letter case must not matter in the
  // lookup.
  frame->OnPluginUninstall(QStringLiteral("GONE"));
  QVERIFY(!host->PluginIDExists(QStringLiteral("cz.dorvex.gone")));
  // The plugin's whole folder is removed and not just its library.
  QVERIFY(!QFileInfo::exists(QFileInfo(gone).absolutePath()));
  for (TBrowserFrame *each : form->findChildren<TBrowserFrame *>())
    QCOMPARE(each->PluginInfos().size(), 1);
  QVERIFY(!settings->Scripts.isEmpty());
  // The page's list is emptied before it is filled again; without that the removed plugin would
  // stay in it.
  QVERIFY(settings->Scripts.last().startsWith(u"clearInstalledPlugins();"));
  QVERIFY(settings->Scripts.last().contains(u"addAvailablePlugin(\"gone\""));
  // With the plugin gone, the server again offers something that is not installed, so the news
  // button has to show.
  TRY_VERIFY(form->findChild<QWidget *>(QStringLiteral("btnPluginInfo"))->isVisible());
}

void TMainFormPluginsTest::downloadsOfAnyTabGoToThePlugins()
{
  // The plugin is told to accept each file and to name another one as its result. No real file is
  // read or written for this.
  FPlugins->Install(QStringLiteral("a/t.plugin"),
                    {{QStringLiteral("processFile"), QJsonObject{{QStringLiteral("handled"), true},
                                                                 {QStringLiteral("succeeded"), true},
                                                                 {QStringLiteral("output"), QStringLiteral("/tmp/hotovo.pdf")}}}});
  TMainForm *form = OpenWindow();
  OpenTab(form, OtherPage);
  OpenTab(form, OtherPage);
  // The first tab is in the background by now. Unlike pages, downloads are offered to the plugins
  // from there too.
  TBrowserFrame *background = form->findChildren<TBrowserFrame *>().value(0);
  QString output = QStringLiteral("/tmp/protokol.pdf");
  background->OnProcessDownload(background, QStringLiteral("/tmp/protokol.pdf"), output);
  // The output argument goes in with the downloaded file's path and comes back with the one the
  // plugin named.
  QCOMPARE(output, QStringLiteral("/tmp/hotovo.pdf"));
  QCOMPARE(FPlugins->Calls(QStringLiteral("ProcessFile")).value(0).value(QStringLiteral("input")).toString(),
           QStringLiteral("/tmp/protokol.pdf"));
}

int main(int argc, char **argv)
{
  // One application serves all the tests, while the environment with its folders is built anew for
  // each of them in init.
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  AppParams::SetArguments({QStringLiteral("tarvo")});
  TMainFormPluginsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "mainform_plugins_test.moc"

// The maker's server as built, with the demonstration plugin's package: the settings page's
// install request (as its bridge passes it on) installs and loads it, a second one updates it.
void TMainFormPluginsTest::installFromTheSettingsPageLoadsTheMakersDemoPlugin()
{
  // Runs the server as a process of its own, with its data inside the test's folder so that they
  // disappear with it.
  TMakerServerProcess maker({QStringLiteral("--data"), FEnvironment->Root() + u"/maker-data"});
  QVERIFY(maker.Started());
  TServerInfoResult answer;
  bool answered = false;
  // The callback writes to local variables by reference, so the test has to wait for it before it
  // leaves this function.
  RequestServerInfoAsync(maker.BaseURL() + u"GetServerInfo.php", [&](const TServerInfoResult &AResult) {
    answer = AResult;
    answered = true;
  });
  TRY_VERIFY_WITH_TIMEOUT(answered, 30000);
  QVERIFY2(answer.Success, qPrintable(answer.ErrorMsg));

  TMainForm *form = OpenWindow();
  TPluginManager *host = FContext->PluginManager();
  // Gives the host the server's real list, since the install request below carries nothing but a
  // name.
  host->SetAvailablePlugins(answer.Plugins);
  TFakeWebBrowser *settings = OpenTab(form, TarvoRouter().Resolve(QStringLiteral("tarvo://settings")));
  TBrowserFrame *frame = form->findChildren<TBrowserFrame *>().value(0);
  const QString logFolder = FEnvironment->ProgramData() + u"/Dorvex/Tarvo/Logs";
  // Reads all log files afresh each time, as the lines to wait for are written while the
  // installation runs.
  auto log = [&logFolder]() {
    QStringList lines;
    for (const QFileInfo &file : QDir(logFolder).entryInfoList({QStringLiteral("*.log")}, QDir::Files))
      lines << LogMessages(file.filePath());
    return lines;
  };
  const QString folder = FPlugins->PluginsFolder() + u"/ukazka";
  const QString library = folder + u"/ukazka.plugin";

  // Drops what the page was sent at its opening, so the checks below see only what the
  // installation caused.
  settings->Scripts.clear();
  frame->OnPluginInstall(QStringLiteral("ukazka"));
  // Waits for any final line of the installation and not only for success. A failure then ends the
  // wait at once, and the next check prints the log.
  TRY_VERIFY_WITH_TIMEOUT(!log().filter(QStringLiteral("PLUGIN | INSTALL | ")).isEmpty(), 30000);
  QVERIFY2(log().contains(QStringLiteral("PLUGIN | INSTALL | SUCCESS")), qPrintable(log().join(u'\n')));
  QVERIFY(host->PluginIDExists(QStringLiteral("cz.dorvex.ukazka")));
  QVERIFY(host->IsLoaded(library));
  // The folder has to hold exactly these files, sorted by name, so a leftover of the unpacking
  // would be noticed too.
  QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
           QStringList({QStringLiteral("CTIMNE.txt"), QStringLiteral("manifest.json"), QStringLiteral("ukazka.plugin")}));
  // The downloaded package and whatever was unpacked on the way must be gone from the temporary
  // folder.
  QVERIFY(QDir(FEnvironment->ProgramData() + u"/Dorvex/Tarvo/Temp").isEmpty());
  // The page shows the plugin installed and says so.
  auto scripts = [settings]() { return settings->Scripts.join(u'\n'); };
  QVERIFY(scripts().contains(u"addExtension2(\"ukazka\""));
  QVERIFY(scripts().contains(u"showToast('Plugin byl úspěšně nainstalován.', 'info', 2);"));

  // "Aktualizovat": the loaded plugin gives way to the package's copy and is loaded again.
  const qsizetype before = log().size();
  frame->OnPluginInstall(QStringLiteral("ukazka"));
  TRY_VERIFY_WITH_TIMEOUT(!log().mid(before).filter(QStringLiteral("PLUGIN | INSTALL | ")).isEmpty(), 30000);
  const QStringList update = log().mid(before);
  QVERIFY2(update.contains(QStringLiteral("PLUGIN | INSTALL | SUCCESS")), qPrintable(update.join(u'\n')));
  // The place of the unloading in the log. A loaded library has to be released before its file is
  // replaced, so the update must begin with this.
  const qsizetype unload = update.indexOf(u"PLUGIN | UNLOAD | " + library);
  QVERIFY(unload >= 0);
  // Only the lines from the unloading on are searched, which proves the order: first unloaded,
  // then loaded again.
  QVERIFY(!update.mid(unload).filter(QStringLiteral("PLUGIN | LOADED | ")).isEmpty());
  QVERIFY(host->IsLoaded(library));
  QVERIFY(QDir(FEnvironment->ProgramData() + u"/Dorvex/Tarvo/Temp").isEmpty());
  // The server also has to end in an orderly way, with exit code 0.
  QCOMPARE(maker.Stop(), 0);
}
