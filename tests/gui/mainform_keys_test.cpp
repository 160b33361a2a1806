// The main window's keyboard commands, find bar, zoom popup and its two windows of their own over
// the scripted engine: where the page itself does not matter.

#include "address/uTarvoRouter.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "commands/uFindBar.h"
#include "mainwindow/uFeedback.h"
#include "mainwindow/uFullScreenView.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "mainwindow/uWindowZoom.h"
#include "mainwindow/uZoomForm.h"
#include "support/EventWait.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "ui/RoundedPanel.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>

// Drives a real main window whose browsers are scripted fakes, so each test plays both sides: it
// sends keys and clicks to the window and then calls the fake's handlers as the engine would. What
// the window asked of a page is read from the fake's recorded calls, scripts and navigations. A
// test first opens the window and then its tabs, because the helpers look widgets up in the living
// form and finish the creation of the newest fake browser. Settings and launch parameters are
// process-wide and are set anew before each test, and the window is closed after it.
class TMainFormKeysTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init();
  void cleanup();
  void findBarCountsAndStepsThroughMatches();
  void findBarTakesThePagesSelection();
  void findBarFollowsTheActiveTab();
  void backspaceGoesBackOnlyOutsideTextFields();
  void zoomStepsShowInTheHint();
  void zoomPopupDisablesItsButtonsAtTheEnds();
  void zoomPopupClosesOnAPressOutside();
  void feedbackWindowIsCentredAndClosesOnEscape();
  void feedbackWindowClosesOnceAfterTheSentNotice();
  void feedbackWindowMovesByItsStripAndClosesByItsButton();
  void fullScreenViewLoadsTheActiveAddressAndClosesOnF11();
  void closingTheWindowTakesItsOtherWindowsAlong();

private:
  void OpenWindow();
  TFakeWebBrowser *OpenTab(const QString &AURL);
  TFindBar *FindBar() const { return FWindow.Form->FindBar(); }
  QLineEdit *FindEdit() const { return FWindow.Form->findChild<QLineEdit *>(QStringLiteral("edtFindText")); }
  QString FindCount() const { return FWindow.Form->findChild<QLabel *>(QStringLiteral("lblFindCount"))->text(); }
  TGlyphButton *ZoomButton() const { return FWindow.Form->findChild<TGlyphButton *>(QStringLiteral("btnZoom")); }
  // Searched for on each call, so it gives null while no popup is open and does not hold on to a
  // closed one.
  TfrmZoomScreen *ZoomPopup() const { return FWindow.Form->findChild<TfrmZoomScreen *>(); }
  // The first parentless window of a kind.
  template <class T> static T *TopLevel()
  {
    // Needed for windows that findChild on the main window cannot reach. With several of a kind
    // open, which one is returned is not defined by any order here.
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *found = qobject_cast<T *>(widget))
        return found;
    return nullptr;
  }
  template <class T> T *PopupChild(const char *AName) const
  {
    // Dereferences the popup, so it may be called only while one is open.
    return ZoomPopup()->findChild<T *>(QString::fromLatin1(AName));
  }
  // Finishes the creation of the newest browser the window made (a tab's or a window's own).
  TFakeWebBrowser *CompleteLastBrowser()
  {
    // Browsers are listed in the order they were made, so this must be called right after the
    // action that created one; a browser made in between would be completed instead.
    TFakeWebBrowser *browser = FWindow.Browsers.last();
    browser->CompleteCreation();
    return browser;
  }

  TFakeBrowserWindow FWindow;
};

void TMainFormKeysTest::init()
{
  // The settings live in one object for the whole process, and without the reset a test would
  // start with what the previous one changed.
  SetDefaultSettings(UserSetup());
  UserSetup().General.StartPosition = {false, 100, 80, 900, 640};
  AppParams::SetBank(0);
  AppParams::SetLaunchMode(lmTarvo);
}

void TMainFormKeysTest::cleanup()
{
  FWindow.Close();
}

