// Every end-to-end test process on an X server of its own: ctest runs them side by side, and keys
// typed into one program must not land in another's window.
#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TPrivateDisplayEnvironment : public testing::Environment {
public:
  void SetUp() override
  {
    if (TProgramRunner::HasDisplay())
      FDisplay = std::make_unique<TPrivateDisplay>();
  }
  void TearDown() override { FDisplay.reset(); }

private:
  std::unique_ptr<TPrivateDisplay> FDisplay;
};

[[maybe_unused]] testing::Environment *const Registered =
    testing::AddGlobalTestEnvironment(new TPrivateDisplayEnvironment);

} // namespace
