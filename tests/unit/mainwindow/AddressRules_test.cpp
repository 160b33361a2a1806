/*
 * Checks how text typed in the address bar, together with the modifier keys, becomes a navigation,
 * a new tab, a new window or nothing. The rules reach the outside through callbacks, which the
 * fixture replaces with lambdas that write to string lists, while each fake browser records its
 * own navigations. A table test merges those records into one list of actions per case and
 * compares it with the expected one. Default settings are restored around each test because the
 * rules run against shared settings.
 */
#include "app/AppConst.h"
#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "mainwindow/uAddressRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages.
static void PrintTo(const QString &AText, std::ostream *AOut)
{
  *AOut << '"' << AText.toStdString() << '"';
}

namespace {

const QString Search = QStringLiteral("https://www.google.com/search?q=");

class AddressRulesTest : public ::testing::Test {
protected:
  void SetUp() override { SetDefaultSettings(UserSetup()); }
  void TearDown() override { SetDefaultSettings(UserSetup()); }
};

// ---- Enter, Alt+Enter, Shift+Enter, Ctrl+Enter on tabs ----

class AddressSubmitTest : public AddressRulesTest {
protected:
  // Fake is only a view: the frame takes ownership of the browser, so the pointer must not be used
  // once Frame is gone.
  struct TTab {
    TFakeWebBrowser *Fake = nullptr;
    std::unique_ptr<TBrowserFrame> Frame;
  };

  // Overriding SetUp hides the base version, so it has to be called explicitly or the settings
  // would not be reset.
  void SetUp() override
  {
    AddressRulesTest::SetUp();
    Rules.GetActiveBrowser = [this]() { return Active; };
    // Records the requested address without loading it, so a navigation seen in the new tab must
    // have come from the rules themselves.
    Rules.CreateNewTab = [this](const QString &AURL, bool AAllowSearch, const QString &ASection) {
      NewTabArguments << AURL + u"|" + (AAllowSearch ? u"search" : u"plain") + u"|" + ASection;
      Active = AddTab();
      return Active;
    };
    Rules.OpenNewWindow = [this](const QString &AURL) { NewWindows << AURL; };
    Rules.SetAddressText = [this](const QString &AText) { ShownTexts << AText; };
  }

  TBrowserFrame *AddTab()
  {
    auto browser = std::make_unique<TFakeWebBrowser>();
    TTab &tab = Tabs.emplace_back();
    // Taken before the move below, which leaves the local pointer empty.
    tab.Fake = browser.get();
    tab.Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    tab.Frame->StartBrowser();
    tab.Fake->CompleteCreation();
    // Frames live on the heap, so this pointer survives growth of Tabs; a reference to a TTab
    // would not.
    return tab.Frame.get();
  }

  QStringList Navigations(size_t ATab) const { return Tabs.at(ATab).Fake->Navigations; }

  TAddressRules Rules;
  std::vector<TTab> Tabs;
  TBrowserFrame *Active = nullptr;
  QStringList NewTabArguments;
  QStringList NewWindows;
  QStringList ShownTexts;
};

struct TSubmitCase {
  const char *Text;
  Qt::KeyboardModifiers Shift;
  bool HasTab;
  // What happened: "tab<N> <address>" for each navigation of tab N (a new tab is tab 1 when there was
  // one before, else tab 0), "new tab", "window <address>", "shown <text>" for the bar's text.
  QStringList Actions;
};

TEST_F(AddressSubmitTest, ShiftStateDecidesWhereAndHow)
{
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
  // With Alt and no earlier tab, the callback creates the first entry of Tabs, hence "tab0" in
  // that row; with a tab present the new one is "tab1". An empty list means that nothing may
  // happen.
  const std::vector<TSubmitCase> cases = {
      {"example.cz", none, true, {"tab0 https://example.cz", "shown https://example.cz"}},
      {"seznam", none, true, {"tab0 " + Search + "seznam"}},
      {"  example.cz  ", none, true, {"tab0 https://example.cz", "shown https://example.cz"}},
      {"   ", none, true, {}},
      // Ctrl+Enter on W, on H, on http://www.H/P
      {"seznam", ctrl, true, {"tab0 https://www.seznam.cz"}},
      {"example.cz", ctrl, true, {"tab0 https://www.example.cz"}},
      {"http://www.example.cz/a/b", ctrl, true, {"tab0 https://www.example.cz/a/b"}},
      // Alt+Enter: a new tab, also without one before
      {"example.cz", alt, true, {"new tab", "tab1 https://example.cz", "shown https://example.cz"}},
      {"seznam", alt, false, {"new tab", "tab0 " + Search + "seznam"}},
      // Shift+Enter: a new window; Shift wins over Alt; Ctrl still completes
      {"example.cz", shift, true, {"window https://example.cz"}},
      {"localhost", shift | alt, true, {"window http://localhost"}},
      {"seznam", ctrl | shift, true, {"window https://www.seznam.cz"}},
      // without a tab, Enter and Shift+Enter do nothing
      {"example.cz", none, false, {}},
      {"example.cz", shift, false, {}},
  };
  for (const TSubmitCase &c : cases) {
    // Destroys the previous frames, leaving Active dangling until the next line sets it again.
    // Numbering restarts at zero for each case.
    Tabs.clear();
    Active = c.HasTab ? AddTab() : nullptr;
    NewTabArguments.clear();
    NewWindows.clear();
    ShownTexts.clear();

    Rules.SubmitAddressText(QString::fromUtf8(c.Text), c.Shift);

    // Actions are grouped by kind, not by time: new tabs, navigations in tab order, windows, then
    // shown texts. Expected lists must be written in that order.
    QStringList actions;
    for (const QString &arguments : NewTabArguments) {
      // The tab is requested blank, without search and with an empty section; the real address
      // follows as a navigation.
      EXPECT_EQ(arguments, QStringLiteral("about:blank|plain|")) << c.Text;
      actions << QStringLiteral("new tab");
    }
    for (size_t tab = 0; tab < Tabs.size(); ++tab)
      for (const QString &url : Navigations(tab))
        actions << QStringLiteral("tab%1 %2").arg(tab).arg(url);
    for (const QString &url : NewWindows)
      actions << u"window " + url;
    for (const QString &text : ShownTexts)
      actions << u"shown " + text;
    EXPECT_EQ(actions, c.Actions) << c.Text << " " << c.Shift.toInt();
  }
}

TEST_F(AddressSubmitTest, NavigateInputGoesToTheGivenFrame)
{
  TBrowserFrame *first = AddTab();
  // Making the second tab active proves that the frame argument, not the active tab, decides where
  // the address loads.
  Active = AddTab();
  Rules.NavigateInput(QStringLiteral("tarvo://help"), first, amCurrentTab);
  EXPECT_EQ(Navigations(0), QStringList{AppConst::MakerBaseURL() + "help/"});
  EXPECT_TRUE(Navigations(1).isEmpty());
  // The bar keeps the typed form although the tab went to the translated address.
  EXPECT_EQ(ShownTexts, QStringList{"tarvo://help"});
  // Without a frame nothing happens, also for a new window.
  Rules.NavigateInput(QStringLiteral("example.cz"), nullptr, amNewWindow);
  EXPECT_TRUE(NewWindows.isEmpty());
}

// Control does not affect the mode, and Shift takes precedence when combined with Alt.
TEST_F(AddressRulesTest, ModeForShift)
{
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::NoModifier), amCurrentTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ControlModifier), amCurrentTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::AltModifier), amNewTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ShiftModifier), amNewWindow);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ShiftModifier | Qt::AltModifier), amNewWindow);
}

} // namespace
