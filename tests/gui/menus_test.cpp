// The main menu, the context menus and the page commands of the main window over the scripted
// engine: rows in table order with their glyphs, texts and shortcut texts, the zoom row, the
// plugins row and its switches, the administrator row, the page menu's states from the target,
// the link commands, print selection in two steps and the view toggles saved at once.
//
// With TARVO_SCREENSHOT_DIR set, screenshotsOfTheMenus saves main-menu.png and context-menu.png
// there (run it under Xvfb with QT_QPA_PLATFORM=xcb, as README.md shows).

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "commands/uMainActions.h"
#include "commands/uPageCommands.h"
#include "commands/uQRCode.h"
#include "commands/uQRCodeForm.h"
#include "mainwindow/uAddressRow.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "menus/uMainMenu.h"
#include "plugins/uPluginManager.h"
#include "support/EventWait.h"
#include "support/FakeBrowserWindow.h"
#include "support/ProgramLog.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugins.h"
#include "ui/ModernSwitch.h"
#include "ui/RoundedPanel.h"
#include "ui/uGlyphButton.h"
#include "ui/uMenuItemPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <qrencode.h>

#include <memory>
#include <utility>

namespace {

// A row as the user sees it: "glyph|text|shortcut text", a separator as "-", the zoom row as
// "zoom|glyph|text|percentage".
QStringList VisibleRows(const TfrmBaseMenu *AMenu)
{
  QStringList rows;
  for (const TMenuItemPanel *item : AMenu->Items()) {
    // isHidden() reads the row's own hidden flag, so a row that the menu left out is skipped even
    // while the menu window itself is not on screen.
    if (item->isHidden())
      continue;
    // A spacer adds nothing to the list, so positions in the result do not match positions in
    // Items().
    switch (item->PanelType()) {
    case mptSpacer:
      break;
    case mptSeparator:
      rows << QStringLiteral("-");
      break;
    case mptZoom:
      // The glyph is written as the hex code of the first UTF-16 unit of the icon label, so a
      // label holding U+E8A3 gives "E8A3". The label must not be empty, because at(0) needs a
      // character. The zoom text is taken as it stands, leading space included.
      rows << QStringLiteral("zoom|%1|%2|%3")
                  .arg(QString::number(item->IconLabel()->text().at(0).unicode(), 16).toUpper(),
                       item->TextLabel()->text(), item->ZoomValue()->text());
      break;
    default:
      // Switch rows come through here as well as plain ones. A submenu row ends in ">" in place of
      // its shortcut label, and a row without a shortcut ends in a bare bar, as in
      // "E713|Nastavení|".
      rows << QStringLiteral("%1|%2|%3")
                  .arg(QString::number(item->IconLabel()->text().at(0).unicode(), 16).toUpper(),
                       item->TextLabel()->text(),
                       item->PanelType() == mptSubMenu ? QStringLiteral(">") : item->HKeyLabel()->text());
    }
  }
  return rows;
}

// Finds the first row with exactly this text, hidden rows included, and gives null when there is
// none. Rows without a text label are passed over, which is why the label is tested before its
// text is read.
TMenuItemPanel *Row(const TfrmBaseMenu *AMenu, const QString &AText)
{
  for (TMenuItemPanel *item : AMenu->Items())
    if (item->TextLabel() && item->TextLabel()->text() == AText)
      return item;
  return nullptr;
}

// The main menu's rows with the zoom row showing AZoom.
QStringList MainMenuRows(const QString &AZoom = QStringLiteral("100 %"))
{
  // The base list for a non-administrator without plugins. Tests that expect one more row insert
  // it beside a known neighbour, so a change of the table is made here once. AZoom is appended
  // untouched: " 100 %" gives "zoom|E8A3|Lupa| 100 %".
  return {
    "F407|Nová karta|Ctrl+T",
    "E78B|Nové okno|Ctrl+N",
    "-",
    "zoom|E8A3|Lupa|" + AZoom,
    "-",
    "E749|Tisk...|Ctrl+P",
    "E81C|Historie|Ctrl+H",
    "E896|Stažené soubory|Ctrl+J",
    "E8BC|Nastavení zobrazení|>",
    "F2B7|Přeložit stránku|Ctrl+Shift+T",
    "-",
    "E713|Nastavení|",
    "E9CE|Nápověda a zpětná vazba|>",
    "-",
    "EA35|Zobrazit zdrojový kód stránky|Ctrl+U",
    "E78C|Uložit zdrojový kód stránky|",
    "-",
    "E805|Ukončit Tarvo|Alt+F4",
  };
}

} // namespace

