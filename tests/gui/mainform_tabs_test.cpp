// The main window over the scripted engine: security indicator and notice, tab captions, the tab
// strip's buttons, widths, dragging and title-bar mode, the toolbar buttons, the status bar, the
// plugin column and keys typed in pages. Where the page itself does not matter.

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "favicons/uFaviconCache.h"
#include "mainwindow/uAddressRules.h"
#include "ui/uChromeTabs.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uMainStatusBar.h"
#include "mainwindow/uProcessContext.h"
#include "mainwindow/uTabSheet.h"
#include "mainwindow/uURLDisplay.h"
#include "support/EventWait.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

Q_DECLARE_METATYPE(TPageSecurityState)

namespace {

// Expected glyph colours: Green goes with the lock, Olive with mixed content, Red with plain HTTP,
// a failed load or typing into a form, and Grey with a tab that has no state yet. The address text
// has partly different shades, for instance 0xC00000 instead of 0xFF0000 for plain HTTP, so the
// data rows give them separately.
const QColor Green(0x00, 0x80, 0x00), Red(0xFF, 0x00, 0x00), Olive(0x80, 0x80, 0x00), Grey(0x80, 0x80, 0x80);

// Closes every message box that opens and keeps what it said.
class TBoxWatcher : public QObject {
public:
  // Polls every 10 ms instead of waiting for a call to return. A modal box that blocks its caller
  // runs its own event loop, and the timer keeps firing there, so the box gets closed and the test
  // goes on.
  TBoxWatcher()
  {
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, [this]() {
      // With no modal widget open, or one that is not a message box, the cast gives null and the
      // tick does nothing.
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        // Title and text are read before accept(), because the box may be gone once it is closed.
        // They are joined by a bar, which is the form the expected notice is written in.
        Boxes << box->windowTitle() + u'|' + box->text();
        Icons << box->icon();
        box->accept();
      }
    });
    FTimer.start();
  }
  // Boxes and Icons grow together, so the same index in both belongs to the same box.
  QStringList Boxes;
  QList<QMessageBox::Icon> Icons;

private:
  QTimer FTimer;
};

// Encodes a plain red 16 x 16 image in memory. The buffer writes straight into png, so the bytes
// are complete when the function returns, and no file is needed.
QByteArray RedSquarePng()
{
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

} // namespace

// Each test opens its own window, after changing whatever settings it needs, and drives it through
// fake browsers. Qt Test runs init() and cleanup() around each test and each data row, so rows do
// not depend on one another.
class TMainFormTabsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init();
  void cleanup();
  void securityIndicatorShowsTheActiveTabsState_data();
  void securityIndicatorShowsTheActiveTabsState();
  void backgroundTabsSecurityWaitsUntilTheTabIsActive();
  void mixedContentNoticeOncePerPageWhileBlocking_data();
  void mixedContentNoticeOncePerPageWhileBlocking();
  void pageCaptionAndStripCaptionFollowTheTitle_data();
  void pageCaptionAndStripCaptionFollowTheTitle();
  void closeButtonClosesTheTabOrTheWindow();
  void newTabButtonOpensABlankTab();
  void tabWidthsEqualOrByTitle();
  void manyTabsShrinkButNeverBelowTheMinimum();
  void titleBarSettingDecidesWhereTheTabsAre_data();
  void titleBarSettingDecidesWhereTheTabsAre();
  void draggedTabTakesItsPageAlong();
  void statusBarShowsLaunchModeAndBank_data();
  void statusBarShowsLaunchModeAndBank();
  void pluginColumnOpensAndCloses();
  void reloadButtonStopsWhileLoading();
  void spinnerTurnsOnlyWhenTheLoadTakesLonger();
  void backAndForwardFollowTheActiveTab();
  void keysTypedInAPageRunWindowCommands();
  void pageIconGoesToEveryTabShowingItsAddress();
  void addressColoursFollowTheNewTabAfterASwitch();
  void aStartingNavigationLeavesTheTypedAddressAlone();

