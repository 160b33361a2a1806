// The browser tab on the real engine, headless, against local HTTP and HTTPS servers. The HTTPS
// server's certificate comes from a test CA made at start and trusted through the NSS database
// under the temporary HOME.

#include "address/uTarvoRouter.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "browser/uPopupBlockedBar.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QShortcut>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>
#include <httplib.h>

#include <memory>
#include <vector>

namespace {

// Page waits are generous: the engine is slow on a loaded two-core machine.
constexpr int PageTimeout = 30000;

// The charset is named in the header because the bodies hold Czech letters in UTF-8 and the pages
// carry no charset declaration of their own.
void Html(httplib::Response &AResponse, const std::string &ABody)
{
  AResponse.set_content(ABody, "text/html; charset=utf-8");
}

// A loopback port nobody listens on.
int ClosedPort()
{
  // With no port given, the system picks a free one. The number is read before the destructor
  // closes the server, so by the time the caller connects, the connection is refused.
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

// One tab on the real engine and everything it reported.
class TTab {
public:
  // The callbacks are in place before StartBrowser, so nothing reported during start-up is missed.
  // They capture this, so a TTab has to stay where it was made: tests keep it as a local or behind
  // a unique_ptr and do not move it.
  explicit TTab(TWebEnvironment *AEnvironment)
      : Frame(std::make_unique<TBrowserFrame>(nullptr, CreateWebBrowser(AEnvironment)))
  {
    Frame->resize(800, 600);
    // The event comes for the start of a load as well as for its end; counting just the calls that
    // find the frame idle leaves finished loads.
    Frame->OnLoadingStateChanged = [this](TBrowserFrame *frame) {
      if (!frame->IsLoading())
        ++Completions;
    };
    Frame->OnSecurityChanged = [this](TBrowserFrame *frame) {
      SecurityStates.push_back(frame->SecurityState());
    };
    Frame->OnNewWindow = [this](TBrowserFrame *, const QString &url) { NewWindows << url; };
    Frame->OnCloseRequest = [this](TBrowserFrame *) { ++CloseRequests; };
    Frame->OnHotKey = [this](THotKeyAction action) { HotKeys.push_back(action); };
    Frame->OnCanTranslate = [this](TBrowserFrame *) { ++CanTranslateEvents; };
    Frame->OnPluginData = [this](TBrowserFrame *, const QHash<QString, QString> &data) {
      FieldValues = data;
    };
    Frame->show();
    Frame->StartBrowser();
  }

  // True means the load ended, not that it succeeded: the closed port in the HTTPS test also
  // returns true, and the outcome is read from SecurityState and CurrentURL.
  bool Load(const QString &AURL)
  {
    // Taken before Navigate, so a completion that arrives during the call itself still counts.
    const int before = Completions;
    Frame->Navigate(AURL);
    return WaitUntil([&]() { return Completions > before; }, PageTimeout);
  }

  // A timeout carries error code 0 like a success, so Json has to be looked at to tell them apart.
  struct TScriptOutcome {
    int ErrorCode = 0;
    QString Json; // "timeout" when no answer came
  };

  // Runs the script and turns the engine's asynchronous answer into a return value by processing
  // events until it arrives. Other callbacks of the tab can therefore run inside this call.
  TScriptOutcome Run(const QString &AScript)
  {
    // Shared with the callback: an answer that comes after the timeout still writes into live
    // memory, although this function has returned.
    auto outcome = std::make_shared<TScriptOutcome>();
    Frame->Browser()->ExecuteScriptWithResult(AScript, [outcome](int error, const QString &json) {
      *outcome = {error, json};
    });
    // An empty Json marks "no answer yet". This works because a script without a value answers
    // with the text null, as the rows of scriptOutcomes check.
    if (!WaitUntil([&]() { return !outcome->Json.isEmpty(); }, PageTimeout))
      return {0, QStringLiteral("timeout")};
    return *outcome;
  }

  // The script's result as JSON text; "timeout" when none came.
  QString Eval(const QString &AScript) { return Run(AScript).Json; }

  // Gives the page's input field the keyboard, once the page takes keys: a key sent before the
  // page is ready for input is dropped. Shift, which types nothing, is pressed until the page has
  // seen it.
  bool FocusField()
  {
    // Returns false at once when the page has no element with the id "field": the script then
    // throws and its answer is not the expected id.
    QWebEngineView *view = Frame->findChild<QWebEngineView *>();
    Frame->activateWindow();
    view->setFocus();
    // The listener is added before the field takes the focus, and the script ends with the focused
    // element's id. The answer is JSON text, so the id is compared together with its quotes.
    if (Eval(QStringLiteral("window.tarvoShiftSeen = false; document.getElementById('field').addEventListener("
                            "'keydown', function (e) { if (e.key === 'Shift') window.tarvoShiftSeen = true; });"
                            "document.getElementById('field').focus(); document.activeElement.id")) != u"\"field\"")
      return false;
    // Each round presses Shift and then asks the page; presses lost before the page is ready do no
    // harm, as the flag stays true once set. The page's own key handlers see these presses too, so
    // tests that collect keys must expect "Shift" among them.
    return WaitUntil(
        [&]() {
          QTest::keyClick(KeyTarget(), Qt::Key_Shift);
          return Eval(QStringLiteral("window.tarvoShiftSeen")) == u"true";
        },
        PageTimeout);
  }

  // QWebEngineView passes keyboard input to an inner widget, its focus proxy, and synthetic keys
  // have to be sent there to reach the page. It is looked up at each use because the engine may
  // replace it after a navigation.
  QWidget *KeyTarget() const { return Frame->findChild<QWebEngineView *>()->focusProxy(); }

  // A bar that has not been created counts as not shown.
  bool PopupBarShown() const
  {
    const auto *bar = Frame->findChild<TPopupBlockedBar *>();
    return bar && bar->isVisible();
  }

  std::unique_ptr<TBrowserFrame> Frame;
  // Grows with each finished load, failed ones included. Compare it with a value noted earlier,
  // not with a fixed number.
  int Completions = 0;
  // In the order reported. Tests clear it just before the step they examine and then compare the
  // whole list, so a repeated or extra report fails as well as a missing one.
  std::vector<TPageSecurityState> SecurityStates;
  QStringList NewWindows;
  int CloseRequests = 0;
  int CanTranslateEvents = 0;
  std::vector<THotKeyAction> HotKeys;
  QHash<QString, QString> FieldValues;
};

// The open top-level windows of type T (dialogs of a page, questions).
template <class T> QList<T *> VisibleWindows()
{
  // Visibility is checked because a closed dialog can remain in the list of top-level widgets
  // until it is deleted.
  QList<T *> found;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
      found << window;
  return found;
}

// Stands for the desktop's opener of another application's addresses.
class TOutsideOpener : public QObject {
  Q_OBJECT
public Q_SLOTS:
  // Called by name through QDesktopServices::setUrlHandler, so it must remain a slot with this
  // name and a QUrl parameter.
  void Open(const QUrl &AURL) { Opened << AURL.toString(); }

public:
  QStringList Opened;
};

} // namespace

// Runs the tabs of TTab against the two servers that main() starts; Qt Test calls the private
// slots in the order declared, with cleanup() after each test function and data row. The
// environments FBank0 and FBank1 are shared by the tests, and most tests make a tab of their own,
// so page state does not pass between them. FScriptTab is the exception and is reused by the
// script rows. Tabs have to be destroyed before the environment they were made with.
class TBrowserEngineTest : public QObject {
  Q_OBJECT
public:
  TBrowserEngineTest(TTestEnvironment &AEnvironment, TLocalHttpServer &AHttp, TLocalHttpServer &AHttps)
      : FEnvironment(AEnvironment), FHttp(AHttp), FHttps(AHttps)
  {
  }

private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();
  void httpPageIsInsecureUntilTypedInto();
  void httpsPageIsSecureAndFailedLoadIsCertError();
  void mixedContent_data();
  void mixedContent();
  void windowOpenAndCloseReachTheTab();
  void alertEndsWithItsTab();
  void outsideApplicationLinkAsksFirst();
  void pagePrintingAgainAndAgainCanBeStopped();
  void localFileReadsNoOtherLocalFile();
  void printPageStaysInItsTab();
  void webMessageRoundTrip();
  void scriptOutcomes_data();
  void scriptOutcomes();
  void scriptsKeepTheirDeclarations();
  void printDialogGoesWithItsTab();
  void restartOnlyFromTheMakersPages();
  void acceleratorKeyReachesTheTabNotThePage();
  void banksShareNoCookies();

private:
  // The environment and the servers belong to main(), which declares them before the test object,
  // so they outlive it.
  TTestEnvironment &FEnvironment;
  TLocalHttpServer &FHttp;
  TLocalHttpServer &FHttps;
  std::unique_ptr<TWebEnvironment> FBank0;
  std::unique_ptr<TWebEnvironment> FBank1;
  // One tab for the script rows, its page loaded anew for each: a tab's start costs a process.
  std::unique_ptr<TTab> FScriptTab;
};

void TBrowserEngineTest::initTestCase()
{
  // Separate folders give each bank its own storage; banksShareNoCookies relies on this.
  FBank0 = std::make_unique<TWebEnvironment>(FEnvironment.Root() + u"/Cache/Bank0");
  FBank1 = std::make_unique<TWebEnvironment>(FEnvironment.Root() + u"/Cache/Bank1");
  // Both are started before either is waited for, so the two start-ups can overlap.
  FBank0->Start(nullptr);
  FBank1->Start(nullptr);
  TRY_VERIFY(FBank0->IsReady() && FBank1->IsReady());
}

// Runs after failed tests too, so a setting changed by one test, such as BlockMixedContent, does
// not reach the next. The first test gets its defaults from main().
void TBrowserEngineTest::cleanup() { SetDefaultSettings(UserSetup()); }

void TBrowserEngineTest::cleanupTestCase()
{
  // Pages are gone with their tabs; the profiles go last.
  FScriptTab.reset();
  FBank1.reset();
  FBank0.reset();
}

void TBrowserEngineTest::httpPageIsInsecureUntilTypedInto()
{
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/form"))));
  QCOMPARE(tab.Frame->CurrentURL(), FHttp.URL(QStringLiteral("/form")));
  QCOMPARE(tab.Frame->SecurityState(), pssInsecure);
  QVERIFY(tab.Frame->Security().HttpFormInjected());
  // Waited for, not compared at once: whether the page can be translated is reported separately
  // from the end of the load.
  TRY_VERIFY_WITH_TIMEOUT(tab.Frame->CanTranslate(), PageTimeout);

  // The guard was run before this script, so it listens by now.
  QVERIFY(tab.FocusField());
  // Cleared after FocusField, so the list starts with the typing; the Shift presses must not have
  // changed the state by themselves, or the wait below would hide it.
  tab.SecurityStates.clear();
  QTest::keyClicks(tab.KeyTarget(), QStringLiteral("ab"));
  // Two letters are typed, the state is awaited, then a third letter follows. The final list must
  // hold one entry for the three keys: the change is reported once, not per key.
  TRY_COMPARE_WITH_TIMEOUT(tab.Frame->SecurityState(), pssInsecureForm, PageTimeout);
  QTest::keyClicks(tab.KeyTarget(), QStringLiteral("c"));
  // Key input and script calls reach the page on separate channels: wait for the key to land.
  TRY_COMPARE_WITH_TIMEOUT(tab.Eval(QStringLiteral("document.getElementById('field').value")),
                            QStringLiteral("\"abc\""), PageTimeout);
  QCOMPARE(tab.SecurityStates, std::vector<TPageSecurityState>{pssInsecureForm});

  // A page of white space only cannot be translated: reset when its content starts, checked when
  // its document is ready.
  const int before = tab.CanTranslateEvents;
  // CanTranslate is already false after the first of the two events, so the test waits for the
  // second before it checks. With 3 events noted before the load, it waits for 5.
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/blank"))));
  QCOMPARE(tab.Frame->SecurityState(), pssInsecure);
  TRY_VERIFY_WITH_TIMEOUT(tab.CanTranslateEvents >= before + 2, PageTimeout);
  QVERIFY(!tab.Frame->CanTranslate());
}

void TBrowserEngineTest::httpsPageIsSecureAndFailedLoadIsCertError()
{
  // First a good HTTPS page, then a failed HTTP load in the same tab. The failure must show as a
  // certificate error while the address stays that of the page last loaded.
  TTab tab(FBank0.get());
  const QString page = FHttps.URL(QStringLiteral("/"));
  QVERIFY(tab.Load(page));
  QCOMPARE(tab.Frame->SecurityState(), pssSecure);
  QCOMPARE(tab.Frame->CurrentURL(), page);
  QCOMPARE(tab.Frame->GetDocumentTitle(), QStringLiteral("Secure"));

  // The HTTP document is judged against the page still shown: a moment of mixed content.
  tab.SecurityStates.clear();
  // Nothing answers on this port, so the load ends in failure; Load still returns true because the
  // end of loading was reported.
  QVERIFY(tab.Load(QStringLiteral("http://127.0.0.1:%1/").arg(ClosedPort())));
  QCOMPARE(tab.Frame->SecurityState(), pssCertError);
  QCOMPARE(tab.SecurityStates, (std::vector<TPageSecurityState>{pssMixedContent, pssCertError}));
  QCOMPARE(tab.Frame->CurrentURL(), page);
}

void TBrowserEngineTest::mixedContent_data()
{
  QTest::addColumn<bool>("block");
  QTest::newRow("allowed") << false;
  QTest::newRow("blocked") << true;
}

void TBrowserEngineTest::mixedContent()
{
  QFETCH(bool, block);
  // Set before the tab is made, so the tab lives under one setting from its start to its end;
  // cleanup() puts the default back.
  UserSetup().Security.BlockMixedContent = block;
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttps.URL(QStringLiteral("/mixed"))));
  // The page brings no HTTP content of its own, so it starts secure and the changes below come
  // from what the script adds.
  QCOMPARE(tab.Frame->SecurityState(), pssSecure);
  tab.SecurityStates.clear();

  // An HTTP image after the page has loaded: shown either way.
  tab.Eval(QStringLiteral("addImage('%1')").arg(FHttp.URL(QStringLiteral("/i.png"))));
  // addImage returns before the image has arrived, so its outcome is polled from a variable that
  // the page sets in onload or onerror.
  TRY_COMPARE_WITH_TIMEOUT(tab.Eval(QStringLiteral("imageOutcome")), QStringLiteral("\"load\""),
                            PageTimeout);
  QCOMPARE(tab.Frame->SecurityState(), pssMixedContent);
  QCOMPARE(tab.SecurityStates, std::vector<TPageSecurityState>{pssMixedContent});
  QVERIFY(!tab.Frame->Security().MixedContentBlocked());

  // An HTTP script: refused only when mixed content is blocked.
  tab.Eval(QStringLiteral("addScript('%1')").arg(FHttp.URL(QStringLiteral("/s.js"))));
  // The wait ends with either outcome, so a wrong one shows as a difference in the next comparison
  // and not as a timeout.
  TRY_VERIFY_WITH_TIMEOUT(tab.Eval(QStringLiteral("scriptOutcome")) != u"\"\"", PageTimeout);
  QCOMPARE(tab.Eval(QStringLiteral("scriptOutcome")),
           block ? QStringLiteral("\"error\"") : QStringLiteral("\"ran\""));
  QCOMPARE(tab.Frame->Security().MixedContentBlocked(), block);
  // The image already made the state mixed, which gave one report. A script that runs adds none; a
  // refused script adds a second, since MixedContentBlocked changes although the state stays
  // pssMixedContent.
  QCOMPARE(tab.SecurityStates.size(), block ? size_t(2) : size_t(1));
  QCOMPARE(tab.Frame->SecurityState(), pssMixedContent);

  // An HTTP page is still reachable from the HTTPS one.
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/form"))));
  // The setting concerns content inside an HTTPS page; going to an HTTP page as a whole must work
  // in both rows.
  QCOMPARE(tab.Frame->CurrentURL(), FHttp.URL(QStringLiteral("/form")));
  QCOMPARE(tab.Frame->SecurityState(), pssInsecure);
}

