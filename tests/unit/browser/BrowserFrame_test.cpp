/*
 * Runs TBrowserFrame against TFakeWebBrowser, which plays the engine: a test calls the frame, then
 * raises the engine's callbacks through the Simulate functions and compares what both sides
 * recorded. The fixture wires the frame's events to lists and counters, and most tests begin with
 * Ready() and Open() to get a live browser showing a page. Work that the frame posts to the event
 * loop, such as opening windows, shows up only after processEvents(). Settings come from the
 * global UserSetup(), which SetUp() puts back to defaults, so a test changes them after that call.
 */
#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/uAppSettings.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "browser/uPopupBlockedBar.h"
#include "browser/uPopupBlocker.h"
#include "fake/uFakeWebBrowser.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// A tab on the fake engine, with every event it raises written down in order.
class BrowserFrameTest : public ::testing::Test {
protected:
  // Some tests call this again inside a loop to get a fresh frame and default settings for the
  // next case. The recorders below are not emptied here, so such a test clears the ones it
  // compares, unless Open() does it.
  void SetUp() override
  {
    SetDefaultSettings(UserSetup());
    auto browser = std::make_unique<TFakeWebBrowser>();
    // Taken before the move, because the frame owns the browser from then on. The pointer is valid
    // just as long as Frame lives.
    Fake = browser.get();
    Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    Frame->OnTitleChanged = [this](TBrowserFrame *) { Events.push_back("TitleChanged"); };
    Frame->OnURLChanged = [this](TBrowserFrame *) { Events.push_back("URLChanged"); };
    Frame->OnNavStateChanged = [this](TBrowserFrame *) { Events.push_back("NavStateChanged"); };
    Frame->OnPageReady = [this](TBrowserFrame *, const QString &url) {
      Events.push_back("PageReady " + url);
    };
    Frame->OnStartupPageReady = [this](TBrowserFrame *, const QString &url) {
      Events.push_back("StartupPageReady " + url);
    };
    Frame->OnHistoryAdd = [this](TBrowserFrame *, const QString &url, const QString &title) {
      Events.push_back("HistoryAdd " + url + " " + title);
    };
    // The state is copied at the moment of the event, so a test can compare the whole sequence and
    // not just the state it ended in.
    Frame->OnSecurityChanged = [this](TBrowserFrame *frame) {
      SecurityStates.push_back(frame->SecurityState());
      Events.push_back("SecurityChanged");
    };
    Frame->OnNavigationStarting = [this](TBrowserFrame *, const QString &url) {
      Events.push_back("NavigationStarting " + url);
    };
    Frame->OnLoadingStateChanged = [this](TBrowserFrame *frame) {
      Events.push_back(frame->IsLoading() ? "Loading" : "Loaded");
    };
    Frame->OnNewWindow = [this](TBrowserFrame *, const QString &url) { NewWindows << url; };
    Frame->OnCloseRequest = [this](TBrowserFrame *) { ++CloseRequests; };
    Frame->OnCanTranslate = [this](TBrowserFrame *) { Events.push_back("CanTranslate"); };
    Frame->OnHotKey = [this](THotKeyAction action) { HotKeys.push_back(action); };
    Frame->OnPluginData = [this](TBrowserFrame *, const QHash<QString, QString> &data) {
      PluginData.push_back(data);
    };
    Frame->OnContextMenuAction = [this](TBrowserFrame *, int hasSelection, int isEditable,
                                        const QString &data) {
      ContextActions << QStringLiteral("%1 %2 %3").arg(hasSelection).arg(isEditable).arg(data);
    };
    Frame->RestartProgram = [this]() { ++Restarts; };
  }

  // Creation has two steps because the engine finishes it later: StartBrowser() asks for it and
  // CompleteCreation() reports it done. Until the second step the frame holds back navigation.
  void Ready()
  {
    Frame->StartBrowser();
    Fake->CompleteCreation();
  }

  // Shows a page as if the engine had navigated by itself, without going through
  // Frame->Navigate(). Events and SecurityStates are emptied afterwards, so a test sees what
  // happens after the load; the lists inside the fake, such as Scripts and Calls, keep growing.
  void Open(const QString &AURL)
  {
    Fake->SimulateNavigation(AURL);
    Events.clear();
    SecurityStates.clear();
  }


  // Resolved through the router instead of written out, so the tests follow a change of the base
  // address.
  static QString MakerPage() { return TarvoRouter().Resolve(QStringLiteral("tarvo://settings")); }

  // Not owned; it is replaced together with Frame by SetUp().
  TFakeWebBrowser *Fake = nullptr;
  std::unique_ptr<TBrowserFrame> Frame;
  std::vector<QString> Events;
  std::vector<TPageSecurityState> SecurityStates;
  QStringList NewWindows;
  int CloseRequests = 0;
  std::vector<THotKeyAction> HotKeys;
  std::vector<QHash<QString, QString>> PluginData;
  QStringList ContextActions;
  int Restarts = 0;
};

// ---------------------------------------------------------------------------------------------
// Navigation

TEST_F(BrowserFrameTest, NavigateNormalisesTheAddress)
{
  const struct {
    const char *Input;
    const char *Loaded; // nullptr: nothing is loaded
  } cases[] = {
      {"  example.cz  ", "https://example.cz"},
      {"example.cz/a?b=c", "https://example.cz/a?b=c"},
      {"HTTP://Example.cz/A", "HTTP://Example.cz/A"},
      {"http://a.cz", "http://a.cz"},
      {"HTTPS://a.cz", "HTTPS://a.cz"},
      {"EDGE://history", "EDGE://history"},
      {"file:///tmp/a.pdf", "file:///tmp/a.pdf"},
      {"file://server/share", "https://file://server/share"},
      {"view-source:https://a.cz", "view-source:https://a.cz"},
      {"about:blank", "about:blank"},
      {"localhost:8080/x", "https://localhost:8080/x"},
      {"javascript:alert(1)", nullptr},
      {"  JavaScript:alert(1)", nullptr},
      {"DATA:text/html,<b>x</b>", nullptr},
      {"", nullptr},
      {"   ", nullptr},
  };
  Ready();
  for (const auto &test : cases) {
    Fake->Navigations.clear();
    Frame->Navigate(QString::fromUtf8(test.Input));
    if (test.Loaded)
      EXPECT_EQ(Fake->Navigations, QStringList{QString::fromUtf8(test.Loaded)}) << test.Input;
    else
      EXPECT_TRUE(Fake->Navigations.isEmpty()) << test.Input;
  }
  // Internal addresses are resolved whoever hands them over (another window, a favorite).
  const struct {
    const char *Input;
    QString Loaded;
  } internal[] = {
      {" Tarvo://settings ", AppConst::MakerBaseURL() + u"settings.html"},
      {"tarvo://tips", AppConst::MakerBaseURL() + u"help/tips.html"},
      {"tarvo://nothing", QStringLiteral("about:blank")},
  };
  // An internal name the router does not know still loads something, the blank page, unlike the
  // refused schemes above, which load nothing.
  for (const auto &test : internal) {
    Fake->Navigations.clear();
    Frame->Navigate(QString::fromUtf8(test.Input));
    EXPECT_EQ(Fake->Navigations, QStringList{test.Loaded}) << test.Input;
  }
}