private:
  void OpenWindow();
  // A tab that has loaded AURL (or failed to).
  TFakeWebBrowser *OpenTab(const QString &AURL, bool ASucceeded = true);
  // The widget helpers search by object name at each call and keep no pointer, so they follow the
  // window that is open now. The object names of the form's widgets are therefore something these
  // tests rely on.
  TChromeTabs *Tabs() const { return FWindow.Form->findChild<TChromeTabs *>(QStringLiteral("ChromeTabs1")); }
  TGlyphButton *Button(const char *AName) const
  {
    return FWindow.Form->findChild<TGlyphButton *>(QString::fromLatin1(AName));
  }
  QLineEdit *AddressEdit() const { return FWindow.Form->findChild<QLineEdit *>(QStringLiteral("inlURL")); }
  QStackedWidget *Pages() const { return FWindow.Form->findChild<QStackedWidget *>(QStringLiteral("PageControl1")); }
  // The colour the coloured display gives the domain, which carries the security state.
  QColor AddressColor() const
  {
    // Adds up the lengths of the segments before the domain to find where the domain starts in the
    // displayed text.
    const QTextEdit *display = FWindow.Form->findChild<QTextEdit *>(QStringLiteral("reURLDisplay"));
    qsizetype at = 0;
    for (const TURLSegment &segment : AddressText::SplitURL(display->toPlainText())) {
      if (segment.Part == upDomain)
        break;
      at += segment.Text.size();
    }
    QTextCursor cursor(display->document());
    // charFormat() describes the character before the cursor, hence the + 1. If 7 characters
    // precede the domain, position 8 gives the format of the domain's first letter.
    cursor.setPosition(int(at) + 1);
    return cursor.charFormat().foreground().color();
  }
  // APos is in the strip's own coordinates, the same ones its rectangle functions return, so the
  // centre of such a rectangle can be passed directly.
  void ClickStrip(const QPoint &APos) { QTest::mouseClick(Tabs(), Qt::LeftButton, Qt::NoModifier, APos); }

  // One object for all tests; the form inside it comes and goes with Open() and Close(). Its
  // Browsers list has the newest tab's browser last.
  TFakeBrowserWindow FWindow;
};

// Settings, bank and launch mode are shared by the whole process, so they are put back before each
// test. A test that wants other values sets them between this and OpenWindow().
void TMainFormTabsTest::init()
{
  SetDefaultSettings(UserSetup());
  // The same start position each time, so the pixel checks on tab widths and columns begin from
  // the same layout.
  UserSetup().General.StartPosition = {false, 20, 20, 900, 600};
  AppParams::SetBank(0);
  AppParams::SetLaunchMode(lmTarvo);
}

// Runs after a failed test too, so the next one starts without a window. tabWidthsEqualOrByTitle
// also calls it directly, so closing must work when the window is already closed.
void TMainFormTabsTest::cleanup()
{
  FWindow.Close();
}

// Waits until the window is really on the screen, because the tests go on to check visibility and
// geometry and to send clicks. A failed QVERIFY here leaves only this helper, not the test that
// called it.
void TMainFormTabsTest::OpenWindow()
{
  FWindow.Open();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.Form.get()));
}

// Creates the tab, finishes the creation of its browser and then plays a whole navigation, in that
// order. Tests that look at a state in between do these steps themselves.
TFakeWebBrowser *TMainFormTabsTest::OpenTab(const QString &AURL, bool ASucceeded)
{
  FWindow.Form->CreateNewTab(AURL);
  TFakeWebBrowser *browser = FWindow.Browsers.last();
  browser->CompleteCreation();
  browser->SimulateNavigation(AURL, ASucceeded);
  return browser;
}

void TMainFormTabsTest::securityIndicatorShowsTheActiveTabsState_data()
{
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("succeeded");
  QTest::addColumn<QString>("afterwards"); // what the page does once loaded
  QTest::addColumn<bool>("lock");
  QTest::addColumn<QColor>("color");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<QColor>("addressColor");

  const QString secure = QStringLiteral("Připojení je zabezpečené (HTTPS)");
  const QString insecure = QStringLiteral("Připojení není zabezpečené (HTTP)");
  QTest::newRow("https") << "https://secure.test/a" << true << "" << true << Green << secure
                         << QColor(Qt::black);
  QTest::newRow("http") << "http://plain.test/a" << true << "" << false << Red << insecure
                        << QColor(0xC0, 0, 0);
  // Internal addresses are drawn in the secure colours whatever their state.
  QTest::newRow("about:blank") << "about:blank" << true << "" << false << Red << insecure
                               << QColor(Qt::black);
  // The address is HTTPS, yet the failed load decides: warning glyph, red, and a hint about the
  // certificate. The scheme alone must not bring up the lock.
  QTest::newRow("failed") << "https://down.test/" << false << "" << false << Red
                          << QStringLiteral("Certifikát serveru nelze ověřit") << QColor(Qt::red);
  QTest::newRow("mixed image") << "https://secure.test/m" << true << "image" << false << Olive
                               << QStringLiteral(
                                      "Stránka obsahuje nezabezpečené prvky. Některé mohou být blokovány.")
                               << QColor(0x80, 0x80, 0);
  // Starts like the "http" row. The page's message about form input then changes the hint and
  // takes the address colour from 0xC00000 to full red, while the glyph stays red.
  QTest::newRow("typing into a form")
      << "http://plain.test/form" << true << "typing" << false << Red
      << QStringLiteral("Zadáváte data do nezabezpečeného formuláře (HTTP)") << QColor(Qt::red);
}