void TBrowserEngineTest::windowOpenAndCloseReachTheTab()
{
  // Points the translation address at the local HTTPS server. That server has no /translate page,
  // and none is needed: the test looks at the address handed to OnNewWindow.
  qputenv("TARVO_TRANSLATE_HOST", QStringLiteral("127.0.0.1:%1").arg(FHttps.Port()).toUtf8());
  TTab tab(FBank0.get());
  const QString page = FHttp.URL(QStringLiteral("/opener"));
  QVERIFY(tab.Load(page));
  int afterClose = 0;
  tab.Frame->SetWebMessageHandler(QStringLiteral("afterClose"), wmoAnyPage,
                                  [&](const QJsonObject &, const QString &) { ++afterClose; });

  tab.Frame->TranslatePage();
  TRY_COMPARE_WITH_TIMEOUT(tab.NewWindows.size(), 1, PageTimeout);
  // The page's address is percent-encoded as a whole, with ":" as %3A and "/" as %2F, so it stays
  // a single query value.
  QCOMPARE(tab.NewWindows[0],
           FHttps.URL(u"/translate?u=" + QString::fromLatin1(QUrl::toPercentEncoding(page))));
  qunsetenv("TARVO_TRANSLATE_HOST");

  // A script on its own opens nothing; the tab says so.
  tab.Eval(QStringLiteral("window.open('/popup'); 1"));
  TRY_VERIFY_WITH_TIMEOUT(tab.PopupBarShown(), PageTimeout);
  QCOMPARE(tab.NewWindows.size(), 1);
  // The user's key in the page opens it.
  QVERIFY(tab.FocusField());
  // keyClick sends a lower-case "o", which is what the page's handler compares with.
  QTest::keyClick(tab.KeyTarget(), Qt::Key_O);
  TRY_COMPARE_WITH_TIMEOUT(tab.NewWindows.size(), 2, PageTimeout);
  QCOMPARE(tab.NewWindows[1], FHttp.URL(QStringLiteral("/popup")));
  // The opened address went to OnNewWindow; the tab itself must not have navigated.
  QCOMPARE(tab.Frame->CurrentURL(), page);

  // The page may not close a tab the user opened; the message after its request shows it was seen.
  tab.Eval(QStringLiteral("window.close(); chrome.webview.postMessage({type: 'afterClose'}); 1"));
  TRY_COMPARE_WITH_TIMEOUT(afterClose, 1, PageTimeout);
  QVERIFY(!tab.Frame->CloseRequested());
  QCOMPARE(tab.CloseRequests, 0);
  // One that a page opened, it may.
  tab.Frame->SetOpenedByPage();
  tab.Eval(QStringLiteral("window.close(); 1"));
  TRY_COMPARE_WITH_TIMEOUT(tab.CloseRequests, 1, PageTimeout);
  QVERIFY(tab.Frame->CloseRequested());
}

