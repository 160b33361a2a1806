#pragma once
#include <functional>

namespace Platform {
// Runs AHandler on the main thread when the process receives SIGTERM or SIGINT, so a desktop
// logout closes the program the normal way. Needs a running application object.
void InstallTerminationHandler(std::function<void()> AHandler);
} // namespace Platform
