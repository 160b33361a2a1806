// The address bar widget with its omnibox in a window of its own, over tabs on the fake engine, with
// a tab bar standing in for the tab strip; driven by key and mouse events (offscreen).

#include "app/AppConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "history/uHistoryManager.h"
#include "omnibox/uOmniboxOverlay.h"
#include "mainwindow/uURLDisplay.h"
#include "platform/uCompositor.h"
#include "support/EventWait.h"
#include "support/WindowPixels.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The resting colour, expected of both the bar and its frame whenever the mouse is elsewhere and
// nothing is being edited.
const QColor BarColor(0xED, 0xF2, 0xFA);

// A run of equally formatted text in the coloured display, used both for what was drawn and for
// what a test expects.
struct TFragment {
  QString Text;
  QColor Color;
  bool Bold = false;
};

bool operator==(const TFragment &A, const TFragment &B)
{
  return A.Text == B.Text && A.Color == B.Color && A.Bold == B.Bold;
}

// Makes a failure readable, for example "example.cz #000000 | /path #666666". The three values are
// filled in one pass, so a percent sequence inside an address is left as it is.
QString Describe(const QList<TFragment> &AFragments)
{
  QStringList parts;
  for (const TFragment &f : AFragments)
    parts << QStringLiteral("%1 %2%3").arg(f.Text, f.Color.name(),
                                           f.Bold ? QStringLiteral(" bold") : QString());
  return parts.join(QStringLiteral(" | "));
}

} // namespace

class AddressBarTest : public QObject {
  Q_OBJECT

private:
  // Fake points to the browser that was handed over to Frame, so it is valid only as long as the
  // tab exists.
  struct TTab {
    TFakeWebBrowser *Fake = nullptr;
    std::unique_ptr<TBrowserFrame> Frame;
  };

  std::unique_ptr<QWidget> Window;
  QTabBar *Strip = nullptr;
  TURLDisplay *Bar = nullptr;
  // Growing the vector moves the TTab entries, so a reference from AddTab must not be kept across
  // another AddTab. The frames sit behind unique_ptr and stay where they are, which keeps Active
  // valid.
  std::vector<TTab> Tabs;
  // What the bar gets when it asks for the active browser; null stands for a window without a tab.
  TBrowserFrame *Active = nullptr;
  std::unique_ptr<THistoryManager> History;
  QStringList NewWindows;
  QStringList NewTabs;
  int MenuCloses = 0;
  int FavoriteClicks = 0;
  int OverlayCloses = 0;

  // Makes a started tab and activates it. With an address it also runs a whole simulated
  // navigation, which fails when ASucceeded is false; without one the tab stays blank.
  TTab &AddTab(const QString &AURL = QString(), bool ASucceeded = true)
  {
    auto browser = std::make_unique<TFakeWebBrowser>();
    TTab &tab = Tabs.emplace_back();
    // The raw pointer has to be taken before the move below empties the unique_ptr.
    tab.Fake = browser.get();
    tab.Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    tab.Frame->StartBrowser();
    tab.Fake->CompleteCreation();
    if (!AURL.isEmpty())
      tab.Fake->SimulateNavigation(AURL, ASucceeded);
    // Drops whatever starting the tab recorded, so that tests compare only the navigations they
    // cause themselves.
    tab.Fake->Navigations.clear();
    Active = tab.Frame.get();
    return tab;
  }

  TfrmOmniboxOverlay *Overlay() const { return Bar->Omnibox(); }

  // Opens the overlay the way the user does: a click into the address.
  void ClickIntoAddress()
  {
    // Remembered before the click, so the last check can tell whether the press that opens the
    // overlay also closed it.
    const int closes = OverlayCloses;
    // Either the plain edit or the coloured display is showing, depending on the mode. A text edit
    // receives its mouse events on the viewport, not on itself.
    QTest::mouseClick(Bar->inlURL->isVisible() ? static_cast<QWidget *>(Bar->inlURL)
                                               : Bar->reURLDisplay->viewport(),
                      Qt::LeftButton, {}, QPoint(10, 10));
    TRY_VERIFY(Overlay()->isVisible());
    TRY_VERIFY(Overlay()->isActiveWindow());
    // Runs the calls queued for the overlay now, so the focus and the close count are checked
    // after them.
    QCoreApplication::sendPostedEvents(Overlay(), QEvent::MetaCall);
    QCOMPARE(Overlay()->focusWidget(), Overlay()->edtInput);
    QCOMPARE(OverlayCloses, closes); // the opening press does not count as a press outside
  }