// Every test starts from default settings and its own program data folder. The window is left for
// the test to open, because some tests must change settings or install plugins before it exists.
class TMenusTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init();
  void cleanup();
  void f10OpensTheMainMenuUnderItsButtonAndCloses();
  void menuButtonTogglesTheMenu();
  void applicationLogRowOnlyForAdministrators();
  void zoomRowStepsTheActiveTab();
  void pluginsRowStandsAboveTranslateAndSwitchesPlugins();
  void submenusShowTheActionsCaptions();
  void pageMenuStatesFollowTheTarget_data();
  void pageMenuStatesFollowTheTarget();
  void linkMenuOpensANewTabAndCopiesTheAddress();
  void qrCodeWindowShowsTheEncodersModules();
  void copyToastOnlyAfterTheClipboardChanged();
  void printSelectionInjectsPrintsAndCleansUp();
  void viewTogglesAreSavedAtOnce();
  void screenshotsOfTheMenus();

private:
  void OpenWindow();
  TFakeWebBrowser *OpenTab(const QString &AURL);
  TfrmBaseMenu *OpenContextMenu(TFakeWebBrowser *ABrowser, const TContextMenuRequest &ARequest);
  // Reads the log file of this very process again on each call, so a line written a moment ago is
  // found. It needs FEnvironment alive and the logging that init() switches on.
  bool Logged(const QString &ALine) const
  {
    return LogMessages(ProgramLogFile(FEnvironment->ProgramData(), QCoreApplication::applicationPid()))
        .contains(ALine);
  }
  // The point lies near the left end of the row; without one QTest would click the centre.
  void Click(TMenuItemPanel *ARow) { QTest::mouseClick(ARow, Qt::LeftButton, Qt::NoModifier, QPoint(40, 10)); }

  // The order of these members matters: they are destroyed from last to first, so the window goes
  // before the plugins and the plugins before the environment that holds their folder. cleanup()
  // keeps the same order.
  std::unique_ptr<TTestEnvironment> FEnvironment;
  std::unique_ptr<TTestPlugins> FPlugins;
  TFakeBrowserWindow FWindow;
};

// The environment is made first, since the plugin folder at the end is built from its program data
// path.
void TMenusTest::init()
{
  FEnvironment = std::make_unique<TTestEnvironment>();
  // A loopback address, so whatever is built from this variable stays on the machine.
  FEnvironment->Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
  // UserSetup() is shared by the whole process. The defaults have to be written before the single
  // values below, or they would overwrite them.
  SetDefaultSettings(UserSetup());
  // Logged() finds its lines in the file that this turns on.
  UserSetup().Log.UseLog = true;
  // Set ahead of OpenWindow(), so the window starts from the same place and size in each test.
  UserSetup().General.StartPosition = {false, 40, 40, 1000, 650};
  AppParams::SetBank(0);
  AppParams::SetLaunchMode(lmTarvo);
  FPlugins = std::make_unique<TTestPlugins>(FEnvironment->ProgramData() + u"/Dorvex/Tarvo/Plugins");
}

// Runs after a failed test too. The window closes while the plugins and the data folder are still
// there, and the folder's owner goes last.
void TMenusTest::cleanup()
{
  FWindow.Close();
  FPlugins.reset();
  FEnvironment.reset();
}

// Kept out of init() so that a test can prepare settings first. Waiting for exposure matters
// because later checks read geometry and send events to the window. A failed check here ends this
// helper but not its caller, though the test is still marked as failed.
void TMenusTest::OpenWindow()
{
  FWindow.Open();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.Form.get()));
}

// Plays the engine's part step by step: the tab is asked for, the engine reports that it is ready,
// then a navigation succeeds. The new browser is taken from the end of the list, so nothing else
// may open a tab in between. Tests use the returned pointer without owning it.
TFakeWebBrowser *TMenusTest::OpenTab(const QString &AURL)
{
  FWindow.Form->CreateNewTab(AURL);
  TFakeWebBrowser *browser = FWindow.Browsers.last();
  browser->CompleteCreation();
  browser->SimulateNavigation(AURL, true);
  return browser;
}

