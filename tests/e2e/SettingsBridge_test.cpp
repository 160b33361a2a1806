// The settings page bridge in the real program: a stand-in settings page on the maker's address
// records every call the program makes into it and sends the page's requests.
#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "support/TestPeFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

const QString Msg = QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg");

// Every page function the program calls is a recorder; the radio groups and fields are real. A
// quiet moment after the last call, the record (calls, checked radios, field values, the address
// element) goes to /record?step=..., and the first time the page sends the request its step names.
const char *const RecordingPage = R"html(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Nastavení</title></head><body>
<div id="radios"></div>
<input id="domainTLD"><input id="protocolName"><input id="protocolExt"><input id="zaznamnikName"><input id="zaznamnikExt">
<span id="ipAddress"></span>
<script>
var groups = {pdf_action: ["internal", "external", "download"], gen_searcher: ["google", "seznam", "bing", "duckduckgo"],
  gen_menuSize: ["8", "9", "10", "11", "12"], gen_cursor: ["handpoint", "default"], gen_formName: ["tarvo", "kelm", "vant"]};
Object.keys(groups).forEach(function (name) { groups[name].forEach(function (value) {
  var input = document.createElement("input"); input.type = "radio"; input.name = name; input.value = value;
  document.getElementById("radios").appendChild(input); }); });
var step = new URLSearchParams(location.search).get("step") || "";
var calls = [], timer = 0, acted = false;
function flush() {
  var checked = {}, values = {};
  document.querySelectorAll("input[type=radio]:checked").forEach(function (r) { checked[r.name] = r.value; });
  ["domainTLD", "protocolName", "protocolExt", "zaznamnikName", "zaznamnikExt"].forEach(function (id) { values[id] = document.getElementById(id).value; });
  fetch("/record?step=" + step, {method: "POST", body: JSON.stringify({calls: calls, checked: checked, values: values,
    ip: document.getElementById("ipAddress").textContent})});
}
function quiet() {
  flush();
  if (acted) return;
  acted = true;
  if (step.indexOf("save") === 0) window.chrome.webview.postMessage(SETTINGS_MESSAGE);
  if (step.indexOf("find") === 0) window.chrome.webview.postMessage({type: "tryfindapp"});
}
["selectSection", "setStartupUrls", "setIgnoreUrls", "setWindowGroupingSwitch", "setKnIconsSwitch", "setSavePasswordSwitch",
 "setAutoFillPasswordSwitch", "setLogAppSwitch", "showIsNewVerAvailable", "showIsPreviewVersion", "showIsDebugVersion",
 "setMixedContentSwitch", "setAppVersion", "setChromiumVersion", "setDownloadVersion", "addExtension2", "addAvailablePlugin",
 "clearInstalledPlugins", "clearAvailablePlugins", "hideWaiting", "enableSaveButton", "showToast", "showWaiting",
 "showConfirm", "alert"].forEach(function (name) {
  window[name] = function () {
    calls.push([name].concat(Array.prototype.slice.call(arguments)));
    clearTimeout(timer);
    timer = setTimeout(quiet, 400);
    if (name === "showConfirm") return Promise.resolve(false);
  };
});
// Other pages get no filling: they send their request once loaded.
if (step === "save-evil") window.addEventListener("load", function () { timer = setTimeout(quiet, 500); });
</script></body></html>)html";

// Pasted into the page's script in place of SETTINGS_MESSAGE, where the JSON text serves as an
// object literal, so it must stay valid as both. The choices differ from what the page shows after
// filling, for example bing against google and kelm against tarvo, so a save can be told from
// settings left as they were.
const QByteArray SettingsMessage = R"({"type":"settings","pdf_action":"download","startupUrls":["https://a.cz/"],
"gen_searcher":"bing","gen_searcher_url":"https://www.bing.com/search?q=","gen_menuSize":"10","win_grouping":true,
"kn_icons":false,"sec_savePassword":false,"sec_autoFillPassword":true,"domain_tld":".sk","mixed_content":false,
"log_aplikace":true,"gen_formName":"kelm","istp_protocol_name":"Nový\"název","istp_protocol_ext":".pdf",
"istp_zaznamnik_name":"Z_","istp_zaznamnik_ext":".pdf","ignoreUrls":["tisk"]})";

// Text that would close a double-quoted string in a script and call alert. The page's alert is a
// recorder, so if the address were run as code, the call would turn up in the record.
const QString PublicIP = QStringLiteral("1.2.3.4\");alert(1);//");