TEST_F(BrowserFrameTest, NavigateBeforeCreationLoadsTheLastAddressOnceReady)
{
  // The two settings are given opposite values so that swapping them would show. They are changed
  // after the frame was built and must still reach the engine when it is created.
  UserSetup().Security.SavePassword = false;
  UserSetup().Security.AutoFillPassword = true;
  Frame->Navigate(QStringLiteral("first.cz"));
  Frame->Navigate(QStringLiteral("second.cz"));
  Frame->StartBrowser();
  EXPECT_TRUE(Fake->Created);
  EXPECT_TRUE(Fake->Navigations.isEmpty());

  Fake->CompleteCreation();
  // One slot is kept for an address asked for too early: second.cz replaces first.cz, and a single
  // navigation follows creation.
  EXPECT_EQ(Fake->Navigations, QStringList{QStringLiteral("https://second.cz")});
  ASSERT_EQ(Fake->Filters.size(), 1);
  EXPECT_EQ(Fake->Filters[0].first, QStringLiteral("*"));
  EXPECT_EQ(Fake->Filters[0].second, wrkAll);
  EXPECT_TRUE(Fake->StatusBarEnabled);
  EXPECT_FALSE(Fake->PasswordAutosave);
  EXPECT_TRUE(Fake->GeneralAutofill);

  // With the browser ready, the address goes to the engine at once.
  Frame->Navigate(QStringLiteral("third.cz"));
  EXPECT_EQ(Fake->Navigations.last(), QStringLiteral("https://third.cz"));
}

TEST_F(BrowserFrameTest, ClosingTabNeitherStartsNorNavigates)
{
  // Leaves an address waiting, which creation would load if closing did not hold it back.
  Frame->Navigate(QStringLiteral("a.cz"));
  Frame->BeginClose();
  Frame->StartBrowser();
  EXPECT_FALSE(Fake->Created);
  Fake->CompleteCreation(); // even if the engine finishes a creation already under way
  Frame->Navigate(QStringLiteral("b.cz"));
  EXPECT_TRUE(Fake->Navigations.isEmpty());
}

TEST_F(BrowserFrameTest, CompletedNavigationRaisesTheEventsInOrder)
{
  Ready();
  Fake->FakeTitle = QStringLiteral("Title");
  Open(QStringLiteral("https://first.cz/"));
  // Navigate() only hands the address to the engine. The callbacks that raise the events come from
  // the simulated navigation after it, so each half is needed.
  Frame->Navigate(QStringLiteral("https://second.cz/"));
  Fake->SimulateNavigation(QStringLiteral("https://second.cz/"));

  // The order is part of the contract with the owner. URLChanged comes twice, at the commit and
  // again after loading ends, and SecurityChanged comes before PageReady, so a PageReady handler
  // already finds the new security state.
  const std::vector<QString> expected = {
      "Loading",
      "NavigationStarting https://second.cz/",
      "URLChanged", // committed
      "CanTranslate",
      // The history changes before the completion: it still names the page that was shown.
      "NavStateChanged",
      "HistoryAdd https://first.cz/ Title",
      "Loaded",
      "URLChanged",
      "SecurityChanged",
      "NavStateChanged",
      "PageReady https://second.cz/",
      "StartupPageReady https://second.cz/",
  };
  EXPECT_EQ(Events, expected);
  EXPECT_EQ(Frame->CurrentURL(), QStringLiteral("https://second.cz/"));
  EXPECT_FALSE(Frame->IsLoading());
  EXPECT_EQ(Frame->SecurityState(), pssSecure);
}

TEST_F(BrowserFrameTest, ShownAddressIsWhatWasAskedForWhileItLoadsButAPagesTargetOnlyOnceCommitted)
{
  Ready();
  Open(QStringLiteral("https://shown.cz/"));
  const struct {
    const char *Asked; // by the user or the program; none: the page started it
    const char *Target;
    const char *WhileLoading;
  } cases[] = {
      {"https://asked.cz/", "https://asked.cz/", "https://asked.cz/"},
      {"asked.cz", "https://asked.cz/", "https://asked.cz/"},
      {nullptr, "https://elsewhere.example/", "https://shown.cz/"},
      // The page went somewhere else before the asked address started.
      {"https://asked.cz/", "https://elsewhere.example/", "https://shown.cz/"},
  };
  for (const auto &test : cases) {
    if (test.Asked)
      Frame->Navigate(QString::fromUtf8(test.Asked));
    // The callbacks are raised by hand, because the check falls between start and completion and
    // no commit may happen. After the failed completion the frame is back at shown.cz, so the
    // cases do not affect each other.
    Fake->OnNavigationStarting(QString::fromUtf8(test.Target));
    EXPECT_EQ(Frame->ShownURL(), QString::fromUtf8(test.WhileLoading)) << test.Target;
    // Never committed (no content, a download, stopped): the page shown stays.
    Fake->OnNavigationCompleted(false);
    EXPECT_EQ(Frame->ShownURL(), QStringLiteral("https://shown.cz/")) << test.Target;
  }
}

TEST_F(BrowserFrameTest, FailedNavigationKeepsTheAddressAndShowsCertError)
{
  Ready();
  Open(QStringLiteral("https://shown.cz/"));
  // Gives the page on display a mixed content flag, which the failed navigation must not wipe. The
  // request itself raises events, hence the clearing after it.
  Fake->SimulateResourceRequest(QStringLiteral("http://shown.cz/i.png"), wrkImage);
  Events.clear();
  SecurityStates.clear();

  Fake->SimulateNavigation(QStringLiteral("https://unreachable.cz/"), false);
  // Nothing was committed, so there is no CanTranslate, HistoryAdd or PageReady. SecurityChanged
  // comes before URLChanged here, the reverse of a successful load.
  const std::vector<QString> expected = {"Loading", "NavigationStarting https://unreachable.cz/", "Loaded",
                                         "SecurityChanged", "URLChanged"};
  EXPECT_EQ(Events, expected);
  EXPECT_EQ(Frame->SecurityState(), pssCertError);
  EXPECT_EQ(Frame->CurrentURL(), QStringLiteral("https://shown.cz/"));
  EXPECT_TRUE(Frame->Security().HasMixedContent()); // the flags of the page still shown stay
}

TEST_F(BrowserFrameTest, BackForwardAndReloadOnlyWhenPossible)
{
  // Without a created browser these calls must be dropped quietly.
  Frame->Reload();
  Frame->GoBack();
  EXPECT_TRUE(Fake->Calls.isEmpty());
  EXPECT_FALSE(Frame->CanGoBack());

  Ready();
  Frame->GoBack();
  Frame->GoForward();
  EXPECT_TRUE(Fake->Calls.isEmpty());
  // Only going back is made possible; the GoForward() below must leave no trace in Calls.
  Fake->FakeCanGoBack = true;
  Frame->GoBack();
  Frame->GoForward();
  Frame->Reload();
  Frame->ReloadIgnoreCache();
  Frame->Print();
  Frame->PrintToPDF(QStringLiteral("/tmp/p.pdf"));
  EXPECT_EQ(Fake->Calls,
            (QStringList{"GoBack", "Reload", "ReloadIgnoreCache", "ShowPrintUI", "PrintToPdf:/tmp/p.pdf"}));
}

// ---------------------------------------------------------------------------------------------
// Page security