// Raises the engine's menu request and then looks for the frame that holds this browser, so it
// also works for a tab that is not the newest. The result is null when no frame matches or when
// the frame has no menu of this type. The menu is expected to be there as soon as the request
// returns, without waiting.
TfrmBaseMenu *TMenusTest::OpenContextMenu(TFakeWebBrowser *ABrowser, const TContextMenuRequest &ARequest)
{
  ABrowser->SimulateContextMenu(ARequest);
  TBrowserFrame *frame = nullptr;
  for (TBrowserFrame *candidate : FWindow.Form->findChildren<TBrowserFrame *>())
    if (candidate->Browser() == ABrowser)
      frame = candidate;
  return frame ? qobject_cast<TfrmBaseMenu *>(frame->ContextMenu.data()) : nullptr;
}

void TMenusTest::f10OpensTheMainMenuUnderItsButtonAndCloses()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://page.test/"));
  QTest::keyClick(FWindow.Form.get(), Qt::Key_F10);
  // A QPointer turns null when its object is destroyed, which lets the end of this test see the
  // closed menu really go away.
  QPointer<TfrmMainMenu> menu = FWindow.Form->MainMenu();
  QVERIFY(menu);
  QVERIFY(menu->isVisible());
  QCOMPARE(VisibleRows(menu), MainMenuRows());

  const TGlyphButton *button = FWindow.Form->findChild<TGlyphButton *>(QStringLiteral("btnMenu"));
  // Width and height give the point just past the button's last pixel, so it marks an edge, not a
  // pixel inside the button.
  const QPoint buttonBottomRight = button->mapToGlobal(QPoint(button->width(), button->height()));
  // QRect::right() is the last column inside the rectangle, so one is added to compare edges: a
  // menu from 100 with width 200 has right() 299 and its edge at 300. The top needs no such step.
  QCOMPARE(menu->geometry().right() + 1, buttonBottomRight.x());
  QCOMPARE(menu->geometry().top(), buttonBottomRight.y());
  // The window is as high as its visible rows.
  int height = 0;
  // Margins lie outside a row's own height and are added on both sides. Hidden rows must take no
  // space.
  for (const TMenuItemPanel *item : menu->Items())
    if (!item->isHidden())
      height += item->height() + item->Margins().top() + item->Margins().bottom();
  QCOMPARE(menu->height(), height);
  QVERIFY(Logged(QStringLiteral("MENU_OPEN | OMNIBOX_VISIBLE=0")));

  // The same key closes the menu. The form lets go of it at once, while the object may be
  // destroyed later from the event loop, hence the direct check first and the waiting one after
  // it.
  QTest::keyClick(FWindow.Form.get(), Qt::Key_F10);
  QVERIFY(!FWindow.Form->MainMenu());
  TRY_VERIFY(!menu);
}

// Without a tab the zoom row keeps the text it was built with.
void TMenusTest::menuButtonTogglesTheMenu()
{
  OpenWindow();
  TGlyphButton *button = FWindow.Form->findChild<TGlyphButton *>(QStringLiteral("btnMenu"));
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(FWindow.Form->MainMenu());
  // The leading space belongs to the built-in text and tells it from a value that was read from a
  // tab, which has none.
  QCOMPARE(VisibleRows(FWindow.Form->MainMenu()), MainMenuRows(QStringLiteral(" 100 %")));
  QVERIFY(Logged(QStringLiteral("MENU_OPEN | ACTIVE_BROWSER | 0")));
  // The second click has to leave the menu closed, not close it and open it again.
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(!FWindow.Form->MainMenu());
}

void TMenusTest::applicationLogRowOnlyForAdministrators()
{
  // Comes after init() has restored the defaults and before the window is built.
  UserSetup().IsAdmin = true;
  OpenWindow();
  OpenTab(QStringLiteral("https://page.test/"));
  FWindow.Form->ShowMainMenu();
  QStringList rows = MainMenuRows();
  // The new row belongs directly behind the save row and before the separator. Comparing the whole
  // list also shows that it appears nowhere else and that nothing else has moved. If the neighbour
  // were missing, indexOf() would give -1 and the row would land at the front, failing the
  // comparison.
  rows.insert(rows.indexOf(QStringLiteral("E78C|Uložit zdrojový kód stránky|")) + 1,
              QStringLiteral("E946|Log aplikace|"));
  QCOMPARE(VisibleRows(FWindow.Form->MainMenu()), rows);
}