void TMainFormKeysTest::OpenWindow()
{
  FWindow.Open();
  // Focus and activation are dependable only once the window is really on the screen, and many
  // tests wait for an edit to get the focus.
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.Form.get()));
  FWindow.Form->activateWindow();
}

// Goes through a tab's whole start: the window asks for the tab, the fake browser reports itself
// created, and then a navigation to the address is played. The tab opened last is the active one.
TFakeWebBrowser *TMainFormKeysTest::OpenTab(const QString &AURL)
{
  FWindow.Form->CreateNewTab(AURL);
  TFakeWebBrowser *browser = CompleteLastBrowser();
  // Set before the navigation is played, so that a handler asking the browser for its address
  // during it gets the new one.
  browser->FakeSource = AURL;
  browser->SimulateNavigation(AURL, true);
  return browser;
}

void TMainFormKeysTest::findBarCountsAndStepsThroughMatches()
{
  OpenWindow();
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://find.test/"));
  QVERIFY(FindBar()->isHidden());
  FWindow.Form->ExecuteHotKey(hkaFind);
  QVERIFY(FindBar()->isVisible());
  TRY_VERIFY(FindEdit()->hasFocus());

  QTest::keyClicks(FindEdit(), QStringLiteral("ab"));
  // The search starts anew with each typed character, hence one call for "a" and one for "ab".
  QCOMPARE(page->Calls.filter(QStringLiteral("StartFind:")), QStringList({"StartFind:a", "StartFind:ab"}));
  // Plays the engine's answer: first the number of matches, then the current one. The label shows
  // them the other way round, "1 z 5".
  page->OnFindResult(5, 1);
  QCOMPARE(FindCount(), QStringLiteral("1 z 5"));

  // F3 and Shift+F3 from the bar's own edit go through the key table; Enter and Shift+Enter too.
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char *Call;
  } steps[] = {{Qt::Key_F3, Qt::NoModifier, "FindNext"},
               {Qt::Key_F3, Qt::ShiftModifier, "FindPrevious"},
               {Qt::Key_Return, Qt::NoModifier, "FindNext"},
               {Qt::Key_Return, Qt::ShiftModifier, "FindPrevious"}};
  for (const auto &step : steps) {
    // Cleared in each round, so the comparison below shows that one key press causes exactly one
    // call, not a search started again.
    page->Calls.clear();
    QTest::keyClick(FindEdit(), step.Key, step.Modifiers);
    QCOMPARE(page->Calls, QStringList({QString::fromLatin1(step.Call)}));
    // The keys act as commands and leave the text as it was.
    QCOMPARE(FindEdit()->text(), QStringLiteral("ab"));
  }
  page->OnFindResult(5, 2);
  QCOMPARE(FindCount(), QStringLiteral("2 z 5"));
  page->OnFindResult(0, 0);
  // A search without matches shows zeros; the label is empty only when no search is running.
  QCOMPARE(FindCount(), QStringLiteral("0 z 0"));

  page->Calls.clear();
  QTest::keyClick(FindEdit(), Qt::Key_Escape);
  QVERIFY(FindBar()->isHidden());
  // Closing makes exactly one call to the page, the one that removes the highlights.
  QCOMPARE(page->Calls, QStringList({"StopFind"}));
  QCOMPARE(FindCount(), QString());
  // The engine's answer to the cleared search shows nowhere.
  page->OnFindResult(0, 0);
  // Had the late answer been taken, the label would read "0 z 0" here, as it did above.
  QCOMPARE(FindCount(), QString());

  // F3 with the bar closed opens it again on the last text.
  page->Calls.clear();
  FWindow.Form->ExecuteHotKey(hkaFindNext);
  QVERIFY(FindBar()->isVisible());
  // The search was ended with the bar, so there is no next match to go to; the text is searched
  // for from the start.
  QCOMPARE(page->Calls, QStringList({"StartFind:ab"}));
}

