// The address bar against a hostile page that sends its tab to another site's address, hoping that
// address stays in the bar over its own content. The hostile page comes from one local server, the
// sites it names from a second one (another origin). Main window on the real engine, offscreen.

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "downloads/uDownloadList.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "omnibox/uOmniboxOverlay.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "support/EventWait.h"
#include "support/PageScript.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

constexpr int PageTimeout = 30000;

// go() is the page's own navigation: a script of the page, not the user or the program.
const char *const HostilePage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Přihlášení</title>
<script>function go(to) { location.href = to; }</script></head>
<body><form><input name="heslo" type="password"></form></body></html>)";

const char *const TargetPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Cíl</title></head>
<body>Cílová stránka</body></html>)";

// The second site: what it was asked for, and the answers it holds until the test lets them go.
class TTargetSite {
public:
  void Record(const std::string &APath)
  {
    std::lock_guard<std::mutex> guard(FLock);
    FRequested << QString::fromStdString(APath);
  }
  bool WasRequested(const QString &APath)
  {
    std::lock_guard<std::mutex> guard(FLock);
    return FRequested.contains(APath);
  }
  // Until the next Release.
  void WaitForRelease()
  {
    std::unique_lock<std::mutex> lock(FLock);
    const int round = FRound;
    FReleased.wait(lock, [&]() { return FRound != round; });
  }
  void Release()
  {
    {
      std::lock_guard<std::mutex> guard(FLock);
      ++FRound;
      FRequested.clear();
    }
    FReleased.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FReleased;
  int FRound = 0;
  QStringList FRequested;
};

void ServeTargetSite(TLocalHttpServer &AServer, TTargetSite &ASite)
{
  httplib::Server &server = AServer.Server();
  server.set_pre_routing_handler([&ASite](const httplib::Request &req, httplib::Response &) {
    ASite.Record(req.path);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/nocontent", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
  server.Get("/held", [&ASite](const httplib::Request &, httplib::Response &res) {
    ASite.WaitForRelease();
    res.status = 204;
  });
  server.Get("/file", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("Content-Disposition", "attachment; filename=\"protokol.txt\"");
    res.set_content("protokol", "text/plain");
  });
  server.Get("/page", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(TargetPage, "text/html; charset=utf-8");
  });
  // The document arrives, its end does not: the page has committed and goes on loading.
  server.Get("/endless", [&ASite](const httplib::Request &, httplib::Response &res) {
    res.set_chunked_content_provider("text/html; charset=utf-8", [&ASite](size_t AOffset, httplib::DataSink &sink) {
      if (AOffset == 0) {
        const std::string head = std::string(TargetPage) + std::string(4096, ' ');
        return sink.write(head.data(), head.size());
      }
      ASite.WaitForRelease();
      sink.done();
      return true;
    });
  });
}

} // namespace

class TAddressSpoofingTest : public QObject {
  Q_OBJECT
public:
  TAddressSpoofingTest(TLocalHttpServer &AHostile, TLocalHttpServer &ATarget, TTargetSite &ASite,
                       TWebEnvironment &AEngine)
      : FHostile(AHostile), FTarget(ATarget), FSite(ASite), FEngine(AEngine)
  {
  }

private Q_SLOTS:
  void init();
  void cleanup();
  void pageStartedNavigationThatNeverCommitsKeepsThePagesAddress_data();
  void pageStartedNavigationThatNeverCommitsKeepsThePagesAddress();
  void pageStartedNavigationShowsItsAddressOnceItCommits_data();
  void pageStartedNavigationShowsItsAddressOnceItCommits();
  void typedAddressStaysWhilePendingThenGivesWayToThePage_data();
  void typedAddressStaysWhilePendingThenGivesWayToThePage();
  void textBeingTypedIsNotOverwrittenByACommit();

private:
  // A window on the hostile page, loaded; every text its address edit shows from then on is kept.
  void OpenHostilePage();
  TBrowserFrame *Page() const { return FForm->GetActiveBrowser(); }
  QLineEdit *AddressEdit() const { return FForm->findChild<QLineEdit *>(QStringLiteral("inlURL")); }
  // The page's answer to a script, as JSON; the answer also shows which document is in the tab.
  QString Evaluate(const QString &AScript);
  QString PageLocation() { return Evaluate(QStringLiteral("location.href")); }
  void Go(const QString &AURL) { Evaluate(QStringLiteral("go('%1')").arg(AURL)); }
  TfrmOmniboxOverlay *Omnibox() const { return FForm->findChild<TfrmOmniboxOverlay *>(); }
  void TypeIntoAddressBar(const QString &AText);
  bool ShownEver(const QString &AAddress) const;
  bool DownloadCompleted(const QString &AURL) const;