void TMenusTest::zoomRowStepsTheActiveTab()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  // Changed before the menu opens, so the row has to read the factor from the tab when it is
  // shown: 1.75 becomes "175 %".
  browser->SetZoomFactor(1.75);
  FWindow.Form->ShowMainMenu();
  TMenuItemPanel *zoom = FWindow.Form->MainMenu()->ZoomItem();
  QCOMPARE(zoom->ZoomValue()->text(), QStringLiteral("175 %"));
  // Both the engine's factor and the label are checked after a click, since either could change
  // without the other.
  QTest::mouseClick(zoom->ZoomIn(), Qt::LeftButton);
  QCOMPARE(browser->ZoomFactor(), 2.0);
  QCOMPARE(zoom->ZoomValue()->text(), QStringLiteral("200 %"));
  // Three steps down from 2.0 must end at 1.25, with the menu staying open between the clicks.
  for (int i = 0; i < 3; ++i)
    QTest::mouseClick(zoom->ZoomOut(), Qt::LeftButton);
  QCOMPARE(browser->ZoomFactor(), 1.25);
  QCOMPARE(zoom->ZoomValue()->text(), QStringLiteral("125 %"));
  // A change made elsewhere (the page, the keys) reaches the open menu too.
  browser->SetZoomFactor(5.0);
  QCOMPARE(zoom->ZoomValue()->text(), QStringLiteral("500 %"));
  // 5.0 is the upper end, so the button is disabled and the click that follows must leave the
  // factor alone.
  QVERIFY(!zoom->ZoomIn()->isEnabled());
  QTest::mouseClick(zoom->ZoomIn(), Qt::LeftButton);
  QCOMPARE(browser->ZoomFactor(), 5.0);
}

void TMenusTest::pluginsRowStandsAboveTranslateAndSwitchesPlugins()
{
  // Installed before OpenWindow(), as the plugin list is read right after the window opens. The
  // two differ in id and name so that a mix-up would show.
  FPlugins->Install(QStringLiteral("first/first.plugin"),
                    {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.first")},
                                                                  {QStringLiteral("name"), QStringLiteral("První")}})}});
  FPlugins->Install(QStringLiteral("second/second.plugin"),
                    {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.second")},
                                                                  {QStringLiteral("name"), QStringLiteral("Druhý")}})}});
  OpenWindow();
  TPluginManager *host = FWindow.Context->PluginManager();
  // The positions 0 and 1 used further down rely on this count.
  QCOMPARE(host->GetPlugins().size(), 2);
  OpenTab(QStringLiteral("https://page.test/"));
  FWindow.Form->ShowMainMenu();
  QStringList rows = MainMenuRows();
  // Inserting at the index of the translate row pushes that row down, which puts the plugins row
  // directly above it.
  rows.insert(rows.indexOf(QStringLiteral("F2B7|Přeložit stránku|Ctrl+Shift+T")),
              QStringLiteral("EA86|Správce rozšíření|>"));
  QCOMPARE(VisibleRows(FWindow.Form->MainMenu()), rows);

  // The submenu opens after the mouse rests on the row.
  TMenuItemPanel *pluginsRow = Row(FWindow.Form->MainMenu(), QStringLiteral("Správce rozšíření"));
  // The enter event is built by hand because no real pointer moves here. It carries the point in
  // row and global coordinates, and the wait that follows covers the hover delay.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), pluginsRow->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(pluginsRow, &enter);
  TRY_VERIFY(FWindow.Form->MainMenu()->SubMenu());
  const QList<TMenuItemPanel *> switches = FWindow.Form->MainMenu()->SubMenu()->Items();
  QStringList names;
  // Other kinds of row in the submenu are ignored, so the test depends on the switches alone. Both
  // have to start switched on.
  for (const TMenuItemPanel *item : switches)
    if (item->PanelType() == mptSwitch) {
      names << item->TextLabel()->text();
      QVERIFY(item->Switch()->Checked());
    }
  // The switches follow the order of installation.
  QCOMPARE(names, (QStringList{QStringLiteral("První"), QStringLiteral("Druhý")}));

  // Flipping the switch must reach the plugin host immediately, and for this plugin alone. The
  // second one is checked to have stayed enabled.
  Row(FWindow.Form->MainMenu()->SubMenu(), QStringLiteral("První"))->Switch()->SetChecked(false);
  QVERIFY(!host->GetPlugins().at(0).Enabled);
  QVERIFY(host->GetPlugins().at(1).Enabled);
  // The log names the plugin by "first", as in its folder and file, not by its id or its display
  // name.
  QVERIFY(Logged(QStringLiteral("PLUGIN | first | DISABLED")));
}

