/*
 * Moves a zoom factor along the table of levels, starting from the level nearest to it.
 */
#include "commands/uZoomLevels.h"

#include <cmath>
#include <iterator>

namespace ZoomLevels {

int NearestLevel(double AFactor)
{
  const double percent = AFactor * 100;
  int nearest = 0;
  for (int i = 1; i < int(std::size(Levels)); ++i)
    if (std::abs(Levels[i] - percent) < std::abs(Levels[nearest] - percent))
      nearest = i;
  return nearest;
}

double Step(double AFactor, int ADirection)
{
  if (ADirection == 0)
    return 1.0;
  // From 1.2 the nearest level is 125, so a step up gives 1.5; past either end AFactor comes back
  // unchanged.
  const int level = NearestLevel(AFactor) + (ADirection < 0 ? -1 : 1);
  if (level < 0 || level >= int(std::size(Levels)))
    return AFactor;
  return Levels[level] / 100.0;
}

} // namespace ZoomLevels
