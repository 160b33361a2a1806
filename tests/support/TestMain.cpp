/*
 * Fills in environment defaults and runs the GoogleTest tests under one QApplication, which reads
 * the platform name when it is constructed, so the defaults have to come first.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// A value given from outside wins; an empty one counts as missing.
void DefaultEnvironment(const char *AName, const char *AValue)
{
  if (qEnvironmentVariableIsEmpty(AName))
    qputenv(AName, AValue);
}
} // namespace

int main(int argc, char **argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  // Headless, no outbound connections, and the engine's sandbox off when running as root.
  DefaultEnvironment("QT_QPA_PLATFORM", "offscreen");
  DefaultEnvironment("QTWEBENGINE_CHROMIUM_FLAGS",
                     "--disable-gpu --disable-background-networking --disable-component-update");
  DefaultEnvironment("TARVO_PUBLIC_IP_URL", "http://127.0.0.1:9/");
  if (::geteuid() == 0)
    DefaultEnvironment("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
