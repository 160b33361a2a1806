// Find in page, zoom and the full-screen view of the main window on the real engine, against a
// local HTTP server.

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "commands/uFindBar.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uFullScreenView.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uWindowZoom.h"
#include "mainwindow/uProcessContext.h"
#include "support/EventWait.h"
#include "support/PageScript.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <QWheelEvent>
#include <httplib.h>

#include <memory>
#include <mutex>

namespace {

// Milliseconds allowed for anything that waits on the real engine: a load, a script's answer or a
// search result.
constexpr int PageTimeout = 30000;

// The word "kontrola" stands here five times, three in the first paragraph and two in the second,
// once with a capital K that the search must match as well. "kontrola b" fits only "Kontrola
// brzd". The find test's "z 5" and "z 1" rest on this wording, so a change of the text changes its
// expected counts.
const char *const FindPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Hledání</title></head>
<body><p>Technická kontrola vozidla. Kontrola brzd, kontrola světel.</p>
<p>Opakovaná kontrola po opravě; kontrola emisí.</p><p>Jiný text.</p></body></html>)";

const char *const PlainPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Lupa</title></head>
<body style="margin:0"><div style="height:3000px">Stránka k přiblížení</div></body></html>)";

// What the server saw of the cookie page, read on the main thread.
struct TCookieLog {
  std::mutex Lock;
  // One entry for each request to the cookie page in order of arrival, empty when the request
  // carried no Cookie header.
  QStringList Headers;
  // Returns a copy made under the lock, so the caller can read it while the server's handler
  // appends further entries.
  QStringList Snapshot()
  {
    std::lock_guard<std::mutex> guard(Lock);
    return Headers;
  }
};

} // namespace

// Each test starts from default settings and a fresh process context, opens one window on a page
// of the local server and then drives it by hotkeys, key events or the zoom object. Results are
// read back from the window's own labels and hints, from the engine's factor or from a script run
// in the page. The engine answers later than the call that asked it, so those results are polled
// for. The server, the engine and the cookie log are shared by all tests.
class TMainFormEngineKeysTest : public QObject {
  Q_OBJECT
public:
  // Keeps references only; main creates the three objects before the test object and they must
  // outlive it.
  TMainFormEngineKeysTest(TLocalHttpServer &AHttp, TWebEnvironment &AEngine, TCookieLog &ACookies)
      : FHttp(AHttp), FEngine(AEngine), FCookies(ACookies)
  {
  }

private Q_SLOTS:
  void init();
  void cleanup();
  void findBarCountsTheMatchesOfThePage();
  void zoomStepsShrinkTheLayoutWidth();
  void ctrlWheelZoomIsFollowed();
  void fullScreenViewCarriesTheTabsCookies();

private:
  void OpenWindow(const QString &AURL);
  // Null while the window has no active tab, so OpenWindow checks it before using it.
  TBrowserFrame *Page() const { return FForm->GetActiveBrowser(); }
  // The page's answer to a script, as JSON.
  QString Evaluate(const QString &AScript);
  QString ZoomHint() const { return FForm->findChild<QWidget *>(QStringLiteral("btnZoom"))->toolTip(); }

  TLocalHttpServer &FHttp;
  TWebEnvironment &FEngine;
  TCookieLog &FCookies;
  // Declared before the window, which holds a reference to it, so that it is also destroyed after
  // the window.
  std::unique_ptr<TProcessContext> FContext;
  std::unique_ptr<TMainForm> FForm;
};

void TMainFormEngineKeysTest::init()
{
  SetDefaultSettings(UserSetup());
  UserSetup().General.StartPosition = {false, 40, 40, 1000, 700};
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
}

void TMainFormEngineKeysTest::cleanup()
{
  // The window goes first because it was built on *FContext.
  FForm.reset();
  // What the window left for deletion goes before the stores it may still reach.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
}

void TMainFormEngineKeysTest::OpenWindow(const QString &AURL)
{
  FForm = std::make_unique<TMainForm>(*FContext, nullptr, AURL);
  FForm->show();
  FForm->activateWindow();
  // The null check has to come first. The address and the loading state are both tested because a
  // new tab may be idle before its navigation has begun, and a script run then would answer for
  // the wrong document.
  TRY_VERIFY_WITH_TIMEOUT(Page() && Page()->CurrentURL() == AURL && !Page()->IsLoading(), PageTimeout);
}

