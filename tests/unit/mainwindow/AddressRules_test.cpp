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

// ---- what a typed text becomes ----

struct TResolveCase {
  const char *Text;
  QString URL;
  QString ShownText; // empty: the bar keeps the typed text
};

TEST_F(AddressRulesTest, ResolveInputAppliesTheFirstMatchingRule)
{
  const QString maker = AppConst::MakerBaseURL();
  const std::vector<TResolveCase> cases = {
      // H, W
      {"example.cz", "https://example.cz", "https://example.cz"},
      {"sub.example.cz/path?q=1", "https://sub.example.cz/path?q=1", "https://sub.example.cz/path?q=1"},
      {"seznam", Search + "seznam", ""},
      // IPv4 with and without port, and what fails the address test
      {"192.168.1.10", "http://192.168.1.10", "http://192.168.1.10"},
      {"192.168.1.10:8080", "http://192.168.1.10:8080", "http://192.168.1.10:8080"},
      {"192.168.1.300", "https://192.168.1.300", "https://192.168.1.300"},
      {"10.0.0.1:0", "https://10.0.0.1:0", "https://10.0.0.1:0"},
      // localhost in any letter case; with a port it has no dot and is searched
      {"localhost", "http://localhost", "http://localhost"},
      {"LocalHost", "http://localhost", "http://localhost"},
      {"localhost:3000", Search + "localhost%3A3000", ""},
      // two words, also when one of them has a dot
      {"two words", Search + "two%20words", ""},
      {"example.cz is down", Search + "example.cz%20is%20down", ""},
      // schemes are navigated to as typed
      {"HTTPS://Example.CZ/Path", "HTTPS://Example.CZ/Path", ""},
      {"http://example.cz", "http://example.cz", ""},
      {"edge://history/", "edge://history/", ""},
      // internal addresses through the router
      {"tarvo://settings", maker + "settings.html", "tarvo://settings"},
      {"TARVO://Settings", maker + "settings.html", "TARVO://Settings"},
      {"tarvo://unknown", "about:blank", "tarvo://unknown"},
      // the search engine receives the text intact
      {"a+b&c=d", Search + "a%2Bb%26c%3Dd", ""},
      {"žluťoučký kůň", Search + "%C5%BElu%C5%A5ou%C4%8Dk%C3%BD%20k%C5%AF%C5%88", ""},
  };
  for (const TResolveCase &c : cases) {
    const TAddressTarget target = TAddressRules::ResolveInput(QString::fromUtf8(c.Text));
    EXPECT_EQ(target.URL, c.URL) << c.Text;
    EXPECT_EQ(target.ShownText, c.ShownText) << c.Text;
  }
}

TEST_F(AddressRulesTest, SearchUsesTheSettingsSearchAddress)
{
  UserSetup().General.SearchUri = QStringLiteral("https://search.example/?text=");
  EXPECT_EQ(TAddressRules::ResolveInput(QStringLiteral("hello world")).URL,
            QStringLiteral("https://search.example/?text=hello%20world"));
}

// ---- Enter, Alt+Enter, Shift+Enter, Ctrl+Enter on tabs ----

// Tabs on the fake engine; the rules' callbacks record what they are asked to do.
class AddressSubmitTest : public AddressRulesTest {
protected:
  struct TTab {
    TFakeWebBrowser *Fake = nullptr;
    std::unique_ptr<TBrowserFrame> Frame;
  };

