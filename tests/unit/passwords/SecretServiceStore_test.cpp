#include "passwords/uSecretServiceStore.h"

#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Without a session bus there is no secret service: every call says so, and nothing blocks.
TEST(SecretServiceStore, WithoutASessionBusEveryCallSaysTheServiceIsMissing)
{
  TTestEnvironment environment;
  environment.Set("DBUS_SESSION_BUS_ADDRESS", (u"unix:path=" + environment.Root() + u"/no-bus").toUtf8());
  TSecretServiceStore store(0);
  std::optional<TPasswordStoreResult> saved, found, listed, removed;
  store.Save({QStringLiteral("https://a.example"), QStringLiteral("bob"), QStringLiteral("pw")},
             [&](TPasswordStoreResult result) { saved = result; });
  store.Find(QStringLiteral("https://a.example"),
             [&](TPasswordStoreResult result, const QList<TSavedLogin> &) { found = result; });
  store.List([&](TPasswordStoreResult result, const QList<TSavedLogin> &) { listed = result; });
  store.Remove(QStringLiteral("https://a.example"), QStringLiteral("bob"),
               [&](TPasswordStoreResult result) { removed = result; });
  ASSERT_TRUE(WaitUntil([&]() { return saved && found && listed && removed; }, 30000));
  for (const auto &result : {saved, found, listed, removed})
    EXPECT_EQ(*result, psrUnavailable);
}

} // namespace