TEST_F(BrowserFrameTest, SecurityStateSequences)
{
  // Steps run against a loaded HTTPS page. Announced holds the states raised from then on, as
  // Open() has already dropped the one set by the load itself.
  struct TCase {
    const char *Name;
    bool BlockMixedContent;
    std::function<void(TFakeWebBrowser &)> Steps;
    TPageSecurityState Final;
    std::vector<TPageSecurityState> Announced; // after the page completed
    bool Refused;                              // some request was refused
  };
  // These helpers return closures that run later, inside the loop, so they capture their arguments
  // by value.
  const auto request = [](const char *url, TWebResourceKind kind) {
    return [url, kind](TFakeWebBrowser &b) { b.SimulateResourceRequest(QString::fromUtf8(url), kind); };
  };
  const auto message = [](const char *text) {
    return [text](TFakeWebBrowser &b) {
      b.SimulateStringMessage(QStringLiteral("http://any.cz/"), QString::fromUtf8(text));
    };
  };
  const auto steps = [](std::vector<std::function<void(TFakeWebBrowser &)>> list) {
    return [list](TFakeWebBrowser &b) {
      for (const auto &step : list)
        step(b);
    };
  };
  const std::vector<TCase> cases = {
      {"https page", false, [](TFakeWebBrowser &) {}, pssSecure, {}, false},
      {"secure requests only",
       true,
       steps({request("https://a.cz/s.js", wrkScript), request("HTTPS://b.cz/i.png", wrkImage)}),
       pssSecure,
       {},
       false},
      {"mixed image, not blocked",
       true,
       request("http://a.cz/i.png", wrkImage),
       pssMixedContent,
       {pssMixedContent},
       false},
      {"mixed image twice",
       false,
       steps({request("http://a.cz/1.png", wrkImage), request("HTTP://a.cz/2.png", wrkImage)}),
       pssMixedContent,
       {pssMixedContent},
       false},
      {"mixed script, allowed",
       false,
       request("http://a.cz/s.js", wrkScript),
       pssMixedContent,
       {pssMixedContent},
       false},
      {"mixed script, blocked",
       true,
       request("http://a.cz/s.js", wrkScript),
       pssMixedContent,
       {pssMixedContent, pssMixedContent},
       true},
      {"two blocked kinds announce once each",
       true,
       steps({request("http://a.cz/s.js", wrkScript), request("http://a.cz/x", wrkXmlHttpRequest),
              request("http://a.cz/c.css", wrkStylesheet)}),
       pssMixedContent,
       {pssMixedContent, pssMixedContent},
       true},
      {"media and fonts are never blocked",
       true,
       steps({request("http://a.cz/v.mp4", wrkMedia), request("http://a.cz/f.woff", wrkFont),
              request("http://a.cz/p", wrkPing), request("http://a.cz/o", wrkOther)}),
       pssMixedContent,
       {pssMixedContent},
       false},
      {"mixed, then typing: the last setter wins",
       false,
       steps({request("http://a.cz/i.png", wrkImage), message("http-form-input")}),
       pssInsecureForm,
       {pssMixedContent, pssInsecureForm},
       false},
  };
  for (const TCase &test : cases) {
    // The setting has to be written after this call, which restores the defaults, and before the
    // page makes its requests.
    SetUp();
    UserSetup().Security.BlockMixedContent = test.BlockMixedContent;
    Ready();
    Open(QStringLiteral("https://page.cz/"));
    bool refused = false;
    // Wraps the handler already in place. The earlier one must run first, since it is what judges
    // the request and sets Refused; the wrapper just notes the answer.
    Fake->OnWebResourceRequested = [&refused,
                                    previous = Fake->OnWebResourceRequested](TWebResourceRequest &r) {
      previous(r);
      refused = refused || r.Refused;
    };
    test.Steps(*Fake);
    EXPECT_EQ(Frame->SecurityState(), test.Final) << test.Name;
    EXPECT_EQ(SecurityStates, test.Announced) << test.Name;
    EXPECT_EQ(refused, test.Refused) << test.Name;
    EXPECT_EQ(Frame->Security().MixedContentBlocked(), test.Refused) << test.Name;
  }
}

TEST_F(BrowserFrameTest, HttpPagesGetTheFormGuardAndReportTypingOncePerPage)
{
  Ready();
  Open(QStringLiteral("http://form.cz/"));
  EXPECT_EQ(Frame->SecurityState(), pssInsecure);
  EXPECT_TRUE(Frame->Security().HttpFormInjected());
  // Scripts is not emptied by Open(), so the count is a running total: one here, two after the
  // page is loaded again below.
  EXPECT_EQ(Fake->Scripts.count(TPageSecurity::FormGuardScript()), 1);

  // Three messages but one announcement: the first sets a flag that lasts until the next load.
  for (int i = 0; i < 3; ++i)
    Fake->SimulateStringMessage(QStringLiteral("http://form.cz/"), QStringLiteral("http-form-input"));
  EXPECT_EQ(SecurityStates, std::vector<TPageSecurityState>{pssInsecureForm});

  // Reloading allows it once more.
  Open(QStringLiteral("http://form.cz/"));
  EXPECT_EQ(Fake->Scripts.count(TPageSecurity::FormGuardScript()), 2);
  Fake->SimulateStringMessage(QStringLiteral("http://form.cz/"), QStringLiteral("http-form-input"));
  EXPECT_EQ(SecurityStates, std::vector<TPageSecurityState>{pssInsecureForm});
}

TEST_F(BrowserFrameTest, HttpFormAndHttpFormInputShareOneFlag)
{
  Ready();
  Open(QStringLiteral("https://page.cz/"));
  // The first message decides the state. "http-form" sets pssInsecure and the shared flag, so the
  // "http-form-input" after it changes nothing; arriving first, it would have set pssInsecureForm
  // as in the test above.
  Fake->SimulateStringMessage(QStringLiteral("https://page.cz/"), QStringLiteral("http-form"));
  Fake->SimulateStringMessage(QStringLiteral("https://page.cz/"), QStringLiteral("http-form-input"));
  EXPECT_EQ(SecurityStates, std::vector<TPageSecurityState>{pssInsecure});
  EXPECT_TRUE(Frame->Security().HttpFormWarning());
}

TEST_F(BrowserFrameTest, OtherSchemesAreInsecureWithoutFormGuard)
{
  Ready();
  // All three pages load in the same browser, so the check of Scripts after the loop covers each
  // of them.
  for (const char *url : {"edge://history/", "about:blank", "file:///tmp/protokol.pdf"}) {
    Open(QString::fromUtf8(url));
    EXPECT_EQ(Frame->SecurityState(), pssInsecure) << url;
    EXPECT_FALSE(Frame->Security().HttpFormInjected()) << url;
  }
  EXPECT_FALSE(Fake->Scripts.contains(TPageSecurity::FormGuardScript()));
}

TEST_F(BrowserFrameTest, RequestsWhileLoadingAreJudgedAgainstThePreviousPage)
{
  UserSetup().Security.BlockMixedContent = true;
  Ready();
  Open(QStringLiteral("https://old.cz/"));
  Fake->OnNavigationStarting(QStringLiteral("http://new.cz/"));
  // The next document is never refused, or no HTTP site could be reached from an HTTPS page.
  EXPECT_FALSE(Fake->SimulateResourceRequest(QStringLiteral("http://new.cz/"), wrkDocument, true));
  // The new document was let through, yet as an HTTP request under an HTTPS page it still counts
  // as mixed content.
  EXPECT_EQ(Frame->SecurityState(), pssMixedContent);
  // A frame of the page is.
  EXPECT_TRUE(Fake->SimulateResourceRequest(QStringLiteral("http://frame.cz/"), wrkDocument, false));
  // Completing the load gives the new page its own state and drops the flag raised on the way.
  Fake->SimulateNavigation(QStringLiteral("http://new.cz/"));
  EXPECT_EQ(Frame->SecurityState(), pssInsecure);
  EXPECT_FALSE(Frame->Security().HasMixedContent());
  EXPECT_FALSE(Frame->MixedContentDialog());
}

TEST_F(BrowserFrameTest, MixedContentDialogMarkLastsOnePage)
{
  Ready();
  Open(QStringLiteral("https://page.cz/"));
  Frame->SetMixedContentDialog(true);
  EXPECT_TRUE(Frame->MixedContentDialog());
  // The same address again is enough: the mark belongs to one load, not to an address.
  Open(QStringLiteral("https://page.cz/"));
  EXPECT_FALSE(Frame->MixedContentDialog());
}