void TMenusTest::submenusShowTheActionsCaptions()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://page.test/"));
  // Triggered before the menu opens, so the submenu has to take the present caption from the
  // action and not a fixed one.
  FWindow.Form->Actions()->actToggleStatusBar->trigger(); // the status bar is hidden now
  FWindow.Form->ShowMainMenu();
  TMenuItemPanel *display = Row(FWindow.Form->MainMenu(), QStringLiteral("Nastavení zobrazení"));
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), display->mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(display, &enter);
  TRY_VERIFY(FWindow.Form->MainMenu()->SubMenu());
  // A caption tells what the next click will do: "Skrýt" for a bar that is shown, "Zobrazit" for
  // one that is hidden. After the trigger above, the bookmarks bar is the one of the three that is
  // still shown.
  QCOMPARE(VisibleRows(FWindow.Form->MainMenu()->SubMenu()),
           (QStringList{"E728|Skrýt lištu záložek|Ctrl+Shift+B", "-", "E737|Zobrazit titulkový pruh|",
                        "E75B|Zobrazit stavový řádek|", "-", "E78A|Šířky záložek podle nadpisu|"}));
}

void TMenusTest::pageMenuStatesFollowTheTarget_data()
{
  QTest::addColumn<bool>("selection");
  QTest::addColumn<bool>("editable");
  QTest::addColumn<QString>("clipboard");
  // One digit for each command in this order, 1 for enabled: "010" means that copying alone is
  // possible.
  QTest::addColumn<QString>("enabled"); // of Vyjmout, Kopírovat, Vložit
  QTest::addColumn<QString>("print");   // the print row shown

  QTest::newRow("plain page") << false << false << "text" << "000" << "Tisk...";
  // The clipboard holds text, yet pasting stays off because the target is not editable. Cutting
  // needs the field as well, so copying alone is left.
  QTest::newRow("selected text") << true << false << "text" << "010" << "Tisk výběru...";
  QTest::newRow("field with selection") << true << true << "text" << "111" << "Tisk výběru...";
  // Together with the next row this shows that pasting depends on the clipboard: the two differ in
  // nothing but its text.
  QTest::newRow("empty field, clipboard text") << false << true << "text" << "001" << "Tisk...";
  QTest::newRow("empty field, empty clipboard") << false << true << "" << "000" << "Tisk...";
}

void TMenusTest::pageMenuStatesFollowTheTarget()
{
  QFETCH(bool, selection);
  QFETCH(bool, editable);
  QFETCH(QString, clipboard);
  QFETCH(QString, enabled);
  QFETCH(QString, print);
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  // Filled before the menu is requested, since the paste row's state is settled by the time
  // OpenContextMenu() returns.
  QApplication::clipboard()->setText(clipboard);
  TContextMenuRequest request;
  // A selection inside a field is still reported as selected text, and IsEditable carries the
  // difference.
  request.Kind = selection ? cmtkSelectedText : cmtkPage;
  request.HasSelection = selection;
  request.IsEditable = editable;
  TfrmBaseMenu *menu = OpenContextMenu(browser, request);
  QVERIFY(menu);
  // Both kinds of target must lead to this one menu.
  QCOMPARE(menu->objectName(), QStringLiteral("frmPageContextMenu"));
  // Builds the same kind of digit string as the data table, so one comparison covers three rows
  // and a failure shows which of them is wrong.
  QString states;
  for (const char *text : {"Vyjmout", "Kopírovat", "Vložit"})
    states += Row(menu, QString::fromUtf8(text))->ItemEnabled() ? u'1' : u'0';
  QCOMPARE(states, enabled);
  const QStringList rows = VisibleRows(menu);
  // The two print rows share glyph and shortcut and differ in text, so the test asks for one of
  // them and for the absence of the other.
  const QString other = print == u"Tisk..." ? QStringLiteral("Tisk výběru...") : QStringLiteral("Tisk...");
  QVERIFY(rows.contains(QStringLiteral("E749|%1|Ctrl+P").arg(print)));
  QVERIFY(!rows.contains(QStringLiteral("E749|%1|Ctrl+P").arg(other)));
  // The two ends of the menu are pinned here without listing every row for every target.
  QCOMPARE(rows.first(), QStringLiteral("E72B|Zpět|Alt+klávesa šipka vlevo"));
  QCOMPARE(rows.last(), QStringLiteral("EA35|Zobrazit zdrojový kód stránky|Ctrl+U"));
  // The hidden print row must leave no gap, so the height is summed from the rows in view.
  int height = 0;
  for (const TMenuItemPanel *item : menu->Items())
    if (!item->isHidden())
      height += item->height() + item->Margins().top() + item->Margins().bottom();
  QCOMPARE(menu->height(), height);
}

