#pragma once
#include <optional>

namespace Platform {

// Whether the window system composes the windows, so that window opacity and translucent windows
// show as meant. Without it (a bare X server such as Xvfb, an X desktop with compositing switched
// off) a translucent window comes out black, so popups stay opaque and do not fade. X11 asks
// whether a compositing manager owns the screen's _NET_WM_CM_S<n> selection, anew at every call:
// one can start or stop while the program runs. Wayland and the other desktop systems always
// compose; the offscreen platform shows no window, so nothing there can come out black.
bool HasCompositor();

// Fixes the answer for tests; std::nullopt asks the window system again.
void OverrideCompositor(std::optional<bool> AState);

} // namespace Platform