void TMainFormTabsTest::securityIndicatorShowsTheActiveTabsState()
{
  QFETCH(QString, url);
  QFETCH(bool, succeeded);
  QFETCH(QString, afterwards);
  QFETCH(bool, lock);
  QFETCH(QColor, color);
  QFETCH(QString, hint);
  QFETCH(QColor, addressColor);
  OpenWindow();
  TGlyphButton *indicator = Button("pnlSecure");
  // Before the first tab exists there is no page to judge, so the neutral glyph is shown.
  QCOMPARE(indicator->Glyph(), IconFont::Glyph::Info);

  TFakeWebBrowser *browser = OpenTab(url, succeeded);
  // An empty word means that nothing happens after the load. Otherwise the event comes after the
  // navigation has finished, so the indicator has to change on a page already shown.
  if (afterwards == u"image")
    browser->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage);
  else if (afterwards == u"typing")
    browser->SimulateStringMessage(url, QStringLiteral("http-form-input"));

  QCOMPARE(indicator->Glyph(), lock ? IconFont::Glyph::Lock : IconFont::WarningGlyph());
  QCOMPARE(indicator->GlyphColor(), color);
  QCOMPARE(indicator->toolTip(), hint);
  QCOMPARE(AddressColor(), addressColor);
}

void TMainFormTabsTest::backgroundTabsSecurityWaitsUntilTheTabIsActive()
{
  OpenWindow();
  TFakeWebBrowser *first = OpenTab(QStringLiteral("https://first.test/"));
  TFakeWebBrowser *second = OpenTab(QStringLiteral("https://second.test/"));
  TGlyphButton *indicator = Button("pnlSecure");
  FWindow.Form->ActivateTabByIndex(0);
  QCOMPARE(indicator->Glyph(), IconFont::Glyph::Lock);

  // The background page loads an HTTP image. Its tab has to remember the mixed state, while the
  // indicator and the address go on describing the first tab.
  second->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage);
  QCOMPARE(indicator->Glyph(), IconFont::Glyph::Lock);
  QCOMPARE(indicator->GlyphColor(), Green);
  QCOMPARE(AddressEdit()->text(), QStringLiteral("first.test"));

  // Only the switch brings up the remembered state: the lock becomes the olive warning without any
  // new event from the page.
  FWindow.Form->ActivateTabByIndex(1);
  QCOMPARE(indicator->GlyphColor(), Olive);
  QCOMPARE(AddressEdit()->text(), QStringLiteral("second.test"));
  // A new tab knows nothing yet.
  FWindow.Form->CreateNewTab(QStringLiteral("about:blank"));
  // The new tab is active at once, but its browser has not been created or navigated. The olive
  // state and the hint of the previous tab must not stay behind.
  QCOMPARE(indicator->Glyph(), IconFont::Glyph::Info);
  QCOMPARE(indicator->GlyphColor(), Grey);
  QCOMPARE(indicator->toolTip(), QString());
  Q_UNUSED(first);
}

void TMainFormTabsTest::mixedContentNoticeOncePerPageWhileBlocking_data()
{
  QTest::addColumn<bool>("block");
  QTest::newRow("blocking") << true;
  QTest::newRow("allowed") << false;
}

void TMainFormTabsTest::mixedContentNoticeOncePerPageWhileBlocking()
{
  QFETCH(bool, block);
  // Set before the window opens, so it holds from the first request on.
  UserSetup().Security.BlockMixedContent = block;
  OpenWindow();
  // Must exist before the first HTTP request, since a box with nobody to close it would hold up
  // the test.
  TBoxWatcher watcher;
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://secure.test/"));
  // An image is never refused, but the notice depends on the setting, not on a refusal.
  QVERIFY(!browser->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage));
  // The return value says whether the request was refused: the script is refused exactly when
  // blocking is on, while the image above passes in both rows.
  QCOMPARE(browser->SimulateResourceRequest(QStringLiteral("http://plain.test/s.js"), wrkScript), block);
  // The notice is a call posted to the window; delivered, it has run (the watcher closes the box).
  QCoreApplication::sendPostedEvents(FWindow.Form.get(), QEvent::MetaCall);
  const QString notice =
      QStringLiteral("Zabezpečení stránky|Některé nezabezpečené prvky stránky byly zablokovány.\r\n\r\n"
                     "Důvod: stránka je HTTPS, ale snažila se načíst HTTP obsah.\r\n"
                     "Chování stránky může být omezené.");
  // Two HTTP requests were made on this page, but at most one box may appear. With blocking off
  // there is none.
  QCOMPARE(watcher.Boxes, block ? QStringList{notice} : QStringList());
  if (block)
    QCOMPARE(watcher.Icons.first(), QMessageBox::Warning);

  // The next page may show it once more.
  browser->SimulateNavigation(QStringLiteral("https://secure.test/next"));
  // The navigation has started a new page, so one more box is due: 2 in all while blocking, still
  // 0 otherwise.
  browser->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage);
  QCoreApplication::sendPostedEvents(FWindow.Form.get(), QEvent::MetaCall);
  QCOMPARE(watcher.Boxes.size(), block ? 2 : 0);
}