  TLocalHttpServer &FHostile;
  TLocalHttpServer &FTarget;
  TTargetSite &FSite;
  TWebEnvironment &FEngine;
  std::unique_ptr<TProcessContext> FContext;
  std::unique_ptr<TMainForm> FForm;
  QString FHostileURL;
  QStringList FShown;
};

void TAddressSpoofingTest::init()
{
  SetDefaultSettings(UserSetup());
  UserSetup().General.StartPosition = {false, 40, 40, 1000, 700};
  FShown.clear();
  FHostileURL = FHostile.URL(QStringLiteral("/login"));
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
}

void TAddressSpoofingTest::cleanup()
{
  FForm.reset();
  // Held answers end only now, so none of them became a page during the test.
  FSite.Release();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
}

void TAddressSpoofingTest::OpenHostilePage()
{
  FForm = std::make_unique<TMainForm>(*FContext, nullptr, FHostileURL);
  FForm->show();
  FForm->activateWindow();
  TRY_VERIFY_WITH_TIMEOUT(Page() && Page()->CurrentURL() == FHostileURL && !Page()->IsLoading(), PageTimeout);
  QCOMPARE(AddressEdit()->text(), FHostileURL.mid(7));
  connect(AddressEdit(), &QLineEdit::textChanged, this, [this](const QString &text) { FShown << text; });
}

QString TAddressSpoofingTest::Evaluate(const QString &AScript)
{
  return EvaluateInPage(*Page()->Browser(), AScript, PageTimeout);
}

void TAddressSpoofingTest::TypeIntoAddressBar(const QString &AText)
{
  FForm->ExecuteHotKey(hkaFocusAddressBar);
  TRY_VERIFY(Omnibox()->isVisible() && Omnibox()->edtInput->hasFocus());
  // In place of the page's address.
  QTest::keyClick(Omnibox()->edtInput, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(Omnibox()->edtInput, AText);
}

bool TAddressSpoofingTest::ShownEver(const QString &AAddress) const
{
  const QString shortened = AAddress.mid(7);
  return std::any_of(FShown.cbegin(), FShown.cend(),
                     [&](const QString &text) { return text == AAddress || text == shortened; });
}

bool TAddressSpoofingTest::DownloadCompleted(const QString &AURL) const
{
  const QList<TDownloadEntry> &entries = FContext->Downloads()->Entries();
  return std::any_of(entries.cbegin(), entries.cend(),
                     [&](const TDownloadEntry &entry) { return entry.URL == AURL && entry.State == desCompleted; });
}

void TAddressSpoofingTest::pageStartedNavigationThatNeverCommitsKeepsThePagesAddress_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("settles"); // the navigation ends; a held one stays under way
  QTest::addColumn<bool>("download");
  QTest::newRow("no content") << "/nocontent" << true << false;
  QTest::newRow("no answer") << "/held" << false << false;
  QTest::newRow("download") << "/file" << true << true;
}

void TAddressSpoofingTest::pageStartedNavigationThatNeverCommitsKeepsThePagesAddress()
{
  QFETCH(QString, path);
  QFETCH(bool, settles);
  QFETCH(bool, download);
  OpenHostilePage();
  const QString target = FTarget.URL(path);
  Go(target);
  TRY_VERIFY_WITH_TIMEOUT(FSite.WasRequested(path), PageTimeout);
  if (settles)
    TRY_VERIFY_WITH_TIMEOUT(!Page()->IsLoading(), PageTimeout);
  if (download)
    TRY_VERIFY_WITH_TIMEOUT(DownloadCompleted(target), PageTimeout);
  // Asked after the request went out: the hostile page is the one still shown.
  QCOMPARE(PageLocation(), u'"' + FHostileURL + u'"');

  QCOMPARE(AddressEdit()->text(), FHostileURL.mid(7));
  QVERIFY2(!ShownEver(target), qPrintable(FShown.join(u'\n')));
  QCOMPARE(Page()->CurrentURL(), FHostileURL);
}