void TMainFormKeysTest::findBarTakesThePagesSelection()
{
  OpenWindow();
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://find.test/"));
  FWindow.Form->ExecuteHotKey(hkaFind);
  // The bar cannot read the selection directly. It runs a script in the page and goes on when the
  // answer arrives through the handler, which the test calls itself.
  QVERIFY(page->ResultScripts.last().Script.contains(QStringLiteral("getSelection")));
  page->ResultScripts.last().Handler(0, QStringLiteral("\"  Technick\\u00e1\\n kontrola \""));
  QCOMPARE(FindEdit()->text(), QStringLiteral("Technická kontrola"));
  // The text taken over is selected as a whole, so typing replaces it.
  QCOMPARE(FindEdit()->selectedText(), FindEdit()->text());
  // The selection is searched for once, as a whole, unlike typed text with its search for each
  // character.
  QCOMPARE(page->Calls.filter(QStringLiteral("StartFind:")), QStringList({"StartFind:Technická kontrola"}));

  // Nothing selected: the last text stays.
  FWindow.Form->ExecuteHotKey(hkaFind);
  // A JSON string of no characters, which is what an empty selection gives.
  page->ResultScripts.last().Handler(0, QStringLiteral("\"\""));
  QCOMPARE(FindEdit()->text(), QStringLiteral("Technická kontrola"));
}

void TMainFormKeysTest::findBarFollowsTheActiveTab()
{
  OpenWindow();
  TFakeWebBrowser *first = OpenTab(QStringLiteral("https://first.test/"));
  FWindow.Form->ExecuteHotKey(hkaFind);
  QTest::keyClicks(FindEdit(), QStringLiteral("x"));
  // Opening the second tab activates it while the bar is still open on the first.
  TFakeWebBrowser *second = OpenTab(QStringLiteral("https://second.test/"));
  // The first tab's highlight is cleared and its results no longer reach the bar.
  QVERIFY(FindBar()->isHidden());
  QVERIFY(first->Calls.contains(QStringLiteral("StopFind")));
  // The handler is taken off the old page and set on the new one, so a late answer from the first
  // tab cannot change the count.
  QVERIFY(!first->OnFindResult);
  QVERIFY(second->OnFindResult);
  FWindow.Form->ExecuteHotKey(hkaFindNext);
  // The text belongs to the bar and not to the tab: "x" was typed over the first page and is now
  // searched for in the second.
  QCOMPARE(second->Calls.filter(QStringLiteral("StartFind:")), QStringList({"StartFind:x"}));
  // The tab closes under the bar.
  FWindow.Form->ExecuteHotKey(hkaCloseTab);
  // Waited for, as the tab need not be gone when the command returns.
  TRY_COMPARE(FWindow.Form->PageCount(), 1);
  // The bar must have moved to the tab that is left, since the frame it was attached to is closed.
  QCOMPARE(FindBar()->Frame(), FWindow.Form->GetActiveBrowser());
}

void TMainFormKeysTest::backspaceGoesBackOnlyOutsideTextFields()
{
  OpenWindow();
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://back.test/"));
  page->FakeCanGoBack = true;

  // In the address edit Backspace edits.
  FWindow.Form->ExecuteHotKey(hkaFocusAddressBar);
  QLineEdit *address = FWindow.Form->findChild<QLineEdit *>(QStringLiteral("inlURL"));
  TRY_VERIFY(address->hasFocus());
  // A known text, so that one deleted character can be seen: "abc" becomes "ab".
  address->setText(QStringLiteral("abc"));
  QTest::keyClick(address, Qt::Key_Backspace);
  QCOMPARE(address->text(), QStringLiteral("ab"));
  // So it does in the find bar.
  FWindow.Form->ExecuteHotKey(hkaFind);
  TRY_VERIFY(FindEdit()->hasFocus());
  FindEdit()->setText(QStringLiteral("xyz"));
  QTest::keyClick(FindEdit(), Qt::Key_Backspace);
  QCOMPARE(FindEdit()->text(), QStringLiteral("xy"));
  // Checked after both edits, so it covers the address and the find text together.
  QVERIFY(!page->Calls.contains(QStringLiteral("GoBack")));

  // On a button of the window it goes back, as does Alt+Backspace anywhere.
  QWidget *menu = FWindow.Form->findChild<QWidget *>(QStringLiteral("btnMenu"));
  // What Backspace does depends on the widget that receives it, so the focus moves from the edits
  // to a button first.
  menu->setFocus();
  TRY_VERIFY(menu->hasFocus());
  QTest::keyClick(menu, Qt::Key_Backspace);
  QCOMPARE(page->Calls.filter(QStringLiteral("GoBack")).size(), 1);
  QTest::keyClick(address, Qt::Key_Backspace, Qt::AltModifier);
  // The calls were not cleared in between, so the second success makes two. This one was sent to
  // the address edit, where Backspace alone only edits.
  QCOMPARE(page->Calls.filter(QStringLiteral("GoBack")).size(), 2);
}

