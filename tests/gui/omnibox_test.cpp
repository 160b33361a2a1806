// The omnibox overlay over a plain address edit in a window of its own, with a tab bar standing in
// for the tab strip, driven by key and mouse events (offscreen).

#include "history/uHistoryManager.h"
#include "omnibox/uOmniboxOverlay.h"
#include "platform/uCompositor.h"
#include "support/EventWait.h"
#include "support/WindowPixels.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// One call of the overlay's accept callback. Tests count these entries as well as read them, so a
// double acceptance would show.
struct TAccepted {
  QString Text;
  Qt::KeyboardModifiers Shift;
};

} // namespace

// Open() and Key() stand outside the slots section, since Qt Test would run them as tests if they
// were private slots.
class OmniboxTest : public QObject {
  Q_OBJECT

private:
  // The test window: tab bar above, address edit below; the overlay wired as the main window wires it.
  std::unique_ptr<QWidget> Window;
  // These three are children of Window and are destroyed with it. init() points them to new
  // objects before each test.
  QTabBar *Tabs = nullptr;
  QLineEdit *Address = nullptr;
  TfrmOmniboxOverlay *Overlay = nullptr;
  // Read by the change callback on each edit, so it has to outlive the overlay; cleanup() resets
  // it after the window.
  std::unique_ptr<THistoryManager> History;
  QList<TAccepted> Accepted;
  int Cancels = 0;
  int Closes = 0;
  QStringList Changes;
  // The address that cancelling puts back, different from the texts the tests type so that the two
  // cannot be confused.
  const QString PageAddress = QStringLiteral("example.cz/page");

  // Brings the overlay up with AText and waits until it can take keys. The text goes into the
  // address edit first, because ShowFor() takes it from there. Showing, activation and focus
  // arrive in separate steps, and a key sent before the last one could miss the input.
  void Open(const QString &AText = QString())
  {
    Address->setText(AText);
    Overlay->ShowFor(Address);
    TRY_VERIFY(Overlay->isVisible());
    TRY_VERIFY(Overlay->isActiveWindow());
    // The overlay's own posted focus step.
    QCoreApplication::sendPostedEvents(Overlay, QEvent::MetaCall);
    QCOMPARE(Overlay->focusWidget(), Overlay->edtInput);
  }

  // Keys go where the focus is inside the overlay, as the window system would deliver them.
  void Key(Qt::Key AKey, Qt::KeyboardModifiers AShift = Qt::NoModifier)
  {
    // The receiver is looked up for each key, because Down and Up move the focus between the input
    // and the list.
    QTest::keyClick(Overlay->focusWidget(), AKey, AShift);
  }

private slots:
  void init()
  {
    History = std::make_unique<THistoryManager>();
    // Page n is visited n times, which gives the pages a fixed order by visits: for "example"
    // page14 comes first, page13 second and page12 third. Several tests rely on these places.
    for (int page = 1; page <= 14; ++page)
      for (int visit = 0; visit < page; ++visit)
        History->Add(QStringLiteral("https://example.cz/page%1").arg(page),
                     QStringLiteral("Page %1").arg(page));
    // The single entry for tests that need exactly one match.
    History->Add(QStringLiteral("https://www.seznam.cz/"), QStringLiteral("Seznam"));

    Window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(Window.get());
    Tabs = new QTabBar(Window.get());
    Tabs->addTab(QStringLiteral("One"));
    Tabs->addTab(QStringLiteral("Two"));
    Address = new QLineEdit(Window.get());
    Address->setFixedHeight(28);
    layout->addWidget(Tabs);
    layout->addWidget(Address);
    layout->addStretch();
    Window->setGeometry(100, 100, 600, 400);

    Overlay = new TfrmOmniboxOverlay(Window.get());
    Accepted.clear();
    Cancels = Closes = 0;
    Changes.clear();
    // Runs inside the key event, so the rows are already up to date when a simulated key press
    // returns.
    Overlay->OnChange = [this](const QString &AText) {
      Changes << AText;
      Overlay->ShowSuggestions(BuildSuggestions(History.get(), nullptr, AText));
    };
    Overlay->OnAccept = [this](const QString &AText, Qt::KeyboardModifiers AShift) {
      Accepted.append({AText, AShift});
    };
    // Puts the page's address back into the edit. A test can therefore tell from the edit's text
    // whether cancelling took place.
    Overlay->OnCancel = [this](TfrmOmniboxOverlay *ASender) {
      QCOMPARE(ASender, Overlay);
      ++Cancels;
      Address->setText(PageAddress);
    };
    Overlay->OnClose = [this]() { ++Closes; };

    Window->show();
    Window->activateWindow();
    // The overlay closes when activation moves elsewhere, so the window has to be active before
    // any test starts.
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
  }