TEST_F(BrowserFrameTest, ClosingTabIgnoresRequestsAndMessages)
{
  // With blocking on, an open tab would refuse the script below. A closing tab must leave the
  // request alone, and must also ignore a restart message from a page that may normally send it.
  UserSetup().Security.BlockMixedContent = true;
  Ready();
  Open(QStringLiteral("https://page.cz/"));
  Frame->BeginClose();
  EXPECT_FALSE(Fake->SimulateResourceRequest(QStringLiteral("http://a.cz/s.js"), wrkScript));
  Fake->SimulateStringMessage(MakerPage(), QStringLiteral("restart"));
  Fake->SimulateNavigation(QStringLiteral("http://other.cz/"));
  EXPECT_TRUE(SecurityStates.empty());
  EXPECT_EQ(Restarts, 0);
  EXPECT_EQ(Frame->CurrentURL(), QStringLiteral("https://page.cz/"));
}

// ---------------------------------------------------------------------------------------------
// New windows and close requests

TEST_F(BrowserFrameTest, NewWindowRule)
{
  // The print page is recognised by the file name in the path, with exact case. The same name in
  // the query or the fragment does not count, so "page?next=InspectionProtocolPrintPdf.aspx" opens
  // a window.
  const struct {
    const char *URL;
    bool SameTab; // loaded in this tab, else a queued OnNewWindow
  } cases[] = {
      {"https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5", true},
      {"https://istp.cz/app/InspectionProtocolPrintPdf.aspx#top", true},
      {"https://istp.cz/page?next=InspectionProtocolPrintPdf.aspx", false},
      {"https://istp.cz/page#InspectionProtocolPrintPdf.aspx", false},
      {"https://istp.cz/inspectionprotocolprintpdf.aspx", false},
      {"https://translate.example/translate?u=x", false},
  };
  Ready();
  for (const auto &test : cases) {
    Fake->Navigations.clear();
    NewWindows.clear();
    const QString url = QString::fromUtf8(test.URL);
    Fake->SimulateNewWindow(url);
    EXPECT_TRUE(NewWindows.isEmpty()) << test.URL << ": not from inside the engine's handler";
    // Both outcomes are posted to the event loop and happen here, after the engine's handler has
    // returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(NewWindows, test.SameTab ? QStringList() : QStringList{url}) << test.URL;
    EXPECT_EQ(Fake->Navigations, test.SameTab ? QStringList{url} : QStringList()) << test.URL;
  }
}

TEST_F(BrowserFrameTest, NewWindowWithEmptyAddressOrEmptyIgnoreListOrClosedTab)
{
  Ready();
  // An empty address is dropped: neither a window nor a navigation follows.
  Fake->SimulateNewWindow(QString());
  QCoreApplication::processEvents();
  EXPECT_TRUE(NewWindows.isEmpty());
  EXPECT_TRUE(Fake->Navigations.isEmpty());

  // The rule for the print page comes from this list. Once it is empty, the same address opens a
  // window like others do.
  UserSetup().System.IgnoreCloseURL.Clear();
  const QString print = QStringLiteral("https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5");
  Fake->SimulateNewWindow(print);
  QCoreApplication::processEvents();
  EXPECT_EQ(NewWindows, QStringList{print});

  // The tab closes before the queued call runs: no tab opens.
  NewWindows.clear();
  Fake->SimulateNewWindow(QStringLiteral("https://a.cz/"));
  // Falls between posting the call and running it, so the queued call has to look at the closing
  // state when it runs, not when it was posted.
  Frame->BeginClose();
  QCoreApplication::processEvents();
  EXPECT_TRUE(NewWindows.isEmpty());

  // Or is gone altogether.
  SetUp();
  Ready();
  Fake->SimulateNewWindow(QStringLiteral("https://a.cz/"));
  // Destroys the fake along with the frame. The queued call must not reach either of them, so it
  // has to be tied to the frame's lifetime.
  Frame.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(NewWindows.isEmpty());
}

TEST_F(BrowserFrameTest, PopupsWithoutTheUsersGestureAreBlockedUnlessTheSiteMayOpenThem)
{
  QTemporaryDir folder;
  const QString istp = u"https://"_qs + AppConst::ISTPHost() + u"/list.aspx"_qs;
  // Opens is the expected result. Without a gesture, popups open from the ISTP host and from the
  // program's own pages; with one, from the other page too. Internal addresses are refused in each
  // case listed, even when the program's own page asks.
  const struct {
    QString Page;
    const char *URL;
    bool UserInitiated;
    bool Opens;
  } cases[] = {
      {u"https://evil.example/"_qs, "https://evil.example/ad", false, false},
      {u"https://evil.example/"_qs, "https://evil.example/ad", true, true},
      {istp, "https://evil.example/list", false, true},
      {MakerPage(), "https://evil.example/help", false, true},
      // The program's own pages never open from a page, gesture or not.
      {u"https://evil.example/"_qs, "tarvo://settings", true, false},
      {u"https://evil.example/"_qs, "edge://settings", true, false},
      {MakerPage(), "tarvo://settings", false, false},
  };
  for (const auto &test : cases) {
    // A fresh frame for each case, so a notice left by the previous one cannot be mistaken for a
    // new one.
    SetUp();
    NewWindows.clear();
    TPopupBlocker blocker(folder.filePath(u"PopupsAllowed-Bank0.txt"_qs));
    Frame->PopupBlocker = &blocker;
    Ready();
    Open(test.Page);
    Fake->SimulateNewWindow(QString::fromUtf8(test.URL), test.UserInitiated);
    QCoreApplication::processEvents();
    // The notice may not exist at all, so a null result counts as not shown. isHidden() is used
    // because the frame is never shown here, and isVisible() would be false for a child of an
    // unshown parent.
    const auto *bar = Frame->findChild<TPopupBlockedBar *>();
    const bool blocked = bar && !bar->isHidden();
    EXPECT_EQ(NewWindows, test.Opens ? QStringList{QString::fromUtf8(test.URL)} : QStringList())
        << test.Page.toStdString() << " -> " << test.URL;
    // The notice says a popup was blocked; a refused internal address is not one to allow.
    EXPECT_EQ(blocked, !test.Opens && !QString::fromUtf8(test.URL).contains(u"://settings"))
        << test.Page.toStdString() << " -> " << test.URL;
  }
}

TEST_F(BrowserFrameTest, AllowingASiteOpensWhatItTriedAndIsRememberedForTheBank)
{
  QTemporaryDir folder;
  const QString list = folder.filePath(u"PopupsAllowed-Bank0.txt"_qs);
  auto blocker = std::make_unique<TPopupBlocker>(list);
  Frame->PopupBlocker = blocker.get();
  Ready();
  Open(u"https://shop.example:8443/a"_qs);
  // Twenty attempts, numbered 0 to 19, to show that the frame keeps a limited number of them.
  for (int i = 0; i < 20; ++i)
    Fake->SimulateNewWindow(u"https://ads.example/%1"_qs.arg(i), false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(NewWindows.isEmpty());
  auto *bar = Frame->findChild<TPopupBlockedBar *>();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->lblText->text(), u"Vyskakovací okno bylo zablokováno"_qs);
  EXPECT_EQ(bar->btnAllow->text(), u"Povolit pro tento web"_qs);

  // Allowing the site both records it in the list file and opens the addresses kept, again through
  // the event loop.
  bar->btnAllow->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(bar->isHidden());
  // The latest few of a flood, not all of them.
  ASSERT_EQ(NewWindows.size(), 8);
  EXPECT_EQ(NewWindows.last(), u"https://ads.example/19"_qs);
  // The list is readable and writable by its owner alone.
  EXPECT_EQ(FileMode(list), 0600);

  // Another page of the same site, after a restart of the bank, opens at once; another site does not.
  blocker = std::make_unique<TPopupBlocker>(list);
  // The new blocker knows the site from the file. A site is scheme, host and port together: https
  // with port 8443 is allowed whatever the path or query, while the same host without the port, or
  // over http, is not.
  EXPECT_TRUE(blocker->Allows(u"https://shop.example:8443/b?x=1"_qs));
  EXPECT_FALSE(blocker->Allows(u"https://shop.example/b"_qs));
  EXPECT_FALSE(blocker->Allows(u"http://shop.example:8443/b"_qs));
}

