// The main window on the real engine, headless, against a local HTTP server: the start-up pages,
// the start address, tab closing by the page, background tabs, tab keys and tab icons.
//
// With TARVO_SCREENSHOT set to a file name, screenshotOfThreeTabs also saves a picture of the
// window there (run it under Xvfb with QT_QPA_PLATFORM=xcb, as README.md shows).

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebEnvironment.h"
#include "favicons/uFaviconCache.h"
#include "omnibox/uOmniboxOverlay.h"
#include "ui/uChromeTabs.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QWebEngineView>
#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Page waits are generous: the engine is slow on a loaded two-core machine.
constexpr int PageTimeout = 30000;

// What the server was asked for, in order, and a page that is answered only when the test says so.
struct TServerState {
  std::mutex Lock;
  std::condition_variable Released;
  bool GateOpen = false;
  QStringList Paths;
  std::string Info;

  void Record(const std::string &APath)
  {
    std::lock_guard<std::mutex> guard(Lock);
    // Only the pages: icons and the server-info request come whenever they come.
    if (APath != "/favicon.ico" && APath.rfind("/Tarvo/", 0) != 0)
      Paths << QString::fromStdString(APath);
  }
  QStringList Requested()
  {
    std::lock_guard<std::mutex> guard(Lock);
    return Paths;
  }
  void SetGate(bool AOpen)
  {
    std::lock_guard<std::mutex> guard(Lock);
    GateOpen = AOpen;
    Released.notify_all();
  }
  // What the maker's server answers to the server-info request.
  void SetServerInfo(const std::string &AJson)
  {
    std::lock_guard<std::mutex> guard(Lock);
    Info = AJson;
  }
  std::string ServerInfo()
  {
    std::lock_guard<std::mutex> guard(Lock);
    return Info;
  }
  void WaitForGate()
  {
    std::unique_lock<std::mutex> guard(Lock);
    Released.wait_for(guard, std::chrono::seconds(60), [this]() { return GateOpen; });
  }
};

TServerState Server;

QByteArray IconPng(const QColor &AColor, char ALetter)
{
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AColor);
  painter.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
  QFont font = painter.font();
  font.setPixelSize(21);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString(QChar(ALetter)));
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

std::string Page(const std::string &ATitle, const std::string &ABody, const std::string &AHead = {})
{
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + ATitle + "</title>" + AHead +
         "<style>body{font-family:sans-serif;margin:32px;color:#202124}</style></head><body>" + ABody +
         "</body></html>";
}

void AddPages(httplib::Server &AServer)
{
  AServer.set_keep_alive_max_count(1);
  AServer.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
    Server.Record(req.path);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto html = [](httplib::Response &res, const std::string &body) {
    res.set_content(body, "text/html; charset=utf-8");
  };
  AServer.Get("/Tarvo/news.html", [html](const httplib::Request &, httplib::Response &res) {
    html(res, Page("Novinky", "<script>function setAppVersion(v) {}</script>"));
  });
  for (const char *name : {"a", "b", "c"}) {
    AServer.Get(std::string("/") + name, [html, name](const httplib::Request &, httplib::Response &res) {
      // Slow enough that a page opened too early would be seen before this one is done.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      html(res,
           Page(std::string("Stránka ") + char(std::toupper(name[0])), std::string("<p>") + name + "</p>"));
    });
  }
  AServer.Get("/gate", [html](const httplib::Request &, httplib::Response &res) {
    Server.WaitForGate();
    html(res, Page("Pomalá stránka", "<p>Konečně.</p>"));
  });
  AServer.Get("/closing", [html](const httplib::Request &, httplib::Response &res) {
    html(res, Page("Zavírá se", "<script>setTimeout(function () { window.close(); }, 100);</script>"));
  });
  // Goes on to another page right after its close request: a tab that stays shows it.
  AServer.Get("/closing-then-on", [html](const httplib::Request &, httplib::Response &res) {
    html(res, Page("Zavírá se", "<script>setTimeout(function () { window.close(); location = '/a?stayed'; }, 100);"
                                "</script>"));
  });
  AServer.Get("/icon.png", [](const httplib::Request &, httplib::Response &res) {
    const QByteArray png = IconPng(QColor(0x1A, 0x73, 0xE8), 'P');
    res.set_content(png.constData(), size_t(png.size()), "image/png");
  });
  AServer.Get("/icon2.png", [](const httplib::Request &, httplib::Response &res) {
    const QByteArray png = IconPng(QColor(0x0F, 0x9D, 0x58), 'E');
    res.set_content(png.constData(), size_t(png.size()), "image/png");
  });
  AServer.Get("/with-icon", [html](const httplib::Request &, httplib::Response &res) {
    html(res, Page("Přehled prohlídek",
                   "<h1>Přehled prohlídek</h1><p>Dnešní termíny stanice.</p>"
                   "<table border=1 cellpadding=6 style='border-collapse:collapse'>"
                   "<tr><th>Čas</th><th>Vozidlo</th><th>Druh</th></tr>"
                   "<tr><td>8:00</td><td>Škoda Octavia</td><td>Pravidelná</td></tr>"
                   "<tr><td>8:40</td><td>Ford Transit</td><td>Evidenční</td></tr>"
                   "<tr><td>9:20</td><td>Iveco Daily</td><td>Před registrací</td></tr></table>",
                   "<link rel=\"icon\" type=\"image/png\" href=\"/icon.png\">"));
  });
  AServer.Get("/emise", [html](const httplib::Request &, httplib::Response &res) {
    html(res,
         Page("Měření emisí",
              "<h1>Měření emisí</h1><p>Protokoly za tento týden.</p>"
              "<ul><li>Protokol 118/2024 – vytištěn</li><li>Protokol 119/2024 – čeká na podpis</li></ul>",
              "<link rel=\"icon\" type=\"image/png\" href=\"/icon2.png\">"));
  });
  AServer.Post("/Tarvo/GetServerInfo.php", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(Server.ServerInfo(), "application/json");
  });
}

