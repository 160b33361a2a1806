// The download list on the real engine (a broken transfer, its retry), the "edge:" pages served
// through the scheme handler (escaping, the history filter and deletion), and the download
// button's popup.
//
// With TARVO_SCREENSHOT set to a file name, screenshotOfDownloadsPopup and
// screenshotOfDownloadsPage save their picture there (run under Xvfb with QT_QPA_PLATFORM=xcb, as
// README.md shows).

#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "downloads/uDownloadList.h"
#include "downloads/uDownloadsMenu.h"
#include "internalpages/uInternalPages.h"
#include "fake/uFakeWebDownload.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "history/uHistoryManager.h"
#include "mainwindow/uWindowDownloads.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "ui/uGlyphButton.h"
#include "ui/uMenuItemPanel.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <httplib.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

constexpr int PageTimeout = 30000;

std::atomic<bool> FlakyRepaired{false};

void AddPages(httplib::Server &AServer)
{
  AServer.Get("/page", [](const httplib::Request &, httplib::Response &AResponse) {
    AResponse.set_content("<!DOCTYPE html><title>Web</title><p>web", "text/html");
  });
  // Drops every transfer (the engine's own resumptions too) until the test repairs it.
  AServer.Get("/flaky.zip", [](const httplib::Request &, httplib::Response &AResponse) {
    if (FlakyRepaired) {
      AResponse.set_content(std::string(50000, 'z'), "application/zip");
      return;
    }
    AResponse.set_content_provider(50000, "application/zip", [](size_t AOffset, size_t, httplib::DataSink &ASink) {
      if (AOffset > 0)
        return false;
      ASink.write("zzzz", 4);
      return true;
    });
  });
}

} // namespace

class TDownloadsTest : public QObject {
  Q_OBJECT
public:
  TDownloadsTest(TTestEnvironment &AEnvironment, TLocalHttpServer &AServer)
      : FTestEnvironment(AEnvironment), FServer(AServer)
  {
  }

private:
  TTestEnvironment &FTestEnvironment;
  TLocalHttpServer &FServer;
  std::unique_ptr<TWebEnvironment> FEngine;
  std::unique_ptr<TDownloadList> FList;
  std::unique_ptr<THistoryManager> FHistory;
  std::unique_ptr<TInternalPages> FPages;
  std::vector<std::unique_ptr<TFakeWebDownload>> FFakes;

  QString Folder() const { return FTestEnvironment.Home() + u"/Downloads"; }

  // A tab on the real engine, shown, with the window's commands for its internal pages.
  std::unique_ptr<TBrowserFrame> NewTab(QWidget *AWindow = nullptr)
  {
    auto frame = std::make_unique<TBrowserFrame>(AWindow, CreateWebBrowser(FEngine.get()));
    frame->resize(1000, 640);
    frame->show();
    frame->StartBrowser();
    return frame;
  }

  bool Load(TBrowserFrame &AFrame, const QString &AURL)
  {
    bool done = false;
    AFrame.OnPageReady = [&done](TBrowserFrame *, const QString &) { done = true; };
    AFrame.Navigate(AURL);
    const bool loaded = WaitUntil([&]() { return done; }, PageTimeout);
    AFrame.OnPageReady = nullptr;
    return loaded;
  }

  QString Script(TBrowserFrame &AFrame, const QString &AScript)
  {
    QString result;
    bool done = false;
    AFrame.Browser()->ExecuteScriptWithResult(AScript, [&](int, const QString &json) {
      result = json;
      done = true;
    });
    WaitUntil([&]() { return done; }, PageTimeout);
    return result;
  }

  // A download the test drives, taken by the list.
  TFakeWebDownload *FakeDownload(const QString &AName, const QString &AURL)
  {
    FFakes.push_back(std::make_unique<TFakeWebDownload>(QStringLiteral("/engine/") + AName, AURL));
    TFakeWebDownload *download = FFakes.back().get();
    TDownloadStarting args{download, download->ResultFilePath(), false};
    FList->DownloadStarting(args);
    download->SetResultFilePath(args.ResultFilePath);
    return download;
  }

  // The downloads of the pictures, once.
  void FillListForPictures()
  {
    for (const TDownloadEntry &entry : FList->Entries())
      if (entry.FileName.endsWith(u"/návod.zip"))
        return;
    TFakeWebDownload *done = FakeDownload(QStringLiteral("protokol-stk.pdf"), QStringLiteral("https://example.cz/protokol-stk.pdf"));
    done->SetProgress(184320, 184320);
    done->SetState(wdsCompleted);
    TFakeWebDownload *broken = FakeDownload(QStringLiteral("ceník 2026.xlsx"), QStringLiteral("https://example.cz/cenik"));
    broken->SetProgress(120000, 480000);
    broken->SetState(wdsInterrupted, QStringLiteral("Network error"));
    FakeDownload(QStringLiteral("návod.zip"), QStringLiteral("https://example.cz/navod.zip"))
        ->SetProgress(2400000, 6000000);
  }