  void Type(const QString &AText) { QTest::keyClicks(Overlay()->focusWidget(), AText); }
  void Key(Qt::Key AKey, Qt::KeyboardModifiers AShift = Qt::NoModifier)
  {
    // The focus widget is looked up for each key, because an earlier key may have moved the focus
    // from the edit to the list.
    QTest::keyClick(Overlay()->focusWidget(), AKey, AShift);
  }

  // Reads back what is drawn, block by block. Neighbouring pieces with equal formats come out as
  // one fragment, and a piece without a colour of its own reads as black.
  QList<TFragment> Fragments() const
  {
    QList<TFragment> fragments;
    for (QTextBlock block = Bar->reURLDisplay->document()->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        fragments.append({fragment.text(), fragment.charFormat().foreground().color(),
                          fragment.charFormat().fontWeight() == QFont::Bold});
      }
    return fragments;
  }

  // The state after editing has ended: overlay closed, coloured display in place of the edit, the
  // same text in both and resting colours. A failed check leaves only this helper; the calling
  // test is marked as failed but runs on.
  void VerifyDisplayMode(const QString &AText)
  {
    QVERIFY(!Overlay()->isVisible());
    QVERIFY(!Bar->UserEditingURL());
    QVERIFY(Bar->inlURL->isHidden());
    QVERIFY(!Bar->reURLDisplay->isHidden());
    QCOMPARE(Bar->inlURL->text(), AText);
    QCOMPARE(Bar->reURLDisplay->toPlainText(), AText);
    QCOMPARE(Bar->DisplayURLText(), AText);
    QCOMPARE(Bar->AddressBarColor(), BarColor);
    QCOMPARE(Bar->FrameColor(), BarColor);
  }

private slots:
  void initTestCase() { QVERIFY(IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))); }

  void init()
  {
    // The settings are global and a test may change them, as the one for redrawing does with the
    // security styles, so each test starts from the defaults.
    SetDefaultSettings(UserSetup());
    History = std::make_unique<THistoryManager>();
    // Page 1 gets one visit, page 2 two and page 3 three. Page 2 is therefore in the middle by
    // visit count, whichever end a ranking by visits starts from.
    for (int page = 1; page <= 3; ++page)
      for (int visit = 0; visit < page; ++visit)
        History->Add(QStringLiteral("https://example.cz/page%1").arg(page),
                     QStringLiteral("Page %1").arg(page));

    Window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(Window.get());
    Strip = new QTabBar(Window.get());
    Strip->addTab(QStringLiteral("One"));
    Strip->addTab(QStringLiteral("Two"));
    Bar = new TURLDisplay(Window.get());
    layout->addWidget(Strip);
    layout->addWidget(Bar);
    layout->addStretch();
    Window->setGeometry(100, 100, 700, 300);

    Tabs.clear();
    Active = nullptr;
    NewWindows.clear();
    NewTabs.clear();
    MenuCloses = FavoriteClicks = OverlayCloses = 0;
    // Counts the closes without replacing what the bar does on them: the capture takes the
    // existing handler before the assignment overwrites it, and the new one calls it.
    Overlay()->OnClose = [this, close = Overlay()->OnClose]() {
      ++OverlayCloses;
      close();
    };
    Bar->SetHistory(History.get());
    Bar->Rules.GetActiveBrowser = [this]() { return Active; };
    // Records the requested address but does not load it. The new tab is returned blank, so a
    // navigation found on it later was made by the caller.
    Bar->Rules.CreateNewTab = [this](const QString &AURL, bool, const QString &) {
      NewTabs << AURL;
      return AddTab().Frame.get();
    };
    Bar->Rules.OpenNewWindow = [this](const QString &AURL) { NewWindows << AURL; };
    Bar->CloseMenus = [this]() { ++MenuCloses; };
    connect(Bar->btnFavorite, &QAbstractButton::clicked, this, [this]() { ++FavoriteClicks; });

    Window->show();
    Window->activateWindow();
    // The tests check focus and active windows, which mean nothing until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(Window.get()));
  }

  void cleanup()
  {
    // The window goes first, because the bar in it holds a pointer to History and its rules hand
    // out frames from Tabs.
    Window.reset();
    Tabs.clear();
    History.reset();
    // The override outlives the window, so it is taken back here even when the test that set it
    // stopped at a failed check.
    Platform::OverrideCompositor(std::nullopt);
  }

  void startsWithTheSearchHomeAndTheHints()
  {
    QCOMPARE(Bar->inlURL->text(), QStringLiteral("https://www.google.com"));
    QCOMPARE(Bar->inlURL->placeholderText(),
             QStringLiteral("Zadejte dotaz pro vyhledávač Google nebo adresu URL"));
    // With no page there is no address to colour, so the bar starts with the edit showing.
    QVERIFY(!Bar->inlURL->isHidden());
    QVERIFY(Bar->reURLDisplay->isHidden());
    QVERIFY(Bar->btnTranslate->isHidden());
    QCOMPARE(Bar->pnlSecure->Glyph(), IconFont::Glyph::Info);
    // A click can focus the display, but the Tab key passes it by.
    QCOMPARE(Bar->reURLDisplay->focusPolicy(), Qt::ClickFocus);
  }

  void typingInTheOverlayChangesTheAddressBarInStep()
  {
    AddTab(QStringLiteral("https://www.example.cz/page"));
    Bar->UpdateAddressBar(Active->CurrentURL());
    QCOMPARE(Bar->inlURL->text(), QStringLiteral("example.cz/page"));
    ClickIntoAddress();
    QCOMPARE(MenuCloses, 1);
    QCOMPARE(Bar->FrameColor(), QColor(0x0B, 0x57, 0xD0));
    QVERIFY(Bar->UserEditingURL());
    // The overlay has to lie exactly over the edit, so that it looks like the same field.
    QCOMPARE(Overlay()->pos(), Bar->inlURL->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(Overlay()->width(), Bar->inlURL->width());
    // The page's address comes up selected, so the first key replaces it: after "s" the bar holds
    // just "s", not the address with a letter added.
    QCOMPARE(Overlay()->edtInput->selectedText(), QStringLiteral("example.cz/page"));
    const QString typed = QStringLiteral("seznam");
    for (qsizetype i = 0; i < typed.size(); ++i) {
      QTest::keyClick(Overlay()->edtInput, typed[i].toLatin1());
      // Checked after each key, "s", "se", "sez" and so on, so a bar that catches up only at the
      // end would fail.
      QCOMPARE(Bar->inlURL->text(), typed.left(i + 1));
      QCOMPARE(Bar->DisplayURLText(), typed.left(i + 1));
    }
  }

  // Without a compositor nothing translucent may reach the screen: the bar in its window and the
  // overlay over it are opaque, with the address and the typed text showing, from the start on.
  void withoutACompositorTheAddressIsOpaqueWithItsTextShowing()
  {
    // Set before the first rendering, so the check made without a tab already runs under it.
    Platform::OverrideCompositor(false);
    // Checks a whole window image: no translucent pixel within ABar, and some but not too many
    // dark ones within AText.
    const auto verifyOpaqueWithText = [](QWidget &AWindow, const QRect &ABar, const QRect &AText) {
      const QImage image = RenderOverTransparent(AWindow);
      const QStringList translucent = TranslucentPixels(image, ABar);
      QVERIFY2(translucent.isEmpty(), qPrintable(u"translucent at " + translucent.join(u' ')));
      const int dark = DarkPixels(image, AText);
      QVERIFY2(dark > 0, "no text");
      // Text covers only a little of its field. In a field of 400 by 20 pixels, 2000 dark ones or
      // more would mean a filled box instead of letters.
      QVERIFY2(dark < AText.width() * AText.height() / 4, "a dark box");
    };
    // The image covers the whole window, so a nested widget's rectangle is converted to window
    // coordinates.
    const auto inWindow = [this](QWidget *AWidget) {
      return QRect(AWidget->mapTo(Window.get(), QPoint(0, 0)), AWidget->size());
    };

    // Before the first tab: the search engine's home in the edit.
    verifyOpaqueWithText(*Window, inWindow(Bar), inWindow(Bar->inlURL));
    AddTab(QStringLiteral("https://www.example.cz/page"));
    ClickIntoAddress();
    QCOMPARE(Overlay()->windowOpacity(), 1.0);
    Type(QStringLiteral("page"));
    // The overlay is a window of its own and is rendered separately, in its own coordinates.
    verifyOpaqueWithText(*Overlay(), Overlay()->rect(), Overlay()->edtInput->geometry());
    verifyOpaqueWithText(*Window, inWindow(Bar), inWindow(Bar->inlURL));
    Key(Qt::Key_Return);
    // Display mode: the coloured address.
    QVERIFY(!Bar->reURLDisplay->isHidden());
    verifyOpaqueWithText(*Window, inWindow(Bar), inWindow(Bar->reURLDisplay));
  }

  void enterNavigatesAndShowsTheShortenedAddress()
  {
    AddTab(QStringLiteral("https://www.example.cz/page"));
    ClickIntoAddress();
    Type(QStringLiteral("example.org/news/"));
    Key(Qt::Key_Return);
    QCOMPARE(Tabs[0].Fake->Navigations, QStringList{"https://example.org/news/"});
    // The display drops the protocol and the closing slash, while the navigation above keeps both.
    VerifyDisplayMode(QStringLiteral("example.org/news"));
  }

  void enterWithAltOrShiftOpensElsewhere()
  {
    AddTab(QStringLiteral("https://www.example.cz/"));
    ClickIntoAddress();
    Type(QStringLiteral("seznam"));
    Key(Qt::Key_Return, Qt::ShiftModifier);
    // A single word without a dot is searched for, whereas "example.org" further down is taken as
    // an address.
    QCOMPARE(NewWindows, QStringList{"https://www.google.com/search?q=seznam"});
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());

    ClickIntoAddress();
    Type(QStringLiteral("example.org"));
    Key(Qt::Key_Return, Qt::AltModifier);
    // The tab is requested blank and navigated afterwards, so the typed address shows up in the
    // new tab's navigations and not in this list.
    QCOMPARE(NewTabs, QStringList{"about:blank"});
    QCOMPARE(Tabs.size(), size_t(2));
    QCOMPARE(Tabs[1].Fake->Navigations, QStringList{"https://example.org"});
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());
  }

  void downDownEnterNavigatesToTheSecondRow()
  {
    AddTab(QStringLiteral("https://www.example.cz/"));
    ClickIntoAddress();
    Type(QStringLiteral("page"));
    // The three pages that init put into the history. The first Down selects the first row and the
    // second one page 2.
    QCOMPARE(Overlay()->Suggestions().size(), 3);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    QCOMPARE(Tabs[0].Fake->Navigations, QStringList{"https://example.cz/page2"});
    VerifyDisplayMode(QStringLiteral("example.cz/page2"));
  }

  // Escape pressed in the edit throws the typed text away, unlike Escape pressed in the list.
  void escapeInTheEditRestoresThePageAddress()
  {
    AddTab(QStringLiteral("https://www.example.cz/page"));
    ClickIntoAddress();
    Type(QStringLiteral("xyz"));
    QCOMPARE(Bar->inlURL->text(), QStringLiteral("xyz"));
    Key(Qt::Key_Escape);
    VerifyDisplayMode(QStringLiteral("example.cz/page"));
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());

    // An internal page comes back in its internal form.
    AddTab(AppConst::MakerBaseURL() + u"settings.html");
    ClickIntoAddress();
    Type(QStringLiteral("xyz"));
    Key(Qt::Key_Escape);
    // The file address of the settings page is shown as its short internal name, as it was before
    // the editing.
    VerifyDisplayMode(QStringLiteral("tarvo://settings"));
  }

  void escapeInTheListKeepsTheTypedText()
  {
    AddTab(QStringLiteral("https://www.example.cz/page"));
    ClickIntoAddress();
    Type(QStringLiteral("page"));
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    // Neither the page's address nor that of the selected row replaces what was typed.
    VerifyDisplayMode(QStringLiteral("page"));
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());
  }

  // Without a tab there is no page address to restore, so the text becomes empty and the edit
  // stays in place of the coloured display.
  void escapeWithoutATabLeavesTheEmptyBarEditable()
  {
    ClickIntoAddress();
    Type(QStringLiteral("abc"));
    Key(Qt::Key_Escape);
    QVERIFY(!Overlay()->isVisible());
    QVERIFY(!Bar->inlURL->isHidden());
    QVERIFY(Bar->reURLDisplay->isHidden());
    QCOMPARE(Bar->inlURL->text(), QString());
  }

  void aClickOnTheTabStripEndsTheEditing()
  {
    AddTab(QStringLiteral("https://www.example.cz/page"));
    ClickIntoAddress();
    Type(QStringLiteral("half typed"));
    QTest::mouseClick(Strip, Qt::LeftButton, {}, Strip->tabRect(1).center());
    // The press that closes the overlay still reaches the strip, so one click both ends the
    // editing and switches the tab.
    QCOMPARE(Strip->currentIndex(), 1);
    VerifyDisplayMode(QStringLiteral("half typed"));
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());
    // A press on the coloured display edits again.
    ClickIntoAddress();
    QVERIFY(Bar->UserEditingURL());
    QVERIFY(Bar->reURLDisplay->isHidden());
    // Editing resumes from the text left in the bar, not from the page's address.
    QCOMPARE(Overlay()->edtInput->text(), QStringLiteral("half typed"));
  }

  // Here the keys go straight to the bar's edit, with the overlay never opened.
  void keysOfTheBarItself()
  {
    AddTab(QStringLiteral("https://www.example.cz/"));
    struct TCase {
      const char *Text;
      Qt::KeyboardModifiers Shift;
      QStringList Navigations;
      const char *TextAfter;
    };
    // Ctrl completes a bare word to www and .cz but leaves the text as typed. A plain Return adds
    // https to a name and http to a numeric address with a port, and shows the result. Blank text
    // navigates nowhere and is kept.
    const std::vector<TCase> cases = {
        {"seznam", Qt::ControlModifier, {"https://www.seznam.cz"}, "seznam"},
        {"example.org", Qt::NoModifier, {"https://example.org"}, "https://example.org"},
        {"192.168.1.10:8080", Qt::NoModifier, {"http://192.168.1.10:8080"}, "http://192.168.1.10:8080"},
        {"  ", Qt::NoModifier, {}, "  "},
    };
    for (const TCase &c : cases) {
      // The tab is shared by the cases, so each one starts with an empty record.
      Tabs[0].Fake->Navigations.clear();
      Bar->inlURL->setText(QString::fromUtf8(c.Text));
      QTest::keyClick(Bar->inlURL, Qt::Key_Return, c.Shift);
      QCOMPARE(Tabs[0].Fake->Navigations, c.Navigations);
      QCOMPARE(Bar->inlURL->text(), QString::fromUtf8(c.TextAfter));
      QCOMPARE(Bar->inlURL->selectedText(), QString::fromUtf8(c.TextAfter));
    }
    Bar->inlURL->setText(QStringLiteral("typed"));
    QTest::keyClick(Bar->inlURL, Qt::Key_Escape);
    QCOMPARE(Bar->inlURL->text(), QStringLiteral("example.cz"));
    QVERIFY(!Bar->UserEditingURL());
  }

  void pasteNavigatesWithDomainCompletion()
  {
    AddTab(QStringLiteral("https://www.example.cz/"));
    QApplication::clipboard()->setText(QStringLiteral("https://example.org"));
    // The shortcut has to work on whichever of the two widgets has the focus, with the same
    // result.
    for (QWidget *target : {static_cast<QWidget *>(Bar->inlURL), static_cast<QWidget *>(Bar->reURLDisplay)}) {
      Tabs[0].Fake->Navigations.clear();
      // Text that the paste must replace; were it inserted instead, "before" would still be found
      // in the edit.
      Bar->inlURL->setText(QStringLiteral("before"));
      QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(Tabs[0].Fake->Navigations, QStringList{"https://www.example.org"});
      // The www added for the navigation does not appear in the edit, which shows the clipboard
      // text unchanged.
      QCOMPARE(Bar->inlURL->text(), QStringLiteral("https://example.org"));
      QCOMPARE(Bar->inlURL->selectedText(), QStringLiteral("https://example.org"));
    }
    // Ctrl+Shift+V: a new window, still completed.
    QTest::keyClick(Bar->inlURL, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(NewWindows, QStringList{"https://www.example.org"});

    // An empty clipboard: the key is still taken, nothing is pasted or opened.
    QApplication::clipboard()->clear();
    Tabs[0].Fake->Navigations.clear();
    Bar->inlURL->setText(QStringLiteral("before"));
    Bar->inlURL->setCursorPosition(6);
    QTest::keyClick(Bar->inlURL, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Bar->inlURL->text(), QStringLiteral("before"));
    QVERIFY(Tabs[0].Fake->Navigations.isEmpty());
  }

  void colouredDisplayFollowsTheSecurityStyles()
  {
    const QColor black(Qt::black), grey66(0x66, 0x66, 0x66), grey77(0x77, 0x77, 0x77),
        grey80(0x80, 0x80, 0x80);
    struct TCase {
      const char *Name;
      const char *PageURL; // empty: no tab
      bool Succeeded;
      const char *Text;
      QList<TFragment> Expected;
    };
    const std::vector<TCase> cases = {
        {"secure",
         "https://example.cz/",
         true,
         "example.cz/path",
         {{"example.cz", black}, {"/path", grey66}}},
        {"secure with protocol",
         "https://example.cz/",
         true,
         "https://example.cz",
         {{"https://", grey77}, {"example.cz", black}}},
        {"insecure",
         "http://example.cz/",
         true,
         "example.cz/path",
         {{"example.cz", QColor(0xC0, 0, 0)}, {"/path", grey66}}},
        {"certificate error",
         "https://example.cz/",
         false,
         "example.cz/a",
         {{"example.cz", QColor(0xFF, 0, 0), true}, {"/a", black}}},
        // equal formats make one fragment
        {"no tab", "", true, "example.cz/a", {{"example.cz/a", grey80}}},
        {"internal page on an insecure tab",
         "http://example.cz/",
         true,
         "tarvo://settings",
         {{"tarvo:", black}, {"//settings", grey66}}},
    };
    for (const TCase &c : cases) {
      // Active points into Tabs, so it is reset together with them; a case without a page then
      // really runs with no tab.
      Tabs.clear();
      Active = nullptr;
      if (*c.PageURL)
        AddTab(QString::fromUtf8(c.PageURL), c.Succeeded);
      Bar->RenderURLDisplay(QString::fromUtf8(c.Text));
      QVERIFY2(Fragments() == c.Expected,
               qPrintable(QString::fromUtf8(c.Name) + u": " + Describe(Fragments())));
    }
  }

  void colouredDisplayRedrawsOnlyOnChange()
  {
    AddTab(QStringLiteral("https://example.cz/"));
    Bar->RenderURLDisplay(QStringLiteral("example.cz"));
    QCOMPARE(Bar->reURLDisplay->toPlainText(), QStringLiteral("example.cz"));
    // Emptied behind the bar's back. If the next call drew again the text would return, so an
    // empty display proves that the call was skipped.
    Bar->reURLDisplay->clear();
    Bar->RenderURLDisplay(QStringLiteral("example.cz"));
    QCOMPARE(Bar->reURLDisplay->toPlainText(), QString());
    Bar->RenderURLDisplay(QString());
    QCOMPARE(Bar->reURLDisplay->toPlainText(), QString());
    // The same text with another state is drawn again.
    Tabs[0].Fake->SimulateNavigation(QStringLiteral("http://example.cz/"));
    Bar->RenderURLDisplay(QStringLiteral("example.cz"));
    // Taking the value at 0 gives a default fragment when nothing was drawn, so the comparison
    // fails instead of reading past the end.
    QCOMPARE(Fragments().value(0).Color, QColor(0xC0, 0, 0));
    // Another tab with another address: switching shows each one's own.
    AddTab(QStringLiteral("https://second.cz/"));
    Bar->UpdateAddressBar(Active->CurrentURL());
    Bar->RenderURLDisplay(Bar->inlURL->text());
    QCOMPARE(Bar->reURLDisplay->toPlainText(), QStringLiteral("second.cz"));
    // The styles come from the settings.
    UserSetup().URLSecurityStyles.Secure.Domain = {RGBColor(0, 0, 0xFF), fsBold};
    Bar->RenderURLDisplay(QStringLiteral("third.cz"));
    QVERIFY(Fragments().value(0) == (TFragment{"third.cz", QColor(0, 0, 0xFF), true}));
  }

  // The resting or hover background of a button, where no glyph covers it.
  static QColor ButtonBackground(TGlyphButton *AButton)
  {
    // Grabbing draws the button afresh, so its current state is read without waiting for a
    // repaint. The point is near the left edge at half height.
    return AButton->grab().toImage().pixelColor(4, AButton->height() / 2);
  }

  void mouseFeedbackColours()
  {
    const QColor hover(0xE1, 0xE6, 0xED);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    // Sent directly to the edit, so this part does not depend on where the mouse pointer is.
    QCoreApplication::sendEvent(Bar->inlURL, &enter);
    QCOMPARE(Bar->AddressBarColor(), hover);
    QCOMPARE(Bar->FrameColor(), hover);
    QCOMPARE(Bar->inlURL->palette().color(QPalette::Base), hover);
    // The resting buttons take on the colour of the bar, or they would stand out as patches while
    // it is highlighted.
    QCOMPARE(ButtonBackground(Bar->btnZoom), hover);
    QCoreApplication::sendEvent(Bar->inlURL, &leave);
    QCOMPARE(Bar->AddressBarColor(), BarColor);
    QCOMPARE(ButtonBackground(Bar->btnZoom), BarColor);
    // Not while the edit has the focus.
    Bar->inlURL->setFocus();
    QCoreApplication::sendEvent(Bar->inlURL, &enter);
    QCOMPARE(Bar->AddressBarColor(), BarColor);

    // The button starts hidden, and a hidden widget never gets the mouse.
    Bar->btnTranslate->show();
    for (TGlyphButton *button : {Bar->btnZoom, Bar->btnFavorite, Bar->btnTranslate}) {
      QTest::mouseMove(button, QPoint(4, button->height() / 2));
      TRY_VERIFY(button->underMouse());
      QCOMPARE(ButtonBackground(button), QColor(0xCD, 0xD2, 0xD9));
      // Moving onto the strip takes the mouse off the button, which must then return to the
      // resting colour.
      QTest::mouseMove(Strip, QPoint(2, 2));
      TRY_VERIFY(!button->underMouse());
      QCOMPARE(ButtonBackground(button), BarColor);
    }
    QTest::mouseMove(Bar->pnlSecure, QPoint(4, Bar->pnlSecure->height() / 2));
    TRY_VERIFY(Bar->pnlSecure->underMouse());
    QCOMPARE(ButtonBackground(Bar->pnlSecure), QColor(Qt::white));

    QTest::mouseClick(Bar->btnFavorite, Qt::LeftButton);
    // One close for the whole click, not one for the press and another for the release.
    QCOMPARE(MenuCloses, 1);
    QCOMPARE(FavoriteClicks, 1);
    // Released outside the button: the menus close, but no click.
    QTest::mousePress(Bar->btnFavorite, Qt::LeftButton);
    QTest::mouseRelease(Bar->btnFavorite, Qt::LeftButton, {}, QPoint(-5, -5));
    // The counts continue from the click above. The second close came although no click followed,
    // so it does not depend on the click.
    QCOMPARE(MenuCloses, 2);
    QCOMPARE(FavoriteClicks, 1);
  }

  void securityIndicatorClickShowsItsHint()
  {
    QStringList shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&shown]() {
      // Between boxes there is no modal widget; the cast then gives null and the tick does
      // nothing.
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        shown << box->text();
        box->accept();
      }
    });
    // The box holds up the click that opens it until it is closed, so the timer has to be running
    // beforehand to read and accept it.
    closer.start(20);
    QTest::mouseClick(Bar->pnlSecure, Qt::LeftButton);
    Bar->SetSecurityIndicator(IconFont::Glyph::Lock, Qt::darkGreen, QStringLiteral("Zabezpečené připojení"));
    QTest::mouseClick(Bar->pnlSecure, Qt::LeftButton);
    // The first text carries the hint the bar starts with, the second the one just set; both
    // follow the same heading.
    QCOMPARE(shown,
             (QStringList{"Zabezpečení stránky:\nVyhledá text v poli adresy vyhledávačem Google (Ctrl+F)",
                          "Zabezpečení stránky:\nZabezpečené připojení"}));
    QCOMPARE(MenuCloses, 2);
    QCOMPARE(Bar->pnlSecure->Glyph(), IconFont::Glyph::Lock);
    QCOMPARE(Bar->pnlSecure->GlyphColor(), QColor(Qt::darkGreen));
  }
};

// The class with Q_OBJECT is declared in this source file, so its generated code has to be
// included below.
QTEST_MAIN(AddressBarTest)
#include "addressbar_test.moc"