TEST_F(BrowserFrameTest, CloseRequestFollowsTheIgnoreListAndWhoOpenedTheTab)
{
  // The ignore list is checked before who opened the tab. On a match CloseRequested() turns true
  // but OnCloseRequest is not raised; otherwise a tab opened by a page gets both and a tab opened
  // by the user gets neither. A match in the query, as in the last case, is no match.
  const struct {
    const char *LastURL;
    bool ListEmptied;
    bool OpenedByPage;
    bool Requested;
    int CloseRequests;
  } cases[] = {
      {"https://istp.cz/list.aspx", false, true, true, 1},
      // A tab the user opened is not the page's to close.
      {"https://istp.cz/list.aspx", false, false, false, 0},
      // The print page waits for its document, whoever opened the tab.
      {"https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5", false, false, true, 0},
      {"https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5", false, true, true, 0},
      {"https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5", true, true, true, 1},
      {"https://istp.cz/InspectionProtocolPrintPdf.aspx?id=5", true, false, false, 0},
      {"https://istp.cz/x.aspx?InspectionProtocolPrintPdf.aspx", false, true, true, 1},
  };
  for (const auto &test : cases) {
    SetUp();
    // Must follow SetUp(), which restores the default list.
    if (test.ListEmptied)
      UserSetup().System.IgnoreCloseURL.Clear();
    // SetUp() does not reset this counter.
    CloseRequests = 0;
    Ready();
    if (test.OpenedByPage)
      Frame->SetOpenedByPage();
    Open(QString::fromUtf8(test.LastURL));
    EXPECT_FALSE(Frame->CloseRequested());
    Fake->SimulateWindowClose();
    EXPECT_EQ(Frame->CloseRequested(), test.Requested) << test.LastURL << ' ' << test.OpenedByPage;
    EXPECT_EQ(CloseRequests, test.CloseRequests) << test.LastURL << ' ' << test.OpenedByPage;
  }
}

// ---------------------------------------------------------------------------------------------
// Messages from pages

TEST_F(BrowserFrameTest, FieldMessages)
{
  Ready();
  Open(QStringLiteral("https://istp.cz/form"));
  const QString page = QStringLiteral("https://istp.cz/form");
  // A field message needs a known type in exact case, a logicalId that is not empty, and complete
  // JSON with the brace as its first character; one leading blank is enough to refuse it. The
  // value may be a number or be missing.
  const struct {
    const char *Text;
    bool Taken;
  } messages[] = {
      {R"({"type":"init","logicalId":"vin","value":"TMB1"})", true},
      {R"({"type":"fieldChanged","logicalId":"vin","value":"TMB2"})", true},
      {R"({"type":"fieldChanged","logicalId":"km","value":120500})", true},
      {R"({"type":"fieldChanged","logicalId":"note"})", true},
      {R"({"type":"fieldChanged","logicalId":"","value":"x"})", false},
      {R"({"type":"fieldchanged","logicalId":"a","value":"x"})", false},
      {R"({"type":"other","logicalId":"a","value":"x"})", false},
      {R"({"type":"fieldChanged","logicalId":"a",)", false},
      {R"( {"type":"fieldChanged","logicalId":"a","value":"x"})", false},
  };
  for (const auto &message : messages) {
    // PluginData grows over the loop, so each message is judged by the difference it makes.
    const size_t before = PluginData.size();
    Fake->SimulateStringMessage(page, QString::fromUtf8(message.Text));
    EXPECT_EQ(PluginData.size(), before + (message.Taken ? 1 : 0)) << message.Text;
  }
  // Values are kept by logicalId and as text: "TMB2" replaces "TMB1", 120500 becomes "120500" and
  // a missing value becomes empty. The owner is handed the whole set on each change, not just the
  // field that changed.
  const QHash<QString, QString> expected = {{"vin", "TMB2"}, {"km", "120500"}, {"note", ""}};
  EXPECT_EQ(Frame->FieldValues(), expected);
  EXPECT_EQ(PluginData.back(), expected);

  // The same text posted as a JSON object is not a field message.
  Fake->SimulateJsonMessage(page, QStringLiteral(R"({"type":"fieldChanged","logicalId":"x","value":"1"})"));
  EXPECT_FALSE(Frame->FieldValues().contains(QStringLiteral("x")));

  // A completed navigation empties the values.
  Open(QStringLiteral("https://istp.cz/next"));
  EXPECT_TRUE(Frame->FieldValues().isEmpty());
}

TEST_F(BrowserFrameTest, RestartOnlyFromTheMakersPages)
{
  Ready();
  // The sender must match in scheme, whole host and folder; a fragment after the address does not
  // matter. A host that merely begins with the right name is refused, and so is an empty sender.
  const struct {
    QString Source;
    int Restarts;
  } cases[] = {
      {MakerPage(), 1},
      {TarvoRouter().Resolve(QStringLiteral("tarvo://news")) + u"#x", 1},
      {QStringLiteral("https://evil.cz/Tarvo/settings.html"), 0},
      {QStringLiteral("http://www.dorvex.cz/Tarvo/settings.html"), 0},
      {QStringLiteral("https://www.dorvex.cz.evil.cz/Tarvo/settings.html"), 0},
      {QStringLiteral("https://www.dorvex.cz/Other/settings.html"), 0},
      {QString(), 0},
  };
  for (const auto &test : cases) {
    Restarts = 0;
    Fake->SimulateStringMessage(test.Source, QStringLiteral("restart"));
    EXPECT_EQ(Restarts, test.Restarts) << qPrintable(test.Source);
  }
  // "restart" posted as a JSON string value is not the plain string message.
  Restarts = 0;
  Fake->SimulateJsonMessage(MakerPage(), QStringLiteral(R"({"type":"restart"})"));
  EXPECT_EQ(Restarts, 0);
}

TEST_F(BrowserFrameTest, FailedRestartKeepsTheProgramRunning)
{
  Ready();
  // The message arrives through an engine callback, so the exception has to be caught inside the
  // frame and must not travel back to the engine.
  Frame->RestartProgram = []() { throw std::runtime_error("no executable"); };
  EXPECT_NO_THROW(Fake->SimulateStringMessage(MakerPage(), QStringLiteral("restart")));
}

TEST_F(BrowserFrameTest, JsonMessagesGoToTheirHandlerWithTheSender)
{
  Ready();
  QStringList received;
  // Makes a handler that notes its own name, the message's value and the sender, so one list shows
  // which handler ran and for whom.
  const auto record = [&received](const QString &name) {
    return [&received, name](const QJsonObject &message, const QString &source) {
      received << name + u' ' + TBrowserFrame::JsonMemberText(message, QStringLiteral("value")) + u' ' +
                      source;
    };
  };
  // The origin given at registration is checked before the handler is called: "settings" takes
  // messages from the program's own pages, "feedbackSent" from any page.
  Frame->SetWebMessageHandler(QStringLiteral("settings"), wmoMakerPages, record(QStringLiteral("settings")));
  Frame->SetWebMessageHandler(QStringLiteral("feedbackSent"), wmoAnyPage, record(QStringLiteral("feedback")));

  const QString maker = MakerPage();
  const QString other = QStringLiteral("https://other.cz/");
  Fake->SimulateJsonMessage(maker, QStringLiteral(R"({"type":"settings","value":1})"));
  Fake->SimulateJsonMessage(other, QStringLiteral(R"({"type":"settings","value":2})"));
  Fake->SimulateJsonMessage(other, QStringLiteral(R"({"type":"feedbackSent","value":true})"));
  Fake->SimulateJsonMessage(maker, QStringLiteral(R"({"type":"Settings","value":3})"));
  Fake->SimulateJsonMessage(maker, QStringLiteral(R"([{"type":"settings"}])"));
  Fake->SimulateJsonMessage(maker, QStringLiteral(R"("settings")"));
  Fake->SimulateStringMessage(maker, QStringLiteral(R"({"type":"settings","value":4})"));

  // Two of the seven messages get through. Dropped are "settings" from another site, "Settings" in
  // the wrong case, an array, a bare string, and an object sent as a plain string message.
  EXPECT_EQ(received, (QStringList{u"settings 1 " + maker, u"feedback true " + other}));
}