  void Shoot(QWidget &AWindow, const QRect &AArea)
  {
    const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
    if (file.isEmpty())
      return;
    QTest::qWait(500); // everything painted
    QVERIFY(AWindow.screen()->grabWindow(0, AArea.x(), AArea.y(), AArea.width(), AArea.height()).save(file));
  }

private slots:
  void initTestCase()
  {
    FEngine = std::make_unique<TWebEnvironment>(FTestEnvironment.Root() + u"/profile");
    bool ready = false;
    FEngine->Start([&ready]() { ready = true; });
    QVERIFY(WaitUntil([&]() { return ready; }, PageTimeout));
    FList = std::make_unique<TDownloadList>(Folder(), [this](const QString &url) { FEngine->StartDownload(url); });
    FEngine->SetDefaultDownloadHandler([this](TDownloadStarting &args) { FList->DownloadStarting(args); });
    FHistory = std::make_unique<THistoryManager>();
    FPages = std::make_unique<TInternalPages>(FList.get(), FHistory.get());
    FEngine->SetInternalPageProvider([this](const QString &url, TInternalPage &page) { return FPages->Build(url, page); });
  }

  void cleanupTestCase()
  {
    FEngine->SetDefaultDownloadHandler(nullptr);
    FEngine->SetInternalPageProvider(nullptr);
    FPages.reset();
    FList.reset();
    FEngine.reset();
  }

  void aBrokenTransferFailsOnceAndItsRetrySavesTheFile()
  {
    QSignalSpy finished(FList.get(), &TDownloadList::Finished);
    FEngine->StartDownload(FServer.URL(QStringLiteral("/flaky.zip")));
    QVERIFY(WaitUntil([&]() { return finished.size() == 1; }, 60000));
    const int id = finished.at(0).at(0).toInt();
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(FList->Find(id)->State, desFailed);
    QCOMPARE(QFileInfo(FList->Find(id)->FileName).fileName(), QStringLiteral("flaky.zip"));
    // The engine's own resumptions are the one download, not an entry each.
    QCOMPARE(std::count_if(FList->Entries().cbegin(), FList->Entries().cend(),
                           [](const TDownloadEntry &AEntry) { return AEntry.URL.endsWith(u"/flaky.zip"); }),
             1);
    QVERIFY(!FList->HasActive());

    FlakyRepaired = true;
    FList->Retry(id);
    QVERIFY(!FList->Find(id));
    QVERIFY(WaitUntil([&]() { return finished.size() == 2; }, 60000));
    QCOMPARE(finished.at(1).at(1).toBool(), true);
    const TDownloadEntry *entry = FList->Find(finished.at(1).at(0).toInt());
    QVERIFY(entry);
    // The broken remainder gave way: the same name, the whole file.
    QCOMPARE(entry->FileName, Folder() + u"/flaky.zip");
    QCOMPARE(QFileInfo(entry->FileName).size(), 50000);
  }

  void downloadsPageEscapesNamesAndCarriesOutItsButtons()
  {
    TFakeWebDownload *weird = FakeDownload(QStringLiteral("<b>&\"x.txt"), QStringLiteral("https://example.cz/x?<i>"));
    const int id = FList->Entries().first().ID;
    QWidget window;
    TGlyphButton button(&window);
    TWindowDownloads downloads(&window, &button, FList.get(), FHistory.get(), nullptr);
    std::unique_ptr<TBrowserFrame> tab = NewTab();
    downloads.ConnectFrame(tab.get());
    QVERIFY(Load(*tab, QStringLiteral("edge://downloads/")));
    const QString text = Script(*tab, QStringLiteral("document.querySelector('.row .name').textContent"));
    QCOMPARE(text, QStringLiteral("\"<b>&\\\"x.txt\""));
    QCOMPARE(Script(*tab, QStringLiteral("document.querySelectorAll('b, i').length")), QStringLiteral("0"));
    // Its cancel button reaches the list.
    Script(*tab, QStringLiteral("document.querySelector('button[data-action=cancel][data-id=\"%1\"]').click()").arg(id));
    QVERIFY(WaitUntil([&]() { return weird->Cancelled; }, PageTimeout));
    QCOMPARE(FList->Find(id)->State, desCancelled);
  }

