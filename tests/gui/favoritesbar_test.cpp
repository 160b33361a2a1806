// The favorites bar and the bookmark dialog in the main window over the scripted engine, on a
// seeded Bookmarks file: buttons, tooltips and icons, clicks, dragging into a gap, scrolling, the
// quick dialog under the star, editing and removing from the bar, a new icon, and the dialog's
// owner or favorite going while it is open.
//
// With TARVO_SCREENSHOT set to a file name, screenshotOfFavoritesBar and
// screenshotOfBookmarkDialog also save a picture of the window there (run them under Xvfb with
// QT_QPA_PLATFORM=xcb, as README.md shows).

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "favorites/uFavoritesManager.h"
#include "favoritesbar/FavoriteTabButton.h"
#include "favoritesbar/uBookmarkForm.h"
#include "favoritesbar/uDropZone.h"
#include "favoritesbar/uFavoritesBarFrame.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "support/EventWait.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "ui/RoundedPanel.h"
#include "ui/uGlyphButton.h"
#include "ui/uToolTipText.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// One row of the seeded bar area. Rows carry no id: WriteBookmarks numbers them by position, and
// Bank is written for links alone, so a folder's value has no effect.
struct TSeedItem {
  QString Title;
  QString URL; // empty: a folder
  int Bank = 0;
};

QString BookmarksFile() { return Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("Bookmarks")); }

// Builds the XML as text and puts titles and addresses in as they are, so a seed must not hold
// characters that XML would need escaped, such as & or a double quote. An empty list gives an
// empty bar area.
void WriteBookmarks(const QList<TSeedItem> &AItems)
{
  QByteArray xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<favorites version=\"1.0\">\r\n"
                   "  <area id=\"bar\" title=\"Oblíbené\">\r\n";
  int id = 0;
  for (const TSeedItem &item : AItems) {
    // Folders use up a number too: in LinkFolderBank1 the two links get ids 1 and 3.
    ++id;
    if (item.URL.isEmpty())
      xml += QStringLiteral("    <item id=\"%1\" type=\"folder\" title=\"%2\" />\r\n").arg(id).arg(item.Title).toUtf8();
    else
      xml += QStringLiteral("    <item id=\"%1\" type=\"link\" title=\"%2\" url=\"%3\" bank=\"%4\" />\r\n")
                 .arg(id)
                 .arg(item.Title, item.URL)
                 .arg(item.Bank)
                 .toUtf8();
  }
  xml += "  </area>\r\n  <area id=\"list\" title=\"Další oblíbené\" />\r\n</favorites>";
  // A fresh profile may not have the folder yet; mkpath creates what is missing and succeeds when
  // it is already there.
  QDir().mkpath(Folders::RoamingDataFolder());
  WriteFileBytes(BookmarksFile(), xml);
}

// The bar area of the file as "title|url|bank" texts, folders as their title.
QStringList BarInFile()
{
  // A manager of its own reads the file from disk, so the result shows what was really saved and
  // not what the window still holds in memory.
  TFavoritesManager manager(BookmarksFile());
  manager.Load();
  QStringList bar;
  for (const auto &item : manager.GetBarItems())
    bar << (item->IsFolder() ? item->Title : item->Title + u'|' + item->URL + u'|' + QString::number(item->Bank));
  return bar;
}

// Encodes into memory. The format has to be named because a buffer has no file name whose
// extension could tell it.
QByteArray Png(const QImage &AImage)
{
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  AImage.save(&buffer, "PNG");
  return png;
}

QImage LetterIcon(const QColor &AColor, QChar ALetter)
{
  // ARGB32 is also the format the tests convert a button's icon to before comparing, since QImage
  // equality takes the format into account.
  QImage image(16, 16, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; without this the corners outside the rounded square would
  // be random.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AColor);
  painter.drawRoundedRect(QRectF(0, 0, 16, 16), 4, 4);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(ALetter));
  return image;
}

// Runs AStep once a visible top-level widget of type T shows up (polling while a dialog's own
// event loop runs); the step does what a user would do there.
template <class T> void WhenShown(std::function<void(T *)> AStep)
{
  // The timer hangs on the application, so one must exist. It keeps polling until a matching
  // widget is visible, across the event loop that a dialog starts for itself. Call this before the
  // click that opens the dialog, because that click returns only after the dialog has ended.
  auto *timer = new QTimer(qApp);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, AStep]() {
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *found = qobject_cast<T *>(widget); found && found->isVisible()) {
        // Stopped before the step runs: a step may open a further dialog with its own event loop,
        // and a timer still ticking there would run the same step again.
        timer->stop();
        // Not deleted at once, because the running lambda and the AStep it holds belong to the
        // timer's connection.
        timer->deleteLater();
        AStep(found);
        return;
      }
  });
  timer->start();
}

// Picks AFile in the picture dialog of ADialog once that runs; ASeen looks at the dialog first.
void ChooseWhenOpened(TfrmBookmark *ADialog, const QString &AFile, std::function<void(QFileDialog *)> ASeen)
{
  // The connection serves one opening; a second picture needs another call. ASeen runs inside the
  // signal, before the choice below is made.
  QObject::connect(ADialog, &TfrmBookmark::PictureDialogOpening, ADialog, [AFile, ASeen](QFileDialog *APicker) {
    ASeen(APicker);
    QPointer<QFileDialog> picker(APicker);
    // The signal comes before the picker is running, so the choice is queued and carried out by
    // the picker's own event loop. With the picker as context, the call is dropped if the picker
    // is destroyed first.
    QTimer::singleShot(0, APicker, [picker, AFile]() {
      picker->selectFile(AFile);
      // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
      // QFileDialog's own version still runs.
      static_cast<QDialog *>(picker.data())->accept();
    });
  }, Qt::SingleShotConnection);
}