void TMainFormTabsTest::pageCaptionAndStripCaptionFollowTheTitle_data()
{
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("pageCaption");
  QTest::newRow("title") << QStringLiteral("Přehled prohlídek") << QStringLiteral("Přehled prohlídek");
  QTest::newRow("empty") << QString() << QStringLiteral("Nová karta");
}

void TMainFormTabsTest::pageCaptionAndStripCaptionFollowTheTitle()
{
  QFETCH(QString, title);
  QFETCH(QString, pageCaption);
  OpenWindow();
  TFakeWebBrowser *first = OpenTab(QStringLiteral("https://first.test/"));
  OpenTab(QStringLiteral("https://second.test/"));
  // Gives the tab a real title first. Without it the "empty" row would prove nothing, as the page
  // could still be showing the caption it was created with.
  first->SimulateTitle(QStringLiteral("Předtím"));
  first->SimulateTitle(title);
  auto *page = qobject_cast<TTabSheet *>(Tabs()->TabData(0));
  // The page replaces an empty title with its default caption, while the strip below takes the
  // title as it is, even when empty.
  QCOMPARE(page->Caption(), pageCaption);
  QCOMPARE(Tabs()->TabCaption(0), title);
  QCOMPARE(Tabs()->TabCaption(1), QStringLiteral("Nová karta"));
  // A title arriving for a background tab must not bring that tab to the front.
  QCOMPARE(Tabs()->ActiveTabIndex(), 1);
}

void TMainFormTabsTest::closeButtonClosesTheTabOrTheWindow()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  OpenTab(QStringLiteral("https://second.test/"));
  OpenTab(QStringLiteral("https://third.test/"));
  FWindow.Form->ActivateTabByIndex(1);
  TChromeTabs *tabs = Tabs();
  // Kept as a pointer because the indexes shift: this page sits at 2 now and at 1 after its left
  // neighbour is closed.
  QWidget *third = tabs->TabData(2);

  // The active tab goes; its right neighbour takes over.
  ClickStrip(tabs->CloseButtonRect(1).center());
  QCOMPARE(tabs->TabCount(), 2);
  QCOMPARE(FWindow.Form->PageCount(), 2);
  // The number is the same as before the click but means another tab, which is why the page itself
  // is compared as well.
  QCOMPARE(tabs->ActiveTabIndex(), 1);
  QCOMPARE(tabs->TabData(1), third);
  QCOMPARE(Pages()->currentWidget(), third);
  QCOMPARE(AddressEdit()->text(), QStringLiteral("third.test"));

  // A background tab goes; the active one stays.
  ClickStrip(tabs->CloseButtonRect(0).center());
  QCOMPARE(tabs->TabCount(), 1);
  QCOMPARE(Pages()->currentWidget(), third);

  // The only tab: the window closes instead.
  ClickStrip(tabs->CloseButtonRect(0).center());
  // The last tab is not taken out of the strip, so the count stays 1 and only the window
  // disappears.
  QCOMPARE(tabs->TabCount(), 1);
  QVERIFY(!FWindow.Form->isVisible());
}

void TMainFormTabsTest::newTabButtonOpensABlankTab()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  ClickStrip(Tabs()->NewTabButtonRect().center());
  QCOMPARE(FWindow.Form->PageCount(), 2);
  QCOMPARE(Tabs()->ActiveTabIndex(), 1);
  // The blank tab has its own icon, unlike a loaded page without an icon, which gets the default
  // page icon.
  QCOMPARE(Tabs()->TabImageIndex(1), FWindow.Form->Context().FaviconCache()->NewTabIconIndex());
  QCOMPARE(Tabs()->TabImageIndex(0), FWindow.Form->Context().FaviconCache()->DefaultPageIconIndex());
  // The address of a new tab is passed on only once its browser exists, so creation is completed
  // before the recorded navigations are compared.
  FWindow.Browsers.last()->CompleteCreation();
  QCOMPARE(FWindow.Browsers.last()->Navigations, QStringList{QStringLiteral("about:blank")});
  // For a blank tab the edit box stays empty instead of showing about:blank.
  QCOMPARE(AddressEdit()->text(), QString());
}