void TBrowserEngineTest::alertEndsWithItsTab()
{
  // Held by pointer so that the timer's lambda can destroy it while the dialog is open.
  auto tab = std::make_unique<TTab>(FBank0.get());
  QVERIFY(tab->Load(FHttp.URL(QStringLiteral("/form"))));
  // QPointers turn null when their objects are destroyed, which lets the test watch the page and
  // view after the tab is gone.
  QPointer<QWebEnginePage> page = tab->Frame->findChild<QWebEngineView *>()->page();
  QPointer<QWebEngineView> view = tab->Frame->findChild<QWebEngineView *>();
  // The dialog runs a loop of its own: the tab is closed from inside it, as a key or the window's
  // end would close it.
  QString shown;
  bool closedInside = false;
  // The dialog's nested event loop delivers timers, so this one fires while the alert is still
  // running and can act from inside it.
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&]() {
    const QList<QMessageBox *> boxes = VisibleWindows<QMessageBox>();
    // The box may still be listed on a later tick after the tab was destroyed; the check for a
    // null tab keeps the body from running twice.
    if (boxes.isEmpty() || !tab)
      return;
    shown = boxes[0]->text();
    // As rich text the tags would be interpreted; a page's alert must show "<b>" literally.
    QCOMPARE(boxes[0]->textFormat(), Qt::PlainText);
    tab.reset();
    closedInside = true;
  });
  probe.start();
  // setTimeout puts the alert off until the script has ended, so Eval gets its 1 and is not held
  // up by the dialog.
  tab->Eval(QStringLiteral("setTimeout(function () { alert('<b>Pozor</b>'); }, 0); 1"));
  QVERIFY(WaitUntil([&]() { return closedInside; }, PageTimeout));
  probe.stop();
  QCOMPARE(shown, QStringLiteral("<b>Pozor</b>"));
  // The page and its view go once the dialog's loop has returned; nothing is left open.
  TRY_VERIFY_WITH_TIMEOUT(page.isNull() && view.isNull(), PageTimeout);
  QVERIFY(VisibleWindows<QMessageBox>().isEmpty());
}