TEST_F(BrowserFrameTest, PageTextCannotAddLogLines)
{
  Ready();
  // Gives the "settings" type a handler for the program's own pages, so the message below is
  // turned down because of its sender.
  Frame->SetWebMessageHandler(QStringLiteral("settings"), wmoMakerPages,
                              [](const QJsonObject &, const QString &) {});
  TTestEnvironment environment;
  TDebugLogger logger(environment.Root() + u"/Tarvo.log", true);
  SetDebugLogger(&logger);
  // Starts with a line break and looks like a genuine log entry; written raw, it would add a
  // second line to the file.
  const QString forged = QStringLiteral("\r\n2025-01-01 00:00:00.000 | STARTUP | PAGE_READY | URL=https://b.cz/");
  const QString evil = u"https://evil.example/" + forged;
  struct TCase {
    const char *Name;
    std::function<void()> Act;
  };
  // Three ways for text under a page's control to reach the log: the sender of a message, the
  // sender of a restart, and the title.
  const TCase cases[] = {
      {"rejected message", [&]() { Fake->SimulateJsonMessage(evil, QStringLiteral(R"({"type":"settings"})")); }},
      {"rejected restart", [&]() { Fake->SimulateStringMessage(evil, QStringLiteral("restart")); }},
      {"page title", [&]() { Fake->SimulateTitle(u"Title" + forged); }},
  };
  // The file ends with a line break, so the last element is empty and the newest line is the one
  // before it, at size() - 2.
  const auto lines = [&]() {
    return QString::fromUtf8(ReadFileBytes(logger.FileName())).split(QStringLiteral("\r\n"));
  };
  for (const TCase &c : cases) {
    const QStringList before = lines();
    c.Act();
    const QStringList after = lines();
    // Exactly one line more per act; an unescaped break would give two.
    ASSERT_EQ(after.size(), before.size() + 1) << c.Name;
    // The raw string looks for backslash, r, backslash, n as visible characters, the form the
    // break must take in the log.
    EXPECT_TRUE(after[after.size() - 2].contains(QStringLiteral(R"(\r\n2025-01-01)"))) << c.Name;
  }
  // The frame lives on after this test body, so the logger is taken out before it goes out of
  // scope.
  SetDebugLogger(nullptr);
}

TEST_F(BrowserFrameTest, JsonMemberText)
{
  const QJsonObject object =
      QJsonDocument::fromJson(R"({"s":"text","i":42,"d":2.5,"t":true,"f":false,"n":null,"a":[1],"o":{}})")
          .object();
  // Null, arrays, objects and missing members all give empty text, so a caller cannot tell them
  // apart. JSON numbers have a single type, yet 42 must come out without a decimal part.
  const struct {
    const char *Name;
    const char *Text;
  } cases[] = {{"s", "text"}, {"i", "42"}, {"d", "2.5"}, {"t", "true"},  {"f", "false"},
               {"n", ""},     {"a", ""},   {"o", ""},    {"missing", ""}};
  for (const auto &test : cases)
    EXPECT_EQ(TBrowserFrame::JsonMemberText(object, QString::fromUtf8(test.Name)),
              QString::fromUtf8(test.Text))
        << test.Name;
}

// ---------------------------------------------------------------------------------------------
// Keys, focus, context menus

TEST_F(BrowserFrameTest, AcceleratorKeysGoThroughTheKeyTable)
{
  Ready();
  EXPECT_FALSE(Fake->QueryKey(0x54, kmCtrl)) << "no key table yet";
  EXPECT_FALSE(Fake->SimulateKey(0x54, kmCtrl));

  // Stands in for the owner's key table. Modifiers must match exactly, which is why adding kmAlt
  // to kmCtrl finds nothing.
  Frame->FindHotKey = [](int key, int modifiers, THotKeyAction &action) {
    if (key == 0x54 && modifiers == kmCtrl)
      action = hkaNewTab;
    else if (key == 0x74 && modifiers == 0)
      action = hkaReload;
    else
      return false;
    return true;
  };
  // Only key-down events are taken, the system kind included; releasing the same key must not run
  // the action a second time.
  const struct {
    int Key;
    int Modifiers;
    TKeyEventKind Kind;
    bool Taken;
  } cases[] = {
      {0x54, kmCtrl, kekKeyDown, true},  {0x54, kmCtrl, kekSystemKeyDown, true},
      {0x74, 0, kekKeyDown, true},       {0x54, kmCtrl | kmAlt, kekSystemKeyDown, false},
      {0x54, kmCtrl, kekKeyUp, false},   {0x54, kmCtrl, kekSystemKeyUp, false},
      {0x41, kmCtrl, kekKeyDown, false},
  };
  for (const auto &test : cases) {
    HotKeys.clear();
    EXPECT_EQ(Fake->QueryKey(test.Key, test.Modifiers, test.Kind), test.Taken) << test.Key;
    // Asking and pressing give the same answer, but only the press runs the action, so one entry
    // is expected after both calls.
    EXPECT_EQ(Fake->SimulateKey(test.Key, test.Modifiers, test.Kind), test.Taken) << test.Key;
    EXPECT_EQ(HotKeys.size(), test.Taken ? 1u : 0u) << test.Key;
  }
  HotKeys.clear();
  Fake->SimulateKey(0x74, 0);
  EXPECT_EQ(HotKeys, std::vector<THotKeyAction>{hkaReload});
}

TEST_F(BrowserFrameTest, FocusInThePageHidesTheMenus)
{
  Ready();
  // The request to hide menus uses the hot key event, though no key was pressed and no key table
  // is set.
  Fake->SimulateFocus();
  EXPECT_EQ(HotKeys, std::vector<THotKeyAction>{hkaHideMenu});
}

TEST_F(BrowserFrameTest, ContextMenuChoice)
{
  Ready();
  // A null link means the target has no link at all; fromUtf8() turns a null pointer into an empty
  // string.
  const auto target = [](TContextMenuTargetKind kind, const char *link, const char *source, bool selection,
                         bool editable) {
    TContextMenuRequest request;
    request.Kind = kind;
    request.HasLinkUri = link != nullptr;
    request.LinkUri = QString::fromUtf8(link);
    request.SourceUri = QString::fromUtf8(source);
    request.HasSelection = selection;
    request.IsEditable = editable;
    return request;
  };
  // A link comes before the image, the selection and the editable state, and both flags are then
  // reported as 0. An image passes on its source address, whereas a video gets the page menu with
  // no address. Action reads "selection editable data", so it ends in a blank when there is no
  // data.
  const struct {
    TContextMenuRequest Request;
    TContextMenuKind Menu;
    const char *Action;
  } cases[] = {
      {target(cmtkImage, "https://a.cz/link", "https://a.cz/i.png", false, false), cmkLink,
       "0 0 https://a.cz/link"},
      {target(cmtkPage, "https://a.cz/l", nullptr, true, true), cmkLink, "0 0 https://a.cz/l"},
      {target(cmtkImage, nullptr, "https://a.cz/i.png", false, false), cmkImage, "0 0 https://a.cz/i.png"},
      {target(cmtkSelectedText, nullptr, nullptr, true, false), cmkPage, "1 0 "},
      {target(cmtkPage, nullptr, nullptr, false, true), cmkPage, "0 1 "},
      {target(cmtkVideo, nullptr, "https://a.cz/v.mp4", false, false), cmkPage, "0 0 "},
  };
  for (const auto &test : cases) {
    ContextActions.clear();
    Fake->SimulateContextMenu(test.Request);
    EXPECT_EQ(ContextActions, QStringList{QString::fromUtf8(test.Action)}) << test.Action;
    ASSERT_TRUE(Frame->LastContextMenu().has_value());
    EXPECT_EQ(Frame->LastContextMenu()->Kind, test.Menu) << test.Action;
  }
}