void TMenusTest::linkMenuOpensANewTabAndCopiesTheAddress()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  const QString link = QStringLiteral("https://page.test/target?a=1");
  TContextMenuRequest request;
  // Kind keeps its default value; the link flag and the address are enough to get the link menu.
  request.HasLinkUri = true;
  request.LinkUri = link;
  TfrmBaseMenu *menu = OpenContextMenu(browser, request);
  QVERIFY(menu);
  QCOMPARE(VisibleRows(menu), (QStringList{"F407|Otevřít odkaz na nové kartě|", "E78B|Otevřít odkaz v novém okně|", "-",
                                           "E71B|Kopírovat adresu odkazu|", "ED14|Vytvořit QR kód pro tento odkaz|"}));
  // Watches the menu through the click, because the plain pointer says nothing about whether it
  // still exists.
  QPointer<TfrmBaseMenu> shown = menu;
  Click(Row(menu, QStringLiteral("Otevřít odkaz na nové kartě")));
  QCOMPARE(FWindow.Form->PageCount(), 2);
  // The tab is counted before its engine is ready. Creation is completed first and then the
  // navigations are read; comparing the whole list means that the link was opened once and nothing
  // besides it.
  FWindow.Browsers.last()->CompleteCreation();
  QCOMPARE(FWindow.Browsers.last()->Navigations, QStringList{link});
  TRY_VERIFY(!shown);

  // Emptied so that text left by an earlier test cannot pass for the copied address.
  QApplication::clipboard()->clear();
  // A fresh menu is needed, as the first one was destroyed after its command ran.
  menu = OpenContextMenu(browser, request);
  Click(Row(menu, QStringLiteral("Kopírovat adresu odkazu")));
  // The program sets this text itself, so it is there without waiting, unlike a copy made by the
  // engine.
  QCOMPARE(QApplication::clipboard()->text(), link);
  // The toast is a window of its own, so it is looked for among the visible top-level widgets by
  // the text of the first label found in each.
  const auto toastShown = []() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
      const QLabel *label = w->findChild<QLabel *>();
      return w->isVisible() && label && label->text() == u"Odkaz byl zkopírován";
    });
  };
  TRY_VERIFY(toastShown());
}

// The window's picture, module by module, is libqrencode's encoding of the BOM and UTF-8 address
// inside a light quiet zone, at a whole-number scale, centred.
void TMenusTest::qrCodeWindowShowsTheEncodersModules()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  // Accented letters take two bytes each in UTF-8, which a wrong text encoding would change. The
  // 120 added characters make the symbol larger and its modules smaller.
  const QString link = QStringLiteral("https://page.test/cesta/žluťoučký?kůň=") + QString(120, u'x');
  TContextMenuRequest request;
  request.HasLinkUri = true;
  request.LinkUri = link;
  Click(Row(OpenContextMenu(browser, request), QStringLiteral("Vytvořit QR kód pro tento odkaz")));
  TfrmQRCode *form = nullptr;
  // The assignment sits inside the condition because TRY_VERIFY evaluates it repeatedly; form ends
  // up pointing to the window once it is found.
  TRY_VERIFY((form = FWindow.Form->findChild<TfrmQRCode *>()) && form->isVisible());
  QCOMPARE(form->windowTitle(), QStringLiteral("Naskenujte QR kód"));
  QCOMPARE(form->size(), QSize(220, 220));

  const QByteArray payload = QRCode::Payload(link);
  // Version 0 lets the library pick the smallest symbol that fits, at the lowest error correction
  // level. The window must use the same choices for the modules to agree.
  QRcode *code = QRcode_encodeData(int(payload.size()), reinterpret_cast<const unsigned char *>(payload.constData()),
                                   0, QR_ECLEVEL_L);
  QVERIFY(code);
  const int modules = code->width + 2 * QRCode::QuietZone;
  // Whole-number division keeps modules square and sharp, and the rest is split between the two
  // sides. With 57 modules, for example, the scale would be 3, the picture 171 pixels wide and the
  // offset (220 - 171) / 2 = 24.
  const int scale = 220 / modules;
  QVERIFY(scale >= 1);
  const int offset = (220 - scale * modules) / 2;
  const QImage shot = form->grab().toImage();
  int wrong = 0;
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x) {
      // Coordinates inside the symbol. They are negative or past its width in the quiet zone,
      // where the range test makes the module light before the data is read.
      const int mx = x - QRCode::QuietZone, my = y - QRCode::QuietZone;
      // The lowest bit of each byte says whether the module is dark; the higher bits hold other
      // information and are masked off.
      const bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width &&
                        (code->data[my * code->width + mx] & 1);
      // Every pixel of the module, so a blurred edge shows too.
      for (int py = 0; py < scale; ++py)
        for (int px = 0; px < scale; ++px)
          if (shot.pixel(offset + x * scale + px, offset + y * scale + py) != (dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255)))
            ++wrong;
    }
  // Freed before the comparison, since a failing QCOMPARE returns from the function at once.
  QRcode_free(code);
  QCOMPARE(wrong, 0);
  form->close();
  // Closing has to destroy the window as well, not merely hide it.
  TRY_VERIFY(!FWindow.Form->findChild<TfrmQRCode *>());
}

