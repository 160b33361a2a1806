// The popup menu framework on test menus, offscreen: placement under a button and of submenus,
// the shadow with and without a compositor, the submenu timer, rows and their releases, height
// from the visible rows, closing on a press outside (through the application hook) and menus
// that free themselves.
//
// With TARVO_SCREENSHOT set to a file name, screenshotOfMenuWithSubmenu also saves a picture of
// the menu with a submenu open there (run it under Xvfb with QT_QPA_PLATFORM=xcb, as README.md
// shows).

#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "mainwindow/uAppActivity.h"
#include "platform/uCompositor.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"
#include "support/WindowPixels.h"
#include "ui/ModernSwitch.h"
#include "ui/RoundedPanel.h"
#include "ui/uBaseMenuForm.h"
#include "ui/uMenuItemPanel.h"
#include "ui/uShadowForm.h"
#include "support/LogCapture.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Bare hexadecimal digits with no prefix, as the log writes them after HANDLE= and HWND=.
// Pointer() below gives the %p form that follows ITEM=, so the two must not be swapped in expected
// log lines.
QString Hex(const QWidget *AWidget) { return QString::number(quintptr(AWidget), 16); }
QString Pointer(const void *APointer) { return QString::asprintf("%p", APointer); }

// A menu whose rows the test lays down.
class TTestMenu : public TfrmBaseMenu {
public:
  using TBuilder = std::function<void(TTestMenu &AMenu)>;

  // Only stores the builder. A virtual call made from the base constructor would not reach
  // BuildMenu() here, and FBuild is not set until the base is complete, so rows can only be laid
  // down after construction. The tests therefore get their menus through TfrmBaseMenu::Create.
  TTestMenu(QWidget *AParent, TBuilder ABuild) : TfrmBaseMenu(AParent), FBuild(std::move(ABuild)) {}

  using TfrmBaseMenu::AddActionItem;
  using TfrmBaseMenu::AddBitmapSwitchItem;
  using TfrmBaseMenu::AddItem;
  using TfrmBaseMenu::AddSeparator;
  using TfrmBaseMenu::AddSpacer;
  using TfrmBaseMenu::AddSubMenuItem;

protected:
  void BuildMenu() override { FBuild(*this); }

private:
  // Must not be empty when BuildMenu() runs, since calling an empty std::function throws;
  // NewMenu() puts the main rows in its place. Several tests pass lambdas that capture their
  // locals by reference, so the builder has to run while those locals still exist.
  TBuilder FBuild;
};

// The rows every submenu of the tests has: two commands of its own, one without an action.
void BuildSubMenu(TTestMenu &AMenu)
{
  AMenu.AddSpacer();
  // The menu is the parent of the action, so each submenu brings its own actions and frees them
  // when it goes.
  AMenu.AddActionItem(0xE75B, new QAction(QStringLiteral("Stavový řádek"), &AMenu), QStringLiteral("Ctrl+1"));
  AMenu.AddActionItem(0xE728, new QAction(QStringLiteral("Lišta oblíbených"), &AMenu));
  AMenu.AddActionItem(0xE737, nullptr);
  AMenu.AddSpacer();
}

// Handed to AddSubMenuItem as the factory that makes the submenu. AParent becomes the parent
// widget, and the tests expect that to be the menu holding the row, so freeing a menu frees its
// open submenu too.
TfrmBaseMenu *NewSubMenu(QWidget *AParent) { return TfrmBaseMenu::Create<TTestMenu>(AParent, BuildSubMenu); }

