#include "commands/uZoomLevels.h"

#include <gtest/gtest.h>

namespace {

struct TStepCase {
  double Factor;
  int Direction;
  double Expected;
};

class ZoomStepTest : public testing::TestWithParam<TStepCase> {};

TEST_P(ZoomStepTest, StepsFromTheNearestLevel)
{
  const TStepCase &c = GetParam();
  EXPECT_DOUBLE_EQ(ZoomLevels::SteppedFactor(c.Factor, c.Direction), c.Expected)
      << c.Factor << " by " << c.Direction;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ZoomStepTest,
    testing::Values(TStepCase{1.0, 1, 1.1}, TStepCase{1.1, 1, 1.25}, TStepCase{1.0, -1, 0.9},
                    // Ends: a further step keeps the end level.
                    TStepCase{5.0, 1, 5.0}, TStepCase{0.25, -1, 0.25}, TStepCase{4.0, 1, 5.0},
                    TStepCase{0.33, -1, 0.25},
                    // Reset from anywhere.
                    TStepCase{1.75, 0, 1.0}, TStepCase{0.8, 0, 1.0},
                    // Off the list (Ctrl and the wheel): 80 % is nearest to 75 %.
                    TStepCase{0.8, 1, 0.9}, TStepCase{0.8, -1, 0.67},
                    // A tie between 100 % and 110 % stays on the lower level.
                    TStepCase{1.05, 1, 1.1}, TStepCase{1.05, -1, 0.9},
                    // The engine's own wheel steps land between levels too.
                    TStepCase{1.2, 1, 1.5}, TStepCase{2.2, -1, 1.75}));

TEST(ZoomLevels, SixteenLevelsWithOneHundredSeventh)
{
  ASSERT_EQ(ZoomLevels::Percents.size(), 16u);
  EXPECT_EQ(ZoomLevels::Percents[6], 100);
  EXPECT_EQ(ZoomLevels::Percents.front(), 25);
  EXPECT_EQ(ZoomLevels::Percents.back(), 500);
}

TEST(ZoomLevels, NearestLevelPrefersTheLowerOnATie)
{
  EXPECT_EQ(ZoomLevels::Percents[ZoomLevels::NearestLevel(0.29)], 25);
  EXPECT_EQ(ZoomLevels::Percents[ZoomLevels::NearestLevel(0.8)], 75);
  EXPECT_EQ(ZoomLevels::Percents[ZoomLevels::NearestLevel(0.825)], 75);
  EXPECT_EQ(ZoomLevels::Percents[ZoomLevels::NearestLevel(4.5)], 400);
  EXPECT_EQ(ZoomLevels::Percents[ZoomLevels::NearestLevel(9.0)], 500);
}

TEST(ZoomLevels, ButtonsDisableOnlyAtTheEnds)
{
  EXPECT_FALSE(ZoomLevels::CanZoomOut(0.25));
  EXPECT_TRUE(ZoomLevels::CanZoomOut(0.33));
  EXPECT_FALSE(ZoomLevels::CanZoomIn(5.0));
  EXPECT_TRUE(ZoomLevels::CanZoomIn(4.0));
}

} // namespace