// The log lines of the current window's session, each without its time stamp.
QStringList SessionLog()
{
  const QString name = Folders::Combine(
      Folders::LogsFolder(), QStringLiteral("Tarvo_PID_%1.log").arg(QCoreApplication::applicationPid()));
  const QString text = QString::fromUtf8(ReadFileBytes(name));
  QStringList messages;
  for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const QString message = line.section(QStringLiteral(" | "), 1);
    if (message == u"SESSION START")
      messages.clear();
    messages << message;
  }
  return messages;
}

TChromeTabs *Tabs(TMainForm &AForm) { return AForm.findChild<TChromeTabs *>(QStringLiteral("ChromeTabs1")); }

TBrowserFrame *FrameOfTab(TMainForm &AForm, int AIndex)
{
  QWidget *page = Tabs(AForm)->TabData(AIndex);
  return page ? page->findChild<TBrowserFrame *>() : nullptr;
}

QLineEdit *AddressEdit(TMainForm &AForm) { return AForm.findChild<QLineEdit *>(QStringLiteral("inlURL")); }

TGlyphButton *Button(TMainForm &AForm, const char *AName)
{
  return AForm.findChild<TGlyphButton *>(QString::fromLatin1(AName));
}

// Tab AIndex has finished loading APath.
bool TabShows(TMainForm &AForm, int AIndex, const QString &AURL)
{
  const TBrowserFrame *frame = FrameOfTab(AForm, AIndex);
  return frame && !frame->IsLoading() && frame->CurrentURL() == AURL;
}

} // namespace

class TMainFormTest : public QObject {
  Q_OBJECT
public:
  TMainFormTest(TLocalHttpServer &AHttp, TWebEnvironment &AEngine) : FHttp(AHttp), FEngine(AEngine) {}

private Q_SLOTS:
  void init();
  void cleanup();
  void startPagesOpenOneAfterAnotherInListOrder();
  void startAddressOpensOneTabInsteadOfTheStartPages();
  void emptyStartListGivesOneBlankTabWaitingForAnAddress();
  void pageClosingItselfClosesItsTabOrTheWindow();
  void backgroundTabUpdatesItsTabButNotTheAddressBar();
  void tabKeysActivateAndWrap();
  void pageIconReachesItsTab();
  void serverInfoShowsTheNewVersionAndWarningButtons();
  void screenshotOfThreeTabs();

private:
  // A window that opens the start address (none: the start pages) once the engine is ready.
  std::unique_ptr<TMainForm> OpenWindow(const QString &AStartAddress = QString());
  QString URL(const char *APath) const { return FHttp.URL(QString::fromLatin1(APath)); }

  TLocalHttpServer &FHttp;
  TWebEnvironment &FEngine;
  // The process's stores for the windows of one test function, with its own log session.
  std::unique_ptr<TProcessContext> FContext;
};

void TMainFormTest::init()
{
  SetDefaultSettings(UserSetup());
  UserSetup().Log.UseLog = true;
  Server.SetGate(false);
  Server.SetServerInfo(R"({"currentVersion":"1.0.0","runtimeErrorLink":"","plugins":[]})");
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
}