void TBrowserEngineTest::outsideApplicationLinkAsksFirst()
{
  TOutsideOpener opener;
  // Qt calls the slot by name and does not own the receiver, so the scheme is unregistered again
  // before opener goes out of scope.
  QDesktopServices::setUrlHandler(QStringLiteral("tarvotest"), &opener, "Open");
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/opener"))));
  QVERIFY(tab.FocusField());
  // The user's key follows a link of another application's scheme.
  QTest::keyClick(tab.KeyTarget(), Qt::Key_L);
  QMessageBox *question = nullptr;
  // The lookup stands inside the condition so that each poll searches anew; question is set to the
  // box found by the last one.
  TRY_VERIFY_WITH_TIMEOUT((question = tab.Frame->window()->findChild<QMessageBox *>()) && question->isVisible(),
                          PageTimeout);
  // While the question is open, the address must not have been passed on and the tab must not have
  // navigated.
  QVERIFY(opener.Opened.isEmpty());
  QVERIFY(question->text().contains(u"tarvotest://server/x"));
  QCOMPARE(tab.Frame->CurrentURL(), FHttp.URL(QStringLiteral("/opener")));
  // Cancelled: nothing opens. Agreed: the desktop opens it.
  question->reject();
  TRY_VERIFY_WITH_TIMEOUT(!question->isVisible(), PageTimeout);
  QTest::keyClick(tab.KeyTarget(), Qt::Key_L);
  TRY_VERIFY_WITH_TIMEOUT((question = tab.Frame->window()->findChild<QMessageBox *>()) && question->isVisible(),
                          PageTimeout);
  // The button is found by its visible Czech label, so a changed label means nothing is clicked
  // and the final comparison fails.
  for (QAbstractButton *button : question->buttons())
    if (button->text() == u"Otevřít")
      button->click();
  QDesktopServices::unsetUrlHandler(QStringLiteral("tarvotest"));
  // Exactly one entry after two key presses: the cancelled round added nothing.
  QCOMPARE(opener.Opened, QStringList{QStringLiteral("tarvotest://server/x")});
}

