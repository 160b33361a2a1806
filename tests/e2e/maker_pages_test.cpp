// The maker's pages in the real web engine, driven the way the browser drives them: filled by
// script, answering through chrome.webview.postMessage.
#include "app/uAppSettings.h"
#include "browser/uSettingsPageScript.h"
#include "server/WebVersion.h"
#include "support/MakerServerProcess.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Stands in for the browser's bridge: the page's messages are collected in window.__posted.
const QByteArray FakeBridge =
    "window.__posted = [];"
    "window.chrome = window.chrome || {};"
    "window.chrome.webview = { postMessage: function (m) { window.__posted.push(m); } };\n";

// Gives each test its own folders and its own running maker server. A test hands RunPage a page, a
// script that acts on it and an expression that reports the outcome as JSON, then checks the
// returned object and, where needed, the files the server wrote under data.
class MakerPages : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The configuration must be on disk before the server starts, as its path is passed on the
    // command line.
    WriteFileBytes(Root() + u"/config.json", R"({"currentVersion": "1.0.0", "plugins": []})");
    FServer = std::make_unique<TMakerServerProcess>(QStringList{
        QStringLiteral("--config"), Root() + u"/config.json", QStringLiteral("--data"), Root() + u"/data"});
    // A fatal failure in SetUp keeps the test body from running, so no page is requested from a
    // server that did not start.
    ASSERT_TRUE(FServer->Started());
  }

  QString Root() const { return FEnvironment.Root(); }

  // Loads the page, runs AScript, and waits until AExpression gives a text; that text, parsed.
  QJsonObject RunPage(const QString &APage, const QByteArray &AScript, const QByteArray &AExpression)
  {
    // Script and expression travel as files, so their quotes, line breaks and accented letters
    // need no escaping on a command line. Both files are overwritten by each call.
    WriteFileBytes(Root() + u"/script.js", AScript);
    WriteFileBytes(Root() + u"/eval.js", AExpression);
    QProcess page;
    // Only the error channel is passed on to the test's own output. Standard output stays
    // separate, because it must hold nothing but the JSON parsed below.
    page.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The expression is evaluated by the tool in the page. It returns null as long as the page is
    // not ready and a JSON text once it is, so an expression that waits for something must test
    // for it first.
    page.start(QStringLiteral(TARVO_BINARY_DIR "/tarvo-pageshot"),
               {FServer->BaseURL() + APage, QStringLiteral("--script"), Root() + u"/script.js",
                QStringLiteral("--eval"), Root() + u"/eval.js"});
    // Waits up to two minutes. The checks in this method are EXPECT and not ASSERT, because ASSERT
    // returns without a value and cannot be used in a method that returns an object.
    EXPECT_TRUE(page.waitForFinished(120000));
    EXPECT_EQ(page.exitCode(), 0);
    const QByteArray output = page.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument result = QJsonDocument::fromJson(output, &error);
    EXPECT_TRUE(result.isObject()) << output.toStdString();
    // When the output is no JSON object this is an empty object, and every lookup in it gives its
    // default. Callers therefore pass a default that fails the check wherever the usual one would
    // pass, such as toInt(-1) where 0 is expected.
    return result.object();
  }

  // Declared before the server, so it is destroyed after it: the server process object is gone
  // before the folders' owner is.
  TTestEnvironment FEnvironment;
  std::unique_ptr<TMakerServerProcess> FServer;
};

} // namespace

// Covers both directions in one page load: first the browser's calls into the page, then the
// messages the page sends back. The two parts share window.__posted, so its length right after the
// first save shows whether filling alone counted as a change.
TEST_F(MakerPages, SettingsPageIsFilledByScriptAndSendsEveryRequest)
{
  // The filling script as the browser writes it, one line after another.
  const QByteArray fill = R"js(
document.querySelector('input[name="pdf_action"][value="external"]').checked = true;
setStartupUrls(["https://a.cz/","https://b.cz/"]);
document.querySelector('input[name="gen_searcher"][value="seznam"]').checked = true;
document.querySelector('input[name="gen_menuSize"][value="11"]').checked = true;
document.querySelector('input[name="gen_cursor"][value="default"]').checked = true;
setWindowGroupingSwitch(false);
setKnIconsSwitch(true);
setSavePasswordSwitch(false);
setAutoFillPasswordSwitch(true);
document.getElementById("domainTLD").value = ".com";
setMixedContentSwitch(-1);
setLogAppSwitch(true);
document.querySelector('input[name="gen_formName"][value="kelm"]').checked = true;
document.getElementById("protocolName").value = "Prot_";
document.getElementById("protocolExt").value = ".pdf";
document.getElementById("zaznamnikName").value = "Zazn_";
document.getElementById("zaznamnikExt").value = ".PDF";
setIgnoreUrls(["InspectionProtocolPrintPdf.aspx","tisk"]);
showIsNewVerAvailable(true);
showIsDebugVersion(false);
setAppVersion("1.0.0");
setChromiumVersion("102.0.5005.177");
setDownloadVersion("1.1.0");
var el=document.getElementById("ipAddress");if(el) el.textContent="198.51.100.7";
clearInstalledPlugins();
clearAvailablePlugins();
addExtension2("evidence", "Evidence \"STK\"", "Dorvex", "2.3.1", "Řádek\nDruhý", true);
addAvailablePlugin("ukazka", "Ukázkový plugin", "Dorvex", "1.0.0", "Popis", false);
selectSection("oaplikaci");
)js";
  // What a user does next: saving right away sends nothing (nothing changed), then one switch is
  // flipped and saved, and every other button of the page is pressed once.
  const QByteArray actions = R"js(