  void cleanup()
  {
    // The window takes the overlay and its callbacks with it, and only then may the history go.
    Window.reset();
    History.reset();
    // The override is global to the process; without this reset it would leak into the next test.
    Platform::OverrideCompositor(std::nullopt);
  }

  void opensExactlyOverTheEditWithItsTextSelected()
  {
    Open(QStringLiteral("page1"));
    // Global coordinates are compared because the overlay is a window of its own and not laid out
    // inside the test window.
    QCOMPARE(Overlay->pos(), Address->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(Overlay->width(), Address->width());
    QCOMPARE(Overlay->edtInput->text(), QStringLiteral("page1"));
    QCOMPARE(Overlay->edtInput->selectedText(), QStringLiteral("page1"));
    // page1 and page10 to page14
    QCOMPARE(Overlay->Suggestions().size(), 6);
    // The edit's 28 pixels plus 36 for each row: 28 + 6 * 36 = 244.
    QCOMPARE(Overlay->height(), 28 + 6 * 36);
    QVERIFY(!Overlay->lstSuggest->isHidden());
    // The first row is current but not selected, so Enter still takes the typed text, while the
    // first Down has a row to land on.
    QCOMPARE(Overlay->lstSuggest->currentRow(), 0);
    QVERIFY(Overlay->lstSuggest->selectedItems().isEmpty());

    // Closed with Escape and opened again on the same address: the same rows again.
    const QList<TOmniboxSuggestion> rows = Overlay->Suggestions();
    // Escape empties the overlay's list and puts the page address into the edit. The rows were
    // copied beforehand, and Open() sets the text again.
    Key(Qt::Key_Escape);
    QVERIFY(!Overlay->isVisible());
    QVERIFY(Overlay->Suggestions().isEmpty());
    Open(QStringLiteral("page1"));
    // The sizes are compared first, which keeps the index in the loop below within both lists.
    QCOMPARE(Overlay->Suggestions().size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
      QCOMPARE(Overlay->Suggestions()[i].Text, rows[i].Text);
  }

  void fadesInOnlyWhereWindowsAreComposed_data()
  {
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
  }

  void fadesInOnlyWhereWindowsAreComposed()
  {
    QFETCH(bool, compositor);
    // Has to be in force before ShowFor(), as it decides how the overlay appears.
    Platform::OverrideCompositor(compositor);
    // The native window exists before the first show, so every opacity it is given is seen.
    Overlay->winId();
    QList<qreal> opacities;
    // Declared after the list it guards, so it is destroyed first. That ends the connection before
    // the lambda's reference to the list becomes invalid.
    QObject watch;
    connect(Overlay->windowHandle(), &QWindow::opacityChanged, &watch,
            [&opacities](qreal AOpacity) { opacities << AOpacity; });

    Address->setText(QString());
    Overlay->ShowFor(Address);
    // ShowFor() just posts the showing; nothing may be visible before the event queue has run.
    QVERIFY(!Overlay->isVisible());
    // Only the overlay's own posted show, no timer tick yet.
    QCoreApplication::sendPostedEvents(Overlay, QEvent::MetaCall);
    QVERIFY(Overlay->isVisible());
    if (compositor) {
      // The fade must begin fully transparent, or the overlay would flash before it.
      QCOMPARE(Overlay->windowOpacity(), 0.0);
      TRY_COMPARE(Overlay->windowOpacity(), 1.0);
      // More than two reported values mean real steps between the ends and not one jump to full
      // opacity.
      QVERIFY2(opacities.size() > 2, "fades in steps");
      return;
    }
    QCOMPARE(Overlay->windowOpacity(), 1.0);
    // Typing, closing and reopening are included, since each of them could start a fade again.
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("page"));
    Key(Qt::Key_Escape);
    Open(QStringLiteral("page1"));
    QCOMPARE(Overlay->windowOpacity(), 1.0);
    // An empty list passes too: it means that the opacity was never touched.
    QVERIFY2(std::all_of(opacities.begin(), opacities.end(), [](qreal AOpacity) { return AOpacity >= 1.0; }),
             "never translucent");
  }

  void withoutACompositorTheOverlayIsOpaqueWithItsTextShowing()
  {
    Platform::OverrideCompositor(false);
    // Opened empty and then typed into, so the rows appear while the overlay is already on screen
    // and it has to grow.
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("page1"));
    QCOMPARE(Overlay->Suggestions().size(), 6);
    const QImage image = RenderOverTransparent(*Overlay);
    const QStringList translucent = TranslucentPixels(image, image.rect());
    QVERIFY2(translucent.isEmpty(), qPrintable(u"translucent at " + translucent.join(u' ')));
    // The typed text and each row's title show, dark on a light ground.
    QList<QRect> areas{Overlay->edtInput->geometry()};
    // Row rectangles are relative to the list's viewport and are moved into the overlay's
    // coordinates to match the picture. Six rows fit without scrolling, so all of them lie inside
    // it.
    for (int row = 0; row < Overlay->lstSuggest->count(); ++row)
      areas << Overlay->lstSuggest->visualItemRect(Overlay->lstSuggest->item(row))
                   .translated(Overlay->lstSuggest->viewport()->mapTo(Overlay, QPoint(0, 0)));
    for (const QRect &area : areas) {
      const int dark = DarkPixels(image, area);
      QVERIFY2(dark > 0, qPrintable(QStringLiteral("no text in %1,%2").arg(area.x()).arg(area.y())));
      // The upper limit catches an area painted solid: in a row of 400 by 36 pixels fewer than
      // 3600 may be dark.
      QVERIFY2(dark < area.width() * area.height() / 4,
               qPrintable(QStringLiteral("dark box at %1,%2").arg(area.x()).arg(area.y())));
    }
  }