  void SetUp() override
  {
    AddressRulesTest::SetUp();
    Rules.GetActiveBrowser = [this]() { return Active; };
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
    tab.Fake = browser.get();
    tab.Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    tab.Frame->StartBrowser();
    tab.Fake->CompleteCreation();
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
    Tabs.clear();
    Active = c.HasTab ? AddTab() : nullptr;
    NewTabArguments.clear();
    NewWindows.clear();
    ShownTexts.clear();

    Rules.SubmitAddressText(QString::fromUtf8(c.Text), c.Shift);

    QStringList actions;
    for (const QString &arguments : NewTabArguments) {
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
  Active = AddTab();
  Rules.NavigateInput(QStringLiteral("tarvo://help"), first, amCurrentTab);
  EXPECT_EQ(Navigations(0), QStringList{AppConst::MakerBaseURL() + "help/"});
  EXPECT_TRUE(Navigations(1).isEmpty());
  EXPECT_EQ(ShownTexts, QStringList{"tarvo://help"});
  // Without a frame nothing happens, also for a new window.
  Rules.NavigateInput(QStringLiteral("example.cz"), nullptr, amNewWindow);
  EXPECT_TRUE(NewWindows.isEmpty());
}

// ---- domain completion, IPv4 ----

TEST_F(AddressRulesTest, CompleteDomain)
{
  struct TCase {
    const char *Text;
    bool WWW;
    const char *Expected;
  };
  const std::vector<TCase> cases = {
      {"seznam", true, "https://www.seznam.cz"},
      {"seznam", false, "https://seznam.cz"},
      {"  seznam  ", true, "https://www.seznam.cz"},
      {"example.cz", true, "https://www.example.cz"},
      {"http://www.example.cz/path", true, "https://www.example.cz/path"},
      {"HTTPS://WWW.Example.cz", true, "https://www.Example.cz"},
      {"https://example.cz", true, "https://www.example.cz"},
      // the first occurrence is removed wherever it stands
      {"go http://x.cz", false, "https://go x.cz"},
      {"awww.b", true, "https://www.ab.cz"},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(TAddressRules::CompleteDomain(QString::fromUtf8(c.Text), c.WWW), QString::fromUtf8(c.Expected))
        << c.Text;
  UserSetup().General.DefaultTLD = QStringLiteral(".com");
  EXPECT_EQ(TAddressRules::CompleteDomain(QStringLiteral("seznam"), true),
            QStringLiteral("https://www.seznam.com"));
}

TEST_F(AddressRulesTest, IsIPv4Address)
{
  const std::vector<std::pair<const char *, bool>> cases = {
      {"192.168.1.10", true},    {"0.0.0.0", true},
      {"255.255.255.255", true}, {"01.2.3.4", true},
      {"1.2.3.4:1", true},       {"1.2.3.4:65535", true},
      {"192.168.1.300", false},  {"256.1.1.1", false},
      {"1.2.3", false},          {"1.2.3.4.5", false},
      {"1..3.4", false},         {"1.2.3.", false},
      {"a.b.c.d", false},        {"1.2.3.-4", false},
      {"1.2.3.+4", false},       {"", false},
      {"1.2.3.4:0", false},      {"1.2.3.4:65536", false},
      {"1.2.3.4:", false},       {"1.2.3.4:80:90", false},
      {"1.2.3.4:http", false},   {"1.2.3.4 ", false},
      {"localhost:3000", false}, {"1.2.3.4:99999999999", false},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(TAddressRules::IsIPv4Address(QString::fromUtf8(text)), expected) << text;
}

TEST_F(AddressRulesTest, ModeForShift)
{
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::NoModifier), amCurrentTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ControlModifier), amCurrentTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::AltModifier), amNewTab);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ShiftModifier), amNewWindow);
  EXPECT_EQ(TAddressRules::ModeForShift(Qt::ShiftModifier | Qt::AltModifier), amNewWindow);
}

// ---- shown address ----

TEST_F(AddressRulesTest, ShortenURLForDisplay)
{
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"https://www.example.cz/", "example.cz"},
      {"http://example.cz/path/", "example.cz/path"},
      {"HTTPS://WWW.Example.cz//", "Example.cz/"},
      {"  https://example.cz  ", "example.cz"},
      {"https://http://x.cz", "http://x.cz"},
      {"www.example.cz", "example.cz"},
      {"ftp://www.example.cz/", "ftp://www.example.cz"},
      {"https://example.cz/a?b=c#d", "example.cz/a?b=c#d"},
      {"about:blank", "about:blank"},
      {"ABOUT:Blank", "ABOUT:Blank"},
      {" about:blank ", " about:blank "},
      {"", ""},
      {"   ", "   "},
      {"/", ""},
  };
  for (const auto &[url, expected] : cases)
    EXPECT_EQ(TAddressRules::ShortenURLForDisplay(QString::fromUtf8(url)), QString::fromUtf8(expected))
        << url;
}

TEST_F(AddressRulesTest, DisplayURLKeepsInternalAddresses)
{
  EXPECT_EQ(TAddressRules::DisplayURL(QStringLiteral("tarvo://settings")),
            QStringLiteral("tarvo://settings"));
  EXPECT_EQ(TAddressRules::DisplayURL(QStringLiteral("Tarvo://help/")), QStringLiteral("Tarvo://help/"));
  EXPECT_EQ(TAddressRules::DisplayURL(QStringLiteral("https://www.example.cz/")),
            QStringLiteral("example.cz"));
}

TEST_F(AddressRulesTest, SplitURL)
{
  struct TCase {
    const char *Text;
    QList<TURLSegment> Expected;
  };
  const std::vector<TCase> cases = {
      {"", {}},
      {"   ", {}},
      {"https://example.cz/a?b=c#d",
       {{upProtocol, "https://"}, {upDomain, "example.cz"}, {upPath, "/a?b=c#d"}}},
      {"HTTP://Example.cz", {{upProtocol, "http://"}, {upDomain, "Example.cz"}}},
      {"  example.cz/path  ", {{upDomain, "example.cz"}, {upPath, "/path"}}},
      {"example.cz", {{upDomain, "example.cz"}}},
      {"tarvo://settings", {{upDomain, "tarvo:"}, {upPath, "//settings"}}},
      {"/only/path", {{upPath, "/only/path"}}},
      {"https://", {{upProtocol, "https://"}}},
      {"ftp://host/x", {{upDomain, "ftp:"}, {upPath, "//host/x"}}},
  };
  for (const TCase &c : cases) {
    const QList<TURLSegment> segments = TAddressRules::SplitURL(QString::fromUtf8(c.Text));
    ASSERT_EQ(segments.size(), c.Expected.size()) << c.Text;
    for (qsizetype i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].Part, c.Expected[i].Part) << c.Text << " #" << i;
      EXPECT_EQ(segments[i].Text, c.Expected[i].Text) << c.Text << " #" << i;
    }
  }
}

} // namespace