void TMainFormKeysTest::zoomStepsShowInTheHint()
{
  OpenWindow();
  // Before any tab nothing zooms and nothing breaks.
  FWindow.Form->Zoom().Step(1);
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://zoom.test/"));
  FWindow.Form->Zoom().Step(1);
  FWindow.Form->Zoom().Step(1);
  // The step made before the tab existed was not kept for later: two steps from 100 % give 110 %
  // and then 125 %.
  QCOMPARE(page->ZoomFactor(), 1.25);
  QCOMPARE(ZoomButton()->toolTip(), QStringLiteral("Lupa: 125 %"));
  // Other values are ignored.
  FWindow.Form->Zoom().Step(2);
  // Step takes 1, -1 and 0; a 2 does not count as two steps.
  QCOMPARE(page->ZoomFactor(), 1.25);
  FWindow.Form->Zoom().Step(0);
  QCOMPARE(ZoomButton()->toolTip(), QStringLiteral("Lupa: 100 %"));
  // A factor the page set itself (Ctrl and the wheel) is reported and stepped on from its nearest
  // level.
  page->SetZoomFactor(0.8);
  QCOMPARE(ZoomButton()->toolTip(), QStringLiteral("Lupa: 80 %"));
  FWindow.Form->Zoom().Step(1);
  // From 0.8 the next level up is 0.9 and the next one down is 0.67. The factor is set back to 0.8
  // before the second step so that both start from the same place.
  QCOMPARE(page->ZoomFactor(), 0.9);
  page->SetZoomFactor(0.8);
  FWindow.Form->Zoom().Step(-1);
  QCOMPARE(page->ZoomFactor(), 0.67);
  // Each tab keeps its own zoom; the hint follows the active one.
  OpenTab(QStringLiteral("https://other.test/"));
  // The new tab starts at 100 % even though the one before it stands at 67 %.
  QCOMPARE(ZoomButton()->toolTip(), QStringLiteral("Lupa: 100 %"));
  FWindow.Form->ActivateTabByIndex(0);
  QCOMPARE(ZoomButton()->toolTip(), QStringLiteral("Lupa: 67 %"));
}

void TMainFormKeysTest::zoomPopupDisablesItsButtonsAtTheEnds()
{
  OpenWindow();
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://zoom.test/"));
  QTest::mouseClick(ZoomButton(), Qt::LeftButton);
  QVERIFY(ZoomPopup());
  QVERIFY(ZoomPopup()->isVisible());
  QCOMPARE(ZoomPopup()->size(), QSize(324, 50));
  // Under the button.
  QCOMPARE(ZoomPopup()->geometry().top(), ZoomButton()->mapToGlobal(QPoint(0, ZoomButton()->height())).y());
  auto *label = PopupChild<QLabel>("lblZoomValue");
  auto *minus = PopupChild<TGlyphButton>("btnZoomMinus");
  auto *plus = PopupChild<TGlyphButton>("btnZoomPlus");
  QCOMPARE(label->text(), QStringLiteral("100 %"));

  // Nine clicks are enough to get from 100 % to the highest level, 500 %.
  for (int i = 0; i < 9; ++i)
    QTest::mouseClick(plus, Qt::LeftButton);
  QCOMPARE(page->ZoomFactor(), 5.0);
  QCOMPARE(label->text(), QStringLiteral("500 %"));
  // At the top only the plus button is switched off, so the way back stays open. The bottom end
  // mirrors this.
  QVERIFY(!plus->isEnabled());
  QVERIFY(minus->isEnabled());
  // More than enough clicks to come down from 500 % to 25 %. A click on a disabled button does
  // nothing, so a surplus would do no harm.
  for (int i = 0; i < 15; ++i)
    QTest::mouseClick(minus, Qt::LeftButton);
  QCOMPARE(page->ZoomFactor(), 0.25);
  QCOMPARE(label->text(), QStringLiteral("25 %"));
  QVERIFY(!minus->isEnabled());
  QVERIFY(plus->isEnabled());

  // A change made on the page's side, not by the popup's buttons, has to reach the open popup too.
  page->SetZoomFactor(1.75);
  QCOMPARE(label->text(), QStringLiteral("175 %"));
  // This one is a panel that acts as a button, so it is looked up by another type than plus and
  // minus.
  auto *reset = PopupChild<TRoundedPanel>("btnZoomReset");
  QCOMPARE(reset->Caption(), QStringLiteral("Resetovat"));
  QTest::mouseClick(reset, Qt::LeftButton);
  QCOMPARE(page->ZoomFactor(), 1.0);
  QCOMPARE(label->text(), QStringLiteral("100 %"));
}

