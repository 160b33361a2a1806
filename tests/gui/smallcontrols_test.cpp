// The small controls and popups, offscreen: the toast (size, place, fade, end), the switch and
// its slide, the rounded button (shape, colours, clicks) and the progress window (modes, closing
// while critical, shadow). The fades and the slide are stepped by the test, tick by tick.
//
// With TARVO_SCREENSHOT set to a file name, screenshotOfToast and screenshotOfProgressWindow
// also save a picture of the main window with the toast or the progress window over it there (run
// them under Xvfb with QT_QPA_PLATFORM=xcb, as README.md shows).

#include "platform/uCompositor.h"
#include "support/EventWait.h"
#include "ui/ModernSwitch.h"
#include "ui/RoundedPanel.h"
#include "ui/uActivityIndicator.h"
#include "ui/uProgressForm.h"
#include "ui/uShadowForm.h"
#include "ui/uToast.h"
#include "ui/uToolTipText.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// The darkest pixel of AArea: text drawn there shows as the darkest thing.
int DarkestGray(const QImage &AImage, const QRect &AArea)
{
  // Starting at 255, white's grey, means an empty area reports white. QRect's bottom() and right()
  // are the last pixels inside, hence the <= in both loops. The area must lie within the image.
  int darkest = 255;
  for (int y = AArea.top(); y <= AArea.bottom(); ++y)
    for (int x = AArea.left(); x <= AArea.right(); ++x)
      darkest = qMin(darkest, qGray(AImage.pixel(x, y)));
  return darkest;
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data supplies rows to the
// slot it is named after, which then runs once per row, with init and cleanup round every row.
class SmallControlsTest : public QObject {
  Q_OBJECT

private:
  // Owner for the windows and controls the tests give it as parent. A control on a test's stack is
  // destroyed when that test returns, before cleanup resets this pointer, so the parent does not
  // delete it a second time.
  std::unique_ptr<QWidget> MainWindow;

  // Saves the main window as the screen shows it to TARVO_SCREENSHOT, when that is set.
  void SaveScreenshot()
  {
    const QString file = qEnvironmentVariable("TARVO_SCREENSHOT");
    // With the variable unset the screenshot tests still build and show their windows; they just
    // save nothing.
    if (file.isEmpty())
      return;
    QTest::qWait(500); // everything painted
    // The frame geometry takes in the window's title bar and borders where the platform draws
    // them.
    const QRect area = MainWindow->frameGeometry();
    // Window 0 stands for the whole screen, so separate top-level windows lying over the main one
    // get into the picture. MainWindow->grab() would paint just the main window and its children.
    const QPixmap shot = MainWindow->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // A failed save is recorded as a test failure, but QVERIFY returns from this helper alone; the
    // calling test goes on to its next line.
    QVERIFY(shot.save(file));
  }

  // A few lines of text in the main window, for the pictures.
  void FillMainWindow()
  {
    // The main window owns the label, so cleanup deletes it too.
    auto *page = new QLabel(MainWindow.get());
    page->setText(QStringLiteral("<h2>Internetové bankovnictví</h2><p>Přehled účtů</p><p>Platby a převody</p>"
                                 "<p>Karty</p><p>Nastavení</p>"));
    page->setGeometry(40, 30, 600, 300);
    page->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A child added to a window that is already showing stays hidden until it is shown itself.
    page->show();
  }

private slots:
  void init()
  {
    MainWindow = std::make_unique<QWidget>();
    // Tests calculate with these numbers: toastsAreCentredOverTheMainWindow repeats 30, 20, 720
    // and 500, so a change here must be made there as well.
    MainWindow->setGeometry(30, 20, 720, 500);
    MainWindow->show();
    // The tests compare positions with this window, so it must be on the screen first. If it does
    // not appear, the failure recorded here keeps the test itself from running.
    QVERIFY(QTest::qWaitForWindowExposed(MainWindow.get()));
  }

  void cleanup()
  {
    MainWindow.reset();
    // A test may have forced the compositor's answer; withdrawing it keeps that choice from
    // reaching the next test.
    Platform::OverrideCompositor(std::nullopt);
  }

  // --- Toast ---------------------------------------------------------------------------------

  void toastIsAtLeast600WideAndFitsItsText_data()
  {
    QTest::addColumn<int>("textWidth"); // about how wide the message is, in pixels
    QTest::newRow("short") << 50;
    QTest::newRow("just under the minimum") << 540;
    QTest::newRow("700 pixels") << 700;
    QTest::newRow("wide") << 1000;
  }

  void toastIsAtLeast600WideAndFitsItsText()
  {
    QFETCH(int, textWidth);
    // This must be the toast's own font, as the expected width and height are worked out from its
    // metrics.
    QFont font(QStringLiteral("Segoe UI"), 12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    QString message = QStringLiteral("Zkopírováno");
    // Letters are added until the message is at least as wide as asked, so it can overshoot by
    // part of an x. A word that is wide enough already stays as it is.
    while (metrics.horizontalAdvance(message) < textWidth)
      message += u'x';
    const int measured = metrics.horizontalAdvance(message);
    auto *toast = new TToastHelper(MainWindow.get(), message, ttInfo, 1500);
    QWidget *form = toast->Form();
    // The width is the text plus 40 pixels, but at least 600. A measured 540 gives 580 and so 600;
    // a measured 700 gives 740.
    QCOMPARE(form->width(), measured + 40 < 600 ? 600 : measured + 40);
    QCOMPARE(form->height(), metrics.height() + 20);
    QCOMPARE(toast->Label()->text(), message);
    QCOMPARE(toast->Label()->geometry(), form->rect());
    // Constructing the helper does not show the toast; the other tests use ShowToast for that.
    QVERIFY(!form->isVisible());
    delete toast;
  }

  void toastShowsANameFromOutsideAsTheTextItIs()
  {
    // A download name a server chose, with markup in it.
    const QString message = QStringLiteral("Staženo: <b>x</b><img src=\"file:///etc/passwd\">.zip");
    std::unique_ptr<TToastHelper> toast(new TToastHelper(MainWindow.get(), message, ttInfo, 1500));
    QFont font(QStringLiteral("Segoe UI"), 12);
    font.setBold(true);
    // Drawn as markup, the tags would take no room.
    QVERIFY(toast->Label()->sizeHint().width() >= QFontMetrics(font).horizontalAdvance(message));
    // text() returns whatever string was set, drawn as markup or not, so the width check above is
    // the one that tells the two apart.
    QCOMPARE(toast->Label()->text(), message);
  }

  // Names from outside (a page title, a server's file name, a plugin's status) in the program's own
  // labels and tool tips: the text as it is, never markup.
  void textFromOutsideIsNeverMarkup()
  {
    // The three texts cover tags, a bare ampersand with an unquoted attribute, and a line break,
    // which HTML would otherwise fold into a space.
    const QString texts[] = {QStringLiteral("<b>x</b><img src=\"file:///etc/passwd\">.zip"),
                             QStringLiteral("a & b <a href=x>c</a>"), QStringLiteral("řádek\n<i>druhý</i>")};
    auto *form = new TProgressForm(MainWindow.get());
    for (const QString &text : texts) {
      QTextDocument shown;
      // The round trip does what a tool tip does: the prepared text is read as HTML, and what
      // comes out must be the original, character for character.
      shown.setHtml(ToolTipText::Plain(text));
      QCOMPARE(shown.toPlainText(), text);
      // Qt's tool tips guess between plain and rich text with this function. If it answered false,
      // the user would see the escapes themselves, such as &lt; in place of the bracket.
      QVERIFY(Qt::mightBeRichText(ToolTipText::Plain(text)));

      // The same window is shown again for each text. It is not critical, so the close() at the
      // end is accepted.
      form->ShowIndeterminate(text, text, false);
      for (const QLabel *label : {form->lblTitle, form->lblStatus}) {
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
      }
    }
    form->close();
  }

  void toastsAreCentredOverTheMainWindow()
  {
    auto *first = TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("První"));
    // The first toast is already placed when the main window moves, and it is expected to stay
    // where it was.
    MainWindow->setGeometry(100, 60, 1000, 700);
    auto *second = TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("Druhý"));
    const int height = first->Form()->height();
    // Half of the 600 pixel minimum width is 300, so x is 30 + 360 - 300 = 90. The second toast,
    // over the moved window, comes to 100 + 500 - 300 = 300 where there is no frame.
    QCOMPARE(first->Form()->pos(), QPoint(30 + 720 / 2 - 300, 20 + 500 / 2 - height / 2));
    const QRect main = MainWindow->frameGeometry();
    QCOMPARE(second->Form()->pos(),
             QPoint(main.left() + main.width() / 2 - 300, main.top() + main.height() / 2 - height / 2));
    QVERIFY(first->Form()->isVisible() && second->Form()->isVisible());
    // A tool window of the main window: nothing of its own keeps the program running.
    QCOMPARE(first->Form()->parentWidget(), MainWindow.get());
    QCOMPARE(first->Form()->windowType(), Qt::Tool);
    // The mask cuts off the corner pixel, while the middle of the top edge remains: the toast has
    // round corners.
    QVERIFY(!first->Form()->mask().contains(QPoint(0, 0)));
    QVERIFY(first->Form()->mask().contains(QPoint(300, 0)));
  }

  void toastColoursByType_data()
  {
    // The type travels through the table as an int and is cast back to TToastType in the test.
    QTest::addColumn<int>("type");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("info") << int(ttInfo) << QColor(0, 0, 0);
    QTest::newRow("warning") << int(ttWarning) << QColor(0, 48, 48);
    QTest::newRow("error") << int(ttError) << QColor(32, 0, 32);
  }

  void toastColoursByType()
  {
    QFETCH(int, type);
    QFETCH(QColor, colour);
    std::unique_ptr<TToastHelper> toast(
        new TToastHelper(MainWindow.get(), QStringLiteral("Pozor"), TToastType(type), 1500));
    const QImage image = toast->Form()->grab().toImage();
    // At x = 20 the pixel is well left of the short centred text, so it shows the bare background.
    QCOMPARE(image.pixelColor(20, image.height() / 2), colour);
    // A strip 60 pixels wide round the middle, x 270 to 329 in a toast 600 wide, is sure to cross
    // the text. Smoothed letter edges mix with the background, so the test looks for the lightest
    // pixel there and asks for more than 200, not for full white.
    const QRect text(image.width() / 2 - 30, 0, 60, image.height());
    int lightest = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
      for (int x = text.left(); x <= text.right(); ++x)
        lightest = qMax(lightest, qGray(image.pixel(x, y)));
    QVERIFY2(lightest > 200, "white text");
    QVERIFY(toast->Label()->font().bold());
  }

  void toastFadesInStaysAndFadesOut_data()
  {
    QTest::addColumn<bool>("compositor");
    QTest::newRow("compositor") << true;
    QTest::newRow("no compositor") << false;
  }

  void toastFadesInStaysAndFadesOut()
  {
    QFETCH(bool, compositor);
    // The answer is forced before the toast exists, so that its very first opacity already follows
    // it.
    Platform::OverrideCompositor(compositor);
    // The toast and its form delete themselves at the end; a QPointer turns null then, where a
    // plain pointer would dangle.
    QPointer<TToastHelper> toast = TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("Hotovo"));
    QPointer<QWidget> form = toast->Form();
    QVERIFY(form->isVisible());
    // Composed windows fade; without a compositor the toast is opaque the whole time.
    const auto opacityFor = [compositor](int AAlpha) { return compositor ? AAlpha / 255.0 : 1.0; };
    QCOMPARE(form->windowOpacity(), opacityFor(0));

    // The test takes the timer's steps; the event loop does not run in between.
    const QList<int> fadeIn{30, 60, 90, 120, 150, 180, 210, 230};
    // Each tick adds 30 and the last one is capped: seven make 210, and the eighth stops at 230
    // instead of 240. The state is compared before each tick, so it is still tsFadeIn going into
    // the eighth, which then switches it to tsVisible.
    for (int alpha : fadeIn) {
      QCOMPARE(toast->State(), tsFadeIn);
      toast->Tick();
      QCOMPARE(toast->Alpha(), alpha);
      QCOMPARE(form->windowOpacity(), opacityFor(alpha));
    }
    QCOMPARE(toast->State(), tsVisible);
    // 1500 ms in 20 ms steps.
    for (int tick = 1; tick < 75; ++tick)
      toast->Tick();
    QCOMPARE(toast->State(), tsVisible);
    // 74 ticks make 1480 ms, still short of 1500. The 75th reaches 1500 and switches to tsFadeOut
    // without lowering the alpha yet, which is why it is still 230 below.
    QCOMPARE(toast->Elapsed(), 74 * 20);
    toast->Tick();
    QCOMPARE(toast->State(), tsFadeOut);
    QCOMPARE(toast->Alpha(), 230);
    for (int tick = 1; tick < 8; ++tick)
      toast->Tick();
    // Seven steps of 30 down from 230 leave 20, and the toast still shows. The eighth would go
    // below zero, so it hides the form instead.
    QCOMPARE(toast->Alpha(), 20);
    QVERIFY(form->isVisible());
    toast->Tick();
    QVERIFY(!form->isVisible());
    // The form is hidden at once, but the objects may go later, so this waits with the event loop
    // running.
    TRY_VERIFY(!toast && !form);
  }

  void toastGoesAwayByItself()
  {
    // This time the real timer drives the toast. A stay of 100 ms is 5 ticks, on top of 8 to fade
    // in and 8 to fade out.
    QPointer<TToastHelper> toast = TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("Hotovo"), ttInfo, 100);
    QPointer<QWidget> form = toast->Form();
    QVERIFY(form->isVisible());
    // About 16 ticks of 20 ms and the stay; the wait is generous for a loaded machine.
    TRY_VERIFY_WITH_TIMEOUT(!toast && !form, 10000);
  }

  void toastGoesWithItsMainWindow()
  {
    QPointer<TToastHelper> toast = TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("Hotovo"));
    QPointer<QWidget> form = toast->Form();
    // The form is a child of the main window and is deleted with it, and the helper must go in the
    // same call: both pointers are checked without running the event loop. cleanup then resets a
    // pointer that is already empty, which does nothing.
    MainWindow.reset();
    QVERIFY(!toast && !form);
  }

  // --- Switch --------------------------------------------------------------------------------

  void switchClickedTwiceTurnsRoundWhereTheKnobIs()
  {
    TModernSwitch toggle(MainWindow.get());
    int changes = 0;
    toggle.OnChange = [&changes]() { ++changes; };
    toggle.show();
    QCOMPARE(toggle.size(), QSize(36, 18));
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(toggle.Checked());
    QCOMPARE(changes, 1);
    // The click changes the value and the target at once; the knob's position follows in
    // AnimateStep.
    QCOMPARE(toggle.TargetPos(), 1.0f);
    QVERIFY(toggle.Animating());
    // Each step covers a fifth of what remains: 0, 0.2, 0.36, 0.488.
    for (int step = 0; step < 3; ++step)
      toggle.AnimateStep();
    // 1 - 0.8^3 of the way.
    QVERIFY(qAbs(toggle.AnimPos() - 0.488f) < 0.001f);
    const float turned = toggle.AnimPos();

    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(!toggle.Checked());
    QCOMPARE(changes, 2);
    QCOMPARE(toggle.TargetPos(), 0.0f);
    // The second click turns the target round but leaves the position alone, so the knob does not
    // jump. The next step takes it from 0.488 to about 0.390.
    QCOMPARE(toggle.AnimPos(), turned);
    toggle.AnimateStep();
    QVERIFY(qAbs(toggle.AnimPos() - turned * 0.8f) < 0.001f);
    float last = toggle.AnimPos();
    // The knob must move steadily back. Multiplying by 0.8 merely creeps towards 0, so the exact
    // comparison after the loop also shows that the slide snaps to its end and stops.
    while (toggle.Animating()) {
      toggle.AnimateStep();
      QVERIFY(toggle.AnimPos() <= last);
      last = toggle.AnimPos();
    }
    QCOMPARE(toggle.AnimPos(), 0.0f);
  }

  void switchOnlyChangesWhenItsValueDoes()
  {
    TModernSwitch toggle;
    int changes = 0;
    toggle.OnChange = [&changes]() { ++changes; };
    // A new switch is off, so setting it off is no change: no callback and no slide.
    toggle.SetChecked(false);
    QCOMPARE(changes, 0);
    QVERIFY(!toggle.Animating());
    toggle.SetChecked(true);
    // The repeated value must not call OnChange again; the count stays at 1.
    toggle.SetChecked(true);
    QCOMPARE(changes, 1);
    // Only the left button clicks it.
    QTest::mouseClick(&toggle, Qt::RightButton);
    QVERIFY(toggle.Checked());
    // The slide settles on its side.
    while (toggle.Animating())
      toggle.AnimateStep();
    QCOMPARE(toggle.AnimPos(), 1.0f);
  }

  void switchPaintsItsTrackAndKnob_data()
  {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QColor>("track");
    QTest::newRow("off") << false << false << QColor(204, 204, 204);
    QTest::newRow("off, hovered") << false << true << QColor(189, 189, 189);
    // Hovering makes each channel 15 darker, stopping at 0: (0, 107, 200) becomes (0, 92, 185),
    // and the grey 204 becomes 189.
    QTest::newRow("on") << true << false << QColor(0, 107, 200);
    QTest::newRow("on, hovered") << true << true << QColor(0, 92, 185);
  }

  void switchPaintsItsTrackAndKnob()
  {
    QFETCH(bool, checked);
    QFETCH(bool, hover);
    QFETCH(QColor, track);
    TModernSwitch toggle;
    toggle.resize(42, 24);
    toggle.SetChecked(checked);
    // The pixel positions below hold for a knob at rest, so the slide is run to its end first.
    while (toggle.Animating())
      toggle.AnimateStep();
    if (hover) {
      // The enter event is sent by hand, so the test does not depend on where the real pointer is.
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(&toggle, &enter);
      QVERIFY(toggle.Hover());
    }
    const QImage image = toggle.grab().toImage();
    // Inner area 1..40 × 2..21, h = 20, knob 16 across; off at x 4..19, on at x 22..37.
    const int knobCentre = checked ? 30 : 12;
    // The track is sampled on the side away from the knob: x = 34 when the knob covers 4 to 19, x
    // = 8 when it covers 22 to 37.
    const int trackPoint = checked ? 8 : 34;
    QCOMPARE(image.pixelColor(trackPoint, 12), track);
    QCOMPARE(image.pixelColor(knobCentre, 12), QColor(Qt::white));
    // Outside the inner rectangle the track is not painted.
    QVERIFY(image.pixelColor(20, 0) != track);
    QVERIFY(image.pixelColor(0, 12) != track);
  }

  // --- Rounded button ------------------------------------------------------------------------

  void roundedButtonIsClippedToItsCorners_data()
  {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QPoint>("outside");
    QTest::addColumn<QPoint>("inside");
    // A pill: corner ellipse 32 × 32; (4, 4) lies outside a circle of radius 16.
    QTest::newRow("pill 80 × 32") << QSize(80, 32) << -1 << QPoint(4, 4) << QPoint(16, 1);
    // For radius 8 the corner circle's centre is (8, 8). (1, 1) is about 9.9 away and so cut off,
    // (4, 4) about 5.7 and so kept. For radius 12, (2, 2) is about 14.1 from (12, 12).
    QTest::newRow("radius 8") << QSize(100, 40) << 8 << QPoint(1, 1) << QPoint(4, 4);
    QTest::newRow("radius 12") << QSize(32, 32) << 12 << QPoint(2, 2) << QPoint(16, 0);
  }

  void roundedButtonIsClippedToItsCorners()
  {
    QFETCH(QSize, size);
    QFETCH(int, radius);
    QFETCH(QPoint, outside);
    QFETCH(QPoint, inside);
    TRoundedPanel button(MainWindow.get());
    // Qt holds back the resize event of a hidden widget until it is shown, so the button is shown
    // before it is resized.
    button.show();
    button.SetCornerRadius(radius);
    button.resize(size);
    const QRegion mask = button.mask();
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(outside));
    QVERIFY(mask.contains(inside));
    QVERIFY(mask.contains(QRect(QPoint(0, 0), size).center()));
    // Renewed with the size.
    button.resize(size * 2);
    // The mask's bounds reach one pixel past the widget each way: 80 × 32 doubled is 160 × 64, and
    // the mask measures 161 × 65.
    QCOMPARE(button.mask().boundingRect(), QRect(0, 0, size.width() * 2 + 1, size.height() * 2 + 1));
  }

  void roundedButtonPaintsItsStates_data()
  {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QColor>("fill");
    QTest::newRow("normal") << true << false << QColor(Qt::white);
    QTest::newRow("hovered") << true << true << QColor(240, 240, 240);
    QTest::newRow("disabled") << false << false << QColor(200, 210, 220);
  }

  void roundedButtonPaintsItsStates()
  {
    QFETCH(bool, enabled);
    QFETCH(bool, hover);
    QFETCH(QColor, fill);
    TRoundedPanel button;
    // A colour of the test's own, so that the disabled row cannot pass on a default.
    button.SetDisabledColor(QColor(200, 210, 220));
    button.SetCaption(QStringLiteral("Odebrat"));
    button.setEnabled(enabled);
    if (hover) {
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(&button, &enter);
    }
    const QImage image = button.grab().toImage();
    // This point lies left of the area searched for the caption, so it shows the fill alone.
    QCOMPARE(image.pixelColor(10, 20), fill);
    // The caption is told from the fill by its darkness. The disabled fill has a grey of about
    // 208, so a darkest value between 80 and 160 can come from the caption alone.
    const int darkest = DarkestGray(image, QRect(20, 5, 60, 30));
    if (enabled)
      QVERIFY2(darkest < 60, "black caption");
    else
      QVERIFY2(darkest > 80 && darkest < 160, qPrintable(QStringLiteral("grey caption, darkest %1").arg(darkest)));
    // Leaving brings the normal colour back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    // This holds for the disabled row too: Color() still gives the normal colour, although the
    // button was painted in its disabled one.
    QCOMPARE(button.Color(), QColor(Qt::white));
  }

  void roundedButtonClicksOnTheLeftButtonInside()
  {
    TRoundedPanel button(MainWindow.get());
    button.show();
    int clicks = 0;
    button.OnClick = [&clicks]() { ++clicks; };
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::RightButton);
    // Pressed inside, let go outside.
    QTest::mousePress(&button, Qt::LeftButton);
    // The release point must lie beyond the button's right edge; a button made wider than 150
    // pixels would count this as a click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(150, 20));
    // Of the three gestures so far, the plain left click is the one that counts. Disabled, the
    // button ignores even that.
    QCOMPARE(clicks, 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 1);
  }

  void roundedButtonNormalColourShowsFromTheNextLeave()
  {
    TRoundedPanel button;
    // The setter stores the colour for later; the button keeps showing its current one until the
    // pointer leaves it.
    button.SetNormalColor(QColor(10, 20, 30));
    QCOMPARE(button.Color(), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QCOMPARE(button.Color(), QColor(10, 20, 30));
  }

  // --- Progress window -----------------------------------------------------------------------

  void progressModes_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<bool>("marquee");
    QTest::addColumn<bool>("indicator");
    QTest::addColumn<bool>("spinning");
    QTest::newRow("determinate") << u"determinate"_qs << false << true << false << true << false;
    QTest::newRow("determinate, critical") << u"determinate"_qs << true << true << false << true << false;
    QTest::newRow("marquee") << u"marquee"_qs << false << true << true << false << false;
    QTest::newRow("spinner, critical") << u"spinner"_qs << true << false << false << true << true;
  }

  void progressModes()
  {
    QFETCH(QString, mode);
    QFETCH(bool, critical);
    QFETCH(bool, bar);
    QFETCH(bool, marquee);
    QFETCH(bool, indicator);
    QFETCH(bool, spinning);
    auto *form = new TProgressForm(MainWindow.get());
    if (mode == u"determinate")
      form->ShowDeterminate(u"Instalace"_qs, u"Stahuji"_qs, 10, critical);
    else if (mode == u"marquee")
      form->ShowIndeterminate(u"Instalace"_qs, u"Stahuji"_qs, critical);
    else
      form->ShowIndeterminateSpinner(u"Instalace"_qs, u"Stahuji"_qs, critical);
    form->ShowWithShadow();
    QCOMPARE(form->lblTitle->text(), u"Instalace"_qs);
    QCOMPARE(form->lblStatus->text(), u"Stahuji"_qs);
    QCOMPARE(form->btnCancel->isVisible(), !critical);
    QCOMPARE(form->CriticalOperation(), critical);
    QVERIFY(!form->CancelRequested());
    QCOMPARE(form->ProgressBar->isVisible(), bar);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy bar without a position, so
    // the maximum tells the marquee from the other modes.
    QCOMPARE(form->ProgressBar->maximum() == 0, marquee);
    QCOMPARE(form->ActivityIndicator->isVisible(), indicator);
    // The determinate modes show the indicator standing still; it turns in the spinner mode.
    QCOMPARE(form->ActivityIndicator->Animate(), spinning);
    if (spinning) {
      const int frame = form->ActivityIndicator->Frame();
      // The frame is advanced while the event loop runs, so the test waits for a change instead of
      // comparing at once.
      TRY_VERIFY(form->ActivityIndicator->Frame() != frame);
    }

    form->UpdateProgress(4, u"Rozbaluji"_qs);
    QCOMPARE(form->lblStatus->text(), u"Rozbaluji"_qs);
    // A marquee has no position to set.
    if (marquee)
      QVERIFY(form->ProgressBar->value() != 4);
    else
      QCOMPARE(form->ProgressBar->value(), 4);
    form->UpdateStatus(u"Hotovo"_qs);
    QCOMPARE(form->lblStatus->text(), u"Hotovo"_qs);
    // Two of the rows are critical, and a critical window refuses to close.
    form->SetCriticalOperation(false);
    form->close();
  }

  void progressWindowLayoutAndPlace()
  {
    auto *form = new TProgressForm(MainWindow.get());
    QCOMPARE(form->size(), QSize(395, 162));
    QCOMPARE(form->lblTitle->text(), u"Zpracování"_qs);
    QCOMPARE(form->lblTitle->pos(), QPoint(16, 12));
    // The title's size is set in pixels, so it does not vary with the screen's resolution as a
    // point size would.
    QCOMPARE(form->lblTitle->font().pixelSize(), 20);
    QVERIFY(form->lblTitle->font().bold());
    QCOMPARE(form->lblStatus->pos(), QPoint(16, 48));
    QCOMPARE(form->btnCancel->geometry(), QRect(292, 108, 80, 26));
    QCOMPARE(form->btnCancel->text(), u"Zrušit"_qs);
    QCOMPARE(form->ProgressBar->geometry(), QRect(8, 78, 356, 4));
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->ShowDeterminate(u"Instalace"_qs, QString(), 3, false);
    form->ShowWithShadow();
    // Centred over its owner, rounded.
    const QRect owner = MainWindow->frameGeometry();
    // Over a frameless owner at (30, 20) of 720 × 500 this is x = 30 + 325 / 2 = 192, rounded
    // down, and y = 20 + 338 / 2 = 189.
    QCOMPARE(form->pos(), QPoint(owner.left() + (owner.width() - 395) / 2, owner.top() + (owner.height() - 162) / 2));
    QVERIFY(!form->mask().contains(QPoint(1, 1)));
    QVERIFY(form->mask().contains(QPoint(200, 1)));
    form->close();
  }

  void criticalProgressWindowRefusesToClose()
  {
    // The shadow exists when windows are composed, so the answer is forced on here.
    // cancelButtonClosesAndAsksToCancel forces it off and expects no shadow.
    Platform::OverrideCompositor(true);
    QPointer<TProgressForm> form = new TProgressForm(MainWindow.get());
    int destroyed = 0;
    form->OnDestroyed = [&destroyed]() { ++destroyed; };
    form->ShowIndeterminateSpinner(u"Instalace rozšíření"_qs, u"Instaluji"_qs, true);
    form->ShowWithShadow();
    QPointer<TFormShadow> shadow = form->FormShadow();
    QVERIFY(shadow && shadow->isVisible());
    // The shadow sticks out 1 pixel at the left and top and 5 at the right and bottom: 401 × 168
    // round a window of 395 × 162.
    QCOMPARE(shadow->frameGeometry(), form->frameGeometry().adjusted(-1, -1, 5, 5));
    // The shadow follows the window.
    form->move(form->pos() + QPoint(40, 25));
    QCOMPARE(shadow->frameGeometry(), form->frameGeometry().adjusted(-1, -1, 5, 5));

    QVERIFY(!form->btnCancel->isVisible());
    // close() returns false when the window turns the close event down. The checks below make sure
    // that the refusal leaves no trace: no cancel request, no new status text, no deletion.
    QVERIFY(!form->close());
    // A window that closes is deleted later; any such deletion happens here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form && form->isVisible());
    QVERIFY(shadow->isVisible());
    QVERIFY(!form->CancelRequested());
    QCOMPARE(form->lblStatus->text(), u"Instaluji"_qs);
    QCOMPARE(destroyed, 0);

    form->SetCriticalOperation(false);
    QVERIFY(form->close());
    // An accepted close counts as a request to cancel. The form can still be read here because its
    // deletion waits for the event loop, which TRY_VERIFY runs below.
    QVERIFY(form->CancelRequested());
    QCOMPARE(form->lblStatus->text(), u"Ruším operaci..."_qs);
    QVERIFY(!form->ActivityIndicator->Animate());
    QVERIFY(!shadow->isVisible());
    TRY_VERIFY(!form && !shadow);
    QCOMPARE(destroyed, 1);
  }

  void cancelButtonClosesAndAsksToCancel()
  {
    Platform::OverrideCompositor(false);
    QPointer<TProgressForm> form = new TProgressForm(MainWindow.get());
    form->ShowDeterminate(u"Instalace"_qs, QString(), 3, false);
    form->ShowWithShadow();
    QVERIFY(!form->FormShadow());
    bool requested = false;
    // The flag is read inside the callback because the form is gone afterwards. The lambda writes
    // to a local variable, so the test must wait for the form to go before it returns.
    form->OnDestroyed = [&requested, f = form.data()]() { requested = f->CancelRequested(); };
    QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    TRY_VERIFY(!form);
    QVERIFY(requested);
  }

  void screenshotOfToast()
  {
    FillMainWindow();
    auto *toast =
        TToastHelper::ShowToast(MainWindow.get(), QStringLiteral("Adresa odkazu byla zkopírována do schránky"));
    // Faded in and staying, without waiting for the timer.
    while (toast->State() == tsFadeIn)
      toast->Tick();
    QVERIFY(toast->Form()->isVisible());
    // Saving lets the event loop run for 500 ms, well within the toast's stay of 1500 ms, so the
    // toast is still there when the picture is taken.
    SaveScreenshot();
  }

  void screenshotOfProgressWindow()
  {
    FillMainWindow();
    auto *form = new TProgressForm(MainWindow.get());
    form->ShowDeterminate(QStringLiteral("Instalace rozšíření"), QString(), 10, false);
    // Progress may be set before the window is shown; the picture then has the bar at 6 of 10.
    form->UpdateProgress(6, QStringLiteral("Stahuji balíček rozšíření..."));
    form->ShowWithShadow();
    QVERIFY(form->isVisible());
    SaveScreenshot();
    form->close();
  }
};

// The macro supplies main() with a QApplication and runs the class above. As a Q_OBJECT class
// defined in a .cpp file, it needs the moc output included after it.
QTEST_MAIN(SmallControlsTest)
#include "smallcontrols_test.moc"