void TMainFormTabsTest::tabWidthsEqualOrByTitle()
{
  // Each pass opens a fresh window after changing the setting.
  for (const bool byTitle : {false, true}) {
    UserSetup().Design.ChromeTabWidth = byTitle;
    OpenWindow();
    TFakeWebBrowser *shortTitle = OpenTab(QStringLiteral("https://a.test/"));
    TFakeWebBrowser *longTitle = OpenTab(QStringLiteral("https://b.test/"));
    TFakeWebBrowser *huge = OpenTab(QStringLiteral("https://c.test/"));
    shortTitle->SimulateTitle(QStringLiteral("A"));
    longTitle->SimulateTitle(QStringLiteral("Přehled"));
    // 80 wide letters need far more than 200 pixels, so this tab shows the upper limit when widths
    // follow the titles.
    huge->SimulateTitle(QString(80, u'W'));
    // TabRect gives the places the tabs slide to, laid out as the titles came.
    TChromeTabs *tabs = Tabs();
    const int a = tabs->TabRect(0).width(), b = tabs->TabRect(1).width(), c = tabs->TabRect(2).width();
    if (byTitle) {
      QVERIFY2(a < b && b < c, qPrintable(QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c)));
      QVERIFY(a >= 25);
    } else {
      QCOMPARE(a, b);
      QCOMPARE(b, c);
    }
    // Holds in both passes: by title the width is cut to the limit, and with equal widths three
    // tabs still have room for the full 200.
    QCOMPARE(c, 200);
    // Neighbours overlap by 15 pixels.
    QCOMPARE(tabs->TabRect(1).left(), tabs->TabRect(0).right() + 1 - 15);
    // Closes this pass's window so that the next OpenWindow() builds one with the other setting.
    cleanup();
  }
}

// Adds tabs one by one and checks each time that the width has not grown and has not gone below
// 25. The browsers are never completed, since only the strip's layout matters.
void TMainFormTabsTest::manyTabsShrinkButNeverBelowTheMinimum()
{
  OpenWindow();
  TChromeTabs *tabs = Tabs();
  int previous = 200;
  for (int i = 0; i < 80; ++i) {
    FWindow.Form->CreateNewTab(QStringLiteral("https://t%1.test/").arg(i));
    const int width = tabs->TabRect(0).width();
    QVERIFY(width <= previous);
    QVERIFY(width >= 25);
    previous = width;
  }
  QCOMPARE(previous, 25);
  // All tabs equal, side by side: nothing scrolls.
  QCOMPARE(tabs->TabRect(79).left(), tabs->TabRect(0).left() + 79 * (25 - 15));
}

void TMainFormTabsTest::titleBarSettingDecidesWhereTheTabsAre_data()
{
  QTest::addColumn<bool>("titleBarVisible");
  QTest::newRow("tabs in the title bar") << false;
  QTest::newRow("under a title bar") << true;
}

void TMainFormTabsTest::titleBarSettingDecidesWhereTheTabsAre()
{
  QFETCH(bool, titleBarVisible);
  UserSetup().Design.TitleBarVisible = titleBarVisible;
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  TChromeTabs *tabs = Tabs();
  // Without a title bar the window has no frame, and the strip has to offer the window buttons
  // itself. With one, their rectangles are empty.
  QCOMPARE(bool(FWindow.Form->windowFlags() & Qt::FramelessWindowHint), !titleBarVisible);
  QCOMPARE(tabs->WindowButtonRect(TChromeTabs::wbClose).isEmpty(), titleBarVisible);
  QCOMPARE(tabs->mapTo(FWindow.Form.get(), QPoint(0, 0)), QPoint(0, 0));
  QVERIFY(!FWindow.Form->isMaximized());

  // A double click on the strip's empty part maximises and restores.
  const QPoint background(tabs->NewTabButtonRect().right() + 20, tabs->height() / 2);
  QTest::mouseDClick(tabs, Qt::LeftButton, Qt::NoModifier, background);
  TRY_VERIFY(FWindow.Form->isMaximized());
  QTest::mouseDClick(tabs, Qt::LeftButton, Qt::NoModifier, background);
  TRY_VERIFY(!FWindow.Form->isMaximized());

  if (!titleBarVisible) {
    ClickStrip(tabs->WindowButtonRect(TChromeTabs::wbMaximize).center());
    TRY_VERIFY(FWindow.Form->isMaximized());
    // The rectangle is asked for again after maximising, because the button's place depends on the
    // width of the strip.
    ClickStrip(tabs->WindowButtonRect(TChromeTabs::wbClose).center());
    QVERIFY(!FWindow.Form->isVisible());
  }
}