// Serves the recording page and keeps what it reports, one record for each step named in the
// page's address. A test opens a page with a step of its own, waits until the expected call is in
// that step's record, and examines the copy it gets back. The environment variables point the
// program at the local server and at the test's own folder, so they must be set before the program
// starts.
class SettingsBridgeE2E : public ::testing::Test {
protected:
  void SetUp() override
  {
    FServer.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(R"({"currentVersion":"1.0.0","runtimeErrorLink":"","plugins":[]})", "application/json");
    });
    FServer.Server().Get("/ip", [](const httplib::Request &, httplib::Response &res) {
      res.set_content(PublicIP.toStdString(), "text/plain");
    });
    // Builds a handler that owns its finished page: the placeholder is replaced once, when the
    // route is registered, and the text is captured by value because the handler outlives this
    // call.
    const auto page = [](const QByteArray &AMessage) {
      return [body = QByteArray(RecordingPage).replace("SETTINGS_MESSAGE", AMessage).toStdString()](
                 const httplib::Request &, httplib::Response &res) { res.set_content(body, "text/html; charset=utf-8"); };
    };
    FServer.Server().Get("/Tarvo/settings.html", page(SettingsMessage));
    // The same page away from the maker's address.
    FServer.Server().Get("/evil.html", page(QByteArray(SettingsMessage).replace("bing", "evil")));
    // A later record of the same step replaces the earlier one. Nothing is lost by that within one
    // page load, since the page sends its whole list of calls each time.
    FServer.Server().Post("/record", [this](const httplib::Request &req, httplib::Response &) {
      QMutexLocker lock(&FMutex);
      FRecords.insert(QString::fromStdString(req.get_param_value("step")),
                      QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object());
    });
    FServer.Start();
    FEnvironment.Set("TARVO_MAKER_URL", FServer.URL(QStringLiteral("/Tarvo/")).toUtf8());
    FEnvironment.Set("TARVO_PUBLIC_IP_URL", FServer.URL(QStringLiteral("/ip")).toUtf8());
    FEnvironment.Set("TARVO_PROGRAMY_ROOT", FEnvironment.Root().toUtf8());
  }

  // Also called in the middle of the test to make the folder writable again, so it has to bear
  // being run twice. Both ways of locking the folder are undone without asking which was used, and
  // the results are ignored.
  void TearDown() override
  {
    // An immutable folder left behind would outlive the test's temporary folder.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), ConfigFolder()});
    QFile::setPermissions(ConfigFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString ConfigFolder() const { return FEnvironment.ConfigHome() + u"/Dorvex/Tarvo"; }
  QString SettingsFile() const { return ConfigFolder() + u"/tarvo.setup"; }

  QJsonObject Record(const QString &AStep)
  {
    // The server's handler writes the records on another thread. The caller gets a copy, which is
    // an empty object when the step has not reported yet.
    QMutexLocker lock(&FMutex);
    return FRecords.value(AStep);
  }

  // The record of AStep once a call of AName with the first argument AText is in it.
  QJsonObject WaitForCall(const QString &AStep, const QString &AName, const QString &AText)
  {
    QJsonObject found;
    WaitFor(
        [&]() {
          // One copy serves both the search and the result, so a record arriving meanwhile cannot
          // mix with it.
          const QJsonObject record = Record(AStep);
          for (const QJsonValue call : record.value(u"calls").toArray())
            if (call[0].toString() == AName && call[1].toString() == AText) {
              found = record;
              return true;
            }
          return false;
        },
        90000);
    // Still empty if the call did not come in time, which is what the callers check.
    return found;
  }

  static QStringList CallNames(const QJsonObject &ARecord)
  {
    // The positions match those in the calls array, so an index found among the names can be used
    // on the calls themselves.
    QStringList names;
    for (const QJsonValue call : ARecord.value(u"calls").toArray())
      names << call[0].toString();
    return names;
  }

  // Opens APath of the server in a new tab of the running program.
  void Open(const QString &APath)
  {
    QProcess msg;
    msg.setProcessChannelMode(QProcess::ForwardedChannels);
    msg.start(Msg, {QStringLiteral("open"), QStringLiteral("0"), FServer.URL(APath)});
    // A failed assertion leaves only this function. The test goes on, and its next wait reports
    // the missing record.
    ASSERT_TRUE(msg.waitForFinished(30000));
    EXPECT_EQ(msg.exitCode(), 0) << "tarvo-msg open " << APath.toStdString();
  }

  TTestEnvironment FEnvironment;
  TLocalHttpServer FServer;
  QMutex FMutex;
  QMap<QString, QJsonObject> FRecords;
};

} // namespace

