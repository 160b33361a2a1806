/*
 * Pins down how text typed into the address bar turns into an address to open, and how an address
 * is completed, recognised as IPv4, shortened or split for display. Each test walks a table of
 * inputs and expected results and names the input when a row fails. The search address and the
 * default domain ending come from settings reached through UserSetup(), which two of the tests
 * change, so the fixture puts the defaults back around each test.
 */
#include "address/uAddressText.h"
#include "app/AppConst.h"
#include "app/uAppSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Readable failure messages.
static void PrintTo(const QString &AText, std::ostream *AOut)
{
  *AOut << '"' << AText.toStdString() << '"';
}

namespace {

// The encoded query is appended straight to this text, so the expectations hold only while
// SetDefaultSettings chooses this search address.
const QString Search = QStringLiteral("https://www.google.com/search?q=");

class AddressTextTest : public ::testing::Test {
protected:
  // The reset runs on both sides of a test: here so that it starts from known values, and in
  // TearDown so that a changed setting does not reach tests outside this fixture.
  void SetUp() override { SetDefaultSettings(UserSetup()); }
  void TearDown() override { SetDefaultSettings(UserSetup()); }
};

// ---- what a typed text becomes ----

struct TResolveCase {
  // UTF-8 bytes, turned into a QString with fromUtf8 because one row contains Czech letters.
  const char *Text;
  QString URL;
  QString ShownText; // empty: the bar keeps the typed text
};

TEST_F(AddressTextTest, ResolveInputAppliesTheFirstMatchingRule)
{
  // Taken from the program's own constant, so the rows for internal addresses follow it if that
  // address changes.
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
    const TAddressTarget target = AddressText::ResolveInput(QString::fromUtf8(c.Text));
    EXPECT_EQ(target.URL, c.URL) << c.Text;
    EXPECT_EQ(target.ShownText, c.ShownText) << c.Text;
  }
}

TEST_F(AddressTextTest, SearchUsesTheSettingsSearchAddress)
{
  // The address is changed after SetUp, so the result shows that it is read at the time of the
  // call; the space in the query must still arrive as %20.
  UserSetup().General.SearchUri = QStringLiteral("https://search.example/?text=");
  EXPECT_EQ(AddressText::ResolveInput(QStringLiteral("hello world")).URL,
            QStringLiteral("https://search.example/?text=hello%20world"));
}

// Tabs on the fake engine; the rules' callbacks record what they are asked to do.
// ---- domain completion, IPv4 ----

TEST_F(AddressTextTest, CompleteDomain)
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
    EXPECT_EQ(AddressText::CompleteDomain(QString::fromUtf8(c.Text), c.WWW), QString::fromUtf8(c.Expected))
        << c.Text;
  // The setting carries its own dot, as the ending is joined to the name without one.
  UserSetup().General.DefaultTLD = QStringLiteral(".com");
  EXPECT_EQ(AddressText::CompleteDomain(QStringLiteral("seznam"), true),
            QStringLiteral("https://www.seznam.com"));
}

TEST_F(AddressTextTest, IsIPv4Address)
{
  // Valid means four numbers from 0 to 255, with an optional port from 1 to 65535. A leading zero
  // is accepted; an empty part, a sign or a trailing space is not. The port 99999999999 does not
  // fit into 32 bits and must be refused, not wrapped into range.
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
    EXPECT_EQ(AddressText::IsIPv4Address(QString::fromUtf8(text)), expected) << text;
}

// ---- shown address ----

TEST_F(AddressTextTest, ShortenURLForDisplay)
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
    EXPECT_EQ(AddressText::ShortenURLForDisplay(QString::fromUtf8(url)), QString::fromUtf8(expected))
        << url;
}

TEST_F(AddressTextTest, DisplayURLKeepsInternalAddresses)
{
  EXPECT_EQ(AddressText::DisplayURL(QStringLiteral("tarvo://settings")),
            QStringLiteral("tarvo://settings"));
  EXPECT_EQ(AddressText::DisplayURL(QStringLiteral("Tarvo://help/")), QStringLiteral("Tarvo://help/"));
  EXPECT_EQ(AddressText::DisplayURL(QStringLiteral("https://www.example.cz/")),
            QStringLiteral("example.cz"));
}

TEST_F(AddressTextTest, SplitURL)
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
    const QList<TURLSegment> segments = AddressText::SplitURL(QString::fromUtf8(c.Text));
    // Stops the test on a different count, since the loop below indexes the expected list by the
    // length of the actual one.
    ASSERT_EQ(segments.size(), c.Expected.size()) << c.Text;
    for (qsizetype i = 0; i < segments.size(); ++i) {
      EXPECT_EQ(segments[i].Part, c.Expected[i].Part) << c.Text << " #" << i;
      EXPECT_EQ(segments[i].Text, c.Expected[i].Text) << c.Text << " #" << i;
    }
  }
}

} // namespace
