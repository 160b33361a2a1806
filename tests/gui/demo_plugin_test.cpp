// The demonstration plugin as built (build/plugins/ukazka.plugin), installed in the plugins folder
// and loaded by the main window on the real engine: its panel shows the page's title and size and
// the form's fields as they are typed, its setup form narrows the pages it watches.
//
// With TARVO_SCREENSHOT set to a file name, panelShowsThePageAndItsFields also saves a picture of
// the window there (under Xvfb with QT_QPA_PLATFORM=xcb, as docs/plugins.md shows).

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "plugins/uPluginManager.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QWebEngineView>
#include <httplib.h>

#include <memory>

namespace {

constexpr int PageTimeout = 30000;

const char *const FormPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Registrace vozidla – STK Brno</title>"
    "<style>body{font-family:sans-serif;margin:32px;color:#202124} label{display:block;margin:12px 0 4px}"
    "input,select{font-size:16px;padding:6px;width:320px}</style></head><body>"
    "<h1>Registrace vozidla k prohlídce</h1>"
    "<label for=\"spz\">Registrační značka</label><input id=\"spz\" autofocus>"
    "<label for=\"vin\">VIN</label><input id=\"vin\" value=\"TMBJJ7NE8J0123456\">"
    "<label for=\"druh\">Druh prohlídky</label><select id=\"druh\"><option>Pravidelná</option>"
    "<option selected>Evidenční</option></select>"
    "<label><input type=\"checkbox\" name=\"emise\" checked style=\"width:auto\"> Měření emisí</label>"
    "</body></html>";

// Copies the built plugin into its own folder below the plugins folder, private to its owner.
QString InstallDemo()
{
  const QString folder = Folders::PluginsFolder() + u"/ukazka";
  QDir().mkpath(folder);
  const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  QFile::setPermissions(Folders::PluginsFolder(), own);
  QFile::setPermissions(folder, own);
  const QString file = folder + u"/ukazka.plugin";
  QFile::remove(file);
  QFile::copy(QStringLiteral(TARVO_BINARY_DIR "/plugins/ukazka.plugin"), file);
  QFile::setPermissions(file, own);
  return file;
}

} // namespace

class TDemoPluginTest : public QObject {
  Q_OBJECT
public:
  TDemoPluginTest(TLocalHttpServer &AHttp, TWebEnvironment &AEngine) : FHttp(AHttp), FEngine(AEngine) {}

private Q_SLOTS:
  void init();
  void cleanup();
  void panelShowsThePageAndItsFields();
  void setupFormNarrowsTheWatchedPages();

private:
  std::unique_ptr<TMainForm> OpenWindow(const QString &AURL);
  QWidget *Panel() const;
  QString Label(const char *AName) const { return Panel()->findChild<QLabel *>(QString::fromLatin1(AName))->text(); }
  // The fields the panel lists, "field=value".
  QStringList Fields() const;

  TLocalHttpServer &FHttp;
  TWebEnvironment &FEngine;
  std::unique_ptr<TProcessContext> FContext;
};

void TDemoPluginTest::init()
{
  SetDefaultSettings(UserSetup());
  UserSetup().Log.UseLog = true;
  UserSetup().General.StartPosition = {false, 0, 0, 1180, 720};
  Folders::SetCreateFolders(true);
  InstallDemo();
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
  QVERIFY(FContext->PluginManager()->PluginIDExists(QStringLiteral("cz.dorvex.ukazka")));
}

void TDemoPluginTest::cleanup()
{
  // Whatever the window left for deletion goes before the plugin's library is unloaded.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
  QDir(Folders::PluginsFolder()).removeRecursively();
}

std::unique_ptr<TMainForm> TDemoPluginTest::OpenWindow(const QString &AURL)
{
  auto form = std::make_unique<TMainForm>(*FContext, nullptr, AURL);
  form->show();
  form->activateWindow();
  return form;
}

QWidget *TDemoPluginTest::Panel() const
{
  return FContext->PluginManager()->HostPanel()->findChild<QWidget *>(QStringLiteral("pnlUkazka"));
}