// One run of the program serves all the parts, and they build on each other: the first save leaves
// the settings that the refused save and the foreign page must not change.
TEST_F(SettingsBridgeE2E, ThePageIsFilledSavesAndAsksAndOnlyTheMakersPageIsHeard)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  // A copy of the program, so its launch-mode markers stay in the test's folder.
  const QString bin = FEnvironment.Root() + u"/bin";
  QDir().mkpath(bin);
  // QFile::copy takes the permissions along, so the copy can be executed.
  ASSERT_TRUE(QFile::copy(QStringLiteral(TARVO_EXE), bin + u"/tarvo"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(TARVO_BINARY_DIR "/TarvoIcons.ttf"), bin + u"/TarvoIcons.ttf"));

  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.Log.UseLog = true;
  setup.General.StartPosition = {false, 0, 0, 1100, 800};
  // The quotes, the backslash and the closing script tag here and in the next values would break a
  // script into which they were pasted without escaping.
  setup.StartupURLs = {QStringLiteral("https://a.cz/?q=\"'\\</script>")};
  setup.System.Protocol = {QStringLiteral("Pro\"t'x\\"), QStringLiteral(".pdf")};
  setup.System.IgnoreCloseURL.Add(QStringLiteral("tisk\"</script>"));
  QDir().mkpath(ConfigFolder());
  WriteFileBytes(SettingsFile(), SettingsDocument(setup, setup.General.StartPosition));

  TProgramRunner tarvo(bin + u"/tarvo");
  tarvo.Start({u"--url=" + FServer.URL(QStringLiteral("/Tarvo/settings.html?step=save"))});
  ASSERT_NE(tarvo.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << tarvo.Output().toStdString();
  const QString log = ProgramLogFile(FEnvironment.ProgramData(), tarvo.Pid());

  // The filling: every value exactly as the settings hold it, in the page's own order.
  const QJsonObject saved = WaitForCall(QStringLiteral("save"), QStringLiteral("showConfirm"),
                                        QStringLiteral("Chcete aplikaci restartovat pro načtení nové konfigurace?"));
  // The question comes after the filling and the toast, so this one record covers the whole
  // exchange. The recorder answers it with false, and the same process is used for the remaining
  // parts.
  ASSERT_FALSE(saved.isEmpty()) << QJsonDocument(Record(QStringLiteral("save"))).toJson().toStdString()
                                << LogMessages(log).join(u'\n').toStdString();
  const QJsonArray calls = saved.value(u"calls").toArray();
  // Only the first eight calls belong to this comparison; the toast and the question come later in
  // the same list.
  EXPECT_EQ(CallNames(saved).mid(0, 8),
            (QStringList{"setStartupUrls", "setWindowGroupingSwitch", "setKnIconsSwitch", "setSavePasswordSwitch",
                         "setAutoFillPasswordSwitch", "setMixedContentSwitch", "setLogAppSwitch", "setIgnoreUrls"}));
  // Element 0 of a call is its name and element 1 its first argument, here the whole array of
  // addresses.
  EXPECT_EQ(calls[0][1].toArray(), QJsonArray{QStringLiteral("https://a.cz/?q=\"'\\</script>")});
  // Only membership is checked, so other entries in the list do not matter.
  EXPECT_TRUE(calls[7][1].toArray().contains(QStringLiteral("tisk\"</script>")));
  EXPECT_EQ(saved.value(u"values")[u"protocolName"].toString(), QStringLiteral("Pro\"t'x\\"));
  // The page does not touch its own radios when it sends the request, so they still show the
  // filling, not the kelm and bing of the message.
  EXPECT_EQ(saved.value(u"checked")[u"gen_formName"].toString(), QStringLiteral("tarvo"));
  EXPECT_EQ(saved.value(u"checked")[u"gen_searcher"].toString(), QStringLiteral("google"));
  EXPECT_FALSE(CallNames(saved).contains(u"alert"));

  // The save: the file holds the new values, the marker lies beside the program, the restart is asked.
  const qsizetype toast = CallNames(saved).indexOf(u"showToast");
  // Without the toast the index would be -1, and the lines below would read the wrong calls.
  ASSERT_GE(toast, 0);
  EXPECT_EQ(calls[toast][1].toString(),
            QStringLiteral("Nastavení bylo úspěšně uloženo. Změny se projeví po restartu aplikace Tarvo"));
  EXPECT_EQ(CallNames(saved).value(toast + 1), QStringLiteral("showConfirm"));
  // Read back from the file into a fresh object, so the checks see what was stored and not what
  // the program holds in memory.
  TUserSetup written;
  LoadSettings(written, SettingsFile());
  EXPECT_EQ(written.General.Searcher, QStringLiteral("bing"));
  EXPECT_EQ(written.General.DefaultTLD, QStringLiteral(".sk"));
  EXPECT_EQ(written.System.Protocol.Name, QStringLiteral("Nový\"název"));
  EXPECT_EQ(written.StartupURLs, QStringList{QStringLiteral("https://a.cz/")});
  EXPECT_FALSE(written.Security.SavePassword);
  // The gen_formName of the message gives both the marker's extension and its content.
  EXPECT_EQ(ReadFileBytes(bin + u"/tarvo.kelm"), QByteArray("kelm"));

  // A settings folder that refuses the file: the error toast, no restart question, the file kept.
  const QByteArray before = ReadFileBytes(SettingsFile());
  // The immutable flag stops root too, whom permission bits do not hold back, but setting it needs
  // privileges and a file system that supports it. Otherwise the write permission is taken away.
  const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), ConfigFolder()}) == 0;
  if (!immutable)
    QFile::setPermissions(ConfigFolder(), QFile::ReadOwner | QFile::ExeOwner);
  // Proves that the folder really refuses new files. If the probe can be created, the case would
  // show nothing, so it is reported as a failure instead of being run.
  if (QFile probe(ConfigFolder() + u"/probe"); probe.open(QIODevice::WriteOnly)) {
    probe.remove();
    ADD_FAILURE() << "the settings folder cannot be made read-only here";
  } else {
    // The page sends the settings for any step that begins with "save", and the different name
    // keeps this record apart from the first.
    Open(QStringLiteral("/Tarvo/settings.html?step=save-refused"));
    const QJsonObject refused =
        WaitForCall(QStringLiteral("save-refused"), QStringLiteral("showToast"), QStringLiteral("Nastavení se nepodařilo uložit"));
    EXPECT_FALSE(refused.isEmpty()) << QJsonDocument(Record(QStringLiteral("save-refused"))).toJson().toStdString();
    EXPECT_FALSE(CallNames(refused).contains(u"showConfirm"));
    EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
  }
  // The folder must be writable again before the parts that follow.
  TearDown();

  // The receipts application: three versions and a cut-off file.
  const QString receipts = FEnvironment.Root() + u"/Programy/VRX-Účtenky/VRX-Uctenky.exe";
  // Lies below the folder given to the program in TARVO_PROGRAMY_ROOT.
  QDir().mkpath(QFileInfo(receipts).path());
  // A null Version stands for the cut-off file. The toast is compared as a whole, so it proves
  // both the version read and the mode chosen from it.
  const struct {
    const char *Step;
    const char *Version;
    const char *Toast;
  } versions[] = {
      {"find-1", "2.4.30.1", "Zjištěna verze 2.4.30.1. Nastavuji režim \"Tarvo\""},
      {"find-2", "2.4.30.0", "Zjištěna verze 2.4.30.0. Nastavuji režim \"Kelmar\""},
      {"find-3", "2.4.5.117", "Zjištěna verze 2.4.5.117. Nastavuji režim \"Vantry\""},
      {"find-4", nullptr, "Nepodařilo se zjistit verzi aplikace VRX-Účtenky"},
  };
  // Each round overwrites the same file, so a version remembered from the round before would give
  // the wrong toast.
  for (const auto &v : versions) {
    TTestPeFile pe;
    pe.FileVersion = QStringLiteral("2.4.30.1");
    if (v.Version)
      pe.FileVersion = QString::fromUtf8(v.Version);
    WriteFileBytes(receipts, v.Version ? pe.Build() : pe.Build().left(200));
    const QString step = QString::fromUtf8(v.Step);
    Open(u"/Tarvo/settings.html?step=" + step);
    const QJsonObject found = WaitForCall(step, QStringLiteral("showToast"), QString::fromUtf8(v.Toast));
    EXPECT_FALSE(found.isEmpty()) << v.Step << QJsonDocument(Record(step)).toJson().toStdString()
                                  << LogMessages(log).mid(LogMessages(log).size() - 40).join(u'\n').toStdString();
    // By now the public address is known: it is shown as text, nothing of it runs.
    EXPECT_EQ(found.value(u"ip").toString(), PublicIP) << v.Step;
    EXPECT_FALSE(CallNames(found).contains(u"alert")) << v.Step;
  }
  // The same settings from a page that is not the maker's change nothing (and the program, alive
  // after the cut-off file, says so).
  const QByteArray kept = ReadFileBytes(SettingsFile());
  const QString evil = FServer.URL(QStringLiteral("/evil.html?step=save-evil"));
  Open(QStringLiteral("/evil.html?step=save-evil"));
  // The log line shows that the message has arrived and been turned down. Comparing the file
  // earlier could succeed merely because nothing had happened yet.
  ASSERT_TRUE(WaitFor([&]() { return LogMessages(log).contains(u"WEB_MESSAGE | REJECTED | settings | SOURCE=" + evil); }, 90000))
      << LogMessages(log).join(u'\n').toStdString() << tarvo.Output().toStdString();
  // The foreign page sends evil where the first save sent bing. With identical values an accepted
  // message could leave the same bytes behind and go unnoticed.
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kept);

  EXPECT_TRUE(tarvo.Terminate());
}
