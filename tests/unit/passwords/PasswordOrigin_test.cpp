#include "app/uOriginList.h"
#include "passwords/uPasswordOrigin.h"

#include <gtest/gtest.h>

namespace {

struct TOriginCase {
  const char *URL;
  const char *Origin; // "" when the address has none
  bool Eligible;
};

// Origins are the key of saved passwords: the same site under another spelling must give the same
// key, and another port or scheme another one.
const TOriginCase OriginCases[] = {
    {"https://Bank.Example/login?next=/", "https://bank.example", true},
    {"https://bank.example:443/a", "https://bank.example", true},
    {"https://bank.example:8443/a", "https://bank.example:8443", true},
    {"HTTPS://bank.example", "https://bank.example", true},
    {"http://bank.example/login", "http://bank.example", false},
    {"http://127.0.0.1:8080/login", "http://127.0.0.1:8080", true},
    {"http://127.8.9.1/", "http://127.8.9.1", true},
    {"http://localhost:3000/", "http://localhost:3000", true},
    {"http://app.localhost/", "http://app.localhost", true},
    {"http://[::1]:8080/x", "http://[::1]:8080", true},
    {"http://localhost.example/", "http://localhost.example", false},
    {"http://128.0.0.1/", "http://128.0.0.1", false},
    {"https://user:secret@bank.example/", "https://bank.example", true},
    {"ftp://bank.example/", "", false},
    {"file:///home/user/login.html", "", false},
    {"tarvo://settings", "", false},
    {"about:blank", "", false},
    {"", "", false},
    {"data:text/html,<form>", "", false},
};

TEST(PasswordOrigin, OriginAndEligibilityOfAddresses)
{
  for (const TOriginCase &c : OriginCases) {
    SCOPED_TRACE(c.URL);
    EXPECT_EQ(TOriginList::OriginOf(QString::fromLatin1(c.URL)), QString::fromLatin1(c.Origin));
    EXPECT_EQ(PasswordOrigin::IsEligible(QString::fromLatin1(c.URL)), c.Eligible);
  }
}

TEST(PasswordOrigin, HostForTheUser)
{
  EXPECT_EQ(PasswordOrigin::Host(QStringLiteral("https://bank.example:8443")), QStringLiteral("bank.example"));
  EXPECT_EQ(PasswordOrigin::Host(QStringLiteral("http://[::1]:8080")), QStringLiteral("::1"));
}

} // namespace