void TMainFormKeysTest::zoomPopupClosesOnAPressOutside()
{
  OpenWindow();
  TFakeWebBrowser *page = OpenTab(QStringLiteral("https://zoom.test/"));
  QTest::mouseClick(ZoomButton(), Qt::LeftButton);
  // Follows the popup without owning it and turns null once it is deleted.
  QPointer<TfrmZoomScreen> popup = ZoomPopup();
  QVERIFY(popup);
  // Only a press, with no release: the popup has to close on the press itself.
  QTest::mousePress(FWindow.Form->findChild<QWidget *>(QStringLiteral("StatusBar")), Qt::LeftButton);
  // Waited for, since the popup may be deleted after the press has been handled.
  TRY_VERIFY(popup.isNull());
  // A later step does not reach the closed popup.
  FWindow.Form->Zoom().Step(1);
  QCOMPARE(page->ZoomFactor(), 1.1);
  // Opened again it shows the current zoom.
  QTest::mouseClick(ZoomButton(), Qt::LeftButton);
  // The popup is built anew and takes its first value from the page, here the 110 % reached while
  // no popup was open.
  QCOMPARE(PopupChild<QLabel>("lblZoomValue")->text(), QStringLiteral("110 %"));
}

void TMainFormKeysTest::feedbackWindowIsCentredAndClosesOnEscape()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://feedback.test/"));
  FWindow.Form->ExecuteHotKey(hkaFeedback);
  // The feedback window is a child of the main window and is therefore found through it.
  QPointer<TfrmFeedback> feedback = FWindow.Form->findChild<TfrmFeedback *>();
  QVERIFY(feedback);
  QVERIFY(feedback->isVisible());
  QCOMPARE(feedback->size(), QSize(TfrmFeedback::ClientWidth, TfrmFeedback::ClientHeight));
  const QRect main = FWindow.Form->frameGeometry();
  // Centred on the outer frame of the main window, title bar included. With a frame 900 wide the
  // left edge lies (900 - 656) / 2 = 122 pixels in from the frame's. The numbers 656 and 571
  // repeat the window's client size and must change with it.
  QCOMPARE(feedback->pos(), QPoint(main.left() + (main.width() - 656) / 2, main.top() + (main.height() - 571) / 2));
  // The newest browser is now the feedback window's own, not the tab's.
  TFakeWebBrowser *browser = CompleteLastBrowser();
  QCOMPARE(browser->Navigations, QStringList({TarvoRouter().Resolve(QStringLiteral("tarvo://feedback"))}));

  // Esc in the page's area closes it; the main window stays.
  QWidget *pageArea = feedback->findChild<QWidget *>(QStringLiteral("WVWindowParent1"));
  // The key is sent to the area that holds the page, where the focus is while a user writes, so
  // closing must work from there and not just from the frame.
  QTest::keyClick(pageArea, Qt::Key_Escape);
  TRY_VERIFY(feedback.isNull());
  QVERIFY(FWindow.Form->isVisible());
  QCOMPARE(FWindow.Form->PageCount(), 1);
}