QString TMainFormEngineKeysTest::Evaluate(const QString &AScript)
{
  return EvaluateInPage(*Page()->Browser(), AScript, PageTimeout);
}

void TMainFormEngineKeysTest::findBarCountsTheMatchesOfThePage()
{
  OpenWindow(FHttp.URL(QStringLiteral("/find")));
  FForm->ExecuteHotKey(hkaFind);
  auto *edit = FForm->findChild<QLineEdit *>(QStringLiteral("edtFindText"));
  auto *count = FForm->findChild<QLabel *>(QStringLiteral("lblFindCount"));
  TRY_VERIFY(edit->hasFocus());
  QTest::keyClicks(edit, QStringLiteral("kontrola"));
  // Typing ends with the first match current. From here F3 and Return each move one on, 1 to 2 to
  // 3, and Shift+F3 moves back to 2.
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 z 5"), PageTimeout);
  QTest::keyClick(edit, Qt::Key_F3);
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("2 z 5"), PageTimeout);
  QTest::keyClick(edit, Qt::Key_Return);
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("3 z 5"), PageTimeout);
  QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("2 z 5"), PageTimeout);
  // A longer text narrows the matches as it is typed.
  QTest::keyClicks(edit, QStringLiteral(" b"));
  // The edit now holds "kontrola b", so the count falls from 5 to 1 and the position starts again
  // at 1.
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 z 1"), PageTimeout);

  QTest::keyClick(edit, Qt::Key_Escape);
  QVERIFY(FForm->FindBar()->isHidden());
  QCOMPARE(count->text(), QString());
  // The page kept its text and the engine its find state cleared: a new search starts at 1.
  FForm->ExecuteHotKey(hkaFind);
  // The edit still held "kontrola b", and reopening the bar searches for it without any typing.
  TRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("1 z 1"), PageTimeout);
}

void TMainFormEngineKeysTest::zoomStepsShrinkTheLayoutWidth()
{
  OpenWindow(FHttp.URL(QStringLiteral("/plain")));
  const int width = Evaluate(QStringLiteral("window.innerWidth")).toInt();
  // An answer that is not a number becomes 0, and with a width of 0 the later comparisons would
  // hold without any zoom at all.
  QVERIFY2(width > 300, qPrintable(QString::number(width)));
  FForm->Zoom().Step(1);
  FForm->Zoom().Step(1);
  // Two steps up from 100 % pass 110 % and end at 125 %.
  QCOMPARE(Page()->Browser()->ZoomFactor(), 1.25);
  QCOMPARE(ZoomHint(), QStringLiteral("Lupa: 125 %"));
  // Zooming in leaves fewer CSS pixels for the same window: a width of 1000 becomes 1000 / 1.25 =
  // 800. Two pixels are allowed for rounding, and the script is repeated until the page has been
  // laid out anew.
  TRY_VERIFY_WITH_TIMEOUT(qAbs(Evaluate(QStringLiteral("window.innerWidth")).toInt() - width / 1.25) <= 2,
                           PageTimeout);
  FForm->Zoom().Step(0);
  QCOMPARE(ZoomHint(), QStringLiteral("Lupa: 100 %"));
  TRY_COMPARE_WITH_TIMEOUT(Evaluate(QStringLiteral("window.innerWidth")).toInt(), width, PageTimeout);
}