void TMainFormTabsTest::draggedTabTakesItsPageAlong()
{
  OpenWindow();
  for (const char *host : {"https://a.test/", "https://b.test/", "https://c.test/"})
    OpenTab(QString::fromLatin1(host));
  TChromeTabs *tabs = Tabs();
  QWidget *dragged = tabs->TabData(0);
  const QPoint from = tabs->TabRect(0).center();
  // Aims 20 pixels past the middle of the second tab, far enough for the dragged tab to take its
  // place.
  const QPoint to(tabs->TabRect(1).center().x() + 20, from.y());
  QTest::mousePress(tabs, Qt::LeftButton, Qt::NoModifier, from);
  for (int x = from.x(); x <= to.x(); x += 10) {
    // Built by hand so that the event says what a real drag says: no button changed, but the left
    // one is held down. The strip gets the way in steps of 10 pixels, not in one jump.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()), tabs->mapToGlobal(QPointF(x, from.y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tabs, &move);
  }
  QTest::mouseRelease(tabs, Qt::LeftButton, Qt::NoModifier, to);
  QCOMPARE(tabs->TabData(1), dragged);
  QCOMPARE(tabs->ActiveTabIndex(), 1);
  for (int i = 0; i < 3; ++i)
    QCOMPARE(Pages()->widget(i), tabs->TabData(i));
  QCOMPARE(Pages()->currentWidget(), dragged);
  // Switching by offset follows the new order.
  FWindow.Form->ExecuteHotKey(hkaNextTab);
  QCOMPARE(Pages()->currentWidget(), tabs->TabData(2));
}

void TMainFormTabsTest::statusBarShowsLaunchModeAndBank_data()
{
  QTest::addColumn<int>("bank");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("modeText");
  QTest::newRow("bank 0") << 0 << int(lmTarvo) << QString();
  QTest::newRow("bank 1, Kelmar") << 1 << int(lmKelm) << QStringLiteral("  Spuštěno v módu Kelmar");
  QTest::newRow("bank 1, Vantry") << 1 << int(lmVant) << QStringLiteral("  Spuštěno v módu Vantry");
}

void TMainFormTabsTest::statusBarShowsLaunchModeAndBank()
{
  QFETCH(int, bank);
  QFETCH(int, mode);
  QFETCH(QString, modeText);
  // Replaces the values from init(), and does so before the window and its status bar are created.
  AppParams::SetBank(bank);
  AppParams::SetLaunchMode(TLaunchMode(mode));
  OpenWindow();
  auto *status = FWindow.Form->findChild<TMainStatusBar *>(QStringLiteral("StatusBar"));
  QVERIFY(status->isVisible());
  QCOMPARE(status->PanelText(TMainStatusBar::spLaunchMode), modeText);
  QCOMPARE(status->PanelText(TMainStatusBar::spBank), QStringLiteral("B:#%1").arg(bank));
  QCOMPARE(status->PanelHint(TMainStatusBar::spBank), QStringLiteral("Paměťový prostor %1").arg(bank));
  QCOMPARE(status->PanelHint(TMainStatusBar::spPlugins), QString());
  const int bankPanel = status->PanelRect(TMainStatusBar::spBank).center().x();
  const QImage picture = status->grab().toImage();
  // Looks at one pixel just inside the panel's corner, to read the background and not the text. It
  // must be navy in bank 1 and must not be in bank 0.
  QCOMPARE(picture.pixelColor(status->PanelRect(TMainStatusBar::spBank).left() + 2, 3) == QColor(0, 0, 0x80),
           bank == 1);
  // PanelAt() has to be the reverse of PanelRect(): the middle of the bank panel leads back to the
  // bank panel.
  QCOMPARE(status->PanelAt(QPoint(bankPanel, 5)), int(TMainStatusBar::spBank));
}

void TMainFormTabsTest::pluginColumnOpensAndCloses()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  auto *splitter = FWindow.Form->findChild<QSplitter *>(QStringLiteral("Splitter"));
  QWidget *plugin = FWindow.Form->findChild<QWidget *>(QStringLiteral("pnlPlugin"));
  QVERIFY(!plugin->isVisible());
  QVERIFY(!splitter->handle(1)->isVisible());
  // A requested width of 0 means the default of 300, and 360 is taken as it is. The second pass
  // finds the column already open, so it checks resizing too.
  for (const auto &[requested, shown] : {std::pair{0, 300}, std::pair{360, 360}}) {
    FWindow.Form->ShowPluginPanel(true, requested);
    QCOMPARE(plugin->width(), shown);
    QCOMPARE(splitter->handleWidth(), 3);
    QVERIFY(splitter->handle(1)->isVisible());
  }
  FWindow.Form->ShowPluginPanel(false, 360);
  QVERIFY(!plugin->isVisible());
  QVERIFY(!splitter->handle(1)->isVisible());
  // With the column closed the pages take the full width, so neither the column nor its handle
  // leaves a gap.
  QCOMPARE(FWindow.Form->findChild<QWidget *>(QStringLiteral("PageControl1"))->width(), splitter->width());
}