void TMainFormTest::cleanup()
{
  Server.SetGate(true);
  // Pages closed before their window are deleted later; they go before the stores they reach.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
}

std::unique_ptr<TMainForm> TMainFormTest::OpenWindow(const QString &AStartAddress)
{
  auto form = std::make_unique<TMainForm>(*FContext, nullptr, AStartAddress);
  form->show();
  form->activateWindow();
  return form;
}

void TMainFormTest::startPagesOpenOneAfterAnotherInListOrder()
{
  const QStringList pages = {URL("/a"), URL("/b"), URL("/c")};
  UserSetup().StartupURLs = pages;
  const qsizetype requestsBefore = Server.Requested().size();
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(form->PageCount() == 3 && !form->StartupLoading(), 3 * PageTimeout);

  TChromeTabs *tabs = Tabs(*form);
  QCOMPARE(tabs->ActiveTabIndex(), 2);
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 2, pages[2]), PageTimeout);
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(FrameOfTab(*form, i)->CurrentURL(), pages[i]);
    QCOMPARE(tabs->TabCaption(i), QStringLiteral("Stránka %1").arg(QChar('A' + i)));
  }
  QCOMPARE(Server.Requested().mid(requestsBefore), (QStringList{"/a", "/b", "/c"}));

  // Each page is opened only after the previous one reported itself ready.
  const QStringList log = SessionLog();
  const QStringList expected = {QStringLiteral("STARTUP | INDEX/COUNT | 0/3"),
                                u"STARTUP | NEXT_URL | " + pages[0],
                                u"STARTUP | PAGE_READY | URL=" + pages[0],
                                u"STARTUP | NEXT_URL | " + pages[1],
                                u"STARTUP | PAGE_READY | URL=" + pages[1],
                                u"STARTUP | NEXT_URL | " + pages[2],
                                u"STARTUP | PAGE_READY | URL=" + pages[2],
                                QStringLiteral("STARTUP | INDEX/COUNT | 3/3"),
                                QStringLiteral("STARTUP | NEXT_URL | NO NEXT URL - SUCCESS")};
  qsizetype at = 0;
  for (const QString &line : expected) {
    at = log.indexOf(line, at);
    QVERIFY2(at >= 0, qPrintable(u"missing or out of order: " + line + u"\n" + log.join(u'\n')));
  }
  // Focus goes to the menu button when the chain is done.
  TRY_VERIFY(Button(*form, "btnMenu")->hasFocus());
}

void TMainFormTest::startAddressOpensOneTabInsteadOfTheStartPages()
{
  UserSetup().StartupURLs = {URL("/a"), URL("/b")};
  const qsizetype requestsBefore = Server.Requested().size();
  auto form = OpenWindow(u"  \"" + URL("/c") + u"\"  ");
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, URL("/c")), PageTimeout);
  // The page's readiness has been reported; a start page would follow it as a call posted to the
  // window, which is now delivered.
  QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
  QCOMPARE(form->PageCount(), 1);
  QVERIFY(!Server.Requested().mid(requestsBefore).contains(QStringLiteral("/a")));
  QVERIFY(!SessionLog().contains(QStringLiteral("STARTUP | INDEX/COUNT | 0/2")));
  QCOMPARE(AddressEdit(*form)->text(), URL("/c").mid(7));
}

void TMainFormTest::emptyStartListGivesOneBlankTabWaitingForAnAddress()
{
  auto form = OpenWindow();
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, QStringLiteral("about:blank")), PageTimeout);
  QCOMPARE(form->PageCount(), 1);
  QCOMPARE(Tabs(*form)->TabImageIndex(0), form->Context().FaviconCache()->NewTabIconIndex());
  // The address bar waits for an address: the omnibox lies open over it with the keyboard.
  const TfrmOmniboxOverlay *omnibox = form->findChild<TfrmOmniboxOverlay *>();
  QVERIFY(omnibox);
  TRY_VERIFY(omnibox->isVisible() && omnibox->edtInput->hasFocus());
  // Closing the window takes the open omnibox along, so no window is left to keep the program running.
  form->close();
  QVERIFY(!omnibox->isVisible());
}