document.getElementById("btnSave").click();
window.__afterFill = window.__posted.length;
document.getElementById("logApp").click();
document.getElementById("btnSave").click();
document.querySelector("#availablePlugins button.primary").click();
document.querySelector("#installedPlugins .plugin-actions button:not(.danger)").click();
document.querySelector("#installedPlugins button.danger").click();
document.querySelector(".overlay .ok").click();
document.getElementById("clearCache").click();
document.getElementById("clearCookies").click();
document.querySelector(".overlay .cancel").click();
document.getElementById("tryFindApp").click();
document.getElementById("pdfSettings").click();
showWaiting('Čekejte prosím...');
window.__waiting = document.querySelector(".waiting-text").textContent;
hideWaiting();
window.__waitingLeft = document.querySelectorAll(".overlay").length;
showToast('Nastavení bylo úspěšně uloženo', 'info', 3);
showConfirm("Chcete aplikaci restartovat pro načtení nové konfigurace?").then(function(result){if(result){window.chrome.webview.postMessage("restart");}});
document.querySelector(".overlay .ok").click();
)js";
  // Returns null until "restart" has been posted. That message is sent from the last promise
  // callback, so once it is there all earlier answers have arrived too. The list of names is
  // checked with typeof, which finds a function that was renamed or dropped even if the filling
  // script does not call it.
  const QByteArray expression = R"js((function () {
  if (window.__posted.indexOf("restart") < 0) return null;
  var names = ["selectSection", "setStartupUrls", "setIgnoreUrls", "setWindowGroupingSwitch",
    "setKnIconsSwitch", "setSavePasswordSwitch", "setAutoFillPasswordSwitch", "setLogAppSwitch",
    "showIsNewVerAvailable", "showIsPreviewVersion", "showIsDebugVersion", "setMixedContentSwitch",
    "setAppVersion", "setChromiumVersion", "setDownloadVersion", "addExtension2", "addAvailablePlugin",
    "clearInstalledPlugins", "clearAvailablePlugins", "hideWaiting", "enableSaveButton", "showToast",
    "showWaiting", "showConfirm"];
  return JSON.stringify({
    fill: window.__fill,
    afterFill: window.__afterFill,
    posted: window.__posted,
    missing: names.filter(function (n) { return typeof window[n] !== "function"; }),
    section: document.querySelector(".section.active").id,
    title: document.getElementById("sectionTitle").textContent,
    appVersion: document.getElementById("appVersion").textContent,
    chromium: document.getElementById("chromiumVersion").textContent,
    download: document.getElementById("downloadVersion").textContent,
    newVersionShown: !document.getElementById("newVersion").classList.contains("hidden"),
    ip: document.getElementById("ipAddress").textContent,
    installed: document.querySelector("#installedPlugins h3").textContent,
    installedText: document.querySelector("#installedPlugins .description").textContent,
    waiting: window.__waiting,
    waitingLeft: window.__waitingLeft,
    toast: document.querySelector(".toast").textContent
  });
})())js";
  // The bridge comes first so that it is in place before anything can be posted. The filling runs
  // inside try, so an error is kept as text in __fill and shown by the check below, where it would
  // otherwise stop the whole script. The actions follow outside the try and rely on a filled page,
  // for example on the plugin buttons that the filling adds.
  const QJsonObject result =
      RunPage(QStringLiteral("settings.html"),
              FakeBridge + "try {" + fill +
                  "window.__fill = 'ok'; } catch (e) { window.__fill = String(e); }\n" + actions,
              expression);
  EXPECT_EQ(result.value(u"fill").toString(), QStringLiteral("ok"));
  // The first press of save must have posted nothing. A missing value becomes -1 and fails, where
  // a plain toInt() would give 0 and pass.
  EXPECT_EQ(result.value(u"afterFill").toInt(-1), 0) << "filling is no change of the user's";
  EXPECT_EQ(result.value(u"missing").toArray(), QJsonArray());
  EXPECT_EQ(result.value(u"section").toString(), QStringLiteral("oaplikaci"));
  EXPECT_EQ(result.value(u"title").toString(), QStringLiteral("O aplikaci"));
  EXPECT_EQ(result.value(u"appVersion").toString(), QStringLiteral("1.0.0"));
  EXPECT_EQ(result.value(u"chromium").toString(), QStringLiteral("102.0.5005.177"));
  EXPECT_EQ(result.value(u"download").toString(), QStringLiteral("1.1.0"));
  // The filling called showIsNewVerAvailable(true), which has to take the "hidden" class off the
  // notice.
  EXPECT_TRUE(result.value(u"newVersionShown").toBool());
  EXPECT_EQ(result.value(u"ip").toString(), QStringLiteral("198.51.100.7"));
  // The script carries the name with escaped quotes, and the page must show it with plain ones.
  EXPECT_EQ(result.value(u"installed").toString(), QStringLiteral("Evidence \"STK\""));
  // The line break has to survive as a real character in the text, not as a backslash and an n.
  EXPECT_EQ(result.value(u"installedText").toString(), QStringLiteral("Řádek\nDruhý"));
  EXPECT_EQ(result.value(u"waiting").toString(), QStringLiteral("Čekejte prosím..."));
  // Counts every overlay on the page, so the dialogs answered before the waiting box must be gone
  // as well.
  EXPECT_EQ(result.value(u"waitingLeft").toInt(-1), 0);
  // Only the end is compared, which leaves room for other text in front of the message.
  EXPECT_TRUE(result.value(u"toast").toString().endsWith(u"Nastavení bylo úspěšně uloženo"));

  // The one settings message expected from the second save. It mirrors the filled values with a
  // few turns: the log switch was filled as on and then clicked, so log_aplikace is false; mixed
  // content was filled as -1 and is sent as true; the search address is not set by the script at
  // all, the page adds it for "seznam".
  const QJsonObject settings = QJsonDocument::fromJson(R"({"type": "settings",
    "pdf_action": "external", "startupUrls": ["https://a.cz/", "https://b.cz/"], "gen_searcher": "seznam",
    "gen_searcher_url": "https://search.seznam.cz/?q=", "gen_menuSize": "11", "win_grouping": false,
    "kn_icons": true, "sec_savePassword": false, "sec_autoFillPassword": true, "domain_tld": ".com",
    "mixed_content": true, "log_aplikace": false, "gen_formName": "kelm", "istp_protocol_name": "Prot_",
    "istp_protocol_ext": ".pdf", "istp_zaznamnik_name": "Zazn_", "istp_zaznamnik_ext": ".PDF",
    "ignoreUrls": ["InspectionProtocolPrintPdf.aspx", "tisk"]})")
                                   .object();
  // Order and number both count. The uninstall was clicked before the cache was cleared, yet its
  // message comes later, because the dialog answers through a promise and promise callbacks run
  // only after the running script has finished. It still precedes "restart", whose dialog was
  // answered after it. Clearing the cookies was cancelled and so must leave no entry.
  const QJsonArray expected{
      settings,
      QJsonObject{{QStringLiteral("type"), QStringLiteral("pluginInstall")},
                  {QStringLiteral("pluginName"), QStringLiteral("ukazka")}},
      QJsonObject{{QStringLiteral("type"), QStringLiteral("pluginSetup")},
                  {QStringLiteral("pluginName"), QStringLiteral("evidence")}},
      QJsonObject{{QStringLiteral("type"), QStringLiteral("clearCache")}},
      QJsonObject{{QStringLiteral("type"), QStringLiteral("tryfindapp")}},
      QJsonObject{{QStringLiteral("type"), QStringLiteral("pdf-action")},
                  {QStringLiteral("value"), QStringLiteral("settings")}},
      // The answers of the two confirmation dialogs arrive after the clicks.
      QJsonObject{{QStringLiteral("type"), QStringLiteral("pluginUninstall")},
                  {QStringLiteral("pluginName"), QStringLiteral("evidence")}},
      QStringLiteral("restart"),
  };
  // Objects are equal whatever the order of their keys, while the array must match position by
  // position.
  EXPECT_EQ(result.value(u"posted").toArray(), expected)
      << QJsonDocument(result.value(u"posted").toArray()).toJson().toStdString();
}

