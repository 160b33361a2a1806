#pragma once
#include <array>

// The zoom steps of a page, shared by every place that zooms (the zoom popup, the main menu's
// zoom row). A browser's current level is the level nearest to its factor, so a factor set
// elsewhere (Ctrl and the mouse wheel) steps on from the level closest to it.
namespace ZoomLevels {

inline constexpr std::array<int, 16> Percents = {25,  33,  50,  67,  75,  90,  100, 110,
                                                 125, 150, 175, 200, 250, 300, 400, 500};
inline constexpr double MinFactor = 0.25;
inline constexpr double MaxFactor = 5.0;

// Index into Percents of the level nearest to AFactor (1.0 = 100 %), the lower one on a tie.
int NearestLevel(double AFactor);

// The factor after a step from AFactor: ADirection -1 one level smaller, 1 one level larger, 0
// back to 100 %. At either end a step further keeps the end level.
double SteppedFactor(double AFactor, int ADirection);

// Whether a step down or up can still change the factor (the zoom buttons' enabling).
bool CanZoomOut(double AFactor);
bool CanZoomIn(double AFactor);

} // namespace ZoomLevels