void TMainFormTest::pageClosingItselfClosesItsTabOrTheWindow()
{
  auto form = OpenWindow(URL("/a"));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, URL("/a")), PageTimeout);
  // A tab the user opened stays: its page may not close it.
  form->CreateNewTab(URL("/closing-then-on"));
  QCOMPARE(form->PageCount(), 2);
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 1, URL("/a?stayed")), PageTimeout);
  QCOMPARE(form->PageCount(), 2);

  // A tab that the page opened is the page's to close.
  TBrowserFrame *opener = FrameOfTab(*form, 0);
  opener->OnNewWindow(opener, URL("/closing"));
  QCOMPARE(form->PageCount(), 3);
  TRY_COMPARE_WITH_TIMEOUT(form->PageCount(), 2, PageTimeout);
  QCOMPARE(FrameOfTab(*form, 0)->CurrentURL(), URL("/a"));
  QCOMPARE(FrameOfTab(*form, 1)->CurrentURL(), URL("/a?stayed"));

  // In the only tab (a page's, whose opener has gone), the page closes the window.
  auto closing = OpenWindow(URL("/a"));
  QVERIFY(QTest::qWaitForWindowExposed(closing.get()));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*closing, 0, URL("/a")), PageTimeout);
  FrameOfTab(*closing, 0)->SetOpenedByPage();
  FrameOfTab(*closing, 0)->RunScript(QStringLiteral("window.close();"));
  TRY_VERIFY_WITH_TIMEOUT(!closing->isVisible(), PageTimeout);
  QCOMPARE(closing->PageCount(), 1);
}

void TMainFormTest::backgroundTabUpdatesItsTabButNotTheAddressBar()
{
  auto form = OpenWindow(URL("/a"));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, URL("/a")), PageTimeout);
  TChromeTabs *tabs = Tabs(*form);
  TGlyphButton *reload = Button(*form, "btnReload");
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Reload);

  // The active tab loading: spinner and the stop glyph.
  form->CreateNewTab(URL("/gate"));
  TRY_VERIFY_WITH_TIMEOUT(tabs->TabSpinning(1), PageTimeout);
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Stop);
  QCOMPARE(form->ReloadMode(), rmStop);

  // Back to the first tab while the second goes on loading in the background.
  form->ActivateTabByIndex(0);
  QCOMPARE(tabs->ActiveTabIndex(), 0);
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Reload);
  QCOMPARE(form->ReloadMode(), rmReload);
  QVERIFY(tabs->TabSpinning(1));
  const QString address = AddressEdit(*form)->text();
  QCOMPARE(address, URL("/a").mid(7));
  const QString hint = Button(*form, "pnlSecure")->toolTip();

  Server.SetGate(true);
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 1, URL("/gate")), PageTimeout);
  TRY_COMPARE_WITH_TIMEOUT(tabs->TabCaption(1), QStringLiteral("Pomalá stránka"), PageTimeout);
  QVERIFY(!tabs->TabSpinning(1));
  QCOMPARE(tabs->ActiveTabIndex(), 0);
  QCOMPARE(AddressEdit(*form)->text(), address);
  QCOMPARE(Button(*form, "pnlSecure")->toolTip(), hint);
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Reload);
}

void TMainFormTest::tabKeysActivateAndWrap()
{
  auto form = OpenWindow(URL("/a"));
  QVERIFY(QTest::qWaitForWindowActive(form.get()));
  form->CreateNewTab(URL("/b"));
  form->CreateNewTab(URL("/c"));
  for (int i = 0; i < 3; ++i)
    TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, i, URL(i == 0 ? "/a" : i == 1 ? "/b" : "/c")), PageTimeout);
  TChromeTabs *tabs = Tabs(*form);
  auto *pages = form->findChild<QStackedWidget *>(QStringLiteral("PageControl1"));

  // Keys typed in the window's own controls, one after another.
  struct TStep {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Active;
  };
  const TStep steps[] = {
      {Qt::Key_1, Qt::ControlModifier, 0},
      {Qt::Key_9, Qt::ControlModifier, 2}, // the last tab
      {Qt::Key_2, Qt::ControlModifier, 1},
      {Qt::Key_8, Qt::ControlModifier, 1}, // no eighth tab: nothing
      {Qt::Key_Tab, Qt::ControlModifier, 2},
      {Qt::Key_Tab, Qt::ControlModifier, 0},                         // from the last to the first
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2}, // from the first to the last
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {Qt::Key_T, Qt::ControlModifier | Qt::AltModifier, 1}, // no such command
  };
  for (const TStep &step : steps) {
    TGlyphButton *menu = Button(*form, "btnMenu");
    menu->setFocus();
    QTest::keyClick(menu, step.Key, step.Modifiers);
    QCOMPARE(tabs->ActiveTabIndex(), step.Active);
    QCOMPARE(pages->currentWidget(), tabs->TabData(step.Active));
    QCOMPARE(form->PageCount(), 3);
  }
  QCOMPARE(AddressEdit(*form)->text(), URL("/b").mid(7));

  // The same keys typed in a page reach the window through the tab.
  TBrowserFrame *frame = FrameOfTab(*form, 1);
  QWidget *view = frame->findChild<QWebEngineView *>()->focusProxy();
  QVERIFY(view);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Tab, Qt::ControlModifier);
  TRY_COMPARE(tabs->ActiveTabIndex(), 2);
}