void TMainFormTabsTest::reloadButtonStopsWhileLoading()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://first.test/"));
  TGlyphButton *reload = Button("btnReload");
  // Start and completion are sent separately here, so that the button can be checked and clicked
  // while the load is still running.
  browser->OnNavigationStarting(QStringLiteral("https://first.test/next"));
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Stop);
  QVERIFY(Tabs()->TabSpinning(0));
  // The page's own navigation: its address shows once it commits.
  QCOMPARE(AddressEdit()->text(), QStringLiteral("first.test"));
  QTest::mouseClick(reload, Qt::LeftButton);
  QCOMPARE(browser->Calls.filter(QStringLiteral("Stop")).size(), 1);

  // The load ends unsuccessfully, as a stopped one does. The button and the spinner must go back
  // to rest all the same.
  browser->OnNavigationCompleted(false);
  QCOMPARE(reload->Glyph(), IconFont::Glyph::Reload);
  QVERIFY(!Tabs()->TabSpinning(0));
  QTest::mouseClick(reload, Qt::LeftButton);
  QCOMPARE(browser->Calls.filter(QStringLiteral("Reload")).size(), 1);
}

void TMainFormTabsTest::spinnerTurnsOnlyWhenTheLoadTakesLonger()
{
  OpenWindow();
  // Laid out at once: a tab still sliding would keep the strip's clock, and the angle, going.
  Tabs()->BeginUpdate();
  FWindow.Form->CreateNewTab(QStringLiteral("https://first.test/"));
  Tabs()->EndUpdate();
  TFakeWebBrowser *browser = FWindow.Browsers.last();
  browser->CompleteCreation();
  browser->SimulateNavigation(QStringLiteral("https://first.test/"));
  // The resting angle, against which both the quick and the slow load are compared.
  const qreal still = Tabs()->SpinnerAngle();
  // A quick load: the spinner comes and goes without turning, and nothing ticks afterwards.
  browser->OnNavigationStarting(QStringLiteral("https://first.test/quick"));
  QVERIFY(Tabs()->TabSpinning(0));
  browser->OnNavigationCompleted(true);
  // A clock left running would go on repainting the strip for nothing, so it must have stopped,
  // not just the tab's spinner.
  QVERIFY(!Tabs()->Animating());
  QCOMPARE(Tabs()->SpinnerAngle(), still);
  // A slow one turns.
  browser->OnNavigationStarting(QStringLiteral("https://first.test/slow"));
  // Waiting here processes events, so the strip's timer can run. The load is left open until the
  // angle has changed, for at most 3 seconds.
  TRY_VERIFY_WITH_TIMEOUT(Tabs()->SpinnerAngle() != still, 3000);
  browser->OnNavigationCompleted(true);
  QVERIFY(!Tabs()->TabSpinning(0));
}

