// The page commands on the real engine against a local server: the link menu of a right click
// opens the link in a new tab and copies its address, an image is saved with the program's own
// cookie-free request (and a failed one leaves the chosen file alone), print to PDF (also from a
// window that closes meanwhile), print of a selection on one page, and the link-address bubble.

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "commands/uMainActions.h"
#include "commands/uPageCommands.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "ui/uBaseMenuForm.h"
#include "ui/uMenuItemPanel.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Every test here opens its own window through OpenPage, drives it with mouse events, program
// actions or scripts run in the page, and then waits for the engine's answer. The server's
// handlers run outside the test's thread, so the two meet in locked objects: Images records what
// was asked for, and SlowPage decides when one answer may leave. The server and the engine belong
// to main and serve all the tests, while init and cleanup build and drop the context and the
// window around each one.
constexpr int PageTimeout = 30000;

// The same bytes are served as /img.png and later compared with the saved file, so a saved copy
// has to match byte for byte, not merely look alike.
QByteArray ImagePng()
{
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(QColor(0x12, 0x34, 0x56));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// The image requests as the server saw them: "UA|Cookie".
struct TImageRequests {
  // Add runs on a server thread while the test reads through All, which hands out a copy made
  // under the lock.
  std::mutex Lock;
  QStringList Seen;
  void Add(const httplib::Request &ARequest)
  {
    std::lock_guard<std::mutex> guard(Lock);
    // A header that was not sent reads as an empty string, so a request without cookies ends in a
    // bare "|".
    Seen << QString::fromStdString(ARequest.get_header_value("User-Agent") + "|" +
                                   ARequest.get_header_value("Cookie"));
  }
  QStringList All()
  {
    std::lock_guard<std::mutex> guard(Lock);
    return Seen;
  }
};

// Nothing clears this list between tests, so a test that counts requests has to note the size
// first and look only at what follows.
TImageRequests Images;
const QByteArray Png = ImagePng();

// Holds the slow page's answer until the test lets it go, so the page is still loading for as long
// as the test looks at it.
struct TSlowPageGate {
  std::mutex Lock;
  std::condition_variable Released;
  // The gate starts open, so /slow answers at once unless a test has closed it.
  bool Open = true;

  void Set(bool AOpen)
  {
    std::lock_guard<std::mutex> guard(Lock);
    Open = AOpen;
    Released.notify_all();
  }
  void Wait()
  {
    std::unique_lock<std::mutex> guard(Lock);
    // The condition is tested before the first sleep and after each wake-up, so a gate opened
    // earlier is not missed. The 60 seconds are twice PageTimeout: the gate outlasts a test's
    // wait, yet a server thread cannot hang on it forever.
    Released.wait_for(guard, std::chrono::seconds(60), [this]() { return Open; });
  }
};

TSlowPageGate SlowPage;

void AddPages(httplib::Server &AServer)
{
  AServer.Get("/page", [](const httplib::Request &, httplib::Response &response) {
    std::string long_text;
    // 120 paragraphs make the page longer than one printed sheet, which the selection test needs
    // for its comparison.
    for (int i = 0; i < 120; ++i)
      long_text += "<p>Odstavec " + std::to_string(i) + " dlouhé stránky, která se tiskne na několik stran.</p>";
    // The cookie comes with the page itself, so the browser already holds it when it asks for the
    // image.
    response.set_header("Set-Cookie", "session=abc; Path=/");
    // The link and the image have fixed sizes and the body has no margin, so the points the tests
    // click do not depend on fonts or on the image having arrived.
    response.set_content("<!doctype html><html><head><meta charset=utf-8><title>Stránka</title></head>"
                         "<body style='margin:0'>"
                         "<a id=link href='/target' style='display:block;width:300px;height:40px'>Odkaz</a>"
                         "<img id=img src='/img.png' style='display:block;width:120px;height:90px'>"
                         "<p id=sel>Vybraný kousek textu</p>" +
                             long_text + "</body></html>",
                         "text/html; charset=utf-8");
  });
  AServer.Get("/target", [](const httplib::Request &, httplib::Response &response) {
    response.set_content("<!doctype html><title>Cíl</title><p>cíl", "text/html; charset=utf-8");
  });
  AServer.Get("/img.png", [](const httplib::Request &request, httplib::Response &response) {
    Images.Add(request);
    response.set_content(Png.toStdString(), "image/png");
  });
  AServer.Get("/slow", [](const httplib::Request &, httplib::Response &response) {
    SlowPage.Wait();
    response.set_content("<!doctype html><title>Pomalá</title><p>pomalá", "text/html; charset=utf-8");
  });
  AServer.Get("/missing.png", [](const httplib::Request &, httplib::Response &response) {
    response.status = 404;
    // The error answer has a body on purpose: had it been written to the chosen file, the file's
    // content would show it.
    response.set_content("not here", "text/plain");
  });
}

// Counts page objects in the raw bytes. The lookahead leaves out the page tree, so one "/Type
// /Pages" and three "/Type /Page" give 3. It relies on these objects standing uncompressed in the
// file.
int PdfPages(const QByteArray &APdf)
{
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
  return int(QString::fromLatin1(APdf).count(page));
}

} // namespace