QStringList TDemoPluginTest::Fields() const
{
  QStringList fields;
  auto *table = Panel()->findChild<QTableWidget *>(QStringLiteral("tblFields"));
  for (int row = 0; row < table->rowCount(); ++row)
    fields << table->item(row, 0)->text() + u'=' + table->item(row, 1)->text();
  fields.sort();
  return fields;
}

void TDemoPluginTest::panelShowsThePageAndItsFields()
{
  auto form = OpenWindow(FHttp.URL(QStringLiteral("/form")));
  QWidget *column = form->findChild<QWidget *>(QStringLiteral("pnlPlugin"));
  TRY_VERIFY_WITH_TIMEOUT(column->isVisible() && Panel() && Panel()->isVisible(), PageTimeout);
  QCOMPARE(column->width(), 300);
  TRY_COMPARE_WITH_TIMEOUT(Label("lblTitle"), QStringLiteral("Stránka: Registrace vozidla – STK Brno"), PageTimeout);
  QVERIFY2(Label("lblSize").startsWith(u"Velikost: "), qPrintable(Label("lblSize")));
  TRY_COMPARE_WITH_TIMEOUT(Fields(), (QStringList{"druh=Evidenční", "emise=ano", "spz=", "vin=TMBJJ7NE8J0123456"}),
                            PageTimeout);

  // Typing into the page's focused field.
  QWidget *view = form->findChild<QWebEngineView *>()->focusProxy();
  QVERIFY(view);
  view->setFocus();
  QTest::keyClicks(view, QStringLiteral("1B"));
  // A letter beyond ASCII, as a Czech keyboard types it.
  QTest::sendKeyEvent(QTest::Click, view, Qt::Key_C, QStringLiteral("Č"), Qt::NoModifier);
  QTest::keyClicks(view, QStringLiteral(" 2345"));
  TRY_COMPARE_WITH_TIMEOUT(Fields().value(2), QStringLiteral("spz=1BČ 2345"), PageTimeout);

  const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
  if (file.isEmpty())
    return;
  QTest::qWait(1000);
  const QRect area = form->frameGeometry();
  QVERIFY(form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(file));
}

void TDemoPluginTest::setupFormNarrowsTheWatchedPages()
{
  auto form = OpenWindow(FHttp.URL(QStringLiteral("/form")));
  QWidget *column = form->findChild<QWidget *>(QStringLiteral("pnlPlugin"));
  TRY_VERIFY_WITH_TIMEOUT(column->isVisible(), PageTimeout);

  FContext->PluginManager()->ShowSetupPlugin(QStringLiteral("UKAZKA"));
  QDialog *setup = nullptr;
  TRY_VERIFY((setup = form->findChild<QDialog *>(QStringLiteral("frmUkazkaSetup"))) && setup->isVisible());
  setup->findChild<QLineEdit *>(QStringLiteral("edtAddressFilter"))->setText(QStringLiteral("istp"));
  setup->findChild<QCheckBox *>(QStringLiteral("chkShowValues"))->setChecked(false);
  setup->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
  QVERIFY(QFile::exists(Folders::PluginsFolder() + u"/ukazka/ukazka.ini"));

  // The next page is not one it watches any more: the column closes.
  form->CreateNewTab(FHttp.URL(QStringLiteral("/form?znovu")));
  TRY_VERIFY_WITH_TIMEOUT(!column->isVisible(), PageTimeout);
  QCOMPARE(FContext->PluginManager()->ActiveIndex(), -1);
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TLocalHttpServer http;
  http.Server().Get("/form", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(FormPage, "text/html; charset=utf-8");
  });
  http.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(R"({"currentVersion":"1.0.0","runtimeErrorLink":"","plugins":[]})", "application/json");
  });
  http.Start();
  environment.Set("TARVO_MAKER_URL", http.URL(QStringLiteral("/Tarvo/")).toUtf8());

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  AppParams::SetArguments({QStringLiteral("tarvo")});
  auto engine = std::make_unique<TWebEnvironment>(Folders::BankProfileFolder(0));
  int result = 0;
  {
    TDemoPluginTest test(http, *engine);
    result = QTest::qExec(&test, argc, argv);
  }
  engine.reset();
  return result;
}

#include "demo_plugin_test.moc"