void TMainFormTabsTest::backAndForwardFollowTheActiveTab()
{
  OpenWindow();
  TGlyphButton *back = Button("btnBack");
  TGlyphButton *forward = Button("btnForward");
  QVERIFY(!back->isEnabled() && !forward->isEnabled());
  TFakeWebBrowser *browsed = OpenTab(QStringLiteral("https://first.test/"));
  // Set before the navigation, so that the button's state after it can reflect the new value.
  browsed->FakeCanGoBack = true;
  browsed->SimulateNavigation(QStringLiteral("https://first.test/2"));
  QVERIFY(back->isEnabled());
  QVERIFY(!forward->isEnabled());
  OpenTab(QStringLiteral("https://second.test/"));
  // The new tab's browser has no history of its own, so the button goes off although the first tab
  // could still go back.
  QVERIFY(!back->isEnabled());
  FWindow.Form->ActivateTabByIndex(0);
  QVERIFY(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  QCOMPARE(browsed->Calls.filter(QStringLiteral("GoBack")).size(), 1);
}

void TMainFormTabsTest::keysTypedInAPageRunWindowCommands()
{
  OpenWindow();
  // Before the first tab no command does anything.
  FWindow.Form->ExecuteHotKey(hkaNewTab);
  QCOMPARE(FWindow.Form->PageCount(), 0);

  TFakeWebBrowser *first = OpenTab(QStringLiteral("https://first.test/"));
  // QueryKey() only asks whether the window would take the key. The page count of 2 after the real
  // key press below shows that asking opened nothing.
  QVERIFY(first->QueryKey('T', kmCtrl));
  // On Windows AltGr arrives as Ctrl+Alt, so taking this combination would swallow characters
  // typed on some keyboards.
  QVERIFY(!first->QueryKey('T', kmCtrl | kmAlt));
  QVERIFY(first->SimulateKey('T', kmCtrl));
  QCOMPARE(FWindow.Form->PageCount(), 2);
  TFakeWebBrowser *second = FWindow.Browsers.last();
  second->CompleteCreation();
  // Pressed in the second tab, yet it acts on the window: Ctrl+1 activates the tab at index 0.
  QVERIFY(second->SimulateKey('1', kmCtrl));
  QCOMPARE(Tabs()->ActiveTabIndex(), 0);
  QVERIFY(first->SimulateKey(0x74 /* F5 */, 0));
  QCOMPARE(first->Calls.filter(QStringLiteral("Reload")).size(), 1);
  // Closes the first tab, so its browser is not used after this line. The same key in the last tab
  // then closes the window and leaves the count at 1.
  QVERIFY(first->SimulateKey('W', kmCtrl));
  QCOMPARE(FWindow.Form->PageCount(), 1);
  QVERIFY(second->SimulateKey('W', kmCtrl));
  QCOMPARE(FWindow.Form->PageCount(), 1);
  QVERIFY(!FWindow.Form->isVisible());
}

void TMainFormTabsTest::pageIconGoesToEveryTabShowingItsAddress()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://other.test/"));
  OpenTab(QStringLiteral("https://icon.test/page"));
  OpenTab(QStringLiteral("https://icon.test/page"));
  // The address differs from the tabs' only in the case of scheme and host, and the icon must
  // still reach both of them without a new navigation.
  FWindow.Form->Context().FaviconCache()->SetUserIcon(QStringLiteral("HTTPS://ICON.test/page"), RedSquarePng());
  const int icon = FWindow.Form->Context().FaviconCache()->GetIconIndex(QStringLiteral("https://icon.test/page"));
  // An index above the built-in icons shows that the red square was really added and that the
  // lookup did not fall back to a default.
  QVERIFY(icon > FWindow.Form->Context().FaviconCache()->NewTabIconIndex());
  QCOMPARE(Tabs()->TabImageIndex(1), icon);
  QCOMPARE(Tabs()->TabImageIndex(2), icon);
  QCOMPARE(Tabs()->TabImageIndex(0), FWindow.Form->Context().FaviconCache()->DefaultPageIconIndex());

  // A tab that moves on to a page without an icon drops the old one; back again, it has it at once.
  FWindow.Browsers[2]->SimulateNavigation(QStringLiteral("https://plain.test/"), true);
  QCOMPARE(Tabs()->TabImageIndex(2), FWindow.Form->Context().FaviconCache()->DefaultPageIconIndex());
  FWindow.Browsers[2]->SimulateNavigation(QStringLiteral("https://icon.test/page"), true);
  QCOMPARE(Tabs()->TabImageIndex(2), icon);
}

void TMainFormTabsTest::addressColoursFollowTheNewTabAfterASwitch()
{
  OpenWindow();
  const QColor olive(0x80, 0x80, 0);
  TFakeWebBrowser *mixed = OpenTab(QStringLiteral("https://mixed.test/"));
  mixed->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage);
  TFakeWebBrowser *secure = OpenTab(QStringLiteral("https://secure.test/"));
  // Shows the mixed tab and then the secure one, so the last olive colouring belongs to a
  // different tab than the one tested below.
  FWindow.Form->ActivateTabByIndex(0);
  QCOMPARE(AddressColor(), olive);
  FWindow.Form->ActivateTabByIndex(1);
  QCOMPARE(AddressColor(), QColor(Qt::black));
  // The same state as the tab before the switch: still a change for this tab's colours.
  secure->SimulateResourceRequest(QStringLiteral("http://plain.test/i.png"), wrkImage);
  QCOMPARE(Button("pnlSecure")->GlyphColor(), Olive);
  QCOMPARE(AddressColor(), olive);
}

void TMainFormTabsTest::aStartingNavigationLeavesTheTypedAddressAlone()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://first.test/"));
  auto *display = FWindow.Form->findChild<TURLDisplay *>();
  QVERIFY(display);
  // The user has just begun to type; the suggestion list is not up yet.
  display->BeginAddressEditing();
  AddressEdit()->setText(QStringLiteral("stk.example/rozepsan"));
  // The navigation even fails, and still neither its start nor its end may put another address
  // over the half-typed one.
  browser->SimulateNavigation(QStringLiteral("https://redirected.test/"), false);
  QCOMPARE(AddressEdit()->text(), QStringLiteral("stk.example/rozepsan"));
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  // Set before the application and the window exist, so whatever reads it finds this value. It
  // points to the local machine, so no outside server is involved.
  environment.Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
  QApplication application(argc, argv);
  // The tests compare glyphs from the icon font, so without it the run ends with code 1 before any
  // test starts.
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  // The program under test gets only its own name. The switches in argv are meant for Qt Test and
  // go to qExec() alone.
  AppParams::SetArguments({QStringLiteral("tarvo")});
  TMainFormTabsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "mainform_tabs_test.moc"