TEST_F(BrowserFrameTest, ContextMenuFromTheOwnersFactoryStaysInsideTheScreen)
{
  Ready();
  std::vector<TContextMenuKind> made;
  // The frame asks its owner for the widget and places it itself. The fixed size makes the
  // expected position predictable.
  Frame->CreateContextMenu = [&made](TContextMenuKind kind) {
    made.push_back(kind);
    auto *menu = new QWidget(nullptr, Qt::Popup);
    menu->setFixedSize(200, 150);
    return menu;
  };
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Ten pixels from the corner, where a menu of 200 by 150 fits neither to the right nor below.
  const QPoint cursor = area.bottomRight() - QPoint(10, 10);
  QCursor::setPos(cursor);
  Fake->SimulateContextMenu(TContextMenuRequest{});
  ASSERT_EQ(made, std::vector<TContextMenuKind>{cmkPage});
  ASSERT_FALSE(Frame->ContextMenu.isNull());
  EXPECT_EQ(Frame->LastContextMenu()->Cursor, QCursor::pos());
  const QRect placed = Frame->ContextMenu->frameGeometry();
  EXPECT_TRUE(area.contains(placed)) << "menu outside the work area";
  EXPECT_LT(placed.left(), cursor.x()) << "opens to the left near the right edge";
  EXPECT_LT(placed.top(), cursor.y()) << "opens upwards near the bottom edge";
  // The owner may delete the menu at any time, and the frame's pointer has to turn null by itself.
  delete Frame->ContextMenu;
  EXPECT_TRUE(Frame->ContextMenu.isNull());
}

TEST(BrowserFramePlacement, MenuStaysInsideTheWorkArea)
{
  // QRect takes left, top, width and height, so the edges are 100 + 1000 and 50 + 700.
  const QRect area(100, 50, 1000, 700); // right edge at 1100, bottom at 750
  const QSize size(200, 300);
  // A menu that would cross an edge is moved just far enough to touch it, not flipped to the other
  // side of the cursor. At x = 1050 it would end at 1250, past 1100, so it moves to 1100 - 200 =
  // 900; at y = 600 it moves to 750 - 300 = 450.
  const struct {
    QPoint Cursor;
    QPoint Expected;
  } cases[] = {
      {{500, 200}, {500, 200}},  // fits
      {{1050, 200}, {900, 200}}, // right-aligned to the edge
      {{500, 600}, {500, 450}},  // bottom-aligned
      {{1090, 740}, {900, 450}}, // bottom-right corner: up and left
      {{900, 450}, {900, 450}},  // touching both edges exactly
      {{50, 20}, {100, 50}},     // left of and above the area
  };
  for (const auto &test : cases)
    EXPECT_EQ(TBrowserFrame::PlaceMenu(test.Cursor, size, area), test.Expected) << test.Cursor.x();
  // A menu larger than the area keeps its top-left corner in it.
  EXPECT_EQ(TBrowserFrame::PlaceMenu({600, 400}, QSize(1200, 800), area), QPoint(100, 50));
}

// ---------------------------------------------------------------------------------------------
// Translation check, scripts, internal pages, favicons

TEST_F(BrowserFrameTest, TranslationCheck)
{
  // The engine returns script results as JSON, so the length arrives as a quoted string. Text that
  // is not a number, and null, count as zero and are still announced; an error code leaves the
  // page as not translatable without an announcement.
  const struct {
    const char *Json;
    int ErrorCode;
    bool Expected;
    bool Announced;
  } cases[] = {
      {"\"12\"", 0, true, true}, {"\"0\"", 0, false, true},   {"\"abc\"", 0, false, true},
      {"null", 0, false, true},  {"\"12\"", 1, false, false},
  };
  Ready();
  for (const auto &test : cases) {
    Events.clear();
    // Clears the answer of the previous page and raises CanTranslate once.
    Fake->OnContentLoading();
    EXPECT_FALSE(Frame->CanTranslate());
    Fake->OnDOMContentLoaded();
    ASSERT_FALSE(Fake->ResultScripts.isEmpty());
    EXPECT_EQ(Fake->ResultScripts.last().Script,
              QStringLiteral("document.body ? document.body.innerText.trim().length.toString() : \"0\";"));
    // The fake keeps the handler, so the test delivers the result itself. This raises the second
    // CanTranslate, which is why the count below is 2, or 1 after an error.
    Fake->ResultScripts.last().Handler(test.ErrorCode, QString::fromUtf8(test.Json));
    EXPECT_EQ(Frame->CanTranslate(), test.Expected) << test.Json;
    EXPECT_EQ(std::count(Events.begin(), Events.end(), QStringLiteral("CanTranslate")),
              test.Announced ? 2 : 1)
        << test.Json;
  }
}

TEST_F(BrowserFrameTest, ScriptTextEscaping)
{
  // Escaped is the text for use inside double quotes and leaves an apostrophe as it is; Quoted
  // brings its own single quotes and leaves a double quote as it is. Using one in the other's
  // place would let a quote end the string. They also differ in line breaks: "\r\n" becomes one \n
  // in Escaped, but stays \r\n in Quoted.
  const struct {
    const char *Text;
    const char *Escaped;
    const char *Quoted;
  } cases[] = {
      {"plain", "plain", "'plain'"},
      {"a\"b", "a\\\"b", "'a\"b'"},
      {"c:\\dir", "c:\\\\dir", "'c:\\\\dir'"},
      {"line1\r\nline2", "line1\\nline2", "'line1\\r\\nline2'"},
      {"it's", "it's", "'it\\'s'"},
      {"'); alert(1); ('", "'); alert(1); ('", "'\\'); alert(1); (\\''"},
  };
  for (const auto &test : cases) {
    EXPECT_EQ(TBrowserFrame::EscapeScriptText(QString::fromUtf8(test.Text)), QString::fromUtf8(test.Escaped))
        << test.Text;
    EXPECT_EQ(TBrowserFrame::QuoteScriptText(QString::fromUtf8(test.Text)), QString::fromUtf8(test.Quoted))
        << test.Text;
  }
}