// What the dialog showed when it opened.
struct TDialogState {
  // Stays false if the step was not reached, which lets a test tell "no dialog" from "wrong
  // contents".
  bool Shown = false;
  QString Heading;
  QString Name;
  // Equal to Name when the whole text is preselected, so that typing replaces it.
  QString Selected;
  bool Bank0 = false;
  bool Bank1 = false;
  QString Folder;
  QRect Geometry;

  // Copies plain values out, because the tests compare them after the click has returned and the
  // dialog is closed.
  void Read(TfrmBookmark *ADialog)
  {
    Shown = true;
    Heading = ADialog->lblNadpis->text();
    Name = ADialog->inlDescription->text();
    Selected = ADialog->inlDescription->selectedText();
    Bank0 = ADialog->rbnBank0->isChecked();
    Bank1 = ADialog->rbnBank1->isChecked();
    // Current entry and number of entries in one text, for example "Lišta oblíbených záložek/1"
    // for a list with a single entry.
    Folder = ADialog->cbxFolder->currentText() + u'/' + QString::number(ADialog->cbxFolder->count());
    Geometry = ADialog->geometry();
  }
};

// A left press on AButton and moves through AStops (global positions), as the button sees them
// while it holds the mouse.
void PressAndMove(TFavoriteTabButton *AButton, const QList<QPoint> &AStops)
{
  // The events go straight to the button with sendEvent, so positions outside its rectangle still
  // reach it as they would with the mouse held. The left button stays down afterwards; the caller
  // ends the gesture with Release.
  const QPoint start = AButton->rect().center();
  QMouseEvent press(QEvent::MouseButtonPress, start, AButton->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(AButton, &press);
  for (const QPoint &stop : AStops) {
    // A move names no button as its cause but lists the left one as held, which is how Qt reports
    // a drag.
    QMouseEvent move(QEvent::MouseMove, AButton->mapFromGlobal(stop), stop, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(AButton, &move);
  }
}

void Release(TFavoriteTabButton *AButton, const QPoint &AGlobalPos)
{
  // The last button state is empty: for a release, Qt gives the buttons still held after the
  // event.
  QMouseEvent release(QEvent::MouseButtonRelease, AButton->mapFromGlobal(AGlobalPos), AGlobalPos, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(AButton, &release);
}

// Releases at the last stop, so AStops must not be empty. A drop may rebuild the bar; look the
// button up again by caption before using it further.
void DragButton(TFavoriteTabButton *AButton, const QList<QPoint> &AStops)
{
  PressAndMove(AButton, AStops);
  Release(AButton, AStops.last());
}

// Global coordinates, as PressAndMove and Release expect them.
QPoint CentreOf(const QWidget *AWidget) { return AWidget->mapToGlobal(AWidget->rect().center()); }

} // namespace

// Each test seeds a Bookmarks file, opens the window on it, acts as a user would and then checks
// two places: the file, which is written before the action returns, and the bar, which is rebuilt
// by a posted call and so is mostly checked with the waiting TRY_ macros.
// dialogEndsWhenItsOwnerGoes needs no window and calls the dialog directly. The window and the
// list of opened addresses are shared members, so init and cleanup reset them around each test
// function and data row.
class TFavoritesBarTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init();
  void cleanup();
  void barShowsTheLinksOfTheBarArea();
  void clicksOpenTheLinkAsTheKeysSay_data();
  void clicksOpenTheLinkAsTheKeysSay();
  void draggingIntoAGapMovesTheFavoriteAndSavesAtOnce();
  void manyLinksScrollWithTheArrowsAndTheWheel();
  void starAddsThePageAndFillsTheStar();
  void rightClickEditsAndRemoves();
  void dismissingChangesNothing_data();
  void dismissingChangesNothing();
  void newIconIsStoredAtOnceAndABadPictureLeavesTheIcon();
  void dialogEndsWhenItsOwnerGoes_data();
  void dialogEndsWhenItsOwnerGoes();
  void favoriteGoneWhileTheDialogIsOpenIsNotBroughtBack();
  void screenshotOfFavoritesBar();
  void screenshotOfBookmarkDialog();

private:
  void OpenWindow(const QList<TSeedItem> &AItems);
  TFakeWebBrowser *OpenTab(const QString &AURL, const QString &ATitle);
  // Looked up on each call, since the window, and the bar in it, is a new one after each
  // OpenWindow.
  TFavoritesBarFrame *Bar() const { return FWindow.Form->findChild<TFavoritesBarFrame *>(); }
  // Gives the first button with that caption, or null. The pointer holds until the next rebuild of
  // the bar, so the tests ask again after a change.
  TFavoriteTabButton *ButtonOf(const QString &ACaption) const
  {
    for (TFavoriteTabButton *button : Bar()->Buttons())
      if (button->Caption() == ACaption)
        return button;
    return nullptr;
  }
  // In bar order and without folders, which have no button; BarInFile lists them, so the two
  // differ in length when a folder is present.
  QStringList Captions() const
  {
    QStringList captions;
    for (const TFavoriteTabButton *button : Bar()->Buttons())
      captions << button->Caption();
    return captions;
  }
  TGlyphButton *Star() const { return FWindow.Form->findChild<TGlyphButton *>(QStringLiteral("btnFavorite")); }
  void SaveScreenshot(const QRect &AArea);

  TFakeBrowserWindow FWindow;
  // Addresses the window asked to have opened in a new window. OpenWindow installs an opener that
  // notes them here and opens nothing.
  QStringList FOpenedWindows;
};

// The folder sits in the middle on purpose of the checks: "Béčko" is the second button but the
// third item, so a mix-up of button and item positions shows.
const QList<TSeedItem> LinkFolderBank1 = {{QStringLiteral("Áčko"), QStringLiteral("https://a.test/")},
                                          {QStringLiteral("Složka")},
                                          {QStringLiteral("Béčko"), QStringLiteral("https://b.test/"), 1}};

void TFavoritesBarTest::init()
{
  // Puts back what an earlier test changed, such as the start position set by the screenshot
  // tests.
  SetDefaultSettings(UserSetup());
  // Within the smallest screen the tests run on.
  UserSetup().General.StartPosition = {false, 20, 20, 720, 500};
  AppParams::SetBank(0);
  FOpenedWindows.clear();
}

void TFavoritesBarTest::cleanup()
{
  // QtTest calls this after a failed test as well. The window is closed before its files go. The
  // icons must go too: one test stores an icon for the very address that another expects to find
  // without one.
  FWindow.Close();
  QFile::remove(BookmarksFile());
  QDir(Folders::FaviconsFolder()).removeRecursively();
}

void TFavoritesBarTest::OpenWindow(const QList<TSeedItem> &AItems)
{
  // The file has to exist before the window opens on it.
  WriteBookmarks(AItems);
  FWindow.Open([this](TProcessContext &AContext) {
    AContext.SetWindowOpener([this](const QString &AURL) { FOpenedWindows << AURL; });
  });
  // Active, as a window is whose star or bar a user clicks.
  FWindow.Form->activateWindow();
  // QVERIFY returns from this helper alone; the test is marked as failed, but its own next line
  // still runs.
  QVERIFY(QTest::qWaitForWindowActive(FWindow.Form.get()));
}

TFakeWebBrowser *TFavoritesBarTest::OpenTab(const QString &AURL, const QString &ATitle)
{
  // The scripted browser does nothing by itself: creation, navigation and title are each played by
  // hand, in the order a real page would bring them. The new tab's browser is the last in the
  // list.
  FWindow.Form->CreateNewTab(AURL);
  TFakeWebBrowser *browser = FWindow.Browsers.last();
  browser->CompleteCreation();
  browser->SimulateNavigation(AURL);
  browser->SimulateTitle(ATitle);
  return browser;
}

void TFavoritesBarTest::barShowsTheLinksOfTheBarArea()
{
  OpenWindow(LinkFolderBank1 + QList<TSeedItem>{{QString(), QStringLiteral("https://c.test/")}});
  TFavoritesBarFrame *bar = Bar();
  QVERIFY(bar && bar->isVisible());
  QCOMPARE(bar->height(), 28);
  QCOMPARE(Captions(), (QStringList{QStringLiteral("Áčko"), QStringLiteral("Béčko"), QString()}));
  QList<int> gaps;
  // With the items Áčko 0, Složka 1, Béčko 2 and the untitled link 3, a gap carries the item index
  // of the button after it: 0, 2 and 3. The last gap has the number of items, 4. So there is one
  // gap more than there are buttons.
  for (const TDropZone *zone : bar->DropZones())
    gaps << zone->GapIndex();
  QCOMPARE(gaps, (QList<int>{0, 2, 3, 4})); // the folder has no button but counts

  TFavoriteTabButton *a = ButtonOf(QStringLiteral("Áčko"));
  TFavoriteTabButton *b = ButtonOf(QStringLiteral("Béčko"));
  QCOMPARE(a->toolTip(), ToolTipText::Plain(QStringLiteral("Áčko\nhttps://a.test/\nBank: 0")));
  QCOMPARE(b->toolTip(), ToolTipText::Plain(QStringLiteral("Béčko\nhttps://b.test/\nBank: 1")));
  QCOMPARE(b->Bank(), quint8(1));
  QCOMPARE(a->height(), 24);
  // If the caption measures 30 pixels, the button is 86 wide.
  QCOMPARE(a->width(), QFontMetrics(a->font()).horizontalAdvance(a->Caption()) + 56);
  // Not 56, as the formula above would give for an empty caption: without text the button is
  // narrower.
  QCOMPARE(Bar()->Buttons().last()->width(), 40); // no title: the icon alone
  // No icon in the cache: the default page icon.
  const TFaviconCache *cache = FWindow.Context->FaviconCache();
  QCOMPARE(a->Icon(), cache->Images()->Image(cache->DefaultPageIconIndex()));

  // Left to right with a gap of 8 before each button; the strip starts at the left.
  QCOMPARE(bar->Strip()->x(), 0);
  QCOMPARE(a->x(), 8);
  // With a caption of 30 pixels, Áčko spans 8 to 94 and Béčko starts at 8 + 86 + 8 = 102.
  QCOMPARE(b->x(), a->x() + a->width() + 8);
  QVERIFY(!bar->LeftArrow()->isVisible());
  QVERIFY(!bar->RightArrow()->isVisible());

  // An icon that arrives for a link's address reaches its button.
  const QImage icon = LetterIcon(Qt::darkGreen, u'A');
  // The check below uses the pointer taken earlier and does not wait, so the icon has to reach the
  // existing button before this call returns.
  FWindow.Context->FaviconCache()->SetUserIcon(QStringLiteral("https://a.test/"), Png(icon));
  QCOMPARE(a->Icon().convertToFormat(QImage::Format_ARGB32), icon);
}

void TFavoritesBarTest::clicksOpenTheLinkAsTheKeysSay_data()
{
  QTest::addColumn<Qt::MouseButton>("button");
  QTest::addColumn<Qt::KeyboardModifiers>("keys");
  QTest::addColumn<QString>("where"); // "current", "tab", "window" or "nothing"

  // A single modifier has to be wrapped, because the type of a cell must match that of its column
  // exactly. Two modifiers joined with | already have the flags type.
  QTest::newRow("click") << Qt::LeftButton << Qt::KeyboardModifiers() << "current";
  QTest::newRow("ctrl") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ControlModifier) << "tab";
  QTest::newRow("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << "window";
  // Shift decides when both keys are held: a window, not a tab.
  QTest::newRow("ctrl+shift") << Qt::LeftButton << (Qt::ControlModifier | Qt::ShiftModifier) << "window";
  QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers() << "nothing";
}

void TFavoritesBarTest::clicksOpenTheLinkAsTheKeysSay()
{
  QFETCH(Qt::MouseButton, button);
  QFETCH(Qt::KeyboardModifiers, keys);
  QFETCH(QString, where);
  OpenWindow(LinkFolderBank1);
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://start.test/"), QStringLiteral("Start"));
  const QString url = QStringLiteral("https://a.test/");
  TFavoriteTabButton *a = ButtonOf(QStringLiteral("Áčko"));
  // A press and release less than 5 pixels apart is a click.
  const QPoint at = a->rect().center();
  // The pointer moves by (4, 2), a straight distance of about 4.5 pixels and so under the limit of
  // 5. Adding both axes would give 6, so the limit does not count that way.
  QTest::mousePress(a, button, keys, at);
  QTest::mouseMove(a, at + QPoint(4, 2));
  // The release is handled before it returns: the bar and the window act on it at once.
  QTest::mouseRelease(a, button, keys, at + QPoint(4, 2));

  // Asks whether the address is among the navigations and not for the whole list, as the page was
  // opened at another address before.
  QCOMPARE(page->Navigations.contains(url), where == u"current");
  // The page opened above is the first tab; only the "tab" row may add a second.
  QCOMPARE(FWindow.Form->PageCount(), where == u"tab" ? 2 : 1);
  if (where == u"tab") {
    // The new tab's browser is still being created; the address is checked once that is finished.
    FWindow.Browsers.last()->CompleteCreation();
    QCOMPARE(FWindow.Browsers.last()->Navigations, QStringList{url});
  }
  // Checked in each row, so "middle" passes only if the page, the tab count and this list are all
  // untouched.
  QCOMPARE(FOpenedWindows, where == u"window" ? QStringList{url} : QStringList());
}

void TFavoritesBarTest::draggingIntoAGapMovesTheFavoriteAndSavesAtOnce()
{
  OpenWindow(LinkFolderBank1);
  const QString a = QStringLiteral("Áčko|https://a.test/|0"), b = QStringLiteral("Béčko|https://b.test/|1");
  const QString folder = QStringLiteral("Složka");
  TFavoritesBarFrame *bar = Bar();
  TFavoriteTabButton *button = ButtonOf(QStringLiteral("Áčko"));
  TDropZone *last = bar->DropZones().last();
  // Taken before the drop, while the gap is still where it was laid out.
  const QPoint overLast = CentreOf(last);

  // While it moves over the last gap, that gap alone is highlighted; dropped, the file has it.
  PressAndMove(button, {CentreOf(button) + QPoint(6, 0), overLast});
  // The first stop, 6 pixels to the right, is past the click distance of 5, so the press has
  // become a drag.
  QVERIFY(button->Dragging());
  QList<bool> highlighted;
  for (const TDropZone *zone : bar->DropZones())
    highlighted << zone->Highlighted();
  // Two buttons, hence three gaps.
  QCOMPARE(highlighted, (QList<bool>{false, false, true}));
  Release(button, overLast);
  // Gap 3 is counted with the dragged item still in place: Áčko leaves index 0, the others move
  // down by one, and it lands at index 2. Read without waiting, since the save happens within the
  // release.
  QCOMPARE(BarInFile(), (QStringList{folder, b, a}));
  // No events have been processed since the release, so this is still the gap of the bar before
  // its rebuild.
  QVERIFY(!last->Highlighted());
  TRY_COMPARE(Captions(), (QStringList{QStringLiteral("Béčko"), QStringLiteral("Áčko")}));

  // Dropped into the gap right after itself: the order stays, the file is written all the same.
  QVERIFY(QFile::remove(BookmarksFile()));
  TFavoriteTabButton *first = ButtonOf(QStringLiteral("Béčko"));
  // The items are now Složka 0, Béčko 1, Áčko 2, and the second gap is item position 2, directly
  // after Béčko. Its removal makes that position 1 again. The first stop is exactly 5 pixels away,
  // the shortest distance that counts as a drag.
  DragButton(first, {CentreOf(first) + QPoint(0, 5), CentreOf(bar->DropZones().at(1))});
  QVERIFY(QFile::exists(BookmarksFile()));
  QCOMPARE(BarInFile(), (QStringList{folder, b, a}));

  // Dropped outside the bar, or between two gaps on a button: nothing is written.
  QVERIFY(QFile::remove(BookmarksFile()));
  // The drop before may have had the bar rebuilt, so the button is looked up again.
  first = ButtonOf(QStringLiteral("Béčko"));
  DragButton(first,
             {CentreOf(first) + QPoint(10, 0), CentreOf(FWindow.Form->findChild<QWidget *>(QStringLiteral("inlURL")))});
  first = ButtonOf(QStringLiteral("Béčko"));
  // The centre of the other button is inside the bar but over no gap.
  DragButton(first, {CentreOf(first) + QPoint(10, 0), CentreOf(ButtonOf(QStringLiteral("Áčko")))});
  // A drop moves and saves before the release returns; the bar's rebuild is a call posted to it.
  QCoreApplication::sendPostedEvents(bar, QEvent::MetaCall);
  QVERIFY(!QFile::exists(BookmarksFile()));
  QCOMPARE(Captions(), (QStringList{QStringLiteral("Béčko"), QStringLiteral("Áčko")}));
}

void TFavoritesBarTest::manyLinksScrollWithTheArrowsAndTheWheel()
{
  QList<TSeedItem> links;
  // A button is at least 56 wide here and has a gap of 8 before it, so 30 of them need over 30 x
  // 64 = 1920 pixels, far more than the window of 720.
  for (int i = 1; i <= 30; ++i)
    links << TSeedItem{QStringLiteral("Odkaz číslo %1").arg(i), QStringLiteral("https://l%1.test/").arg(i)};
  OpenWindow(links);
  TFavoritesBarFrame *bar = Bar();
  QWidget *strip = bar->Strip();
  QCOMPARE(bar->Buttons().size(), 30);
  TRY_VERIFY(bar->RightArrow()->isVisible());
  QVERIFY(!bar->LeftArrow()->isVisible());
  QCOMPARE(bar->RightArrow()->text(), QStringLiteral("▶"));

  // The wheel turned down moves the strip to the left, smoothly, 80 pixels a notch.
  QWheelEvent down(QPointF(50, 10), bar->mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  // An angle of 120 is one notch of a usual wheel; negative means turned towards the user.
  QApplication::sendEvent(bar, &down);
  // The strip glides there, so its position is waited for, not read once. Its x is zero at the
  // start and falls as the bar scrolls right.
  TRY_COMPARE(strip->x(), -80);
  QVERIFY(bar->LeftArrow()->isVisible());
  // An arrow moves by the same 80 pixels as a notch: from -80 to -160 and, with the left arrow,
  // back.
  QTest::mouseClick(bar->RightArrow(), Qt::LeftButton);
  TRY_COMPARE(strip->x(), -160);
  QTest::mouseClick(bar->LeftArrow(), Qt::LeftButton);
  TRY_COMPARE(strip->x(), -80);
  QWheelEvent up(QPointF(50, 10), bar->mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &up);
  TRY_COMPARE(strip->x(), 0);
  TRY_VERIFY(!bar->LeftArrow()->isVisible());

  // To the very end, a notch at a time: the last button's right edge at the viewport's.
  const int end = strip->parentWidget()->width() - strip->width();
  // The count only bounds the loop should the strip stop moving; 100 notches cover 8000 pixels.
  for (int i = 0; i < 100 && strip->x() > end; ++i) {
    const int before = strip->x();
    QApplication::sendEvent(bar, &down);
    // The last step is cut short: with an end of -2000, a notch from -1960 stops at -2000 and not
    // at -2040. Waiting here also lets the strip settle, so the next turn starts from a resting
    // position.
    TRY_COMPARE(strip->x(), qMax(before - 80, end));
  }
  QCOMPARE(strip->x(), end);
  QVERIFY(!bar->RightArrow()->isVisible());

  // Any change of the favorites rebuilds the bar, back at the start.
  FWindow.Context->Favorites()->AddLink(QStringLiteral("Nový"), QStringLiteral("https://n.test/"), 0,
                                        TFavoritesArea::faBar);
  // The rebuild is posted, so the new count is waited for; the scroll position is checked once the
  // new buttons are there.
  TRY_COMPARE(bar->Buttons().size(), 31);
  QCOMPARE(strip->x(), 0);
  QVERIFY(bar->RightArrow()->isVisible());
}

void TFavoritesBarTest::starAddsThePageAndFillsTheStar()
{
  OpenWindow(LinkFolderBank1);
  const QString url = QStringLiteral("https://stanice.test/prehled");
  OpenTab(url, QStringLiteral("Přehled stanice"));
  QCOMPARE(Star()->Glyph(), IconFont::Glyph::Star);

  TDialogState opened;
  // Set up before the click, which returns only once the dialog has closed. The locals captured by
  // reference therefore outlive the step.
  WhenShown<TfrmBookmark>([&opened](TfrmBookmark *ADialog) {
    opened.Read(ADialog);
    // The preselected title is replaced by the first key. The spaces typed before and after the
    // name must be gone from the saved title.
    QTest::keyClicks(ADialog->inlDescription, QStringLiteral("  Nov"));
    QTest::sendKeyEvent(QTest::Click, ADialog->inlDescription, Qt::Key_Yacute, QStringLiteral("ý"), Qt::NoModifier);
    QTest::keyClicks(ADialog->inlDescription, QStringLiteral("  "));
    QTest::keyClick(ADialog->inlDescription, Qt::Key_Return);
  });
  QTest::mouseClick(Star(), Qt::LeftButton);
  QVERIFY(opened.Shown);
  QCOMPARE(opened.Heading, QStringLiteral("Přidat oblíbenou položku"));
  QCOMPARE(opened.Name, QStringLiteral("Přehled stanice"));
  QCOMPARE(opened.Selected, opened.Name);
  QVERIFY(opened.Bank0 && !opened.Bank1);
  // One entry although the bar holds the folder "Složka": folders inside the bar are not offered
  // here.
  QCOMPARE(opened.Folder, QStringLiteral("Lišta oblíbených záložek/1"));
  // Under the star: its right edge at the star's bottom-right corner, its top just below.
  const QPoint corner = Star()->mapToGlobal(QPoint(Star()->width(), Star()->height()));
  // QRect::right() is the last pixel inside, one less than left plus width. With the star's corner
  // at x 700, the dialog covers 329 to 700, which is 372 pixels.
  QCOMPARE(opened.Geometry.right() + 1, corner.x() + 1);
  QCOMPARE(opened.Geometry.top(), corner.y() + 7);
  QCOMPARE(opened.Geometry.size(), QSize(372, 228));

  // A new link goes to the end of the bar area.
  QCOMPARE(BarInFile().last(), u"Nový|" + url + u"|0");
  // The star changes before the click returns, while the bar's new button has to be waited for.
  QCOMPARE(Star()->Glyph(), IconFont::Glyph::FilledStar);
  QCOMPARE(Star()->GlyphColor(), QColor(0x0B, 0x57, 0xD0));
  TRY_COMPARE(Captions().last(), QStringLiteral("Nový"));

  // The page is a favorite now: the star edits it.
  WhenShown<TfrmBookmark>([&opened](TfrmBookmark *ADialog) {
    opened.Read(ADialog);
    ADialog->rbnBank1->setChecked(true);
    QTest::mouseClick(ADialog->btnSave, Qt::LeftButton);
  });
  QTest::mouseClick(Star(), Qt::LeftButton);
  QCOMPARE(opened.Heading, QStringLiteral("Upravit oblíbenou položku"));
  QCOMPARE(opened.Name, QStringLiteral("Nový"));
  QCOMPARE(BarInFile().last(), u"Nový|" + url + u"|1");
  // Three seeded items and the new one: the second save changed that item and did not add another.
  QCOMPARE(BarInFile().size(), 4);
}

void TFavoritesBarTest::rightClickEditsAndRemoves()
{
  OpenWindow(LinkFolderBank1);
  TDialogState opened;
  WhenShown<TfrmBookmark>([&opened](TfrmBookmark *ADialog) {
    opened.Read(ADialog);
    QTest::mouseClick(ADialog->btnRemove, Qt::LeftButton);
  });
  // The dialog is placed by the real pointer, and a simulated click does not move that, so it is
  // put on the button first.
  QTest::mouseMove(ButtonOf(QStringLiteral("Béčko")));
  QTest::mouseClick(ButtonOf(QStringLiteral("Béčko")), Qt::RightButton);
  QVERIFY(opened.Shown);
  QCOMPARE(opened.Heading, QStringLiteral("Upravit oblíbenou položku"));
  QCOMPARE(opened.Name, QStringLiteral("Béčko"));
  QVERIFY(opened.Bank1 && !opened.Bank0);
  // At the mouse pointer: its right edge there, unless that leaves the screen at the left.
  const QRect work = FWindow.Form->screen()->availableGeometry();
  // With the pointer at x 600 the left edge is 600 + 1 - 372 = 229. At x 200 it would be -171, so
  // the dialog is held 8 pixels inside the screen's usable area.
  QCOMPARE(opened.Geometry.left(), qMax(work.left() + 8, QCursor::pos().x() + 1 - 372));
  QCOMPARE(opened.Geometry.top(), QCursor::pos().y() + 7);
  // The folder stays in its place; removing a link touches no other item.
  QCOMPARE(BarInFile(), (QStringList{QStringLiteral("Áčko|https://a.test/|0"), QStringLiteral("Složka")}));
  TRY_COMPARE(Captions(), QStringList{QStringLiteral("Áčko")});

  // Edited: the new name and bank in the file and on the button.
  WhenShown<TfrmBookmark>([](TfrmBookmark *ADialog) {
    // The spaces around the name are dropped on saving here too, when text is set and not typed.
    ADialog->inlDescription->setText(QStringLiteral(" Stanice "));
    ADialog->rbnBank1->setChecked(true);
    // Enter saves from a radio button as well, not just from the name field.
    QTest::keyClick(ADialog->rbnBank1, Qt::Key_Enter);
  });
  QTest::mouseClick(ButtonOf(QStringLiteral("Áčko")), Qt::RightButton);
  QCOMPARE(BarInFile(), (QStringList{QStringLiteral("Stanice|https://a.test/|1"), QStringLiteral("Složka")}));
  TRY_COMPARE(Captions(), QStringList{QStringLiteral("Stanice")});
  QCOMPARE(Bar()->Buttons().first()->toolTip(), ToolTipText::Plain(QStringLiteral("Stanice\nhttps://a.test/\nBank: 1")));
}

void TFavoritesBarTest::dismissingChangesNothing_data()
{
  QTest::addColumn<QString>("how");
  QTest::newRow("escape") << "escape";
  QTest::newRow("escape in the folder list") << "escape-folder";
  QTest::newRow("press outside") << "outside";
}

void TFavoritesBarTest::dismissingChangesNothing()
{
  QFETCH(QString, how);
  OpenWindow(LinkFolderBank1);
  // Compared byte by byte at the end, so a changed name, order or layout of the file would all
  // show.
  const QByteArray before = ReadFileBytes(BookmarksFile());
  QWidget *outside = FWindow.Form->findChild<QWidget *>(QStringLiteral("inlURL"));
  bool closed = false;
  WhenShown<TfrmBookmark>([&](TfrmBookmark *ADialog) {
    // A real change is made first; otherwise a dismissal that saved by mistake would leave the
    // same file.
    ADialog->inlDescription->setText(QStringLiteral("Jinak"));
    // A combo box handles keys of its own, so Escape is also tried with the folder list as its
    // target. The third way clicks the address field of the main window.
    if (how == u"escape")
      QTest::keyClick(ADialog->inlDescription, Qt::Key_Escape);
    else if (how == u"escape-folder")
      QTest::keyClick(ADialog->cbxFolder, Qt::Key_Escape);
    else
      QTest::mouseClick(outside, Qt::LeftButton);
    // Read within the step, right after the key or click: the dialog has to close at once, and the
    // pointer is not used once the step has ended.
    closed = !ADialog->isVisible();
  });
  QTest::mouseClick(ButtonOf(QStringLiteral("Béčko")), Qt::RightButton);
  QVERIFY(closed);
  QCOMPARE(ReadFileBytes(BookmarksFile()), before);
  QCOMPARE(Captions(), (QStringList{QStringLiteral("Áčko"), QStringLiteral("Béčko")}));
}

void TFavoritesBarTest::newIconIsStoredAtOnceAndABadPictureLeavesTheIcon()
{
  OpenWindow(LinkFolderBank1);
  const QString url = QStringLiteral("https://a.test/");
  TFaviconCache *cache = FWindow.Context->FaviconCache();
  QTemporaryDir pictures;
  const QString wide = pictures.filePath(QStringLiteral("široký.png"));
  // Twice as wide as high, so that fitting it into a square icon must leave empty rows above and
  // below.
  QImage picture(64, 32, QImage::Format_ARGB32);
  picture.fill(QColor(0xD0, 0x30, 0x30));
  QVERIFY(picture.save(wide, "PNG"));
  // The extension passes the picker's filter, so the failure comes from reading the contents.
  const QString corrupt = pictures.filePath(QStringLiteral("vadný.jpg"));
  WriteFileBytes(corrupt, QByteArray("\xFF\xD8\xFF\xE0 not really a picture"));

  // Should a step not come, the dialogs are closed so the test fails instead of waiting forever.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  connect(&watchdog, &QTimer::timeout, this, []() {
    for (QWidget *widget : QApplication::topLevelWidgets()) {
      if (auto *picker = qobject_cast<QFileDialog *>(widget); picker && picker->isVisible())
        picker->reject();
      if (auto *dialog = qobject_cast<TfrmBookmark *>(widget); dialog && dialog->isVisible())
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
  });
  // The timer also fires inside the event loops of the two dialogs, where the test would otherwise
  // be stuck. It is a local and ends with the test.
  watchdog.start(60000);

  // "Změnit", a picture chosen in the picture dialog, then Escape.
  QString pickerTitle;
  QStringList filters;
  bool stayedOpen = false;
  // Three waits are nested: the right click runs until the bookmark dialog ends, the step's click
  // on btnChangeIcon runs until the picker ends, and the picker is answered by ChooseWhenOpened.
  // That is why the answers are prepared from the outside in, each before the click that blocks.
  const auto choose = [&](const QString &AFile) {
    WhenShown<TfrmBookmark>([&, AFile](TfrmBookmark *ADialog) {
      ChooseWhenOpened(ADialog, AFile, [&](QFileDialog *APicker) {
        pickerTitle = APicker->windowTitle();
        filters = APicker->nameFilters();
      });
      QTest::mouseClick(ADialog->btnChangeIcon, Qt::LeftButton);
      // After the picker has closed, the bookmark dialog must still be there and must again allow
      // being closed by deactivation.
      stayedOpen = ADialog->isVisible() && ADialog->AllowDeactivate();
      // Dismissing, not saving, shows below that the icon does not depend on the dialog's result.
      QTest::keyClick(ADialog->inlDescription, Qt::Key_Escape);
    });
    QTest::mouseClick(ButtonOf(QStringLiteral("Áčko")), Qt::RightButton);
  };
  choose(wide);
  QVERIFY(stayedOpen);
  QCOMPARE(pickerTitle, QStringLiteral("Áčko"));
  QCOMPARE(filters.first(), QStringLiteral("Obrázky (*.png *.jpg *.jpeg *.bmp *.gif)"));
  QCOMPARE(filters.size(), 5);

  // The icon is in use and on disk although the dialog was dismissed: 16 x 8 in the middle.
  const int index = cache->GetIconIndex(url);
  // An index above the default one means the address has an icon of its own.
  QVERIFY(index > cache->DefaultPageIconIndex());
  const QImage stored(cache->DiskCache().GetFileName(url) + u".png");
  QCOMPARE(stored.size(), QSize(16, 16));
  // 64 x 32 is scaled by a quarter to 16 x 8, leaving (16 - 8) / 2 = 4 rows free at the top. Down
  // the middle column, rows 4 to 11 are opaque and the rest are clear.
  for (int y = 0; y < 16; ++y)
    QCOMPARE(qAlpha(stored.pixel(8, y)), y >= 4 && y < 12 ? 255 : 0);
  QCOMPARE(ButtonOf(QStringLiteral("Áčko"))->Icon().convertToFormat(QImage::Format_ARGB32),
           cache->Images()->Image(index));

  // A picture that cannot be read leaves the icon, and the dialog works on: Enter saves.
  QFile::remove(BookmarksFile());
  bool pickedCorrupt = false;
  WhenShown<TfrmBookmark>([&](TfrmBookmark *ADialog) {
    ChooseWhenOpened(ADialog, corrupt, [&](QFileDialog *) { pickedCorrupt = true; });
    QTest::mouseClick(ADialog->btnChangeIcon, Qt::LeftButton);
    stayedOpen = ADialog->isVisible() && ADialog->AllowDeactivate();
    QTest::keyClick(ADialog->inlDescription, Qt::Key_Return);
  });
  // Still true from the first picture. The reset is in time, because the step waits for an event
  // loop, and that starts with the click below.
  stayedOpen = false;
  QTest::mouseClick(ButtonOf(QStringLiteral("Áčko")), Qt::RightButton);
  QVERIFY(pickedCorrupt);
  QVERIFY(stayedOpen);
  // Same index and same file on disk: the failed picture replaced neither.
  QCOMPARE(cache->GetIconIndex(url), index);
  QCOMPARE(QImage(cache->DiskCache().GetFileName(url) + u".png"), stored);
  QCOMPARE(BarInFile().first(), QStringLiteral("Áčko|https://a.test/|0"));
}

void TFavoritesBarTest::dialogEndsWhenItsOwnerGoes_data()
{
  QTest::addColumn<bool>("destroyed");
  QTest::addColumn<int>("result");
  // The two ways to lose the owner give different results: brNone when it is destroyed,
  // brDismissed when it is merely hidden.
  QTest::newRow("owner destroyed") << true << int(brNone);
  QTest::newRow("owner hidden") << false << int(brDismissed);
}

void TFavoritesBarTest::dialogEndsWhenItsOwnerGoes()
{
  QFETCH(bool, destroyed);
  QFETCH(int, result);
  // A QPointer turns null when the widget is destroyed, so the checks after the dialog can ask
  // whether the owner still exists.
  QPointer<QWidget> owner = new QWidget;
  owner->setGeometry(100, 100, 400, 300);
  owner->show();
  QVERIFY(QTest::qWaitForWindowExposed(owner));
  // Runs inside Execute, which therefore has to survive the loss of its owner in the middle of its
  // own event loop.
  WhenShown<TfrmBookmark>([owner, destroyed](TfrmBookmark *) {
    if (destroyed)
      delete owner.data();
    else
      owner->hide();
  });
  TBookmarkQuickData data{4, QStringLiteral("Titulek"), QStringLiteral("https://x.test/"), 1, 0, false};
  QCOMPARE(int(TfrmBookmark::Execute(owner, data, QPoint(300, 200), nullptr)), result);
  // The caller's data is left as it was in both cases.
  QCOMPARE(data.Title, QStringLiteral("Titulek"));
  QCOMPARE(owner.isNull(), destroyed);
  // Deletes the hidden owner; for the destroyed one the pointer is null and this does nothing.
  delete owner.data();
  // No dialog may be left behind, not even a hidden one.
  for (QWidget *widget : QApplication::topLevelWidgets())
    QVERIFY(!qobject_cast<TfrmBookmark *>(widget));
}

void TFavoritesBarTest::favoriteGoneWhileTheDialogIsOpenIsNotBroughtBack()
{
  OpenWindow(LinkFolderBank1);
  TFavoritesManager *favorites = FWindow.Context->Favorites();
  bool rebuilt = false;
  WhenShown<TfrmBookmark>([this, favorites, &rebuilt](TfrmBookmark *ADialog) {
    // Another window removes it meanwhile; the bar is rebuilt under the open dialog.
    favorites->RemoveItem(favorites->FindByURL(QStringLiteral("https://b.test/")));
    // Waiting here processes events while the dialog is open, so the posted rebuild takes place
    // now. The button whose right click opened the dialog leaves the bar before that click has
    // returned.
    rebuilt = WaitUntil([this]() { return Captions() == QStringList{QStringLiteral("Áčko")}; }, 5000);
    ADialog->inlDescription->setText(QStringLiteral("Přejmenováno"));
    // Saves an item that is no longer among the favorites; the file must still lack it afterwards,
    // under either name.
    QTest::mouseClick(ADialog->btnSave, Qt::LeftButton);
  });
  QTest::mouseClick(ButtonOf(QStringLiteral("Béčko")), Qt::RightButton);
  QVERIFY(rebuilt);
  QCOMPARE(BarInFile(), (QStringList{QStringLiteral("Áčko|https://a.test/|0"), QStringLiteral("Složka")}));
  TRY_COMPARE(Captions(), QStringList{QStringLiteral("Áčko")});
}

void TFavoritesBarTest::SaveScreenshot(const QRect &AArea)
{
  // Without the variable the screenshot tests still run their other checks and just save nothing.
  const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
  if (file.isEmpty())
    return;
  QTest::qWait(500); // everything painted
  // Window id 0 grabs the screen area itself, so a dialog lying over the main window is in the
  // picture too.
  const QPixmap shot = FWindow.Form->screen()->grabWindow(0, AArea.x(), AArea.y(), AArea.width(), AArea.height());
  QVERIFY(shot.save(file));
}

void TFavoritesBarTest::screenshotOfFavoritesBar()
{
  // Replaces the position from init, so it has to come before OpenWindow.
  UserSetup().General.StartPosition = {false, 0, 0, 1000, 260};
  OpenWindow({{QStringLiteral("ISTP"), QStringLiteral("https://istp.test/")},
              {QStringLiteral("Měření emisí"), QStringLiteral("https://emise.test/")},
              {QStringLiteral("Objednávky"), QStringLiteral("https://objednavky.test/")},
              {QStringLiteral("Pošta"), QStringLiteral("https://posta.test/")},
              {QStringLiteral("Kalendář stanice"), QStringLiteral("https://kalendar.test/"), 1},
              {QStringLiteral("Ceník"), QStringLiteral("https://cenik.test/")},
              {QStringLiteral("Návody a předpisy"), QStringLiteral("https://navody.test/")},
              {QStringLiteral("Dodavatelé"), QStringLiteral("https://dodavatele.test/")}});
  const QColor colours[] = {QColor(0x1A, 0x73, 0xE8), QColor(0x0F, 0x9D, 0x58), QColor(0xE3, 0x74, 0x00),
                            QColor(0xC5, 0x22, 0x1F)};
  int i = 0;
  for (TFavoriteTabButton *button : Bar()->Buttons()) {
    // The first six buttons get a letter icon and the last two keep the default page icon. There
    // are four colours, so the fifth button (i = 4) starts again with the first.
    if (i < 6)
      FWindow.Context->FaviconCache()->SetUserIcon(button->URL(),
                                                   Png(LetterIcon(colours[i % 4], button->Caption().at(0))));
    ++i;
  }
  OpenTab(QStringLiteral("https://istp.test/"), QStringLiteral("ISTP"));
  // Eight links are too wide for the window; the picture waits for the scroll arrow.
  TRY_VERIFY(Bar()->RightArrow()->isVisible());
  SaveScreenshot(FWindow.Form->frameGeometry());
}

void TFavoritesBarTest::screenshotOfBookmarkDialog()
{
  UserSetup().General.StartPosition = {false, 0, 0, 900, 400};
  OpenWindow(LinkFolderBank1);
  const QString url = QStringLiteral("https://stanice.test/prehled");
  FWindow.Context->FaviconCache()->SetUserIcon(url, Png(LetterIcon(QColor(0x1A, 0x73, 0xE8), u'S')));
  OpenTab(url, QStringLiteral("Přehled stanice"));
  bool shown = false;
  WhenShown<TfrmBookmark>([&](TfrmBookmark *ADialog) {
    shown = true;
    // Taken from within the step, the one moment when the dialog is open. Escape then closes it,
    // or the click on the star would not return.
    SaveScreenshot(FWindow.Form->frameGeometry());
    QTest::keyClick(ADialog->inlDescription, Qt::Key_Escape);
  });
  QTest::mouseClick(Star(), Qt::LeftButton);
  QVERIFY(shown);
}

int main(int argc, char **argv)
{
  // The environment is set up before the application object and before the program reads its
  // variables or folders.
  TTestEnvironment environment;
  environment.Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
  // The picture dialog as widgets the test can reach, wherever a desktop would offer its own.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication application(argc, argv);
  // Fonts need a running application, so this comes after it. Without the icon font no test is run
  // and the program ends with 1.
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  // The program under test sees just its own name; options meant for QtTest stay in argv and go to
  // qExec.
  AppParams::SetArguments({QStringLiteral("tarvo")});
  TFavoritesBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "favoritesbar_test.moc"