void TMainFormKeysTest::feedbackWindowClosesOnceAfterTheSentNotice()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://feedback.test/"));
  FWindow.Form->ExecuteHotKey(hkaFeedback);
  QPointer<TfrmFeedback> feedback = FWindow.Form->findChild<TfrmFeedback *>();
  TFakeWebBrowser *browser = CompleteLastBrowser();
  // Other messages change nothing.
  browser->SimulateJsonMessage(QStringLiteral("tarvo://feedback"), QStringLiteral("{\"type\":\"other\"}"));
  // The type in the message decides: a message that is valid but of another type does not start
  // the countdown.
  QVERIFY(!feedback->CloseTimerActive());
  browser->SimulateJsonMessage(QStringLiteral("tarvo://feedback"), QStringLiteral("{\"type\":\"feedbackSent\"}"));
  QVERIFY(feedback->CloseTimerActive());
  const int first = feedback->CloseTimerRemaining();
  // A coarse timer may run up to 5 % long.
  QVERIFY2(first > 1000 && first <= 1260, qPrintable(QString::number(first)));
  // Time passes without events, so the timer cannot run out meanwhile however long this takes.
  QTest::qSleep(300);
  browser->SimulateJsonMessage(QStringLiteral("tarvo://feedback"), QStringLiteral("{\"type\":\"feedbackSent\"}"));
  // Counted from the first notice, not restarted by the second.
  QVERIFY2(feedback->CloseTimerRemaining() <= first - 250, qPrintable(QString::number(feedback->CloseTimerRemaining())));
  // From here events run again, so the timer can fire and the window can delete itself.
  TRY_VERIFY_WITH_TIMEOUT(feedback.isNull(), 5000);
  QVERIFY(FWindow.Form->isVisible());
}

void TMainFormKeysTest::feedbackWindowMovesByItsStripAndClosesByItsButton()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://feedback.test/"));
  FWindow.Form->ExecuteHotKey(hkaFeedback);
  QPointer<TfrmFeedback> feedback = FWindow.Form->findChild<TfrmFeedback *>();
  QWidget *strip = feedback->findChild<QWidget *>(QStringLiteral("pnlDrag"));
  QCOMPARE(strip->height(), 30);
  QCOMPARE(strip->findChild<QLabel *>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Váš názor"));
  // Dragged by the strip (no window manager here: the window follows the mouse itself).
  const QPoint start = feedback->pos();
  QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  // Built by hand because a move during a drag must carry the held left button in its button
  // state, while no button changes with the move itself.
  QMouseEvent move(QEvent::MouseMove, QPointF(140, 30), strip->mapToGlobal(QPointF(140, 30)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(strip, &move);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(140, 30));
  // The window moves by the way of the mouse: 140 - 100 = 40 to the right and 30 - 10 = 20 down.
  // The release adds nothing to it.
  QCOMPARE(feedback->pos(), start + QPoint(40, 20));

  // The close button turns red under the mouse and back when it leaves.
  QWidget *closePanel = feedback->findChild<QWidget *>(QStringLiteral("ClosePanel"));
  // The button fills the strip's right end: 656 - 45 = 611 is its left edge, and its height is the
  // strip's 30.
  QCOMPARE(closePanel->geometry(), QRect(656 - 45, 0, 45, 30));
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), closePanel->mapToGlobal(QPointF(5, 5)));
  // Sent directly to the panel, so the test does not depend on where the real pointer is.
  QApplication::sendEvent(closePanel, &enter);
  QCOMPARE(closePanel->palette().color(QPalette::Window), QColor(232, 17, 35));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(closePanel, &leave);
  // Compared with the strip's colour, not with a fixed one, because the button has to merge with
  // the strip again.
  QCOMPARE(closePanel->palette().color(QPalette::Window), strip->palette().color(QPalette::Window));
  // The click lands on the label inside the panel, which is what lies under the mouse in use, and
  // it must close the window as well.
  QTest::mouseClick(closePanel->findChild<QLabel *>(QStringLiteral("CloseLbl")), Qt::LeftButton);
  TRY_VERIFY(feedback.isNull());
}