void TBrowserEngineTest::pagePrintingAgainAndAgainCanBeStopped()
{
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/print-loop"))));
  // The first request shows the print dialog.
  TRY_COMPARE_WITH_TIMEOUT(VisibleWindows<QPrintDialog>().size(), 1, PageTimeout);
  // The page calls print() every 50 ms, so the next request follows soon after this dialog closes.
  VisibleWindows<QPrintDialog>().value(0)->reject();
  // The next one asks first.
  TRY_COMPARE_WITH_TIMEOUT(VisibleWindows<QMessageBox>().size(), 1, PageTimeout);
  QVERIFY(VisibleWindows<QPrintDialog>().isEmpty());
  QMessageBox *question = VisibleWindows<QMessageBox>().value(0);
  QCOMPARE(question->text(), QStringLiteral("Tato stránka znovu žádá o tisk."));
  for (QAbstractButton *button : question->buttons())
    if (button->text() == u"Blokovat tisk z této stránky")
      button->click();
  // The page goes on asking; nothing opens any more.
  const int asked = tab.Eval(QStringLiteral("window.printCalls")).toInt();
  // Five more calls at 50 ms apart give at least about a quarter of a second in which a dialog
  // could appear. They also show that the page's timer keeps running and is not stuck in print().
  TRY_VERIFY_WITH_TIMEOUT(tab.Eval(QStringLiteral("window.printCalls")).toInt() >= asked + 5, PageTimeout);
  QVERIFY(VisibleWindows<QPrintDialog>().isEmpty());
  QVERIFY(VisibleWindows<QMessageBox>().isEmpty());
}

void TBrowserEngineTest::localFileReadsNoOtherLocalFile()
{
  const QString folder = FEnvironment.Root() + u"/local";
  QDir().mkpath(folder);
  // The file really exists beside the page, so a refusal cannot be put down to a missing file.
  WriteFileBytes(folder + u"/secret.txt", "tajne");
  // The page records either way of being refused, an error event or an exception from open or
  // send, as "refused". A successful read would give "read:" and the file's text.
  WriteFileBytes(folder + u"/page.html",
                 "<html><head><title>Místní</title></head><body><script>"
                 "window.outcome = '';"
                 "var r = new XMLHttpRequest();"
                 "r.onload = function () { outcome = 'read:' + r.responseText; };"
                 "r.onerror = function () { outcome = 'refused'; };"
                 "try { r.open('GET', 'secret.txt'); r.send(); } catch (e) { outcome = 'refused'; }"
                 "</script></body></html>");
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(QUrl::fromLocalFile(folder + u"/page.html").toString()));
  TRY_VERIFY_WITH_TIMEOUT(tab.Eval(QStringLiteral("window.outcome")) != u"\"\"", PageTimeout);
  QCOMPARE(tab.Eval(QStringLiteral("window.outcome")), QStringLiteral("\"refused\""));
}

void TBrowserEngineTest::printPageStaysInItsTab()
{
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/form"))));
  const QString print = FHttp.URL(QStringLiteral("/app/InspectionProtocolPrintPdf.aspx?id=5"));
  // Noted by hand because the page starts this navigation and Load() is not involved.
  const int before = tab.Completions;
  // No user key precedes this window.open. The same call for /popup is blocked in
  // windowOpenAndCloseReachTheTab; this address must load in the current tab and report no new
  // window.
  tab.Eval(QStringLiteral("window.open('/app/InspectionProtocolPrintPdf.aspx?id=5'); 1"));
  TRY_VERIFY_WITH_TIMEOUT(tab.Completions > before, PageTimeout);
  QCOMPARE(tab.Frame->CurrentURL(), print);
  QVERIFY(tab.NewWindows.isEmpty());

  // Closing is noted in CloseRequested but not passed to OnCloseRequest. An ordinary page in a tab
  // the user opened gets neither.
  tab.Eval(QStringLiteral("window.close(); 1"));
  TRY_VERIFY_WITH_TIMEOUT(tab.Frame->CloseRequested(), PageTimeout);
  QCOMPARE(tab.CloseRequests, 0);
}

void TBrowserEngineTest::webMessageRoundTrip()
{
  TTab tab(FBank0.get());
  const QString page = FHttp.URL(QStringLiteral("/messages"));
  QStringList pings;
  // The handler answers by a toast, so one ping tests both directions. The apostrophe in the text
  // and the Czech letter in the answer check that both survive being placed in a script.
  tab.Frame->SetWebMessageHandler(
      QStringLiteral("ping"), wmoAnyPage, [&pings, &tab](const QJsonObject &message, const QString &source) {
        const QString text = TBrowserFrame::JsonMemberText(message, QStringLiteral("text"));
        pings << text + u' ' + source;
        tab.Frame->ShowToastWebView(text + u" zpět", QStringLiteral("info"), 3);
      });
  QVERIFY(tab.Load(page));
  tab.Eval(QStringLiteral("send(); 1"));

  // The string that looks like JSON is a field message, the object goes to its handler.
  TRY_COMPARE_WITH_TIMEOUT(pings.size(), 1, PageTimeout);
  QCOMPARE(pings[0], u"it's " + page);
  TRY_COMPARE_WITH_TIMEOUT(tab.FieldValues.value(QStringLiteral("vin")), QStringLiteral("TMB"), PageTimeout);
  // The values reach the callback and are also kept by the frame; both must agree.
  QCOMPARE(tab.Frame->FieldValues().value(QStringLiteral("vin")), QStringLiteral("TMB"));

  // The answer comes back into the page.
  TRY_VERIFY_WITH_TIMEOUT(tab.Eval(QStringLiteral("toasts.length")) == u"1", PageTimeout);
  // The page's showToast joins its three arguments with "|", so the text, the kind and the 3 can
  // be checked in one string.
  QCOMPARE(tab.Eval(QStringLiteral("toasts[0]")), QStringLiteral("\"it's zpět|info|3\""));
}