  void typingChangesTheAddressEditInStep()
  {
    Open();
    QCOMPARE(Overlay->height(), 28); // empty text: no rows
    QVERIFY(Overlay->lstSuggest->isHidden());
    const QString typed = QStringLiteral("seznam");
    // Checked after every single key, so after the third the edit must read "sez". Waiting for the
    // last key would hide a delay.
    for (qsizetype i = 0; i < typed.size(); ++i) {
      QTest::keyClick(Overlay->edtInput, typed[i].toLatin1());
      QCOMPARE(Address->text(), typed.left(i + 1));
      QCOMPARE(Changes.last(), typed.left(i + 1));
    }
    QCOMPARE(Overlay->Suggestions().size(), 1);
    QCOMPARE(Overlay->height(), 28 + 36);
    // Deleting has to be passed on just like typing.
    QTest::keyClick(Overlay->edtInput, Qt::Key_Backspace);
    QCOMPARE(Address->text(), QStringLiteral("sezna"));
  }

  void enterInTheEditAcceptsTheTypedText()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("page"));
    QVERIFY(Overlay->Suggestions().size() > 1);
    // Suggestions are listed, yet Enter in the input takes the typed text and not the first row.
    // The modifier is handed on unchanged for the receiver to interpret.
    Key(Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(Accepted.size(), 1);
    QCOMPARE(Accepted[0].Text, QStringLiteral("page"));
    QCOMPARE(Accepted[0].Shift, Qt::KeyboardModifiers(Qt::AltModifier));
    QVERIFY(!Overlay->isVisible());
    // Accepting closes once and does not count as cancelling, so the address is not put back.
    QCOMPARE(Closes, 1);
    QCOMPARE(Cancels, 0);
  }

  void downDownEnterAcceptsTheSecondRow()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    // Read before the keys are sent, because closing the overlay empties its list.
    const QString second = Overlay->Suggestions().at(1).Text;
    QCOMPARE(second, QStringLiteral("https://example.cz/page13"));
    // The first Down moves the focus into the list and selects row 0. Only the next one goes on to
    // row 1, which is why two presses reach the second row.
    Key(Qt::Key_Down);
    QCOMPARE(Overlay->focusWidget(), Overlay->lstSuggest);
    QCOMPARE(Overlay->lstSuggest->currentRow(), 0);
    QVERIFY(Overlay->lstSuggest->item(0)->isSelected());
    QVERIFY2(Overlay->isVisible(), "moving into the list does not close");
    Key(Qt::Key_Down);
    QCOMPARE(Overlay->lstSuggest->currentRow(), 1);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(Accepted.size(), 1);
    QCOMPARE(Accepted[0].Text, second);
    QCOMPARE(Accepted[0].Shift, Qt::KeyboardModifiers(Qt::ShiftModifier));
    QVERIFY(!Overlay->isVisible());
  }

  void commandRowsAreAcceptedByTheirAddress()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("tarvo://he"));
    // The typed start of a command has to match one row alone, so that Down and Enter cannot pick
    // another.
    QCOMPARE(Overlay->Suggestions().size(), 1);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    // value() gives an empty entry when nothing was accepted, so the comparison fails cleanly and
    // does not read past the list.
    QCOMPARE(Accepted.value(0).Text, QStringLiteral("tarvo://help"));
  }

  void upOnTheFirstRowReturnsToTheEdit()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    // From row 1 this goes to row 0 with the focus still in the list. It takes a further Up from
    // there to reach the input.
    Key(Qt::Key_Up);
    QCOMPARE(Overlay->lstSuggest->currentRow(), 0);
    QCOMPARE(Overlay->focusWidget(), Overlay->lstSuggest);
    Key(Qt::Key_Up);
    QCOMPARE(Overlay->focusWidget(), Overlay->edtInput);
    QVERIFY(Overlay->isVisible());
    QVERIFY2(Overlay->lstSuggest->item(0)->isSelected(), "the selection stays");
    QCOMPARE(Closes, 0);
    // The last row stays the last.
    Key(Qt::Key_Down);
    // Twelve presses from the first row must end on the last one, with the focus still inside the
    // overlay.
    for (int i = 0; i < 12; ++i)
      Key(Qt::Key_Down);
    QCOMPARE(Overlay->lstSuggest->currentRow(), Overlay->lstSuggest->count() - 1);
  }

  void escapeInTheEditCancelsEscapeInTheListDoesNot()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    Key(Qt::Key_Escape);
    // Cancelling also closes, so both counters go up.
    QCOMPARE(Cancels, 1);
    QCOMPARE(Closes, 1);
    QCOMPARE(Address->text(), PageAddress);

    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    QVERIFY(!Overlay->isVisible());
    // Still 1 from the first half: leaving from the list closes the overlay without cancelling.
    // The typed text therefore stays in the address edit.
    QCOMPARE(Cancels, 1);
    QCOMPARE(Closes, 2);
    QCOMPARE(Address->text(), QStringLiteral("example"));
    QVERIFY(Accepted.isEmpty());
  }

  void twelveRowsShowEightAndScroll()
  {
    Open();
    QList<TOmniboxSuggestion> rows;
    // Made by hand so that the count does not depend on the history; -1 stands for a row without
    // an icon.
    for (int i = 0; i < 12; ++i)
      rows.append({osHistory, QStringLiteral("https://r%1.cz/").arg(i), QStringLiteral("Row %1").arg(i),
                   QStringLiteral("https://r%1.cz/").arg(i), QStringLiteral("https://r%1.cz/").arg(i), -1});
    Overlay->ShowSuggestions(rows);
    // Growth stops at eight rows: 28 + 8 * 36 = 316, although twelve are listed.
    QCOMPARE(Overlay->height(), 28 + 8 * 36);
    QCOMPARE(Overlay->lstSuggest->count(), 12);
    QVERIFY(Overlay->lstSuggest->verticalScrollBar()->maximum() > 0);
    // Scrolled into view while moving down.
    Key(Qt::Key_Down);
    // The Down before this loop selected row 0, so eleven more reach row 11, the last.
    for (int i = 0; i < 11; ++i)
      Key(Qt::Key_Down);
    const QRect last = Overlay->lstSuggest->visualItemRect(Overlay->lstSuggest->item(11));
    // The whole rectangle has to lie in view; a row cut off at the edge would fail.
    QVERIFY(Overlay->lstSuggest->viewport()->rect().contains(last));
    // An empty list brings the overlay back to the height of the edit alone.
    Overlay->ShowSuggestions({});
    QCOMPARE(Overlay->height(), 28);
  }

  void aClickOnTheTabStripClosesAClickInsideDoesNot()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    // Any click in the program could be mistaken for one outside, so the inside case is tried
    // first.
    QTest::mouseClick(Overlay->edtInput, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(Overlay->isVisible());
    QCOMPARE(Tabs->currentIndex(), 0);
    QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(1).center());
    QVERIFY(!Overlay->isVisible());
    QCOMPARE(Closes, 1);
    QCOMPARE(Tabs->currentIndex(), 1); // the click still reaches the tab strip
    QVERIFY(Accepted.isEmpty());
    QCOMPARE(Cancels, 0);
  }

  void aRightClickOutsideClosesToo()
  {
    Open();
    // Checked between press and release, because the overlay has to close on the press.
    QTest::mousePress(Tabs, Qt::RightButton, {}, Tabs->tabRect(0).center());
    QVERIFY(!Overlay->isVisible());
    QTest::mouseRelease(Tabs, Qt::RightButton, {}, Tabs->tabRect(0).center());
  }

  void aClickOnARowAcceptsItWithoutShiftState()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("example"));
    const QRect third = Overlay->lstSuggest->visualItemRect(Overlay->lstSuggest->item(2));
    // Shift is held during the click, yet the accept callback must report no modifier. Row 2 is
    // the third in order of visits, page12.
    QTest::mouseClick(Overlay->lstSuggest->viewport(), Qt::LeftButton, Qt::ShiftModifier, third.center());
    QCOMPARE(Accepted.size(), 1);
    QCOMPARE(Accepted[0].Text, QStringLiteral("https://example.cz/page12"));
    QCOMPARE(Accepted[0].Shift, Qt::KeyboardModifiers(Qt::NoModifier));
    QVERIFY(!Overlay->isVisible());
  }

  void deactivationAndOtherWindowsClose()
  {
    Open();
    // Sent by hand, as no second application exists here to take over the activation.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    QVERIFY(!Overlay->isVisible());
    QCOMPARE(Closes, 1);

    Open();
    QWidget other;
    other.setGeometry(300, 300, 100, 100);
    other.show();
    other.activateWindow();
    // Activation passes through the window system, so this half waits, while the event sent
    // directly above took effect at once.
    TRY_VERIFY(!Overlay->isVisible());
    QCOMPARE(Closes, 2);
  }

  void followsTheEditWhenItsWindowMovesOrResizes()
  {
    Open(QStringLiteral("page1"));
    const int height = Overlay->height();
    Window->move(Window->pos() + QPoint(40, 25));
    TRY_COMPARE(Overlay->pos(), Address->mapToGlobal(QPoint(0, 0)));
    Window->resize(Window->width() - 100, Window->height());
    TRY_COMPARE(Overlay->width(), Address->width());
    // A new width must not disturb the height that the rows gave.
    QCOMPARE(Overlay->height(), height);
  }

  void favIconsArriveForMatchingRowsOnly()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("seznam"));
    QList<TOmniboxSuggestion> rows = Overlay->Suggestions();
    // The same address as the history row but of the command kind, so the kind alone can keep the
    // icon away from it.
    rows.append({osCommand, QStringLiteral("https://www.seznam.cz/"), QString(), QString(),
                 QStringLiteral("https://www.seznam.cz/"), -1});
    Overlay->ShowSuggestions(rows);
    // Upper case on purpose: the match must ignore case.
    Overlay->NotifyFaviconReady(QStringLiteral("HTTPS://WWW.SEZNAM.CZ/"), 7);
    QCOMPARE(Overlay->Suggestions()[0].IconIndex, 7);
    QCOMPARE(Overlay->Suggestions()[1].IconIndex, -1); // command rows keep theirs
    // The same site but another path is no match, so icon 7 must survive.
    Overlay->NotifyFaviconReady(QStringLiteral("https://www.seznam.cz/other"), 8);
    QCOMPARE(Overlay->Suggestions()[0].IconIndex, 7);
  }

  void rowBackgroundsAndTextStart()
  {
    Open();
    QTest::keyClicks(Overlay->edtInput, QStringLiteral("zz"));
    // Set directly to get an empty title and a one-letter description, which leaves the
    // description as the sole ink in the row.
    Overlay->ShowSuggestions(
        {{osHistory, QStringLiteral("u"), QString(), QStringLiteral("d"), QString(), -1}});
    const QRect rect(0, 0, 400, 36);
    struct TCase {
      bool Selected;
      bool Hot;
      QColor Background;
    };
    // The third case has both flags and expects the selected colour, so selection wins over
    // hovering.
    for (const TCase &c :
         {TCase{true, false, QColor(0xF4, 0xF3, 0xF1)}, TCase{false, true, QColor(0xFA, 0xF8, 0xF6)},
          TCase{true, true, QColor(0xF4, 0xF3, 0xF1)}, TCase{false, false, QColor(Qt::white)}}) {
      QImage image(rect.size(), QImage::Format_RGB32);
      // Black differs from each expected background, so an unpainted corner would show.
      image.fill(Qt::black);
      QPainter painter(&image);
      Overlay->DrawRow(painter, rect, 0, c.Selected, c.Hot);
      painter.end();
      // These corners lie far from the text and show that the background fills the row to its
      // edges.
      QCOMPARE(image.pixelColor(399, 0), c.Background);
      QCOMPARE(image.pixelColor(0, 35), c.Background);
      // An empty title: the description begins 8 pixels after the text start (12, no icon).
      int firstInk = -1;
      // Columns are scanned from the left, and the first one with a pixel unlike the background is
      // where the text begins.
      for (int x = 0; x < rect.width() && firstInk < 0; ++x)
        for (int y = 0; y < rect.height(); ++y)
          if (image.pixelColor(x, y) != c.Background) {
            firstInk = x;
            break;
          }
      // The start is at 12 + 8 = 20. One pixel less allows for soft edges, and up to 24 leaves
      // room for the blank space a font may put before the letter.
      QVERIFY2(firstInk >= 19 && firstInk <= 24, qPrintable(QString::number(firstInk)));
    }
  }
};

QTEST_MAIN(OmniboxTest)
#include "omnibox_test.moc"