class TPageCommandsEngineTest : public QObject {
  Q_OBJECT
public:
  // Both references are only borrowed; main keeps the server and the engine alive longer than the
  // test object.
  TPageCommandsEngineTest(TLocalHttpServer &AHttp, TWebEnvironment &AEngine) : FHttp(AHttp), FEngine(AEngine) {}

private Q_SLOTS:
  void init();
  void cleanup();
  void linkMenuOpensTheLinkInANewTabAndCopiesIt();
  void imageIsSavedWithoutThePagesCookies();
  void printToPdfWritesAPdf();
  void closingTheWindowWhilePrintingToPdfKeepsThePdf();
  void printSelectionPrintsOnlyTheSelection();
  void hoveredLinkShowsInTheBubble();
  void aSlowPageShowsItsHostInTheBubbleWhileItLoads();

private:
  QString URL(const char *APath) const { return FHttp.URL(QString::fromLatin1(APath)); }
  // A window with one tab that has loaded /page.
  void OpenPage();
  TBrowserFrame *Active() const;
  // The web view passes its input to an inner widget, its focus proxy, so simulated mouse events
  // have to be sent there.
  QWidget *PageWidget() const { return Active()->findChild<QWebEngineView *>()->focusProxy(); }
  QVariant Run(const QString &AScript);
  // The centre of the element in the page widget.
  QPoint Centre(const char *AId);
  TfrmBaseMenu *RightClick(const char *AId);
  TMenuItemPanel *Row(const TfrmBaseMenu *AMenu, const QString &AText);
  // Waits for the print dialog and prints to a PDF file.
  void PrintDialogToPdf(const QString &AFile);

  TLocalHttpServer &FHttp;
  TWebEnvironment &FEngine;
  std::unique_ptr<TProcessContext> FContext;
  // Built on *FContext and declared after it, so it is also destroyed first when the members go.
  std::unique_ptr<TMainForm> FForm;
  // One folder serves all the tests, so files stay from one test to the next and each test needs
  // file names of its own.
  QTemporaryDir FDir;
  QStringList FMessages;
};

void TPageCommandsEngineTest::init()
{
  // The settings are shared by the whole process; resetting them here keeps one test's changes
  // from the next, and comes before the context is built.
  SetDefaultSettings(UserSetup());
  UserSetup().General.StartPosition = {false, 30, 30, 1100, 800};
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
  FMessages.clear();
}

void TPageCommandsEngineTest::cleanup()
{
  // Opened first, because a test that failed with the gate closed would leave a server thread
  // waiting.
  SlowPage.Set(true);
  FForm.reset();
  // What the window left for deletion goes before the stores it may still reach.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
}

void TPageCommandsEngineTest::OpenPage()
{
  FForm = std::make_unique<TMainForm>(*FContext, nullptr, URL("/page"));
  FForm->show();
  FForm->activateWindow();
  QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  // The null check comes first, as the tab may not be there yet. The address is checked too, since
  // a tab that has not begun to load is not loading either.
  TRY_VERIFY_WITH_TIMEOUT(Active() && !Active()->IsLoading() && Active()->CurrentURL() == URL("/page"), PageTimeout);
  // Once the image is complete, its request is in Images, so a test can count from there.
  TRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("document.getElementById('img').complete")).toBool(), PageTimeout);
  // Stands in for the file dialog: a suggested "img.png" becomes "chosen-img.png" in the test's
  // folder, and a suggestion with no file name becomes just "chosen-".
  FForm->PageCommands()->GetSaveFileName = [this](const QString &, const QString &name, const QString &) {
    return FDir.filePath(QStringLiteral("chosen-") + QFileInfo(name).fileName());
  };
  FForm->PageCommands()->ShowMessage = [this](const QString &text) { FMessages << text; };
}