void TBrowserEngineTest::scriptOutcomes_data()
{
  QTest::addColumn<QString>("page");
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("errorCode");
  QTest::addColumn<QString>("json");
  // Copied to an int because Qt Test requires a value's type to match its column exactly.
  const int threw = ScriptErrorCode;
  // Ten scripts on two pages give twenty rows, named for example "/form value". /strict forbids
  // eval and inline scripts, and the program's scripts must still give the same results there.
  for (const char *page : {"/form", "/strict"}) {
    const auto row = [page](const char *AName) -> QTestData & { return QTest::addRow("%s %s", page, AName); };
    row("value") << page << "1 + 1" << 0 << "2";
    row("text") << page << "document.title" << 0 << (qstrcmp(page, "/form") == 0 ? "\"Form\"" : "\"Strict\"");
    row("null") << page << "null" << 0 << "null";
    // A script without a value and one that yields null both answer "null", and so does a failed
    // one; the error code is what tells failure apart.
    row("nothing") << page << "undefined" << 0 << "null";
    row("statements") << page << "var tarvoTwice = 5; tarvoTwice * 2;" << 0 << "10";
    // Anything appended to the script on its last line would be swallowed by this comment and
    // break it.
    row("closing line comment") << page << "'x' // the end" << 0 << "\"x\"";
    row("throws an error") << page << "throw new Error('no')" << threw << "null";
    row("throws null") << page << "throw null" << threw << "null";
    row("fails while running") << page << "null.member" << threw << "null";
    // The value reached before the failure must not leak out as the result.
    row("fails after a value") << page << "1; tarvoUndefinedFunction()" << threw << "null";
  }
}

void TBrowserEngineTest::scriptOutcomes()
{
  QFETCH(QString, page);
  QFETCH(QString, script);
  QFETCH(int, errorCode);
  QFETCH(QString, json);
  if (!FScriptTab)
    FScriptTab = std::make_unique<TTab>(FBank0.get());
  TTab &tab = *FScriptTab;
  // Loading the page again gives each row a fresh global scope, so names declared by an earlier
  // row are gone.
  QVERIFY(tab.Load(FHttp.URL(page)));
  const TTab::TScriptOutcome outcome = tab.Run(script);
  QCOMPARE(outcome.Json, json);
  QCOMPARE(outcome.ErrorCode, errorCode);
}

void TBrowserEngineTest::scriptsKeepTheirDeclarations()
{
  TTab tab(FBank0.get());
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/form"))));
  // One declaration of each kind. In plain global scripts, repeating the let would be a syntax
  // error, which is why the second run at the end matters.
  const QString declare = QStringLiteral("function tarvoLater() { return 7; } var tarvoKept = 3; let tarvoOnce = 1;");
  QCOMPARE(tab.Run(declare).ErrorCode, 0);
  // Functions and variables stay for the next script, as in a page's own script.
  QCOMPARE(tab.Eval(QStringLiteral("tarvoLater() + tarvoKept")), QStringLiteral("10"));
  // A global var is also a property of window; one kept inside a function or an eval of its own
  // would not be.
  QCOMPARE(tab.Eval(QStringLiteral("window.tarvoKept")), QStringLiteral("3"));
  // Running it again is no error.
  QCOMPARE(tab.Run(declare).ErrorCode, 0);
}

void TBrowserEngineTest::printDialogGoesWithItsTab()
{
  auto tab = std::make_unique<TTab>(FBank0.get());
  QVERIFY(tab->Load(FHttp.URL(QStringLiteral("/form"))));
  // The page asks; the call returns while the dialog is open.
  QCOMPARE(tab->Eval(QStringLiteral("window.print(); 1")), QStringLiteral("1"));
  TRY_COMPARE_WITH_TIMEOUT(VisibleWindows<QPrintDialog>().size(), 1, PageTimeout);
  // Watches the dialog's life: it must become null with the tab below, and again after the cancel.
  QPointer<QPrintDialog> dialog = VisibleWindows<QPrintDialog>().value(0);
  // Asked again while it is open: still one dialog.
  tab->Frame->Browser()->ShowPrintUI();
  QCOMPARE(VisibleWindows<QPrintDialog>().size(), 1);

  tab.reset();
  // Checked before events are processed: the dialog must be destroyed together with the tab, not
  // some time later.
  QVERIFY(dialog.isNull());
  // Gives a late print request the chance to open a dialog, so that the next check would catch it.
  QCoreApplication::processEvents();
  QVERIFY(VisibleWindows<QPrintDialog>().isEmpty());

  // Cancelled, the dialog goes and a later request opens a new one.
  TTab other(FBank0.get());
  QVERIFY(other.Load(FHttp.URL(QStringLiteral("/form"))));
  other.Frame->Browser()->ShowPrintUI();
  TRY_COMPARE_WITH_TIMEOUT(VisibleWindows<QPrintDialog>().size(), 1, PageTimeout);
  dialog = VisibleWindows<QPrintDialog>().value(0);
  dialog->reject();
  // Waits for the deletion, not just for the dialog to hide, before printing is asked for again.
  TRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), PageTimeout);
  other.Frame->Browser()->ShowPrintUI();
  TRY_COMPARE_WITH_TIMEOUT(VisibleWindows<QPrintDialog>().size(), 1, PageTimeout);
}

