/*
 * Checks the rules behind a tab's security state on plain tables, without a browser. Two static
 * questions come first, whether a request is mixed content and which kinds of resource are active;
 * then a TPageSecurity object is taken through a completed and a failed navigation.
 */
#include "browser/uPageSecurity.h"

#include <gtest/gtest.h>

namespace {

TEST(PageSecurity, MixedRequests)
{
  // The whole scheme is compared, without regard to letter case: "httpx" is not http although it
  // begins with it, and ws is not counted. A page that is not https has no mixed requests.
  const struct {
    const char *Page;
    const char *Request;
    bool Mixed;
  } cases[] = {
      {"https://a.cz/", "http://b.cz/i.png", true},
      {"HTTPS://a.cz/", "HTTP://b.cz/i.png", true},
      {"https://a.cz/", "https://b.cz/i.png", false},
      {"http://a.cz/", "http://b.cz/i.png", false},
      {"https://a.cz/", "ws://b.cz/", false},
      {"https://a.cz/", "httpx://b.cz/", false},
      {"", "http://b.cz/", false},
      {"about:blank", "http://b.cz/", false},
  };
  for (const auto &test : cases)
    EXPECT_EQ(TPageSecurity::IsMixedRequest(QString::fromUtf8(test.Page), QString::fromUtf8(test.Request)),
              test.Mixed)
        << test.Page << " " << test.Request;
}

TEST(PageSecurity, ActiveKinds)
{
  // Walks the enumeration by number, so a kind added between the two ends is expected to be
  // inactive until it is listed here.
  for (int kind = wrkAll; kind <= wrkOther; ++kind) {
    const bool active = kind == wrkDocument || kind == wrkStylesheet || kind == wrkScript ||
                        kind == wrkXmlHttpRequest || kind == wrkFetch || kind == wrkEventSource ||
                        kind == wrkWebSocket;
    EXPECT_EQ(TPageSecurity::IsActiveKind(TWebResourceKind(kind)), active) << kind;
  }
}

TEST(PageSecurity, NavigationOutcome)
{
  const struct {
    const char *URL;
    TPageSecurityState State;
    bool Guard;
  } cases[] = {
      {"https://a.cz/", pssSecure, false},       {"HTTPS://A.CZ/", pssSecure, false},
      {"http://a.cz/", pssInsecure, true},       {"Http://a.cz/", pssInsecure, true},
      {"edge://history/", pssInsecure, false},   {"about:blank", pssInsecure, false},
      {"file:///tmp/a.pdf", pssInsecure, false},
  };
  for (const auto &test : cases) {
    // A new object for each address, since the state must start as unknown.
    TPageSecurity security;
    int announced = 0;
    security.OnChanged = [&announced]() { ++announced; };
    EXPECT_EQ(security.State(), pssUnknown);
    EXPECT_EQ(security.NavigationCompleted(QString::fromUtf8(test.URL)), test.Guard) << test.URL;
    EXPECT_EQ(security.State(), test.State) << test.URL;
    EXPECT_EQ(security.HttpFormInjected(), test.Guard) << test.URL;
    EXPECT_EQ(announced, 0) << "the tab announces completions itself";
    // Unlike a completion, a failure is announced by the object itself.
    security.NavigationFailed();
    EXPECT_EQ(security.State(), pssCertError);
    EXPECT_EQ(announced, 1);
  }
}

} // namespace