TBrowserFrame *TPageCommandsEngineTest::Active() const
{
  // Looks the frame up anew at each call, so the result follows the tab in front; null while there
  // is no page.
  const auto *pages = FForm->findChild<QStackedWidget *>(QStringLiteral("PageControl1"));
  return pages && pages->currentWidget() ? pages->currentWidget()->findChild<TBrowserFrame *>() : nullptr;
}

QVariant TPageCommandsEngineTest::Run(const QString &AScript)
{
  std::optional<QString> result;
  Active()->Browser()->ExecuteScriptWithResult(AScript, [&](int, const QString &json) { result = json; });
  if (!WaitUntil([&]() { return result.has_value(); }, PageTimeout))
    return {};
  // The answer is wrapped in an array so that a bare value parses as a document: true becomes
  // [true], and its first element is the result. An object comes out as a map.
  return QJsonDocument::fromJson(("[" + *result + "]").toUtf8()).array().at(0).toVariant();
}

QPoint TPageCommandsEngineTest::Centre(const char *AId)
{
  // The coordinates are relative to the visible part of the page. Unscrolled, the 300 by 40 link
  // gives (150, 20), and the 120 by 90 image below it gives (60, 85).
  const QVariantMap box =
      Run(QStringLiteral("(function(){const r=document.getElementById('%1').getBoundingClientRect();"
                         "return {x:r.left+r.width/2, y:r.top+r.height/2};})()")
              .arg(QString::fromLatin1(AId)))
          .toMap();
  return QPoint(box.value(QStringLiteral("x")).toInt(), box.value(QStringLiteral("y")).toInt());
}