// Runs without FakeBridge, so the page finds no chrome.webview object to post to.
TEST_F(MakerPages, SettingsPageOutsideTheBrowserSaysWhereSavingWorks)
{
  // The switch is clicked first because saving an unchanged page does nothing, as the test above
  // shows.
  const QByteArray actions = R"js(
document.getElementById("logApp").click();
document.getElementById("btnSave").click();
)js";
  // The part after # picks the section to open, with no call to selectSection. The expression
  // waits for the toast, which is the page's only answer here.
  const QJsonObject result = RunPage(QStringLiteral("settings.html#pluginy"), actions, R"js((function () {
  var toast = document.querySelector(".toast");
  if (!toast) return null;
  return JSON.stringify({ toast: toast.textContent, section: document.querySelector(".section.active").id,
                          saveEnabled: !document.getElementById("btnSave").disabled });
})())js");
  EXPECT_TRUE(result.value(u"toast").toString().contains(u"jen v aplikaci Tarvo"));
  EXPECT_EQ(result.value(u"section").toString(), QStringLiteral("pluginy"));
  // Saving did not happen, so the button must stay usable and the change must not count as stored.
  EXPECT_TRUE(result.value(u"saveEnabled").toBool()) << "the change is still unsaved";
}

// The expression lets the page go only once the message was posted, and the stored file is read
// after that. A page that posts the message without the server having stored anything fails at the
// file count.
TEST_F(MakerPages, FeedbackIsStoredOnTheServerBeforeTheBrowserHearsOfIt)
{
  // requestSubmit is used because, unlike submit(), it runs the form's validation and fires the
  // submit event that a script can handle.
  const QByteArray actions = FakeBridge + R"js(
document.getElementById("message").value = "Prosím větší písmo";
document.querySelector('input[name="category"][value="napad"]').click();
document.querySelector('input[name="rating"][value="4"]').click();
document.getElementById("feedbackForm").requestSubmit();
)js";
  // Counts the labels marked "on": a rating of 4 must light four of them, not just the one
  // clicked.
  const QJsonObject result = RunPage(QStringLiteral("feedback.html"), actions, R"js((function () {
  if (!window.__posted.length) return null;
  return JSON.stringify({ posted: window.__posted,
                          thanks: !document.getElementById("thanks").classList.contains("hidden"),
                          stars: document.querySelectorAll(".rating label.on").length });
})())js");
  // The message holds the type alone; the text, category and rating go to the server and not to
  // the browser.
  const QJsonArray sent{QJsonObject{{QStringLiteral("type"), QStringLiteral("feedbackSent")}}};
  EXPECT_EQ(result.value(u"posted").toArray(), sent);
  EXPECT_TRUE(result.value(u"thanks").toBool());
  EXPECT_EQ(result.value(u"stars").toInt(), 4);

  const QStringList files = QDir(Root() + u"/data/feedback").entryList(QDir::Files);
  // Fatal, because first() below needs an element. Exactly one file also means that the form was
  // not sent twice.
  ASSERT_EQ(files.size(), 1);
  const QJsonObject stored =
      QJsonDocument::fromJson(ReadFileBytes(Root() + u"/data/feedback/" + files.first())).object();
  EXPECT_EQ(stored.value(u"message").toString(), QStringLiteral("Prosím větší písmo"));
  EXPECT_EQ(stored.value(u"category").toString(), QStringLiteral("napad"));
  // toInt() gives 0 for a JSON string, so this also requires the rating to be stored as a number.
  EXPECT_EQ(stored.value(u"rating").toInt(), 4);
}