// The engine copies asynchronously and may copy nothing: the toast waits for the clipboard.
void TMenusTest::copyToastOnlyAfterTheClipboardChanged()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  // Looks for another text than the link toast, so one left over from
  // linkMenuOpensANewTabAndCopiesTheAddress cannot be taken for it.
  const auto toastShown = []() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
      const QLabel *label = w->findChild<QLabel *>();
      return w->isVisible() && label && label->text() == u"Vybraný text byl zkopírován";
    });
  };
  // Lists just the timers that belong directly to the page commands, not those of objects further
  // down.
  const auto waits = [this]() {
    return FWindow.Form->PageCommands()->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
  };
  // Taken before the copy, so that the timer it starts can be told from those already running.
  const QList<QTimer *> before = waits();
  // The scripted engine records the command and leaves the clipboard alone, which plays the case
  // of a copy that brings nothing.
  FWindow.Form->PageCommands()->Copy();
  QCOMPARE(browser->Calls.last(), QStringLiteral("EditCommand:%1").arg(int(ecCopy)));
  // The copy waits for the clipboard with a timer of its own; once that has run out and gone, no
  // toast can come from it any more.
  QList<QTimer *> started = waits();
  started.removeIf([&before](QTimer *ATimer) { return before.contains(ATimer); });
  // Exactly one new timer, or the wait below might watch the wrong one.
  QCOMPARE(started.size(), 1);
  const QPointer<QTimer> wait = started.first();
  // The longer limit leaves the timer room to run out. It has to be destroyed, not just stopped,
  // for the pointer to become null.
  TRY_VERIFY_WITH_TIMEOUT(wait.isNull(), 10000);
  QVERIFY(!toastShown());

  // The second copy is followed by a real clipboard change while its wait is still running, and
  // that brings the toast.
  FWindow.Form->PageCommands()->Copy();
  QApplication::clipboard()->setText(QStringLiteral("vybraný text"));
  TRY_VERIFY(toastShown());
}

void TMenusTest::printSelectionInjectsPrintsAndCleansUp()
{
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://page.test/"));
  // Loading the page may have run scripts already, so the test compares with this count and not
  // with zero.
  const qsizetype before = browser->ResultScripts.size();
  FWindow.Form->Actions()->actPagePrintSelected->trigger();
  QCOMPARE(browser->ResultScripts.size(), before + 1);
  // First step: the script is sent and its answer is awaited. Printing must not have begun yet.
  QCOMPARE(browser->ResultScripts.last().Script, TPageCommands::SelectionPrintScript());
  QVERIFY(!browser->Calls.contains(QStringLiteral("ShowPrintUI")));
  const qsizetype scriptsBefore = browser->Scripts.size();
  // Calls the handler in the engine's place, with success and the answer "true", meaning that
  // there was a selection to print.
  browser->ResultScripts.last().Handler(0, QStringLiteral("true"));
  QVERIFY(browser->Calls.contains(QStringLiteral("ShowPrintUI")));
  // The copy stays in the page while the print runs and leaves once it has finished.
  QCOMPARE(browser->Scripts.size(), scriptsBefore);
  QVERIFY(browser->PrintFinished);
  // exchange() empties the stored callback before running it. That matters for the last check of
  // this test, which would otherwise find this old callback.
  std::exchange(browser->PrintFinished, nullptr)();
  QCOMPARE(browser->Scripts.size(), scriptsBefore + 1);
  QCOMPARE(browser->Scripts.last(), TPageCommands::SelectionPrintCleanupScript());

  // Without a selection the whole page prints and nothing is left to remove.
  browser->Calls.clear();
  FWindow.Form->Actions()->actPagePrintSelected->trigger();
  browser->ResultScripts.last().Handler(0, QStringLiteral("false"));
  QCOMPARE(browser->Calls.count(QStringLiteral("ShowPrintUI")), 1);
  // With nothing put into the page there is nothing to clean up, so no callback is registered for
  // the end of the print.
  QVERIFY(!browser->PrintFinished);
}