TfrmBaseMenu *TPageCommandsEngineTest::RightClick(const char *AId)
{
  const QPoint at = Centre(AId);
  QTest::mouseMove(PageWidget(), at);
  QTest::mousePress(PageWidget(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(PageWidget(), Qt::RightButton, Qt::NoModifier, at);
  // The menu appears only after the engine has handled the click, so it is waited for. A time-out
  // and a menu of another class both return null, which callers check once.
  if (!WaitUntil([this]() { return Active()->ContextMenu; }, PageTimeout))
    return nullptr;
  return qobject_cast<TfrmBaseMenu *>(Active()->ContextMenu.data());
}

TMenuItemPanel *TPageCommandsEngineTest::Row(const TfrmBaseMenu *AMenu, const QString &AText)
{
  // The text must match exactly; items without a text label are passed over, and null means no
  // such row.
  for (TMenuItemPanel *item : AMenu->Items())
    if (item->TextLabel() && item->TextLabel()->text() == AText)
      return item;
  return nullptr;
}

void TPageCommandsEngineTest::PrintDialogToPdf(const QString &AFile)
{
  QPrintDialog *dialog = nullptr;
  QVERIFY(WaitUntil(
      [&]() {
        for (QWidget *widget : QApplication::allWidgets())
          if ((dialog = qobject_cast<QPrintDialog *>(widget)) && dialog->isVisible())
            return true;
        // A print dialog that exists but is hidden may have been the last one cast, so the pointer
        // is cleared before the next try.
        dialog = nullptr;
        return false;
      },
      PageTimeout));
  dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
  dialog->printer()->setOutputFileName(AFile);
  // Accepted as it stands: the dialog's own fields would put their printer back.
  dialog->done(QDialog::Accepted);
}

void TPageCommandsEngineTest::linkMenuOpensTheLinkInANewTabAndCopiesIt()
{
  OpenPage();
  TfrmBaseMenu *menu = RightClick("link");
  QVERIFY(menu);
  QCOMPARE(menu->objectName(), QStringLiteral("frmLinkContextMenu"));
  QTest::mouseClick(Row(menu, QStringLiteral("Otevřít odkaz na nové kartě")), Qt::LeftButton, Qt::NoModifier,
                    QPoint(40, 10));
  // Checked without waiting: the tab has to exist when the click returns, and only its loading may
  // take longer.
  QCOMPARE(FForm->PageCount(), 2);
  TRY_VERIFY_WITH_TIMEOUT(Active() && Active()->CurrentURL() == URL("/target") && !Active()->IsLoading(),
                           PageTimeout);
  QCOMPARE(Active()->GetDocumentTitle(), QStringLiteral("Cíl"));

  // Back to the page: the link's address to the clipboard.
  FForm->ActivateTabByIndex(0);
  TRY_VERIFY(Active()->CurrentURL() == URL("/page"));
  // Emptied so that text left from before cannot pass for the copied address.
  QApplication::clipboard()->clear();
  menu = RightClick("link");
  QVERIFY(menu);
  QTest::mouseClick(Row(menu, QStringLiteral("Kopírovat adresu odkazu")), Qt::LeftButton, Qt::NoModifier,
                    QPoint(40, 10));
  QCOMPARE(QApplication::clipboard()->text(), URL("/target"));
}

void TPageCommandsEngineTest::imageIsSavedWithoutThePagesCookies()
{
  OpenPage();
  // The page's own request for the image carried its cookie.
  const QStringList seen = Images.All();
  // The "|" in the suffix makes session=abc the whole Cookie header. Without this check, the empty
  // cookie below would prove little, as the page might never have had one.
  QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const QString &s) { return s.endsWith(u"|session=abc"); }));
  const qsizetype before = Images.All().size();
  TfrmBaseMenu *menu = RightClick("img");
  QVERIFY(menu);
  QCOMPARE(menu->objectName(), QStringLiteral("frmImageContextMenu"));
  QTest::mouseClick(Row(menu, QStringLiteral("Uložit obrázek jako...")), Qt::LeftButton, Qt::NoModifier,
                    QPoint(40, 10));
  TRY_COMPARE_WITH_TIMEOUT(FMessages, QStringList{QStringLiteral("Obrázek uložen.")}, PageTimeout);
  QCOMPARE(ReadFileBytes(FDir.filePath(QStringLiteral("chosen-img.png"))), Png);
  // Exactly one new request is allowed, under the program's own agent name and with nothing after
  // the "|".
  QCOMPARE(Images.All().mid(before), QStringList{QStringLiteral("MyApp|")});

  // A failed download leaves the file the user chose as it was.
  const QString existing = FDir.filePath(QStringLiteral("chosen-missing.png"));
  WriteFileBytes(existing, "keep me");
  // Called directly, as the page has no image with this address to click on.
  FForm->PageCommands()->SaveImage(URL("/missing.png"));
  // The message of the successful save is still in the list, so the failure makes it two.
  TRY_COMPARE_WITH_TIMEOUT(FMessages.size(), 2, PageTimeout);
  QCOMPARE(FMessages.last(), QStringLiteral("Stažení obrázku selhalo."));
  QCOMPARE(ReadFileBytes(existing), QByteArray("keep me"));
}

void TPageCommandsEngineTest::printToPdfWritesAPdf()
{
  OpenPage();
  FForm->Actions()->actPrintToPDF->trigger();
  const QString file = FDir.filePath(QStringLiteral("chosen-"));
  TRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, PageTimeout);
  // "%%EOF" closes a PDF, so waiting for it keeps the test from judging a half-written file.
  TRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(file).contains("%%EOF"), PageTimeout);
  QVERIFY(ReadFileBytes(file).startsWith("%PDF-"));
}

void TPageCommandsEngineTest::closingTheWindowWhilePrintingToPdfKeepsThePdf()
{
  // The engine crashed on its next print when a page went while printing; the file was lost.
  for (const char *name : {"first.pdf", "second.pdf"}) {
    OpenPage();
    const QString file = FDir.filePath(QString::fromLatin1(name));
    Active()->PrintToPDF(file);
    // The window goes straight after the request, so the file has to be finished without it. The
    // second round then prints on the same engine.
    FForm.reset();
    TRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(file).contains("%%EOF"), PageTimeout);
    QVERIFY(ReadFileBytes(file).startsWith("%PDF-"));
  }
}