void TBrowserEngineTest::restartOnlyFromTheMakersPages()
{
  int restarts = 0;
  TTab tab(FBank0.get());
  tab.Frame->RestartProgram = [&restarts]() { ++restarts; };

  // This page comes from the plain HTTP server, so its request must be ignored; the identical
  // message from the settings page must count.
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/messages"))));
  tab.Eval(QStringLiteral("window.chrome.webview.postMessage('restart'); 1"));
  // Resolves to the settings page of the HTTPS server, which main() set as the maker's address.
  QVERIFY(tab.Load(TarvoRouter().Resolve(QStringLiteral("tarvo://settings"))));
  QCOMPARE(tab.Frame->SecurityState(), pssSecure);
  tab.Eval(QStringLiteral("chrome.webview.postMessage('restart'); 1"));
  TRY_COMPARE_WITH_TIMEOUT(restarts, 1, PageTimeout);
  // The other page's message would have come first: messages keep their order.
  QCOMPARE(restarts, 1);
}

void TBrowserEngineTest::acceleratorKeyReachesTheTabNotThePage()
{
  TTab tab(FBank0.get());
  // action is filled in on each call, even when the answer is false, so the return value decides
  // whether it applies.
  tab.Frame->FindHotKey = [](int key, int modifiers, THotKeyAction &action) {
    action = hkaNewTab;
    return key == 0x54 && modifiers == kmCtrl;
  };
  int shortcuts = 0;
  // A competing shortcut for the same keys on the frame. It must stay silent, or one key press
  // would be handled twice.
  QShortcut shortcut(QKeySequence(QStringLiteral("Ctrl+T")), tab.Frame.get());
  QObject::connect(&shortcut, &QShortcut::activated, [&shortcuts]() { ++shortcuts; });
  QStringList keys;
  tab.Frame->SetWebMessageHandler(QStringLiteral("key"), wmoAnyPage,
                                  [&keys](const QJsonObject &message, const QString &) {
                                    keys << TBrowserFrame::JsonMemberText(message, QStringLiteral("key"));
                                  });
  QVERIFY(tab.Load(FHttp.URL(QStringLiteral("/form"))));
  QVERIFY(tab.FocusField());

  QTest::keyClick(tab.KeyTarget(), Qt::Key_T, Qt::ControlModifier);
  // The plain "a" serves as a marker: keys arrive in order, so once it is seen, a Ctrl+T passed to
  // the page would be in the list already.
  QTest::keyClick(tab.KeyTarget(), Qt::Key_A);
  TRY_VERIFY_WITH_TIMEOUT(keys.contains(QStringLiteral("a")), PageTimeout);
  // The focus that went into the page closed the menus first.
  QCOMPARE(tab.HotKeys, (std::vector<THotKeyAction>{hkaHideMenu, hkaNewTab}));
  // The list is searched, not compared as a whole, because the Shift presses of FocusField are in
  // it too.
  QVERIFY2(!keys.contains(QStringLiteral("t")) && !keys.contains(QStringLiteral("T")),
           qPrintable(keys.join(u',')));
  QCOMPARE(shortcuts, 0);
  QCOMPARE(tab.Eval(QStringLiteral("document.getElementById('field').value")), QStringLiteral("\"a\""));
}

void TBrowserEngineTest::banksShareNoCookies()
{
  TTab bank0(FBank0.get());
  QVERIFY(bank0.Load(FHttp.URL(QStringLiteral("/set-cookie"))));
  TTab sameBank(FBank0.get());
  QVERIFY(sameBank.Load(FHttp.URL(QStringLiteral("/echo-cookie"))));
  // Shows that the cookie was stored and is sent by another tab of the same bank; without this,
  // the empty answer for the other bank would prove nothing.
  QCOMPARE(sameBank.Frame->GetDocumentTitle(), QStringLiteral("cookie:session=bank0"));
  TTab bank1(FBank1.get());
  QVERIFY(bank1.Load(FHttp.URL(QStringLiteral("/echo-cookie"))));
  QCOMPARE(bank1.Frame->GetDocumentTitle(), QStringLiteral("cookie:"));
}