void TMainFormTest::pageIconReachesItsTab()
{
  auto form = OpenWindow(URL("/with-icon"));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, URL("/with-icon")), PageTimeout);
  const int builtIn =
      qMax(form->Context().FaviconCache()->DefaultPageIconIndex(), form->Context().FaviconCache()->NewTabIconIndex());
  TRY_VERIFY_WITH_TIMEOUT(Tabs(*form)->TabImageIndex(0) > builtIn, PageTimeout);
  QCOMPARE(Tabs(*form)->TabImageIndex(0), form->Context().FaviconCache()->GetIconIndex(URL("/with-icon")));
}

void TMainFormTest::serverInfoShowsTheNewVersionAndWarningButtons()
{
  auto form = OpenWindow(URL("/a"));
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 0, URL("/a")), PageTimeout);
  // The answer has been applied once this is logged; the notices it brings are events posted to the
  // window, which are now delivered.
  TRY_VERIFY_WITH_TIMEOUT(SessionLog().contains(QStringLiteral("SERVER | GET_NEW_VERSION | NOT_FOUND")), PageTimeout);
  QCoreApplication::sendPostedEvents(form.get());
  for (const char *button : {"btnNewVer", "btnWarning", "btnPluginInfo"})
    QVERIFY2(!Button(*form, button)->isVisible(), button);

  Server.SetServerInfo(
      R"({"currentVersion":"99.0.0","runtimeErrorLink":"https://errors.test/","plugins":[]})");
  form = OpenWindow(URL("/a"));
  TRY_VERIFY_WITH_TIMEOUT(Button(*form, "btnNewVer")->isVisible(), PageTimeout);
  TRY_VERIFY_WITH_TIMEOUT(Button(*form, "btnWarning")->isVisible(), PageTimeout);
  QVERIFY(!Button(*form, "btnPluginInfo")->isVisible());
  // A new version brings its news page up.
  const auto showsNews = [&form, news = URL("/Tarvo/news.html")]() {
    for (int i = 0; i < form->PageCount(); ++i)
      if (FrameOfTab(*form, i)->CurrentURL() == news)
        return true;
    return false;
  };
  TRY_VERIFY_WITH_TIMEOUT(showsNews(), PageTimeout);
}

void TMainFormTest::screenshotOfThreeTabs()
{
  UserSetup().StartupURLs = {URL("/emise"), URL("/with-icon")};
  UserSetup().General.StartPosition = {false, 0, 0, 1180, 720};
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(form->PageCount() == 2 && !form->StartupLoading(), 2 * PageTimeout);
  form->CreateNewTab(URL("/gate"));
  form->ActivateTabByIndex(1);
  TChromeTabs *tabs = Tabs(*form);
  TRY_VERIFY_WITH_TIMEOUT(TabShows(*form, 1, URL("/with-icon")), PageTimeout);
  const int builtIn =
      qMax(form->Context().FaviconCache()->DefaultPageIconIndex(), form->Context().FaviconCache()->NewTabIconIndex());
  TRY_VERIFY_WITH_TIMEOUT(tabs->TabImageIndex(0) > builtIn && tabs->TabImageIndex(1) > builtIn, PageTimeout);
  TRY_VERIFY_WITH_TIMEOUT(tabs->TabSpinning(2), PageTimeout);
  QCOMPARE(tabs->ActiveTabIndex(), 1);

  const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
  if (file.isEmpty())
    return;
  form->findChild<QWidget *>(QStringLiteral("PageControl1"))->setFocus();
  QTest::qWait(1500); // everything painted, the spinner part way round
  const QRect area = form->frameGeometry();
  const QPixmap shot = form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  QVERIFY(shot.save(file));
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TLocalHttpServer http;
  AddPages(http.Server());
  http.Start();
  environment.Set("TARVO_MAKER_URL", http.URL(QStringLiteral("/Tarvo/")).toUtf8());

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
    TMainFormTest test(http, *engine);
    result = QTest::qExec(&test, argc, argv);
  }
  // Pages go before their profile.
  engine.reset();
  return result;
}

#include "mainform_test.moc"