void TMainFormKeysTest::fullScreenViewLoadsTheActiveAddressAndClosesOnF11()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  // The second tab is the active one, so the view has to load this address and not the first.
  OpenTab(QStringLiteral("https://second.test/page"));
  FWindow.Form->ExecuteHotKey(hkaFullScreenWindow);
  // Expected to find nothing. The same pointer later takes the view found among the top-level
  // windows.
  QPointer<TfrmFullScreenView> view = FWindow.Form->findChild<TfrmFullScreenView *>();
  QVERIFY2(!view, "the view has no parent");
  // Collects each full-screen view, since the test has to count them and TopLevel would return
  // just the first.
  const auto views = [&]() {
    QList<TfrmFullScreenView *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *candidate = qobject_cast<TfrmFullScreenView *>(widget))
        found << candidate;
    return found;
  };
  QCOMPARE(views().size(), 1);
  view = views().first();
  QVERIFY(view->isVisible());
  QCOMPARE(view->geometry(), FWindow.Form->screen()->geometry());
  // The view has a browser of its own, made after those of the two tabs.
  TFakeWebBrowser *browser = CompleteLastBrowser();
  QCOMPARE(browser->Navigations, QStringList({"https://second.test/page"}));
  // F11 again from the main window does not stack a second view.
  FWindow.Form->ExecuteHotKey(hkaFullScreenWindow);
  QCOMPARE(views().size(), 1);

  // F11 goes to the view's page area here, so the view itself has to handle it; the main window's
  // hotkey is not involved.
  QTest::keyClick(view->findChild<QWidget *>(QStringLiteral("WVWindowParent1")), Qt::Key_F11);
  TRY_VERIFY(view.isNull());
  QCOMPARE(FWindow.Form->PageCount(), 2);
}

void TMainFormKeysTest::closingTheWindowTakesItsOtherWindowsAlong()
{
  OpenWindow();
  OpenTab(QStringLiteral("https://first.test/"));
  FWindow.Form->ExecuteHotKey(hkaFeedback);
  // Feedback called twice opens two windows, and both have to disappear with the main one.
  FWindow.Form->ExecuteHotKey(hkaFeedback);
  FWindow.Form->ExecuteHotKey(hkaFullScreenWindow);
  QTest::mouseClick(ZoomButton(), Qt::LeftButton);
  // Guarded pointers show later whether each window was deleted. Reading the list with value gives
  // null for a missing entry, so a window that did not open fails the check below instead of being
  // read past the end.
  const QList<QPointer<QWidget>> others = {FWindow.Form->findChildren<TfrmFeedback *>().value(0),
                                           FWindow.Form->findChildren<TfrmFeedback *>().value(1), ZoomPopup(),
                                           TopLevel<TfrmFullScreenView>()};
  for (const QPointer<QWidget> &other : others)
    QVERIFY(other && other->isVisible());
  FWindow.Form->close();
  // Nothing of the window is left showing that would keep the program running.
  for (const QPointer<QWidget> &other : others)
    QVERIFY(!other || !other->isVisible());
  // Closing hides the window but leaves the form object alive; only its destruction takes the
  // children with it.
  FWindow.Form.reset();
  // The view has no parent that would delete it together with the form, so its end is waited for.
  TRY_VERIFY(!TopLevel<TfrmFullScreenView>());
  for (const QPointer<QWidget> &other : others)
    QVERIFY(!other);
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  // A loopback port where normally nothing listens, so that requests for server information fail
  // instead of changing the windows under test.
  environment.Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
  QApplication application(argc, argv);
  // The glyph buttons depend on the icon font, so without it the run ends before any test.
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")))
    return 1;
  AppParams::SetArguments({QStringLiteral("tarvo")});
  TMainFormKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "mainform_keys_test.moc"
