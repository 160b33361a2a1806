/*
 * Checks which maker addresses the program accepts from an environment variable. Each case sets
 * the variable, then compares the address in use and the refused one reported beside it.
 */
#include "app/AppConst.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(MakerAddress, OnlyHttpsOrThisMachineIsTakenFromTheEnvironment)
{
  TTestEnvironment environment;
  environment.Set("TARVO_MAKER_URL", "");
  // Read before the loop changes the variable, as it is the expected result of each refused case.
  const QString builtIn = AppConst::MakerBaseURL();
  ASSERT_TRUE(builtIn.startsWith(u"https://")) << builtIn.toStdString();

  // Plain http passes for loopback hosts alone, and the host is judged whole:
  // "127.0.0.1.maker.example" merely begins like one. An accepted address gains a missing final
  // slash, so "/Tarvo" becomes "/Tarvo/".
  const struct {
    const char *Given;
    const char *Taken; // nullptr: the built-in address
  } cases[] = {
      {"https://maker.example/Tarvo/", "https://maker.example/Tarvo/"},
      {"https://maker.example:8443/Tarvo", "https://maker.example:8443/Tarvo/"},
      {"http://127.0.0.1:8080/Tarvo/", "http://127.0.0.1:8080/Tarvo/"},
      {"http://127.8.9.10/Tarvo/", "http://127.8.9.10/Tarvo/"},
      {"http://localhost:8080/Tarvo/", "http://localhost:8080/Tarvo/"},
      {"http://[::1]:8080/Tarvo/", "http://[::1]:8080/Tarvo/"},
      {"http://maker.example/Tarvo/", nullptr},
      {"http://10.0.0.5/Tarvo/", nullptr},
      {"http://127.0.0.1.maker.example/Tarvo/", nullptr},
      {"http://localhost.maker.example/Tarvo/", nullptr},
      {"http://[::ffff:10.0.0.5]/Tarvo/", nullptr},
      {"ftp://127.0.0.1/Tarvo/", nullptr},
      {"file:///tmp/Tarvo/", nullptr},
      {"https:///Tarvo/", nullptr},
      {"maker.example/Tarvo/", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Given);
    environment.Set("TARVO_MAKER_URL", c.Given);
    EXPECT_EQ(AppConst::MakerBaseURL(), c.Taken ? QString::fromUtf8(c.Taken) : builtIn);
    // Named for the log when refused.
    EXPECT_EQ(AppConst::RefusedMakerURL(), c.Taken ? QString() : QString::fromUtf8(c.Given));
  }
}