TEST_F(BrowserFrameTest, PageScripts)
{
  // Dropped, not kept for later: this toast is absent from the scripts expected after Ready().
  Frame->ShowToastWebView(QStringLiteral("x"), QStringLiteral("info"), 3);
  EXPECT_TRUE(Fake->Scripts.isEmpty()) << "no browser yet";

  Ready();
  // Names the host for TranslatePage(), and is removed again below so that other tests do not see
  // it.
  qputenv("TARVO_TRANSLATE_HOST", "translate.example");
  Frame->ShowToastWebView(QStringLiteral("Nastavení bylo úspěšně uloženo"), QStringLiteral("info"), 3);
  Frame->ShowWaiting(QStringLiteral("Čekejte prosím..."));
  Frame->HideWaiting();
  // Sections are passed in double quotes, the messages above in single quotes, so each needs its
  // own kind of escaping.
  Frame->SelectSection(QStringLiteral("o\"aplikaci"));
  EXPECT_EQ(Fake->Scripts,
            (QStringList{QStringLiteral("showToast('Nastavení bylo úspěšně uloženo', 'info', 3);"),
                         QStringLiteral("showWaiting('Čekejte prosím...');"), QStringLiteral("hideWaiting();"),
                         QStringLiteral("selectSection(\"o\\\"aplikaci\");")}));
  // Translating opens the program's own window, whatever the page's popups may do.
  Open(QStringLiteral("https://a.cz/x?q=1&r=2"));
  // The page address is encoded as a whole, so its own "&" and "=" cannot be taken for parameters
  // of the translation address. The host is needed only during this call; the window itself opens
  // with the queued event.
  Frame->TranslatePage();
  qunsetenv("TARVO_TRANSLATE_HOST");
  QCoreApplication::processEvents();
  EXPECT_EQ(NewWindows,
            QStringList{QStringLiteral("https://translate.example/translate?u=https%3A%2F%2Fa.cz%2Fx%3Fq%3D1%26r%3D2")});
}

TEST_F(BrowserFrameTest, InternalPagesGetTheirScripts)
{
  Ready();
  Frame->SettingsFillScript = []() { return QStringLiteral("fill();"); };
  Frame->SetNavigationSection(QStringLiteral("oaplikaci"));
  // The settings page is recognised despite the query. Both scripts run as one, the fill first,
  // and the try block keeps an error while selecting the section from surfacing in the page.
  Open(MakerPage() + u"?x=1");
  EXPECT_EQ(Fake->Scripts, QStringList{QStringLiteral("fill();\ntry{selectSection(\"oaplikaci\");}catch(e){}")});
  // The section is used up by the first load, so the second load below runs the fill script alone.
  EXPECT_TRUE(Frame->NavigationSection().isEmpty());

  Fake->Scripts.clear();
  Open(MakerPage());
  EXPECT_EQ(Fake->Scripts, QStringList{QStringLiteral("fill();")});

  Fake->Scripts.clear();
  // A different internal page gets a different script: this one is told the program's version.
  Open(TarvoRouter().Resolve(QStringLiteral("tarvo://news")));
  const AppConst::TBuildVersion version = AppConst::BuildVersion();
  EXPECT_EQ(Fake->Scripts, QStringList{QStringLiteral("setAppVersion(\"%1.%2.%3\");")
                                           .arg(version.Major)
                                           .arg(version.Minor)
                                           .arg(version.Release)});
}

TEST_F(BrowserFrameTest, FaviconGoesToTheCache)
{
  TTestEnvironment environment;
  TImageList images;
  TFaviconCache cache(&images, environment.Root() + u"/favicons");
  Frame->SetFaviconCache(&cache);
  Ready();

  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  // Writes the encoded image straight into the bytes the fake hands out as the page's icon.
  QBuffer buffer(&Fake->FaviconPNG);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");

  Open(QStringLiteral("https://icons.cz/page"));
  // The frame's ID is the one the cache gives for the page address, so the icon was stored under
  // that page.
  EXPECT_EQ(Frame->GetFaviconID(), cache.GetFaviconIDForURL(QStringLiteral("https://icons.cz/page")));
  EXPECT_FALSE(Frame->GetFaviconID().isEmpty());

  // An empty answer is dropped; a change before any page is ignored.
  Fake->FaviconPNG.clear();
  Open(QStringLiteral("https://other.cz/"));
  // One request for each of the two pages opened; the change reported below adds the third.
  EXPECT_EQ(Fake->Calls.count(QStringLiteral("GetFavicon")), 2);
  Fake->SimulateFaviconChanged();
  EXPECT_EQ(Fake->Calls.count(QStringLiteral("GetFavicon")), 3);
  EXPECT_TRUE(cache.GetFaviconIDForURL(QStringLiteral("https://other.cz/")).isEmpty());
}

TEST_F(BrowserFrameTest, FaviconChangeBeforeAnyPageIsIgnored)
{
  Ready();
  // The browser is ready but no page was loaded, so there is no address to file an icon under, and
  // the frame does not even ask for one.
  Fake->SimulateFaviconChanged();
  EXPECT_FALSE(Fake->Calls.contains(QStringLiteral("GetFavicon")));
}

TEST_F(BrowserFrameTest, TitleAndZoomEvents)
{
  int zoomChanges = 0;
  Frame->OnZoomChanged = [&zoomChanges](TBrowserFrame *) { ++zoomChanges; };
  Ready();
  Fake->SimulateTitle(QStringLiteral("Nadpis"));
  // Events was not cleared after Ready(), so this also shows that creation raises none of the
  // recorded events.
  EXPECT_EQ(Events, std::vector<QString>{"TitleChanged"});
  EXPECT_EQ(Frame->GetDocumentTitle(), QStringLiteral("Nadpis"));
  // Set on the browser and not through the frame, so the frame learns of it from the engine's own
  // event.
  Frame->Browser()->SetZoomFactor(1.25);
  EXPECT_EQ(zoomChanges, 1);
}

} // namespace

TEST_F(BrowserFrameTest, SettingsPageGetsBothPluginListsAnew)
{
  Ready();
  // The quotes, the backslash and the line break in these texts exercise the escaping of the
  // script built below.
  TPluginInfo installed;
  installed.PluginName = QStringLiteral("evidence");
  installed.DisplayName = QStringLiteral("Evidence \"STK\"");
  installed.Author = QStringLiteral("Dorvex");
  installed.InstalledVersion = QStringLiteral("2.3.1");
  installed.Description = QStringLiteral("Řádek\r\nDruhý \\ konec");
  installed.HasSetupForm = true;
  // The display name is the plugin name in capitals, which tells the two arguments apart in the
  // expected script.
  auto offered = [](const char *AName, const char *AVersion, bool AInstalled, bool AUpdate) {
    TPluginInfo info;
    info.PluginName = QString::fromLatin1(AName);
    info.DisplayName = info.PluginName.toUpper();
    info.Author = QStringLiteral("Dorvex");
    info.ServerVersion = QString::fromLatin1(AVersion);
    info.IsInstalled = AInstalled;
    info.UpdateAvailable = AUpdate;
    return info;
  };
  Frame->SetPluginInfos({installed});
  // Three cases of an offered plugin: installed and current, installed with an update, and not
  // installed. The first must not appear in the list.
  Frame->SetAvailablePlugins({offered("evidence", "2.3.1", true, false), offered("evidence", "2.4", true, true),
                              offered("novy", "1.0", false, false)});

  Open(QStringLiteral("https://example.cz/"));
  Fake->Scripts.clear();
  Frame->UpdateBrowserPlugins();
  EXPECT_TRUE(Fake->Scripts.isEmpty()) << "only the settings page has the lists";

  Open(MakerPage());
  // Drops whatever loading the page ran, leaving the update alone to be compared.
  Fake->Scripts.clear();
  Frame->UpdateBrowserPlugins();
  // Everything goes out as one script that empties both lists first, so repeating the update does
  // not double the entries. The last argument of addAvailablePlugin tells an update (2.4, true)
  // from a new plugin (1.0, false).
  EXPECT_EQ(Fake->Scripts,
            QStringList{QStringLiteral("clearInstalledPlugins();\nclearAvailablePlugins();\n"
                                       "addExtension2(\"evidence\", \"Evidence \\\"STK\\\"\", \"Dorvex\", \"2.3.1\", "
                                       "\"Řádek\\nDruhý \\\\ konec\", true);\n"
                                       "addAvailablePlugin(\"evidence\", \"EVIDENCE\", \"Dorvex\", \"2.4\", \"\", true);\n"
                                       "addAvailablePlugin(\"novy\", \"NOVY\", \"Dorvex\", \"1.0\", \"\", false);")});
}