void TMainFormEngineKeysTest::ctrlWheelZoomIsFollowed()
{
  OpenWindow(FHttp.URL(QStringLiteral("/plain")));
  QCOMPARE(ZoomHint(), QStringLiteral("Lupa: 100 %"));
  // The web view hands its input to an inner widget, its focus proxy; the wheel event has to be
  // sent there to reach the page.
  QWidget *input = FForm->findChild<QWebEngineView *>()->focusProxy();
  QVERIFY(input);
  const QPointF inside(100, 100);
  // An angle delta of 120 is one notch of a common wheel, turned away from the user, with Ctrl
  // held.
  QWheelEvent wheel(inside, input->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(input, &wheel);
  // The engine zooms by itself; the hint follows without a load.
  TRY_VERIFY_WITH_TIMEOUT(Page()->Browser()->ZoomFactor() > 1.0, PageTimeout);
  // The expected text is built from the factor the engine chose, since the size of its wheel step
  // is not the window's to decide. A factor of 1.1 gives "Lupa: 110 %".
  const QString hint = QString::asprintf("Lupa: %.0f %%", Page()->Browser()->ZoomFactor() * 100);
  TRY_COMPARE_WITH_TIMEOUT(ZoomHint(), hint, 5000);
  QVERIFY(!Page()->IsLoading());
  // A step goes on from the level nearest to the engine's factor.
  FForm->Zoom().Step(1);
  QVERIFY(Page()->Browser()->ZoomFactor() > 1.1);
}

void TMainFormEngineKeysTest::fullScreenViewCarriesTheTabsCookies()
{
  OpenWindow(FHttp.URL(QStringLiteral("/cookie")));
  // The tab's own load is the first request. It came without a cookie, and the server's answer to
  // it set one.
  QCOMPARE(FCookies.Snapshot().size(), 1);
  QCOMPARE(FCookies.Snapshot().last(), QString());
  FForm->ExecuteHotKey(hkaFullScreenWindow);
  TfrmFullScreenView *view = nullptr;
  // The view is looked for among the top-level widgets because it is not a child of the main
  // window.
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *found = qobject_cast<TfrmFullScreenView *>(widget))
      view = found;
  QVERIFY(view);
  // Turns null when the view is deleted, which is how the end of the test sees that closing also
  // destroyed it.
  QPointer<TfrmFullScreenView> alive(view);
  QCOMPARE(view->geometry(), FForm->screen()->geometry());
  // The address is loaded anew, logged in as the tab is.
  TRY_COMPARE_WITH_TIMEOUT(FCookies.Snapshot().size(), 2, PageTimeout);
  // The cookie set in answer to the tab's request comes back with the view's request, so both
  // share one cookie store.
  QVERIFY2(FCookies.Snapshot().last().contains(u"stk=prihlasen"), qPrintable(FCookies.Snapshot().last()));

  QWidget *input = nullptr;
  // The inner input widget may not exist yet right after the view opens, so the lookup itself is
  // repeated until it yields one.
  TRY_VERIFY_WITH_TIMEOUT((input = view->findChild<QWebEngineView *>()->focusProxy()) != nullptr, PageTimeout);
  input->setFocus();
  QTest::keyClick(input, Qt::Key_F11);
  TRY_VERIFY(alive.isNull());
  TRY_VERIFY(FForm->isActiveWindow());
  QCOMPARE(FForm->PageCount(), 1);
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TLocalHttpServer http;
  TCookieLog cookies;
  http.Server().Get("/find", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(FindPage, "text/html; charset=utf-8");
  });
  http.Server().Get("/plain", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(PlainPage, "text/html; charset=utf-8");
  });
  http.Server().Get("/cookie", [&cookies](const httplib::Request &req, httplib::Response &res) {
    {
      std::lock_guard<std::mutex> guard(cookies.Lock);
      // Recorded before the answer is sent, so a page that has finished loading already has its
      // entry in the log.
      cookies.Headers << QString::fromStdString(req.get_header_value("Cookie"));
    }
    // Only a request without a cookie is given one, so a second entry containing it proves that
    // the browser sent it back.
    if (!req.has_header("Cookie"))
      res.set_header("Set-Cookie", "stk=prihlasen; Path=/");
    res.set_content(PlainPage, "text/html; charset=utf-8");
  });
  // Answers the program's query for server information locally, with an empty plugin list.
  http.Server().Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(R"({"currentVersion":"1.0.0","runtimeErrorLink":"","plugins":[]})", "application/json");
  });
  http.Start();
  environment.Set("TARVO_MAKER_URL", http.URL(QStringLiteral("/Tarvo/")).toUtf8());

  // Qt requires this attribute before the application object exists; the web engine needs the
  // shared contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  AppParams::SetArguments({QStringLiteral("tarvo")});
  auto engine = std::make_unique<TWebEnvironment>(Folders::BankProfileFolder(0));
  int result = 0;
  {
    // The inner block destroys the test object, with any window and context it still holds, before
    // the engine is released. The engine in turn goes before the application object.
    TMainFormEngineKeysTest test(http, *engine, cookies);
    result = QTest::qExec(&test, argc, argv);
  }
  engine.reset();
  return result;
}

#include "mainform_engine_keys_test.moc"