namespace {

// Each page serves particular tests, and its ids, titles and script names are used there by name.
// Pages for keyboard tests need an input with the id "field" for FocusField.
void AddHttpPages(httplib::Server &AServer)
{
  AServer.Get("/form", [](const httplib::Request &, httplib::Response &res) {
    // Each key press is reported to the program as a message of type "key", which is how the
    // accelerator test learns what reached the page.
    Html(res, "<html><head><title>Form</title></head><body><p>Vyplňte formulář</p><input id='field'>"
              "<script>document.addEventListener('keydown', function (e) {"
              " chrome.webview.postMessage({type: 'key', key: e.key}); });</script></body></html>");
  });
  AServer.Get("/blank", [](const httplib::Request &, httplib::Response &res) {
    Html(res, "<html><head><title>Blank</title></head><body>  \n\t  </body></html>");
  });
  // Scripts of its own only: no eval, no inline scripts.
  AServer.Get("/strict", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("Content-Security-Policy", "script-src 'self'");
    Html(res, "<html><head><title>Strict</title></head><body>Přísná stránka</body></html>");
  });
  AServer.Get("/popup", [](const httplib::Request &, httplib::Response &res) { Html(res, "<p>popup</p>"); });
  // The user's "o" opens a window, "l" follows a link of another application.
  AServer.Get("/opener", [](const httplib::Request &, httplib::Response &res) {
    Html(res, "<html><head><title>Opener</title></head><body><input id='field'>"
              "<a id='outside' href='tarvotest://server/x'>x</a><script>"
              "document.addEventListener('keydown', function (e) {"
              " if (e.key === 'o') window.open('/popup');"
              " if (e.key === 'l') document.getElementById('outside').click(); });</script></body></html>");
  });
  AServer.Get("/print-loop", [](const httplib::Request &, httplib::Response &res) {
    // The counter goes up before print() is called, so requests that are blocked are counted too.
    Html(res, "<html><head><title>Tisk</title></head><body><script>window.printCalls = 0;"
              "setInterval(function () { ++window.printCalls; window.print(); }, 50);</script></body></html>");
  });
  AServer.Get("/app/InspectionProtocolPrintPdf.aspx", [](const httplib::Request &, httplib::Response &res) {
    Html(res, "<html><head><title>Print</title></head><body>Tisk</body></html>");
  });
  AServer.Get("/messages", [](const httplib::Request &, httplib::Response &res) {
    // The first message is a string that holds JSON, the second a real object; the program has to
    // tell the two apart.
    Html(res,
         "<html><body>Zprávy<script>"
         "window.toasts = [];"
         "function showToast(m, t, d) { toasts.push(m + '|' + t + '|' + d); }"
         "function send() {"
         " chrome.webview.postMessage('{\"type\":\"fieldChanged\",\"logicalId\":\"vin\",\"value\":\"TMB\"}');"
         " window.chrome.webview.postMessage({type: 'ping', text: \"it's\"}); }"
         "</script></body></html>");
  });
  AServer.Get("/set-cookie", [](const httplib::Request &, httplib::Response &res) {
    res.set_header("Set-Cookie", "session=bank0; Max-Age=3600; Path=/");
    Html(res, "<title>set</title>");
  });
  AServer.Get("/echo-cookie", [](const httplib::Request &req, httplib::Response &res) {
    // The Cookie header is put into the title, so a test can read it with GetDocumentTitle and
    // needs no script. Without a cookie the title is just "cookie:".
    Html(res, "<title>cookie:" + req.get_header_value("Cookie") + "</title>");
  });
  AServer.Get("/i.png", [](const httplib::Request &, httplib::Response &res) {
    // Has to be an image the engine can decode: otherwise onerror would fire and the mixed content
    // test would read "error" in place of "load".
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99,
        0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end.
    res.set_content(reinterpret_cast<const char *>(png), sizeof(png), "image/png");
  });
  AServer.Get("/s.js", [](const httplib::Request &, httplib::Response &res) {
    // Leaves its mark by running; when it is refused, the page's onerror handler sets the outcome
    // instead.
    res.set_content("window.scriptOutcome = 'ran';", "text/javascript");
  });
}

void AddHttpsPages(httplib::Server &AServer)
{
  AServer.Get("/", [](const httplib::Request &, httplib::Response &res) {
    Html(res, "<html><head><title>Secure</title></head><body>Zabezpečeno</body></html>");
  });
  AServer.Get("/mixed", [](const httplib::Request &, httplib::Response &res) {
    // The handlers are attached before src is set, so no outcome can be missed. The HTTP addresses
    // come from the test, since the server's port is not known to the page.
    Html(res,
         "<html><head><title>Mixed</title></head><body>Smíšený obsah<script>"
         "window.imageOutcome = ''; window.scriptOutcome = '';"
         "function addImage(src) { var i = new Image();"
         " i.onload = function () { imageOutcome = 'load'; }; i.onerror = function () { imageOutcome = "
         "'error'; };"
         " i.src = src; document.body.appendChild(i); }"
         "function addScript(src) { var s = document.createElement('script');"
         " s.onerror = function () { scriptOutcome = 'error'; }; s.src = src; document.body.appendChild(s); }"
         "</script></body></html>");
  });
  AServer.Get("/Tarvo/settings.html", [](const httplib::Request &, httplib::Response &res) {
    Html(res, "<html><head><title>Nastavení</title></head><body>Nastavení</body></html>");
  });
}

} // namespace

int main(int argc, char **argv)
{
  // Folders, HOME (and so the engine's certificate store) before the engine starts.
  TTestEnvironment environment;
  const QString certificates = environment.Root() + u"/pki";
  // Stops here with exit code 1, since without a trusted certificate the HTTPS pages could not
  // load as secure.
  if (const QString error = MakeTrustedCertificate(certificates, environment.Home()); !error.isEmpty()) {
    qCritical("test CA: %s", qPrintable(error));
    return 1;
  }
  TLocalHttpServer http;
  // Pages are registered before the server starts, so no request can come in ahead of its handler.
  AddHttpPages(http.Server());
  http.Start();
  TLocalHttpServer https(certificates + u"/server.crt", certificates + u"/server.key");
  AddHttpsPages(https.Server());
  https.Start();
  // The maker's pages are the HTTPS server's, for the checks of who may send what.
  environment.Set("TARVO_MAKER_URL", https.URL(QStringLiteral("/Tarvo/")).toUtf8());

  // Qt WebEngine needs shared OpenGL contexts, and the attribute has an effect only when set
  // before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  SetDefaultSettings(UserSetup());
  // Declared last and so destroyed first, ahead of the application and the servers it uses.
  TBrowserEngineTest test(environment, http, https);
  // Returns the number of failed tests, so the process ends with 0 when all passed.
  return QTest::qExec(&test, argc, argv);
}

#include "browser_engine_test.moc"