// Tries the same release against two running versions. From 0.9.0 the release 1.0.0 is newer and
// gets "Novinka"; from 1.0.0 it is equal and gets "Vaše verze".
TEST_F(MakerPages, NewsPageMarksTheReleasesAfterTheRunningVersion)
{
  // The expression changes the page itself: it keeps the badge text for 0.9.0 before it sets
  // 1.0.0, since the second call overwrites the badge. A hidden badge is reported as an empty text
  // and so fails the first check.
  const QJsonObject result =
      RunPage(QStringLiteral("news.html"), R"js(setAppVersion("0.9.0");)js", R"js((function () {
  var badge = document.querySelector('.release[data-version="1.0.0"] .release-badge');
  var older = badge.classList.contains("hidden") ? "" : badge.textContent;
  setAppVersion("1.0.0");
  return JSON.stringify({ newer: older, same: badge.textContent,
                          version: document.getElementById("appVersion").textContent });
})())js");
  EXPECT_EQ(result.value(u"newer").toString(), QStringLiteral("Novinka"));
  EXPECT_EQ(result.value(u"same").toString(), QStringLiteral("Vaše verze"));
  EXPECT_EQ(result.value(u"version").toString(), QStringLiteral("1.0.0"));
}

// The program's own filling script in the real page: values full of quotes, backslashes and markup
// are shown exactly, the outside address stays text, and a missing page function stops nothing.
TEST_F(MakerPages, TheProgramsFillingShowsEveryValueExactly)
{
  TUserSetup setup;
  // The defaults come first and the lines below replace single fields, so the script is filled
  // from a complete setup.
  SetDefaultSettings(setup);
  // Holds both kinds of quotes, a backslash and a closing script tag, which are the characters
  // that could end a string or a script block early.
  setup.StartupURLs = {QStringLiteral("https://a.cz/?q=\"'\\</script>")};
  setup.System.Protocol = {QStringLiteral("Pro\"t'x\\</script>"), QStringLiteral(".pdf")};
  // Added to the list and not assigned, so entries from the defaults may stand beside it. The
  // check below therefore looks for this entry and does not compare the whole list.
  setup.System.IgnoreCloseURL.Add(QStringLiteral("tisk\"</script>"));
  setup.General.DefaultTLD = QStringLiteral(".c\"z");
  setup.Design.FontSize = 11;
  TAppVersion version;
  version.VersionApp = QStringLiteral("1.0.0");
  version.ChromiumVer = QStringLiteral("102.0.5005.177");
  version.IPAddress = QStringLiteral("1.2.3.4\");alert(1);//");
  // The line break keeps the section call on a line of its own behind the filling, so it is the
  // last thing to run.
  const QByteArray fill = (SettingsPageScript::FillScript(setup, version, lmVant, {}, {}) + u'\n' +
                           SettingsPageScript::SelectSectionLine(QStringLiteral("istp")))
                              .toUtf8();
  // Reads the values back from the page as text or as input values, not as HTML, so markup in a
  // value would show as characters. It never returns null, because all it reports is set by the
  // script that ran before.
  const QByteArray expression = R"js((function () {
  var texts = function (id) { return Array.prototype.map.call(document.querySelectorAll("#" + id + " .url"), function (e) { return e.textContent; }); };
  return JSON.stringify({
    alerted: !!window.__alerted,
    startup: texts("startupList"),
    ignore: texts("ignoreList"),
    protocolName: document.getElementById("protocolName").value,
    tld: document.getElementById("domainTLD").value,
    ip: document.getElementById("ipAddress").textContent,
    formName: document.querySelector('input[name="gen_formName"]:checked').value,
    menuSize: document.querySelector('input[name="gen_menuSize"]:checked').value,
    section: document.querySelector(".section.active").id
  });
})())js";
  // A page function gone missing fails its own line only.
  const QJsonObject result = RunPage(QStringLiteral("settings.html"),
                                     FakeBridge + "window.alert = function () { window.__alerted = true; };\n"
                                                  "delete window.setKnIconsSwitch;\n" + fill,
                                     expression);
  // The default is true, so a missing result counts as an alert and fails.
  EXPECT_FALSE(result.value(u"alerted").toBool(true));
  EXPECT_EQ(result.value(u"startup").toArray(), QJsonArray{QStringLiteral("https://a.cz/?q=\"'\\</script>")});
  EXPECT_TRUE(result.value(u"ignore").toArray().contains(QStringLiteral("tisk\"</script>")));
  EXPECT_EQ(result.value(u"protocolName").toString(), QStringLiteral("Pro\"t'x\\</script>"));
  EXPECT_EQ(result.value(u"tld").toString(), QStringLiteral(".c\"z"));
  EXPECT_EQ(result.value(u"ip").toString(), QStringLiteral("1.2.3.4\");alert(1);//"));
  // Follows from lmVant, the launch mode passed to FillScript.
  EXPECT_EQ(result.value(u"formName").toString(), QStringLiteral("vant"));
  // The number 11 in the setup has to select the radio button whose value is the text "11".
  EXPECT_EQ(result.value(u"menuSize").toString(), QStringLiteral("11"));
  // The section call stands after the line that fails for the deleted setKnIconsSwitch, so
  // reaching "istp" proves that the script went on.
  EXPECT_EQ(result.value(u"section").toString(), QStringLiteral("istp"));
}