  void historyPageFiltersAsTheUserTypesAndDeletesOneOrAll()
  {
    FHistory->Add(QStringLiteral("http://a.test/alfa"), QStringLiteral("Alfa"));
    QTest::qWait(20); // a later visit
    FHistory->Add(QStringLiteral("http://b.test/beta"), QStringLiteral("Beta <img src=x onerror=alert(1)>"));
    QWidget window;
    TGlyphButton button(&window);
    TWindowDownloads downloads(&window, &button, FList.get(), FHistory.get(), nullptr);
    std::unique_ptr<TBrowserFrame> tab = NewTab();
    downloads.ConnectFrame(tab.get());
    QVERIFY(Load(*tab, QStringLiteral("edge://history/")));
    const QString visible = QStringLiteral(
        "Array.from(document.querySelectorAll('#history .row')).filter(function (r) {"
        " return !r.classList.contains('hidden'); }).map(function (r) { return r.dataset.url; }).join('|')");
    QCOMPARE(Script(*tab, visible), QStringLiteral("\"http://b.test/beta|http://a.test/alfa\""));
    QCOMPARE(Script(*tab, QStringLiteral("document.querySelectorAll('img').length")), QStringLiteral("0"));

    // Typed keys: each one filters.
    tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tab.get()));
    auto *view = tab->findChild<QWebEngineView *>();
    QVERIFY(view);
    view->setFocus();
    Script(*tab, QStringLiteral("document.getElementById('search').focus()"));
    QTest::keyClicks(view->focusProxy() ? view->focusProxy() : view, QStringLiteral("ALF"));
    QVERIFY(WaitUntil([&]() { return Script(*tab, visible) == u"\"http://a.test/alfa\""; }, PageTimeout));

    Script(*tab, QStringLiteral("document.querySelector('#history .row:not(.hidden) button[data-delete]').click()"));
    QVERIFY(WaitUntil([&]() { return FHistory->GetAll().size() == 1; }, PageTimeout));
    QCOMPARE(FHistory->GetAll().first().URL, QStringLiteral("http://b.test/beta"));

    // A page outside the scheme is not heard. A message of the test's own follows it through the
    // same channel: once that has arrived, the refused one has been dealt with.
    QVERIFY(Load(*tab, FServer.URL(QStringLiteral("/page"))));
    bool probed = false;
    tab->SetWebMessageHandler(QStringLiteral("testProbe"), wmoAnyPage,
                              [&probed](const QJsonObject &, const QString &) { probed = true; });
    Script(*tab, QStringLiteral("chrome.webview.postMessage({type: 'historyClear'});"
                                "chrome.webview.postMessage({type: 'testProbe'})"));
    QVERIFY(WaitUntil([&]() { return probed; }, PageTimeout));
    QCOMPARE(FHistory->GetAll().size(), 1);
  }

  void screenshotOfDownloadsPopup()
  {
    FillListForPictures();
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white;"));
    window.resize(520, 360);
    window.move(40, 40);
    auto *button = new TGlyphButton(&window);
    QFont font = button->font();
    font.setFamily(IconFont::IconFontName());
    font.setPixelSize(13);
    button->setFont(font);
    button->SetGlyph(IconFont::Glyph::Download);
    button->setToolTip(QStringLiteral("Stažené soubory (Ctrl+J)"));
    button->setGeometry(window.width() - 44, 6, 32, 32);
    bool showAll = false;
    TWindowDownloads downloads(&window, button, FList.get(), FHistory.get(), [&showAll]() { showAll = true; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The ring shows the running download's share; the tooltip its bytes.
    QVERIFY(button->findChild<QWidget *>(QStringLiteral("DownloadProgressRing"))->isVisible());
    QVERIFY2(button->toolTip().contains(u"návod.zip: 2,4 MB z "), qPrintable(button->toolTip()));

    downloads.TogglePopup();
    TfrmDownloadsMenu *popup = downloads.Popup();
    QVERIFY(popup && popup->isVisible());
    const QList<TMenuItemPanel *> items = popup->Items();
    QStringList texts;
    for (const TMenuItemPanel *item : items)
      if (item->TextLabel())
        texts << item->TextLabel()->text();
    QVERIFY(texts.contains(u"návod.zip · 40 %"));
    QVERIFY(texts.contains(u"ceník 2026.xlsx · selhalo"));
    QCOMPARE(texts.last(), QStringLiteral("Zobrazit všechna stažení"));
    Shoot(window, window.frameGeometry().united(popup->frameGeometry()));

    // The last row opens the whole list; the popup closes.
    QTest::mouseClick(items[items.size() - 2], Qt::LeftButton);
    QVERIFY(showAll);
    QVERIFY(WaitUntil([&]() { return !downloads.Popup(); }, 2000));
  }

  void screenshotOfDownloadsPage()
  {
    FillListForPictures();
    std::unique_ptr<TBrowserFrame> tab = NewTab();
    tab->move(40, 40);
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    QVERIFY(Load(*tab, QStringLiteral("edge://downloads/")));
    QVERIFY(Script(*tab, QStringLiteral("document.body.innerText")).contains(u"návod.zip"));
    // The engine paints the page on its own time; only the picture needs it.
    if (!qEnvironmentVariableIsEmpty("TARVO_SCREENSHOT"))
      QTest::qWait(1000);
    Shoot(*tab, tab->frameGeometry());
  }
};

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TLocalHttpServer server;
  AddPages(server.Server());
  server.Start();
  TWebEnvironment::RegisterSchemes();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  SetDefaultSettings(UserSetup());
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))) {
    qCritical("no icon font in the sources");
    return 1;
  }
  TDownloadsTest test(environment, server);
  return QTest::qExec(&test, argc, argv);
}

#include "downloads_test.moc"
