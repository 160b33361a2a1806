#pragma once

// The zoom steps of a page, in percent, the one table the menus, the popup and the keys step
// through: 25 % to 500 %, 100 % the seventh.
namespace ZoomLevels {

inline constexpr int Levels[] = {25, 33, 50, 67, 75, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};
inline constexpr double MinFactor = 0.25;
inline constexpr double MaxFactor = 5.0;

// The index of the level nearest to AFactor (1.0 = 100 %), the lower one on a tie.
int NearestLevel(double AFactor);
// The factor after one step from AFactor: ADirection -1 one level smaller, 1 one level larger
// (from the nearest level; at the end of the table it stays), 0 back to 100 %.
double Step(double AFactor, int ADirection);

} // namespace ZoomLevels
