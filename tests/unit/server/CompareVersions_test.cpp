#include "app/uCommon.h"

#include <gtest/gtest.h>

TEST(CompareVersions, FirstFourPartsCompareAsNumbers)
{
  const struct {
    const char *A;
    const char *B;
    int Expected;
  } cases[] = {
      {"1.2.3", "1.2.3", 0},
      {"1.2.3.1", "1.2.3", 1},      // the fourth part counts
      {"1.2.3", "1.2.3.1", -1},
      {"1.2.3.0", "1.2.3", 0},      // a missing part is 0
      {"1.10.0", "1.9.9", 1},       // numbers, not text
      {"1.9.9", "1.10.0", -1},
      {"1.2.x", "1.2.0", 0},        // a part that is no number is 0
      {"1.2.x", "1.2.1", -1},
      {"1.2.3.4.9", "1.2.3.4.1", 0}, // a fifth part is never looked at
      {"2", "1.99.99.99", 1},
      {"", "0.0.0.0", 0},
      {"1..3", "1.0.3", 0},         // empty parts are kept and count as 0
      {"01.002", "1.2", 0},
      {"1.-1", "1.0", -1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CompareVersions(QString::fromUtf8(c.A), QString::fromUtf8(c.B)), c.Expected)
        << c.A << " vs " << c.B;
}