void TPageCommandsEngineTest::printSelectionPrintsOnlyTheSelection()
{
  OpenPage();
  const QString whole = FDir.filePath(QStringLiteral("whole.pdf"));
  Active()->Print();
  PrintDialogToPdf(whole);
  TRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(whole).contains("%%EOF"), PageTimeout);
  // Shows that the unselected page needs several sheets, so the single page below can only come
  // from the selection.
  QVERIFY(PdfPages(ReadFileBytes(whole)) > 1);

  Run(QStringLiteral("window.getSelection().selectAllChildren(document.getElementById('sel')); true"));
  const QString selection = FDir.filePath(QStringLiteral("selection.pdf"));
  FForm->Actions()->actPagePrintSelected->trigger();
  PrintDialogToPdf(selection);
  TRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(selection).contains("%%EOF"), PageTimeout);
  QCOMPARE(PdfPages(ReadFileBytes(selection)), 1);
  // The copy has left the page again.
  TRY_COMPARE_WITH_TIMEOUT(Run(QStringLiteral("document.querySelectorAll('.printSelection').length")).toInt(), 0,
                            PageTimeout);
}

void TPageCommandsEngineTest::hoveredLinkShowsInTheBubble()
{
  OpenPage();
  // The page must be told of the pointer through its own widget; the bubble is then looked up on
  // each try, as it may not exist yet.
  QTest::mouseMove(PageWidget(), Centre("link"));
  QLabel *bubble = nullptr;
  TRY_VERIFY_WITH_TIMEOUT((bubble = Active()->findChild<QLabel *>(QStringLiteral("StatusBubble"))) &&
                               bubble->isVisible() && bubble->text() == URL("/target"),
                           PageTimeout);
  // At the bottom-left of the page.
  const QWidget *view = bubble->parentWidget();
  QCOMPARE(bubble->x(), 0);
  // QRect's bottom is the last row inside it, so a bubble flush with a view 600 high ends at 599.
  QCOMPARE(bubble->geometry().bottom(), view->height() - 1);
  // The paragraph lies below the image and the link is 300 wide at the top, so this point is off
  // the link.
  QTest::mouseMove(PageWidget(), Centre("sel") + QPoint(400, 0));
  TRY_VERIFY_WITH_TIMEOUT(!bubble->isVisible(), PageTimeout);
}

void TPageCommandsEngineTest::aSlowPageShowsItsHostInTheBubbleWhileItLoads()
{
  OpenPage();
  // Closed before navigating; otherwise the page could finish before the bubble is looked at.
  SlowPage.Set(false);
  Active()->Navigate(URL("/slow"));
  QLabel *bubble = nullptr;
  TRY_VERIFY_WITH_TIMEOUT((bubble = Active()->findChild<QLabel *>(QStringLiteral("StatusBubble"))) &&
                               bubble->isVisible() && bubble->text() == QUrl(URL("/slow")).host(),
                           PageTimeout);
  // Confirms that the host was seen during the load, not after it.
  QVERIFY(Active()->IsLoading());
  SlowPage.Set(true);
  TRY_VERIFY_WITH_TIMEOUT(!Active()->IsLoading() && !bubble->isVisible(), PageTimeout);
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TLocalHttpServer http;
  // The pages are registered before the server starts, so no request can come ahead of them.
  AddPages(http.Server());
  http.Start();
  environment.Set("TARVO_MAKER_URL", http.URL(QStringLiteral("/Tarvo/")).toUtf8());

  // Qt reads this attribute when the application object is created, so it has to be set before
  // that.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))) {
    qCritical("no icon font in the sources");
    return 1;
  }
  AppParams::SetArguments({QStringLiteral("tarvo")});
  auto engine = std::make_unique<TWebEnvironment>(Folders::BankProfileFolder(0));
  int result = 0;
  {
    // The inner block ends the test object, with any window and context it still holds, before the
    // engine is released.
    TPageCommandsEngineTest test(http, *engine);
    result = QTest::qExec(&test, argc, argv);
  }
  // Pages go before their profile.
  engine.reset();
  return result;
}

#include "pagecommands_engine_test.moc"