void TMenusTest::viewTogglesAreSavedAtOnce()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://page.test/"));
  TMainActions *actions = FWindow.Form->Actions();
  // Returns the single character after an element's opening tag, or nothing when the tag is
  // absent. "<statusBar>" is the name's nine characters plus two brackets, hence the added 2. The
  // file is read directly after each toggle without waiting, which is what proves the immediate
  // save.
  const auto saved = [](const char *AElement) {
    const QByteArray file = ReadFileBytes(SettingsFileName());
    const qsizetype at = file.indexOf(QByteArray("<").append(AElement).append('>'));
    return at < 0 ? QByteArray() : file.mid(at + qsizetype(qstrlen(AElement)) + 2, 1);
  };
  QCOMPARE(actions->actToggleStatusBar->text(), QStringLiteral("Skrýt stavový řádek"));
  actions->actToggleStatusBar->trigger();
  QCOMPARE(saved("statusBar"), QByteArray("0"));
  QVERIFY(FWindow.Form->findChild<QWidget *>(QStringLiteral("StatusBar"))->isHidden());
  QCOMPARE(actions->actToggleStatusBar->text(), QStringLiteral("Zobrazit stavový řádek"));

  // Goes through the window's own method and not the action, and the action's caption must follow
  // all the same.
  FWindow.Form->ToggleView(TMainForm::vtBookmarksBar);
  QCOMPARE(saved("bookmarksBar"), QByteArray("0"));
  QVERIFY(FWindow.Form->findChild<QWidget *>(QStringLiteral("pnlFavorite"))->isHidden());
  QCOMPARE(actions->actToggleBookmarksBar->text(), QStringLiteral("Zobrazit lištu záložek"));

  // This setting starts switched off, so one trigger stores "1". The caption then offers the way
  // back to equal widths.
  actions->actToggleTabWidth->trigger();
  QCOMPARE(saved("chromeTabWidth"), QByteArray("1"));
  QCOMPARE(actions->actToggleTabWidth->text(), QStringLiteral("Šířky záložek stejné"));

  // The title bar starts hidden, the reverse of the other two bars, so its first toggle stores
  // "1".
  actions->actToggleTitleBar->trigger();
  QCOMPARE(saved("titleBar"), QByteArray("1"));
  QCOMPARE(actions->actToggleTitleBar->text(), QStringLiteral("Skrýt titulkový pruh"));
}

void TMenusTest::screenshotsOfTheMenus()
{
  const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
  if (folder.isEmpty())
    QSKIP("TARVO_SCREENSHOT_DIR not set");
  // Replaces the position from init(), which works because the window is not open yet.
  UserSetup().General.StartPosition = {false, 20, 20, 1000, 760};
  OpenWindow();
  TFakeWebBrowser *browser = OpenTab(QStringLiteral("https://www.example.cz/"));
  browser->SimulateTitle(QStringLiteral("Příklad"));
  FWindow.Form->ShowMainMenu();
  // A fixed pause gives the screen time to show the finished menu before it is grabbed.
  QTest::qWait(500);
  // The window with the menu, which may reach below it.
  const QRect area = FWindow.Form->frameGeometry().united(FWindow.Form->MainMenu()->frameGeometry());
  QVERIFY(FWindow.Form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
              .save(folder + u"/main-menu.png"));
  // Closed so that it does not appear in the second picture. The area computed above stays in use
  // there, which gives both pictures the same frame.
  FWindow.Form->CloseMainMenu();

  // The pointer is put inside the window before the menu is requested.
  QCursor::setPos(FWindow.Form->mapToGlobal(QPoint(300, 120)));
  TContextMenuRequest request;
  request.Kind = cmtkSelectedText;
  request.HasSelection = true;
  QVERIFY(OpenContextMenu(browser, request));
  QTest::qWait(500);
  QVERIFY(FWindow.Form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
              .save(folder + u"/context-menu.png"));
}

// Written out in place of QTEST_MAIN because the icon font and the program's arguments must be
// ready before the tests run.
int main(int argc, char **argv)
{
  QApplication application(argc, argv);
  // Without the font the glyphs could not be drawn as intended, so the run stops with an error
  // code.
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))) {
    qCritical("no icon font in the sources");
    return 1;
  }
  // The program sees a fixed command line, while QTest receives the real one with its own options.
  AppParams::SetArguments({QStringLiteral("tarvo")});
  TMenusTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "menus_test.moc"
