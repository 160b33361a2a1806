#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugins.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);

// The page the plugin observes: a large field at the top, where a click lands in it.
const char *const FormPage = "<html><head><meta charset=\"utf-8\"><title>Formulář</title></head>"
                             "<body style=\"margin:0\"><input id=\"f\" style=\"width:100%;height:300px;font-size:40px\">"
                             "<p>Příliš žluťoučký kůň úpěl ďábelské ódy</p></body></html>";

// Reports every change of the field as the plugin's observer scripts do.
const char *const Observer = "(function () { var f = document.getElementById('f'); if (!f) return;"
                             " f.addEventListener('input', function () {"
                             " window.chrome.webview.postMessage(JSON.stringify("
                             "{type: 'fieldChanged', logicalId: 'f', value: f.value})); }); })();";

} // namespace

// The tests' plugin in the real program: found two folders deep and loaded with the rejections of
// its broken copies, its panel shown for the page it wants, the page's HTML and the typed field
// delivered, a toast from its own thread, and the plugin destroyed when the program ends.
TEST(Plugins, ThePluginSeesThePageAndTheFieldAndBrokenCopiesAreRefused)
{
  if (!TProgramRunner::HasDisplay())
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TTestEnvironment environment;
  TLocalHttpServer server;
  server.Server().Get("/form", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(FormPage, "text/html; charset=utf-8");
  });
  server.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("{\"currentVersion\":\"1.0.0\",\"runtimeErrorLink\":\"\",\"plugins\":[]}", "application/json");
  });
  server.Start();
  environment.Set("TARVO_MAKER_URL", server.URL(QStringLiteral("/Tarvo/")).toUtf8());
  const QString page = server.URL(QStringLiteral("/form"));

  TTestPlugins plugins(environment.ProgramData() + u"/Dorvex/Tarvo/Plugins");
  const QJsonObject wanting{
      {QStringLiteral("evaluate"), QJsonObject{{QStringLiteral("showForm"), true},
                                               {QStringLiteral("sendSource"), true},
                                               {QStringLiteral("jsObserver"), QString::fromUtf8(Observer)},
                                               {QStringLiteral("urlContains"), QStringLiteral("/form")}}},
      {QStringLiteral("onEvaluate"), QJsonArray{QJsonObject{{QStringLiteral("ui"), 4},
                                                            {QStringLiteral("thread"), true},
                                                            {QStringLiteral("param"), QStringLiteral("Plugin vidí stránku")}}}}};
  const QString good = plugins.Install(QStringLiteral("a/b/t.plugin"), wanting);
  // A second copy with the same identifier: whichever comes second is refused.
  const QString twin = plugins.Install(QStringLiteral("twin/t.plugin"), wanting);
  struct TRejected {
    QString File;
    QString Line;
  };
  const QList<TRejected> rejected = {
      {plugins.Install(QStringLiteral("caps/t.plugin"),
                       {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("CZ.DORVEX.caps")}})}}),
       QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID ID")},
      {plugins.Install(QStringLiteral("api/t.plugin"),
                       {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.api")},
                                                                     {QStringLiteral("apiVersion"), 0}})}}),
       QStringLiteral("PLUGIN | PLUGIN_INFO | INVALID API")},
      {plugins.Install(QStringLiteral("core/t.plugin"), {}, TTestPlugins::tbCoreOnly),
       QStringLiteral("PLUGIN | GET_PLUGIN_INFO | NOT FOUND")},
  };
  const QString badJson = plugins.Install(QStringLiteral("json/t.plugin"), {{QStringLiteral("info"), QStringLiteral("{bad")}});

  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.Log.UseLog = true;
  setup.StartupURLs = {page};
  setup.General.StartPosition = {false, 0, 0, 1200, 800};
  WriteFileBytes(environment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup", SettingsDocument(setup, setup.General.StartPosition));

  // A Czech keyboard, as the stations have: č has a key of its own. Otherwise xdotool lends it a
  // free key for the moment of the press and takes it back, often before a busy program has read
  // the changed keyboard, and the letter is lost.
  TProgramRunner::Run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("cz")});
  ASSERT_TRUE(TProgramRunner::Run(QStringLiteral("setxkbmap"), {QStringLiteral("-query")}).contains("cz"));

  TProgramRunner tarvo(Exe);
  tarvo.Start();
  const quint64 window = tarvo.WaitForWindow(QStringLiteral("TfrmTarvo"));
  ASSERT_NE(window, 0u) << tarvo.Output().toStdString();
  const QString log = ProgramLogFile(environment.ProgramData(), tarvo.Pid());
  auto copyData = [&](int AKind) {
    QList<QJsonObject> found;
    for (const QJsonObject &record : plugins.Calls(QStringLiteral("copyData")))
      if (record.value(QStringLiteral("kind")).toInt() == AKind)
        found << record;
    return found;
  };
  ASSERT_TRUE(WaitFor([&]() { return !copyData(3).isEmpty(); }, 90000))
      << LogMessages(log).join(u'\n').toStdString() << tarvo.Output().toStdString();

  // The load: found, its identity and capabilities, loaded with a 16-digit handle.
  const QStringList messages = LogMessages(log);
  const bool goodFirst = !messages.contains(u"PLUGIN | SKIPPED | " + good);
  const QString loaded = goodFirst ? good : twin;
  const QString skipped = goodFirst ? twin : good;
  const QStringList expected = {
      u"PLUGIN | FOUND | " + loaded,
      u"PLUGIN | DLL_NAME | " + loaded,
      QStringLiteral("PLUGIN | CAPABILITY | PLUGIN_CAP_DOWNLOAD_FILE"),
      QStringLiteral("PLUGIN | PLUGIN_ID | cz.dorvex.test"),
      QStringLiteral("PLUGIN | ASSIGNED | SET_UI_CALLBACK"),
  };
  qsizetype at = -1;
  for (const QString &line : expected) {
    at = messages.indexOf(line, at + 1);
    ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << messages.join(u'\n').toStdString();
  }
  EXPECT_TRUE(messages.indexOf(QRegularExpression(QStringLiteral("^PLUGIN \\| LOADED \\| Handle=\\$[0-9A-F]{16}$")), at) > at);

  // The refused copies, each with its reason; those that made a panel were destroyed.
  const qsizetype twinAt = messages.indexOf(u"PLUGIN | SKIPPED | " + skipped);
  ASSERT_GE(twinAt, 1) << messages.join(u'\n').toStdString();
  EXPECT_EQ(messages.value(twinAt - 1), QStringLiteral("PLUGIN | PLUGIN_INFO | DUPLICATED DLL"));
  EXPECT_EQ(plugins.Calls(QStringLiteral("DestroyPlugin"), skipped).size(), 1);
  for (const TRejected &r : rejected) {
    const qsizetype line = messages.indexOf(u"PLUGIN | SKIPPED | " + r.File);
    ASSERT_GE(line, 1) << r.Line.toStdString();
    EXPECT_EQ(messages.value(line - 1), r.Line);
    EXPECT_EQ(plugins.Calls(QStringLiteral("DestroyPlugin"), r.File).size(), 1) << r.Line.toStdString();
  }
  EXPECT_TRUE(messages.contains(u"PLUGIN | LOAD ERROR | " + badJson + u" | Invalid JSON"));
  EXPECT_EQ(plugins.Calls(QStringLiteral("DestroyPlugin"), badJson).size(), 1);

  // The page: the panel fills the 300-pixel column, the HTML arrives with its Czech letters.
  EXPECT_TRUE(plugins.Calls(QStringLiteral("EvaluatePage"), loaded).value(0).value(QStringLiteral("url")).toString() == page);
  const QList<QJsonObject> widths = plugins.Calls(QStringLiteral("resize"), loaded);
  ASSERT_FALSE(widths.isEmpty());
  EXPECT_EQ(widths.last().value(QStringLiteral("width")).toInt(), 300);
  const QString html = copyData(3).value(0).value(QStringLiteral("text")).toString();
  EXPECT_TRUE(html.contains(QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"))) << html.toStdString();
  EXPECT_TRUE(LogMessages(log).contains(QStringLiteral("EXE_JSCRIPT | GET_SOURCE | HTML SIZE = ") +
                                        QString::number(QUrl::toPercentEncoding(html).size() + 2)));

  // The toast the plugin asked for from its own thread: the call came back, a window appeared.
  EXPECT_EQ(plugins.Calls(QStringLiteral("uiCallReturned"), loaded).size(), 1);
  EXPECT_TRUE(WaitFor([&]() { return tarvo.Windows(QStringLiteral("TfrmTarvo")).size() == 2; }, 10000))
      << "no toast window";

  // Typing into the observed field sends the field to the panel, Czech letters as JSON escapes.
  const QString expectedForm = QStringLiteral("{\"type\":\"form\",\"payload\":{\"f\":\"\\u010d1\"}}");
  TProgramRunner::Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                           QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("click"), QStringLiteral("1")});
  TProgramRunner::Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window),
                           QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("č1")});
  EXPECT_TRUE(WaitFor(
      [&]() {
        const QList<QJsonObject> forms = copyData(12);
        return !forms.isEmpty() && forms.last().value(QStringLiteral("text")).toString() == expectedForm;
      },
      30000))
      << plugins.Records().size() << " records; last form: "
      << copyData(12).value(copyData(12).size() - 1).value(QStringLiteral("text")).toString().toStdString();

  // The end: the plugin is destroyed, the program exits cleanly.
  ASSERT_TRUE(tarvo.Terminate()) << tarvo.Output().toStdString();
  EXPECT_EQ(tarvo.ExitCode(), 0) << tarvo.Output().toStdString();
  EXPECT_EQ(plugins.Calls(QStringLiteral("DestroyPlugin"), loaded).size(), 1);
  EXPECT_TRUE(LogMessages(log).contains(u"PLUGIN | UNLOAD | " + loaded));
}
