#include "platform/uLazyLibrary.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

#define ZLIB_FUNCTIONS(F) F(zlibVersion) F(crc32)
TARVO_LAZY_FUNCTIONS(TZlibFunctions, ZLIB_FUNCTIONS)
TARVO_LAZY_FUNCTIONS(TMissingFunctions, ZLIB_FUNCTIONS)

// zlib: in every process of the program already, so the tests load nothing new.
TEST(LazyLibrary, BindsTheExportsAndNamesWhatIsMissing)
{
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

TEST(LazyLibrary, AStructOfFunctionsIsBoundOnceOrNotAtAll)
{
  QString error;
  const TZlibFunctions *zlib = TLazyLibrary::Functions<TZlibFunctions>(QStringLiteral("z"), 1, error);
  ASSERT_NE(zlib, nullptr) << qPrintable(error);
  EXPECT_STREQ(zlib->zlibVersion(), ZLIB_VERSION);
  const Bytef text[] = {'a', 'b', 'c'};
  EXPECT_EQ(zlib->crc32(0, text, 3), 0x352441C2u);
  EXPECT_EQ(TLazyLibrary::Functions<TZlibFunctions>(QStringLiteral("z"), 1, error), zlib);

  EXPECT_EQ(TLazyLibrary::Functions<TMissingFunctions>(QStringLiteral("tarvo-no-such-library"), 7, error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

} // namespace
