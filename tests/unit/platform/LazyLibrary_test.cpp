#include "platform/uLazyLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

TEST(LazyLibrary, BindsTheExportsAndNamesWhatIsMissing)
{
  // zlib: in every process of the program already, so the test loads nothing new.
  TLazyLibrary present(QStringLiteral("z"), 1);
  ASSERT_TRUE(present.IsLoaded()) << qPrintable(present.Error());
  const auto version = present.Function<decltype(&::zlibVersion)>("zlibVersion");
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), ZLIB_VERSION);

  EXPECT_EQ(present.Function<void (*)()>("tarvo_no_such_function"), nullptr);
  EXPECT_FALSE(present.IsLoaded());
  EXPECT_TRUE(present.Error().contains(u"tarvo_no_such_function")) << qPrintable(present.Error());

  TLazyLibrary missing(QStringLiteral("tarvo-no-such-library"), 7);
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_FALSE(missing.Error().isEmpty());
  EXPECT_EQ(missing.Function<decltype(&::zlibVersion)>("zlibVersion"), nullptr);
}

} // namespace
