#include "commands/uZoomLevels.h"

#include <cmath>

namespace ZoomLevels {

namespace {
constexpr int DefaultLevel = 6; // 100 %
double Factor(int ALevel) { return Percents[ALevel] / 100.0; }
} // namespace

int NearestLevel(double AFactor)
{
  int nearest = 0;
  for (int level = 1; level < int(Percents.size()); ++level)
    // Strictly closer only: on a tie the lower level stays.
    if (std::abs(Factor(level) - AFactor) < std::abs(Factor(nearest) - AFactor) - 1e-9)
      nearest = level;
  return nearest;
}

double SteppedFactor(double AFactor, int ADirection)
{
  if (ADirection == 0)
    return Factor(DefaultLevel);
  const int level = NearestLevel(AFactor) + (ADirection < 0 ? -1 : 1);
  if (level < 0)
    return Factor(0);
  if (level >= int(Percents.size()))
    return Factor(int(Percents.size()) - 1);
  return Factor(level);
}

bool CanZoomOut(double AFactor) { return AFactor > MinFactor + 1e-9; }
bool CanZoomIn(double AFactor) { return AFactor < MaxFactor - 1e-9; }

} // namespace ZoomLevels