// Looks through all top-level windows, hidden ones included, rather than asking a menu for its
// shadow. That way a shadow that outlived its menu is found as well.
QList<TFormShadow *> ShadowWindows()
{
  QList<TFormShadow *> shadows;
  for (QWidget *window : QApplication::topLevelWidgets())
    if (auto *shadow = qobject_cast<TFormShadow *>(window))
      shadows << shadow;
  return shadows;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around every test function and every
// data row. Window, its buttons and the three actions are shared by the whole run; menus, log,
// counters and settings start afresh each time. A test that changes something shared has to put it
// back itself.
class PopupMenuTest : public QObject {
  Q_OBJECT

private:
  // Declared first, so it is destroyed last: the log folders are made under its Root().
  TTestEnvironment Environment;
  std::unique_ptr<QTemporaryDir> LogFolder; // one log per test function
  // Declared after LogFolder, so it is destroyed before the folder it was given. cleanup() keeps
  // the same order.
  std::unique_ptr<TLogCapture> Log;
  // The main window stand-in: a menu button at its top right and a page area below.
  std::unique_ptr<QWidget> Window;
  // The buttons and actions below are owned by Window as their parent. These plain pointers are
  // good from initTestCase() until cleanupTestCase() resets Window.
  QPushButton *MenuButton = nullptr;
  QPushButton *Page = nullptr;
  QAction *ActNew = nullptr;
  QAction *ActHidden = nullptr;
  QAction *ActOff = nullptr;
  // Counts ActNew and ActOff together, so a zero also shows that the disabled action did not run.
  int Triggered = 0;
  int Toggled = 0;
  // Kept apart from Toggled to tell a click on the switch row itself from a click on its switch.
  int SwitchRowClicks = 0;
  QStringList ZoomClicks;

  // Spacer, "Nová karta", a hidden row, "Vypnuto" (disabled), separator, two submenus, zoom row,
  // switch row, spacer.
  void BuildMainRows(TTestMenu &AMenu)
  {
    // Tests address rows by position, so the order here is fixed: 0 spacer, 1 ActNew, 2 ActHidden,
    // 3 ActOff, 4 separator, 5 and 6 submenus, 7 zoom, 8 switch, 9 spacer. A hidden row keeps its
    // number. Adding a row in between shifts the numbers used by Row() and SubMenuRow().
    AMenu.AddSpacer();
    AMenu.AddActionItem(0xE8A3, ActNew);
    AMenu.AddActionItem(0xE8A3, ActHidden);
    AMenu.AddActionItem(0xE8A3, ActOff, QStringLiteral("Alt+klávesa šipka vlevo"));
    AMenu.AddSeparator();
    AMenu.AddSubMenuItem(0xE713, QStringLiteral("Nastavení zobrazení"), NewSubMenu);
    AMenu.AddSubMenuItem(0xE9CE, QStringLiteral("Nápověda a zpětná vazba"), NewSubMenu);
    TMenuItemPanel *zoom = AMenu.AddItem(mptZoom, true);
    // The handlers go in the order zoom in, zoom out, full screen, which differs from the order on
    // the row, where zoom out stands leftmost.
    zoom->SetZoomItem(
        IconFont::GlyphText(0xE8A3), QStringLiteral("Lupa"), QStringLiteral("100 %"),
        [this]() { ZoomClicks << QStringLiteral("in"); }, [this]() { ZoomClicks << QStringLiteral("out"); },
        [this]() { ZoomClicks << QStringLiteral("full"); });
    // The first handler belongs to the row, the second to the switch; the last argument is the
    // state the switch starts in.
    AMenu.AddBitmapSwitchItem(
        QPixmap(), QStringLiteral("Rozšíření"), [this]() { ++SwitchRowClicks; }, [this]() { ++Toggled; }, true);
    AMenu.AddSpacer();
  }

  TTestMenu *NewMenu(TTestMenu::TBuilder ABuild = {})
  {
    if (!ABuild)
      ABuild = [this](TTestMenu &AMenu) { BuildMainRows(AMenu); };
    // Window as the parent is what cleanup() looks for when it frees the menus a test leaves
    // behind. The menu is not shown yet, so a test can still move it or read its rows first.
    return TfrmBaseMenu::Create<TTestMenu>(Window.get(), std::move(ABuild));
  }

  TTestMenu *OpenMenu()
  {
    TTestMenu *menu = NewMenu();
    menu->ShowBelow(MenuButton);
    return menu;
  }

  // The index counts every row, hidden ones, spacers and separators included.
  static TMenuItemPanel *Row(TfrmBaseMenu *AMenu, int AIndex) { return AMenu->Items().at(AIndex); }
  // Numbers the submenu rows from 0: 0 gives row 5 and 1 gives row 6. Holds only for menus built
  // by BuildMainRows().
  static TMenuItemPanel *SubMenuRow(TfrmBaseMenu *AMenu, int ANumber) { return Row(AMenu, 5 + ANumber); }

  // The mouse moves from the widget it was over onto AWidget. The offscreen platform finds the
  // window under the cursor by creation order, not by stacking, so the test sends the crossing
  // events itself, as the window system would.
  QPointer<QWidget> Hovered;
  void Hover(QWidget *AWidget)
  {
    // Hovered is a QPointer, so it turns null when the widget is freed with its menu, and no Leave
    // goes to a dead widget.
    if (Hovered) {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(Hovered, &leave);
    }
    Hovered = AWidget;
    const QPointF local = AWidget->rect().center();
    // The events go out through sendEvent, so the row has handled the crossing by the time Hover()
    // returns. No timer can fire in between, as the event loop does not run.
    QEnterEvent enter(local, local, AWidget->mapToGlobal(local));
    QApplication::sendEvent(AWidget, &enter);
  }

  static QTimer *SubMenuTimer(TfrmBaseMenu *AMenu)
  {
    // Found by object name; null if the menu has no timer of that name. The search also goes into
    // an open submenu, which is a child of the menu, but findChild prefers the most direct match.
    return AMenu->findChild<QTimer *>(QStringLiteral("FSubMenuTimer"));
  }

  // Opens the submenu of the ANumber-th submenu row the way the mouse does.
  TfrmBaseMenu *OpenSubMenu(TfrmBaseMenu *AMenu, int ANumber)
  {
    Hover(SubMenuRow(AMenu, ANumber));
    // Gives up after 5 seconds with nullptr instead of failing here, because QVERIFY returns
    // without a value and so cannot stand in a function that returns a pointer; callers check the
    // result. No submenu may be open beforehand: the wait would end at once and hand back the old
    // one.
    if (!WaitUntil([AMenu]() { return AMenu->SubMenu() != nullptr; }, 5000))
      return nullptr;
    return AMenu->SubMenu();
  }

  // Tests note Lines().size() before a step and pass it here to get just the lines that step
  // added. With 12 lines noted, the result starts at index 12; it is empty if nothing was logged.
  QStringList LogLinesFrom(qsizetype AFirst) const { return Log->Lines().mid(AFirst); }

private slots:
  void initTestCase()
  {
    Window = std::make_unique<QWidget>();
    Window->setGeometry(20, 40, 400, 360);
    MenuButton = new QPushButton(IconFont::GlyphText(IconFont::Glyph::More), Window.get());
    MenuButton->setFont(QFont(IconFont::IconFontName(), 12));
    // The right edge lies at 352 + 40 = 392, so a menu 300 wide, lined up with it, starts at 92
    // and stays within the 400 pixels of the window.
    MenuButton->setGeometry(352, 8, 40, 32);
    Page = new QPushButton(QStringLiteral("Stránka"), Window.get());
    Page->setGeometry(20, 200, 200, 100);
    Window->show();
    // Tests compare global positions mapped from the button, so the window has to be on the screen
    // before the first of them runs.
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
    ActNew = new QAction(QStringLiteral("&Nová karta"), Window.get());
    ActNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(ActNew, &QAction::triggered, this, [this]() { ++Triggered; });
    ActHidden = new QAction(QStringLiteral("Skrytá"), Window.get());
    ActHidden->setVisible(false);
    ActOff = new QAction(QStringLiteral("Vypnuto"), Window.get());
    ActOff->setEnabled(false);
    // Wired to the same counter as ActNew, so that a disabled action that ran all the same would
    // be noticed.
    connect(ActOff, &QAction::triggered, this, [this]() { ++Triggered; });
  }

  void init()
  {
    // heightComesFromTheVisibleRows() changes the settings in place; without this its row height
    // and margins would carry over into the next data row.
    SetDefaultSettings(UserSetup());
    LogFolder = std::make_unique<QTemporaryDir>(Environment.Root() + u"/log-XXXXXX");
    Log = std::make_unique<TLogCapture>(LogFolder->path());
    // No compositor unless a test asks for one, whatever the machine running the tests has. Tests
    // about shadows turn it on before they open a menu.
    Platform::OverrideCompositor(false);
    Triggered = Toggled = SwitchRowClicks = 0;
    ZoomClicks.clear();
    Hovered = nullptr;
  }

  void cleanup()
  {
    // The menus are gathered first and deleted afterwards, because deleting changes the set of
    // top-level windows. QPointer covers a menu that goes together with an earlier one: its entry
    // turns null, and deleting null does nothing. Submenus are not gathered, as their parent is a
    // menu and they go with it.
    QList<QPointer<TfrmBaseMenu>> menus;
    for (QWidget *window : QApplication::topLevelWidgets())
      if (auto *menu = qobject_cast<TfrmBaseMenu *>(window); menu && menu->parentWidget() == Window.get())
        menus << menu;
    for (const QPointer<TfrmBaseMenu> &menu : menus)
      delete menu.data();
    // Menus that released themselves go while their log is still captured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Log.reset();
    LogFolder.reset();
    // Takes the override away again, so nothing a test chose lasts beyond it.
    Platform::OverrideCompositor(std::nullopt);
  }

  // The buttons and actions go too, being children of the window.
  void cleanupTestCase() { Window.reset(); }

  void opensBelowTheButtonWithTheRightEdgesLinedUp()
  {
    TTestMenu *menu = OpenMenu();
    QVERIFY(menu->isVisible());
    const QRect button(MenuButton->mapToGlobal(QPoint(0, 0)), MenuButton->size());
    QCOMPARE(menu->frameGeometry().right(), button.right());
    // QRect::bottom() is the last row inside the rectangle: a button 32 high with its top at 48
    // has bottom() 79, and the menu starts at 80, touching it without overlap.
    QCOMPARE(menu->frameGeometry().top(), button.bottom() + 1);
    QCOMPARE(menu->width(), 300);
    // A tool window over the main window: it goes with it and keeps no program alive.
    QCOMPARE(menu->parentWidget(), Window.get());
    QVERIFY(menu->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(menu->windowType(), Qt::Tool);
  }

  void shadowOnlyWhereWindowsAreComposed_data()
  {
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
  }

  void shadowOnlyWhereWindowsAreComposed()
  {
    QFETCH(bool, compositor);
    // Has to come before OpenMenu(), so that the setting is in force when the menu and its submenu
    // are shown.
    Platform::OverrideCompositor(compositor);
    TTestMenu *menu = OpenMenu();
    TfrmBaseMenu *subMenu = OpenSubMenu(menu, 0);
    QVERIFY(subMenu);
    const QStringList shadowLines = Log->Lines().filter(QStringLiteral("FORMSHADOW"));
    if (!compositor) {
      QVERIFY(!menu->FormShadow());
      QVERIFY(!subMenu->FormShadow());
      QVERIFY(ShadowWindows().isEmpty());
      QVERIFY(shadowLines.isEmpty());
      // Opaque, the rows' texts showing: nothing can come out black.
      const QImage image = RenderOverTransparent(*menu);
      // Inside the rounded outline (corners of 10 pixels; render() leaves out the outline's last
      // column).
      for (const QRect &inside : {image.rect().adjusted(2, 12, -2, -12), image.rect().adjusted(12, 2, -12, -2)}) {
        // The two rectangles form a cross: one nearly full width without the top and bottom 12
        // rows, the other nearly full height without the outer 12 columns. Together they cover
        // everything but the rounded corners and the outline.
        const QStringList translucent = TranslucentPixels(image, inside);
        QVERIFY2(translucent.isEmpty(), qPrintable(u"translucent at " + translucent.join(u' ')));
      }
      const QLabel *text = Row(menu, 1)->TextLabel();
      const QRect area(text->mapTo(menu, QPoint(0, 0)), text->size());
      // Some dark pixels show that the text was drawn; fewer than a quarter show that the label is
      // not a dark block. For a label of 100 by 20 that means between 1 and 499.
      QVERIFY(DarkPixels(image, area) > 0);
      QVERIFY(DarkPixels(image, area) < area.width() * area.height() / 4);
      return;
    }
    // The cast gives both list entries one type; without it the braces mix TTestMenu and
    // TfrmBaseMenu pointers and the loop does not compile.
    for (TfrmBaseMenu *shown : {static_cast<TfrmBaseMenu *>(menu), subMenu}) {
      TFormShadow *shadow = shown->FormShadow();
      QVERIFY(shadow);
      QVERIFY(shadow->isVisible());
      // One pixel beyond the menu at the left and top and five at the right and bottom, so a menu
      // 300 wide has a shadow 306 wide.
      QCOMPARE(shadow->frameGeometry(), shown->frameGeometry().adjusted(-1, -1, 5, 5));
      // Compared as a whole number from 0 to 255, since the opacity is a fraction: 60 stands for
      // about 0.24.
      QCOMPARE(qRound(shadow->windowOpacity() * 255), 60);
      // These flags and the attribute below keep the shadow out of the way of input: the mouse
      // passes through it, and showing it takes neither focus nor activation from the menu.
      QVERIFY(shadow->windowFlags().testFlag(Qt::WindowTransparentForInput));
      QVERIFY(shadow->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
      QVERIFY(shadow->testAttribute(Qt::WA_ShowWithoutActivating));
      // Rounded: the corner pixel is cut off, the middle of the edges is not.
      QVERIFY(!shadow->mask().contains(QPoint(0, 0)));
      QVERIFY(shadow->mask().contains(QPoint(shadow->width() / 2, 0)));
    }
    // Exactly one line for each shadow, the menu's before the submenu's, in the order they were
    // opened.
    QCOMPARE(shadowLines, QStringList({u"FORMSHADOW | HANDLE="_qs + Hex(menu->FormShadow()),
                                       u"FORMSHADOW | HANDLE="_qs + Hex(subMenu->FormShadow())}));
  }

  void menuWindowIsRounded()
  {
    TTestMenu *menu = OpenMenu();
    const QRegion mask = menu->mask();
    // Probes two opposite corners, which must be cut off, and the middle of the top edge and of
    // the menu, which must not.
    QVERIFY(!mask.contains(QPoint(1, 1)));
    QVERIFY(mask.contains(QPoint(menu->width() / 2, 1)));
    QVERIFY(mask.contains(QPoint(menu->width() / 2, menu->height() / 2)));
    QVERIFY(!mask.contains(QPoint(menu->width() - 2, menu->height() - 2)));
  }

  void heightComesFromTheVisibleRows_data()
  {
    QTest::addColumn<int>("itemHeight");
    QTest::addColumn<int>("margins");
    // The numbers are cast to TMenuPanelType. As the sums below show, 1 is the spacer, 2 the
    // separator, 3 a command and 5 the zoom row; 4 and 6 take the item height. The first data row
    // has five visible rows: 77 pixels of rows and 5 * 8 of margins make 117.
    QTest::addColumn<QList<int>>("rows"); // row types; a negative command row is hidden
    QTest::addColumn<int>("height");
    // Spacer 2, separator 1, zoom 44, other rows the item height; each row with its margins
    // above and below.
    QTest::newRow("defaults, one hidden row")
        << 36 << 4 << QList<int>{1, 3, -3, 2, 3, 1} << (2 + 36 + 1 + 36 + 2) + 5 * 8;
    QTest::newRow("smaller rows") << 30 << 2 << QList<int>{1, 3, -3, 2, 3, 1} << (2 + 30 + 1 + 30 + 2) + 5 * 4;
    QTest::newRow("zoom row keeps its height") << 30 << 0 << QList<int>{1, 5, 1} << 2 + 44 + 2;
    QTest::newRow("all rows kinds") << 36 << 4 << QList<int>{1, 3, 4, 5, 6, 2, 1}
                                    << (2 + 36 + 36 + 44 + 36 + 1 + 2) + 7 * 8;
  }

  void heightComesFromTheVisibleRows()
  {
    QFETCH(int, itemHeight);
    QFETCH(int, margins);
    QFETCH(QList<int>, rows);
    QFETCH(int, height);
    // Set before the menu is built, so that its rows are laid out with these values.
    UserSetup().Design.MenuItemHeight = itemHeight;
    UserSetup().Design.MenuMargins = margins;
    TTestMenu *menu = NewMenu([&rows, this](TTestMenu &AMenu) {
      for (int type : rows) {
        // Only -3 is treated as hidden. Any other negative number would be cast to a row type as
        // it stands.
        if (type == -3)
          AMenu.AddActionItem(0xE8A3, ActHidden);
        else
          AMenu.AddItem(TMenuPanelType(type), true);
      }
      // The menu is never shown in this test, so the builder asks for the layout itself before the
      // height is read.
      AMenu.UpdateMenuItems();
    });
    QCOMPARE(menu->height(), height);
    // Rows stack without gaps beyond their margins; the hidden one takes no room.
    int y = 0;
    for (TMenuItemPanel *row : menu->Items()) {
      if (row->isHidden())
        continue;
      // Rows are 294 wide, the menu's 300 less 3 at each side. With margins of 4, the spacer sits
      // at 4 and is 2 high, so y moves to 10; the command sits at 14 and is 36 high, so y moves to
      // 54; the separator sits at 58.
      QCOMPARE(row->geometry(), QRect(3, y + margins, 294, row->height()));
      y += row->height() + 2 * margins;
    }
  }

  void heightFollowsActionsShownLater()
  {
    QAction late(QStringLiteral("Později"));
    late.setVisible(false);
    TTestMenu *menu = NewMenu([&late](TTestMenu &AMenu) {
      AMenu.AddSpacer();
      AMenu.AddActionItem(0xE8A3, &late);
      AMenu.AddSpacer();
      AMenu.UpdateMenuItems();
    });
    // Just the two spacers count: 2 + 2 and four margins of 4 make 20.
    QCOMPARE(menu->height(), 2 + 2 + 2 * 8);
    // Making the action visible is not enough for the test; ShowBelow() has to lay the rows out
    // again. The third row then brings the height to 40 + 24 = 64.
    late.setVisible(true);
    menu->ShowBelow(MenuButton);
    QCOMPARE(menu->height(), 2 + 36 + 2 + 3 * 8);
    QVERIFY(!Row(menu, 1)->isHidden());
  }

  void commandRowsShowCaptionAndShortcut_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("hotKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcutText");
    // A single ampersand in the caption marks the mnemonic and must not appear on the row.
    QTest::newRow("Ctrl") << u"&Nová karta"_qs << QKeySequence(Qt::CTRL | Qt::Key_T) << QString() << u"Nová karta"_qs
                          << u"Ctrl+T"_qs;
    QTest::newRow("Alt") << u"&Zavřít okno"_qs << QKeySequence(Qt::ALT | Qt::Key_F4) << QString() << u"Zavřít okno"_qs
                         << u"Alt+F4"_qs;
    QTest::newRow("Ctrl Shift") << u"Přeložit"_qs << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T) << QString()
                                << u"Přeložit"_qs << u"Ctrl+Shift+T"_qs;
    QTest::newRow("plain key") << u"Načíst &znovu"_qs << QKeySequence(Qt::Key_F5) << QString() << u"Načíst znovu"_qs
                               << u"F5"_qs;
    // The text passed to AddActionItem is only a fallback for actions without a shortcut of their
    // own.
    QTest::newRow("shortcut wins over the given text")
        << u"Kopírovat"_qs << QKeySequence(Qt::CTRL | Qt::Key_C) << u"Ctrl+P"_qs << u"Kopírovat"_qs << u"Ctrl+C"_qs;
    QTest::newRow("given text") << u"Zpět"_qs << QKeySequence() << u"Alt+klávesa šipka vlevo"_qs << u"Zpět"_qs
                                << u"Alt+klávesa šipka vlevo"_qs;
    // Both ampersands of a pair are dropped, not turned into one, so two spaces stay between the
    // words.
    QTest::newRow("none") << u"Tisk && náhled"_qs << QKeySequence() << QString() << u"Tisk  náhled"_qs << QString();
  }

  void commandRowsShowCaptionAndShortcut()
  {
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, hotKey);
    QFETCH(QString, text);
    QFETCH(QString, shortcutText);
    QAction action(caption);
    action.setShortcut(shortcut);
    TTestMenu *menu = NewMenu([&](TTestMenu &AMenu) { AMenu.AddActionItem(0xE8A3, &action, hotKey); });
    TMenuItemPanel *row = Row(menu, 0);
    QCOMPARE(row->PanelType(), mptCommand);
    QCOMPARE(row->TextLabel()->text(), text);
    QCOMPARE(row->HKeyLabel()->text(), shortcutText);
    QCOMPARE(row->IconLabel()->text(), IconFont::GlyphText(0xE8A3));
    QCOMPARE(row->IconLabel()->font().family(), IconFont::IconFontName());
    QCOMPARE(row->Action(), &action);
  }

  void rowsWithoutActionOrDisabledOnesShowInactive()
  {
    TTestMenu *menu = OpenMenu();
    // The colour is read from the label's palette, so nothing has to be painted for the
    // comparison.
    const auto labelColour = [](TMenuItemPanel *ARow) {
      return ARow->TextLabel()->palette().color(QPalette::WindowText);
    };
    QCOMPARE(labelColour(Row(menu, 1)), QColor(Qt::black));
    QVERIFY(Row(menu, 1)->ItemEnabled());
    TMenuItemPanel *off = Row(menu, 3);
    QVERIFY(!off->ItemEnabled());
    QVERIFY(labelColour(off) != QColor(Qt::black));
    TTestMenu *bare = NewMenu([](TTestMenu &AMenu) { AMenu.AddActionItem(0xE8A3, nullptr, u"F1"_qs); });
    // A row with no action is drawn in this fixed grey, yet still shows the key text it was given.
    // For a disabled action the check above only asks for a colour other than black.
    QCOMPARE(labelColour(Row(bare, 0)), QColor(192, 192, 192));
    QCOMPARE(Row(bare, 0)->HKeyLabel()->text(), u"F1"_qs);
  }

  void submenuRowShowsTheArrowInTheIconFont()
  {
    TTestMenu *menu = NewMenu();
    TMenuItemPanel *row = SubMenuRow(menu, 0);
    QCOMPARE(row->PanelType(), mptSubMenu);
    QCOMPARE(row->TextLabel()->text(), u"Nastavení zobrazení"_qs);
    // A submenu row has no shortcut, so the label that holds it on command rows carries the arrow.
    // It needs the icon font, as the arrow is a glyph of that font.
    QCOMPARE(row->HKeyLabel()->text(), IconFont::GlyphText(0xE76C));
    QCOMPARE(row->HKeyLabel()->font().family(), IconFont::IconFontName());
  }

  void hoverTintsRowsButNotTheZoomRowOrLines()
  {
    TTestMenu *menu = OpenMenu();
    const QColor hover(240, 240, 240);
    struct TCase {
      int Row;
      QColor Hovered;
      QColor Left;
    };
    // Each case gives the row, its colour under the mouse and its colour after the mouse has left.
    // Command, submenu and switch rows tint; the zoom row stays white and the separator keeps its
    // line colour.
    for (const TCase &c : {TCase{1, hover, Qt::white}, TCase{5, hover, Qt::white}, TCase{8, hover, Qt::white},
                           TCase{7, Qt::white, Qt::white}, TCase{4, QColor(221, 221, 221), QColor(221, 221, 221)}}) {
      TMenuItemPanel *row = Row(menu, c.Row);
      Hover(row);
      QCOMPARE(row->Color(), c.Hovered);
      // Leaves for a widget outside the menu, so no other row is entered. For row 5 the move
      // follows at once, before its submenu can open.
      Hover(Page);
      QCOMPARE(row->Color(), c.Left);
    }
    // Noted after the loop, so that only the single line of entering a command row is compared.
    const qsizetype before = Log->Lines().size();
    Hover(Row(menu, 1));
    QCOMPARE(LogLinesFrom(before), QStringList(u"SUBMENU | MENUITEM_ENTER | CALLER=\"DoMenuItemEnter\""_qs));
  }

  void submenuOpensOnlyAfterTheMouseRestsOnItsRow()
  {
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *row = SubMenuRow(menu, 0);
    QTimer *timer = SubMenuTimer(menu);
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 150);

    // In and out again before the timer runs out: the timer stops, and only the timer opens a
    // submenu, so nothing opens however long one waits then.
    qsizetype before = Log->Lines().size();
    Hover(row);
    // Safe from timing: Hover() returns without running the event loop, so the timer has started
    // but cannot have fired yet.
    QVERIFY(timer->isActive());
    QVERIFY(!menu->SubMenu());
    Hover(Row(menu, 1));
    QVERIFY(!timer->isActive());
    QVERIFY(!menu->SubMenu());
    QVERIFY(LogLinesFrom(before).filter(u"SUBMENU_OPEN"_qs).isEmpty());
    QVERIFY(LogLinesFrom(before).filter(u"SUBMENU_TIMER"_qs).isEmpty());

    // Resting on the row: the timer opens the submenu at the row, overlapping it by 4 pixels.
    before = Log->Lines().size();
    TfrmBaseMenu *subMenu = OpenSubMenu(menu, 0);
    QVERIFY(subMenu);
    QVERIFY(subMenu->isVisible());
    QCOMPARE(subMenu->parentWidget(), menu);
    const QPoint rowAt = row->mapToGlobal(QPoint(0, 0));
    // Measured from the row, not from the menu's edge. The row starts at 3 and is 294 wide, so the
    // submenu begins 3 + 294 - 4 = 293 pixels into a menu of 300.
    QCOMPARE(subMenu->pos(), QPoint(rowAt.x() + row->width() - 4, rowAt.y()));
    const QString item = Pointer(row);
    const QString handle = Hex(subMenu);
    const QStringList lines = LogLinesFrom(before).filter(u"SUBMENU"_qs);
    // The order is part of the check: entering the row, the timer, then opening. Lines about the
    // row carry its pointer, those about the new window its handle.
    QCOMPARE(lines.mid(0, 6), QStringList({u"SUBMENU_ENTER | ITEM="_qs + item, u"SUBMENU_TIMER | ITEM="_qs + item,
                                           u"SUBMENU_OPEN | ITEM="_qs + item, u"SUBMENU_OPEN | HANDLE="_qs + handle,
                                           u"SUBMENU | HANDLE="_qs + handle, u"SUBMENU | ACTIVE=0"_qs}));
    // Only the start is compared, as the rest of the line depends on the window system. value()
    // gives an empty string if the line is missing, so the test fails instead of stopping on an
    // assertion.
    QVERIFY(lines.value(6).startsWith(u"SUBMENU | FOREGROUND="));
  }

  void openSubmenuStaysWhenAnotherSubmenuRowIsEntered()
  {
    TTestMenu *menu = OpenMenu();
    TfrmBaseMenu *first = OpenSubMenu(menu, 0);
    QVERIFY(first);
    const qsizetype before = Log->Lines().size();
    Hover(SubMenuRow(menu, 1));
    // No timer runs, and only the timer would change the submenu.
    QVERIFY(!SubMenuTimer(menu)->isActive());
    QCOMPARE(menu->SubMenu(), first);
    // The complete log of the step: the row was entered and the open submenu noticed. A timer or
    // open line here would mean that the first submenu is being replaced.
    QCOMPARE(LogLinesFrom(before), QStringList({u"SUBMENU_ENTER | ITEM="_qs + Pointer(SubMenuRow(menu, 1)),
                                                u"SUBMENU_ENTER | FSubMenu | ASSIGNED"_qs}));
  }

  void submenuKeepsInsideTheWorkArea_data()
  {
    QTest::addColumn<QString>("where");
    QTest::newRow("room on the right") << u"middle"_qs;
    QTest::newRow("at the right edge") << u"right"_qs;
    QTest::newRow("at the bottom edge") << u"bottom"_qs;
  }

  void submenuKeepsInsideTheWorkArea()
  {
    QFETCH(QString, where);
    const QRect work = Window->screen()->availableGeometry();
    TTestMenu *menu = NewMenu();
    TMenuItemPanel *row = SubMenuRow(menu, 1);
    // The menu is placed so that at most one edge is in the way. At the right it ends 10 pixels
    // before the edge, too little for a submenu beside it. At the bottom the row has 50 pixels
    // below its top, while the submenu needs 2 + 3 * 36 + 2 + 5 * 8 = 152.
    if (where == u"middle")
      menu->move(work.x() + 20, work.y() + 20);
    else if (where == u"right")
      menu->move(work.x() + work.width() - menu->width() - 10, work.y() + 20);
    else // the row 50 pixels above the bottom, less than the submenu's height
      menu->move(work.x() + 20, work.y() + work.height() - row->mapTo(menu, QPoint(0, 0)).y() - 50);
    // Shows the menu where move() put it; ShowBelow() would place it under the button again.
    menu->ShowWithShadow();
    QVERIFY(OpenSubMenu(menu, 1));
    TfrmBaseMenu *subMenu = menu->SubMenu();
    const QPoint rowAt = row->mapToGlobal(QPoint(0, 0));
    // The usual place, to the right of the row. At the right edge the submenu changes sides, with
    // the same overlap of 4 pixels; at the bottom it keeps its side and moves up until its lower
    // edge meets that of the work area.
    QPoint expected(rowAt.x() + row->width() - 4, rowAt.y());
    if (where == u"right")
      expected.setX(rowAt.x() - subMenu->width() + 4);
    if (where == u"bottom")
      expected.setY(work.y() + work.height() - subMenu->height());
    QCOMPARE(subMenu->pos(), expected);
    QVERIFY(work.contains(subMenu->frameGeometry()));
  }

  void releaseRunsTheActionOnlyForTheLeftButton_data()
  {
    QTest::addColumn<int>("row");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("onLabel");
    QTest::addColumn<int>("triggered");
    QTest::newRow("left on the row") << 1 << Qt::LeftButton << false << 1;
    QTest::newRow("left on its text") << 1 << Qt::LeftButton << true << 1;
    QTest::newRow("right") << 1 << Qt::RightButton << false << 0;
    QTest::newRow("right on its text") << 1 << Qt::RightButton << true << 0;
    QTest::newRow("middle") << 1 << Qt::MiddleButton << false << 0;
  }

  void releaseRunsTheActionOnlyForTheLeftButton()
  {
    QFETCH(int, row);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, onLabel);
    QFETCH(int, triggered);
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *item = Row(menu, row);
    QStringList events;
    item->OnItemClick = [&events](TMenuItemPanel *) { events << u"item click"_qs; };
    // The menu is the context, so the connection ends when the menu is freed. ActNew lives for the
    // whole run, and a connection without that limit would later write into a list that no longer
    // exists.
    connect(ActNew, &QAction::triggered, menu, [&events]() { events << u"action"_qs; });
    item->OnClick = [&events]() { events << u"click"_qs; };
    const qsizetype before = Log->Lines().size();
    // A press on the text has to act like one on the row, though the label is the widget that
    // receives it.
    QWidget *target = onLabel ? static_cast<QWidget *>(item->TextLabel()) : item;
    QTest::mousePress(target, button);
    QTest::mouseRelease(target, button);
    QCOMPARE(Triggered, triggered);
    // The order matters: the item handler first, then the action, then the row's own click
    // handler. Other buttons skip the action but still call both handlers.
    QStringList expected{u"item click"_qs};
    if (triggered)
      expected << u"action"_qs;
    expected << u"click"_qs;
    QCOMPARE(events, expected);
    // One line for each release, naming the row even when the label was hit.
    QCOMPARE(LogLinesFrom(before).filter(u"MENUITEM | MOUSEUP"_qs),
             QStringList(u"MENUITEM | MOUSEUP | HWND="_qs + Hex(item)));
  }

  void pressOnAnInactiveMenuIsLogged()
  {
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *row = Row(menu, 1);
    const QString lineEnd = u" | HWND="_qs + Hex(row);
    // ABefore is worked out by the caller before the body runs, so it marks the log as it was
    // before the press. The right button is used because it leaves the action alone.
    const auto clickLines = [this, row](qsizetype ABefore) {
      QTest::mousePress(row->TextLabel(), Qt::RightButton);
      QTest::mouseRelease(row->TextLabel(), Qt::RightButton);
      return LogLinesFrom(ABefore).filter(u"MENUITEM"_qs);
    };
    // With the main window active, a press on the menu logs MOUSEACTIVATE ahead of MOUSEUP.
    // Activation comes from the window system with a delay, hence the repeated check below.
    Window->activateWindow();
    TRY_VERIFY(Window->isActiveWindow());
    QCOMPARE(clickLines(Log->Lines().size()),
             QStringList({u"MENUITEM | MOUSEACTIVATE"_qs + lineEnd, u"MENUITEM | MOUSEUP"_qs + lineEnd}));
    // On a menu that is already active the press activates nothing, so only the release is logged.
    menu->activateWindow();
    TRY_VERIFY(menu->isActiveWindow());
    QCOMPARE(clickLines(Log->Lines().size()), QStringList(u"MENUITEM | MOUSEUP"_qs + lineEnd));
  }

  void disabledActionIsNotRun()
  {
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *off = Row(menu, 3);
    QTest::mouseClick(off, Qt::LeftButton);
    QTest::mouseClick(off->TextLabel(), Qt::LeftButton);
    QCOMPARE(Triggered, 0);
  }

  void zoomRowShowsTheFactorAndLimitsItsButtons_data()
  {
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<bool>("minus");
    QTest::newRow("125") << 1.25 << u"125 %"_qs << true << true;
    QTest::newRow("90") << 0.9 << u"90 %"_qs << true << true;
    // The limits count from the exact value: 5.0 turns the plus button off and 0.25 the minus
    // button, while 4.99 still leaves room to grow.
    QTest::newRow("largest") << 5.0 << u"500 %"_qs << false << true;
    QTest::newRow("smallest") << 0.25 << u"25 %"_qs << true << false;
    QTest::newRow("just below the largest") << 4.99 << u"499 %"_qs << true << true;
  }

  void zoomRowShowsTheFactorAndLimitsItsButtons()
  {
    QFETCH(double, factor);
    QFETCH(QString, text);
    QFETCH(bool, plus);
    QFETCH(bool, minus);
    TTestMenu *menu = NewMenu();
    TMenuItemPanel *zoom = Row(menu, 7);
    QCOMPARE(zoom->PanelType(), mptZoom);
    zoom->SetZoomText(factor);
    QCOMPARE(zoom->ZoomValue()->text(), text);
    QCOMPARE(zoom->ZoomIn()->isEnabled(), plus);
    QCOMPARE(zoom->ZoomOut()->isEnabled(), minus);
  }

  void zoomRowButtonsSitAtTheRightAndRunTheirHandlers()
  {
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *zoom = Row(menu, 7);
    QCOMPARE(zoom->height(), 44);
    const int w = zoom->width();
    struct TCase {
      QWidget *Control;
      int Left;
      int Width;
    };
    // With the row 294 wide, the controls start at 104, 142, 204 and 250. That leaves gaps of 6, 6
    // and 14 pixels between them and 12 at the right end. The top of 6 centres controls 32 high in
    // a row of 44.
    for (const TCase &c : {TCase{zoom->ZoomOut(), w - 190, 32}, TCase{zoom->ZoomValue(), w - 152, 56},
                           TCase{zoom->ZoomIn(), w - 90, 32}, TCase{zoom->FullScreen(), w - 44, 32}})
      QCOMPARE(c.Control->geometry(), QRect(c.Left, 6, c.Width, 32));
    QCOMPARE(zoom->ZoomIn()->toolTip(), u"Zvětšení textu"_qs);
    QCOMPARE(zoom->ZoomOut()->toolTip(), u"Zmenšení textu"_qs);
    QCOMPARE(zoom->FullScreen()->toolTip(), u"Celá obrazovka (F11)"_qs);
    QCOMPARE(zoom->ZoomIn()->Caption(), IconFont::GlyphText(0xE948));
    QTest::mouseClick(zoom->ZoomIn(), Qt::LeftButton);
    QTest::mouseClick(zoom->ZoomOut(), Qt::LeftButton);
    QTest::mouseClick(zoom->FullScreen(), Qt::LeftButton);
    // The right button must do nothing; otherwise a second "out" would end the list.
    QTest::mouseClick(zoom->ZoomOut(), Qt::RightButton);
    QCOMPARE(ZoomClicks, QStringList({u"in"_qs, u"out"_qs, u"full"_qs}));
  }

  void switchRowIsBuiltWithoutAChangeAndTogglesByItsSwitch()
  {
    TTestMenu *menu = OpenMenu();
    TMenuItemPanel *row = Row(menu, 8);
    QCOMPARE(row->PanelType(), mptSwitch);
    TModernSwitch *toggle = row->Switch();
    QVERIFY(toggle->Checked());
    // The switch starts checked, and setting that state while the row is built must not count as a
    // change by the user.
    QCOMPARE(Toggled, 0);
    // In a row of 294 by 36 the switch sits at x 240 and y 6, which leaves 12 pixels free at its
    // right.
    QCOMPARE(toggle->geometry(), QRect(row->width() - 42 - 12, (row->height() - 24) / 2, 42, 24));
    // The picture's place is shown (empty here), the glyph's not.
    QVERIFY(row->IconLabel()->isHidden());
    QVERIFY(!row->IconImage()->isHidden());
    // A row 36 high gives 20.88, rounded to a square of 21, which sits at y (36 - 21) / 2 = 7.
    const int side = qRound(row->height() * 0.58);
    QCOMPARE(row->IconImage()->geometry(), QRect(8, (row->height() - side) / 2, side, side));

    // A picture is shown scaled into that square.
    QPixmap picture(40, 20);
    picture.fill(Qt::red);
    TTestMenu *pictured = NewMenu([&picture](TTestMenu &AMenu) {
      AMenu.AddBitmapSwitchItem(picture, QStringLiteral("Rozšíření"), nullptr, nullptr, false);
    });
    // The proportions are kept: 40 by 20 shrinks to 21 by 10, filling the width of the square
    // only.
    QCOMPARE(Row(pictured, 0)->IconImage()->pixmap().size(), QSize(side, side / 2));
    QVERIFY(!Row(pictured, 0)->Switch()->Checked());

    // The switch and the rest of the row are separate targets: a click on the switch toggles
    // without running the row's handler, and a click on the text runs that handler without
    // toggling.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->Checked());
    QCOMPARE(Toggled, 1);
    QCOMPARE(SwitchRowClicks, 0);
    QTest::mouseClick(row->TextLabel(), Qt::LeftButton);
    QCOMPARE(SwitchRowClicks, 1);
    QCOMPARE(Toggled, 1);
  }

  void pressOutsideClosesMenuSubmenuAndShadows()
  {
    Platform::OverrideCompositor(true);
    TTestMenu *menu = OpenMenu();
    int closes = 0;
    menu->OnClose = [&closes]() { ++closes; };
    // Wired as the main window wires its menu.
    TAppActivity activity;
    // The callbacks below look at the menu through this pointer, which turns null once the menu
    // has freed itself, so they can still be called after that.
    QPointer<TTestMenu> open(menu);
    activity.MainMenu = [&open]() -> QWidget * { return open; };
    activity.SubMenu = [&open]() -> QWidget * { return open ? open->SubMenu() : nullptr; };
    activity.CloseMenus = [&open]() {
      if (open)
        open->close();
    };
    // Watching the popup installs the application hook that sees presses anywhere in the program;
    // the end of the test checks that it is gone again with the menu.
    activity.WatchPopup(menu);
    QVERIFY(activity.HookInstalled());

    QPointer<TfrmBaseMenu> subMenu = OpenSubMenu(menu, 0);
    QVERIFY(subMenu);
    QPointer<TFormShadow> shadow = menu->FormShadow();
    QPointer<TFormShadow> subShadow = subMenu->FormShadow();
    QVERIFY(shadow && subShadow);

    // Presses in the menu and in the submenu keep them.
    QTest::mousePress(Row(menu, 1), Qt::LeftButton);
    QTest::mouseRelease(Row(menu, 1), Qt::LeftButton);
    QTest::mousePress(Row(subMenu, 1), Qt::LeftButton);
    QTest::mouseRelease(Row(subMenu, 1), Qt::LeftButton);
    QVERIFY(menu->isVisible() && subMenu->isVisible());
    QCOMPARE(closes, 0);

    const qsizetype before = Log->Lines().size();
    // The menu closes while this press is being handled, so the checks that follow need no
    // waiting. Only the freeing is put off to the event loop, and that part is polled.
    QTest::mousePress(Page, Qt::LeftButton);
    QCOMPARE(closes, 1);
    // Hidden at once, gone with the next turn of the event loop.
    QVERIFY(!shadow->isVisible());
    QVERIFY(!subShadow->isVisible());
    QVERIFY(!subMenu->isVisible());
    TRY_VERIFY(!open && !subMenu && !shadow && !subShadow);
    QVERIFY(ShadowWindows().isEmpty());
    QVERIFY(!activity.HookInstalled());
    QStringList lines = LogLinesFrom(before);
    // Drops lines of other kinds, so that only the closing of the menu is compared: one request
    // and one close, not repeated for the submenu.
    lines.removeIf([](const QString &ALine) { return !ALine.startsWith(u"SUBMENU"); });
    QCOMPARE(lines, QStringList({u"SUBMENU | CLOSE_REQUEST | CALLER=\"DoClose\""_qs, u"SUBMENU | CLOSE"_qs}));
    // Completes the press on Page, which later tests go on using.
    QTest::mouseRelease(Page, Qt::LeftButton);
  }

  void closingFreesTheMenuWithItsSubmenuAndShadows()
  {
    Platform::OverrideCompositor(true);
    QPointer<TTestMenu> menu = OpenMenu();
    QPointer<TfrmBaseMenu> subMenu = OpenSubMenu(menu, 1);
    QVERIFY(subMenu);
    QPointer<TFormShadow> shadow = menu->FormShadow();
    QPointer<TFormShadow> subShadow = subMenu->FormShadow();
    // Closes the menu directly, with no activity watcher, so the menu alone has to take its
    // submenu and both shadows along.
    menu->close();
    TRY_VERIFY(!menu && !subMenu && !shadow && !subShadow);
    QVERIFY(ShadowWindows().isEmpty());
  }

  void closingTheSubmenuLeavesTheMenuOpen()
  {
    TTestMenu *menu = OpenMenu();
    QPointer<TfrmBaseMenu> subMenu = OpenSubMenu(menu, 0);
    QVERIFY(subMenu);
    menu->CloseSubMenu();
    // SubMenu() is cleared at once, while the window itself goes later. OpenSubMenu() below relies
    // on that: a pointer still set would end its wait with the old submenu.
    QVERIFY(!menu->SubMenu());
    TRY_VERIFY(!subMenu);
    QVERIFY(menu->isVisible());
    // And another one opens afterwards.
    QVERIFY(OpenSubMenu(menu, 1));
  }

  void screenshotOfMenuWithSubmenu()
  {
    // The pointer out of the way, so that only the test moves over the rows; the window wide
    // enough to lie behind the submenu.
    QCursor::setPos(Window->screen()->geometry().bottomRight());
    const QRect geometry = Window->geometry();
    // Window is shared with the other tests, and a failed check returns early, so the old size is
    // put back by a guard on every way out.
    const auto restore = qScopeGuard([this, geometry]() { Window->setGeometry(geometry); });
    // The button keeps its place, so the menu still spans 92 to 392. The submenu starts at 92 +
    // 293 = 385 and, if as wide as the menu, ends at 685, within the 760.
    Window->resize(760, 420);
    TTestMenu *menu = OpenMenu();
    TfrmBaseMenu *subMenu = OpenSubMenu(menu, 0);
    QVERIFY(subMenu);
    QCOMPARE(SubMenuRow(menu, 0)->Color(), QColor(240, 240, 240));
    Row(menu, 7)->SetZoomText(1.25);

    const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
    // Without a file name the test ends here, having checked that the submenu opens and that its
    // row stays tinted.
    if (file.isEmpty())
      return;
    QTest::qWait(500); // everything painted
    QVERIFY(Window->frameGeometry().contains(subMenu->frameGeometry()));
    const QRect area = Window->frameGeometry();
    // Taken from the screen, not from the widget: the menu and submenu are windows of their own
    // and would be missing from a picture of Window alone.
    const QPixmap shot = Window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    QVERIFY(shot.save(file));
  }
};

int main(int argc, char **argv)
{
  QApplication application(argc, argv);
  // Checked before any test runs, since several of them compare glyphs and the family name of the
  // icon font. Without it the program ends with 1 and no test is started.
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))) {
    qCritical("no icon font in the sources");
    return 1;
  }
  // Created after the application and so destroyed before it, as its widgets need a living
  // QApplication.
  PopupMenuTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "popupmenu_test.moc"