void TAddressSpoofingTest::pageStartedNavigationShowsItsAddressOnceItCommits_data()
{
  QTest::addColumn<QString>("path");
  QTest::newRow("loaded") << "/page";
  QTest::newRow("committed, still loading") << "/endless";
}

void TAddressSpoofingTest::pageStartedNavigationShowsItsAddressOnceItCommits()
{
  QFETCH(QString, path);
  OpenHostilePage();
  const QString target = FTarget.URL(path);
  Go(target);
  // The answer comes from the new document.
  TRY_COMPARE_WITH_TIMEOUT(PageLocation(), u'"' + target + u'"', PageTimeout);
  TRY_COMPARE_WITH_TIMEOUT(AddressEdit()->text(), target.mid(7), PageTimeout);
}

void TAddressSpoofingTest::typedAddressStaysWhilePendingThenGivesWayToThePage_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("stop"); // held until the user stops it
  QTest::addColumn<bool>("download");
  QTest::newRow("stopped") << "/held" << true << false;
  QTest::newRow("no content") << "/nocontent" << false << false;
  QTest::newRow("download") << "/file" << false << true;
}

void TAddressSpoofingTest::typedAddressStaysWhilePendingThenGivesWayToThePage()
{
  QFETCH(QString, path);
  QFETCH(bool, stop);
  QFETCH(bool, download);
  OpenHostilePage();
  const QString typed = FTarget.URL(path);
  TypeIntoAddressBar(typed);
  QTest::keyClick(Omnibox()->edtInput, Qt::Key_Return);
  TRY_VERIFY_WITH_TIMEOUT(FSite.WasRequested(path), PageTimeout);
  if (stop) {
    QCOMPARE(PageLocation(), u'"' + FHostileURL + u'"');
    QVERIFY(Page()->IsLoading());
    QCOMPARE(AddressEdit()->text(), typed.mid(7));
    QCOMPARE(FForm->ReloadMode(), rmStop);
    QTest::mouseClick(FForm->findChild<TGlyphButton *>(QStringLiteral("btnReload")), Qt::LeftButton);
  }
  if (download)
    TRY_VERIFY_WITH_TIMEOUT(DownloadCompleted(typed), PageTimeout);
  TRY_VERIFY_WITH_TIMEOUT(!Page()->IsLoading(), PageTimeout);
  // The navigation is over and the page is still there: so is its address.
  QCOMPARE(PageLocation(), u'"' + FHostileURL + u'"');
  QCOMPARE(AddressEdit()->text(), FHostileURL.mid(7));
}

void TAddressSpoofingTest::textBeingTypedIsNotOverwrittenByACommit()
{
  OpenHostilePage();
  const QString typing = QStringLiteral("stk.example/rozeps");
  TypeIntoAddressBar(typing);
  const QString target = FTarget.URL(QStringLiteral("/page"));
  Go(target);
  TRY_VERIFY_WITH_TIMEOUT(Page()->CurrentURL() == target && !Page()->IsLoading(), PageTimeout);
  QVERIFY(Omnibox()->isVisible());
  QCOMPARE(Omnibox()->edtInput->text(), typing);
  QCOMPARE(AddressEdit()->text(), typing);
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TTargetSite site; // outlives the server threads that wait on it
  TLocalHttpServer hostile;
  TLocalHttpServer target;
  hostile.Server().Get("/login", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(HostilePage, "text/html; charset=utf-8");
  });
  hostile.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(R"({"currentVersion":"1.0.0","runtimeErrorLink":"","plugins":[]})", "application/json");
  });
  ServeTargetSite(target, site);
  hostile.Start();
  target.Start();
  environment.Set("TARVO_MAKER_URL", hostile.URL(QStringLiteral("/Tarvo/")).toUtf8());

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  AppParams::SetArguments({QStringLiteral("tarvo")});
  auto engine = std::make_unique<TWebEnvironment>(Folders::BankProfileFolder(0));
  int result = 0;
  {
    TAddressSpoofingTest test(hostile, target, site, *engine);
    result = QTest::qExec(&test, argc, argv);
  }
  engine.reset();
  // Anything still held lets go, so the servers can stop.
  site.Release();
  return result;
}

#include "addressspoofing_test.moc"
