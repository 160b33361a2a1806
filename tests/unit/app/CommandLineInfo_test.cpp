/*
 * Checks when the command line asks for a text instead of a normal start, and what that text says.
 * CommandLineInfo::Answer() returns an optional string: no value means the program should start, a
 * value is the help or the version to print. The first test decides between the three outcomes,
 * the second looks at the content of the help.
 */
#include "app/uCommandLineInfo.h"

#include <gtest/gtest.h>

namespace {
// The program path is a parameter because some rows put an option in its place, and because the
// help prints its name.
QStringList Args(const char *AProgram, std::initializer_list<const char *> AArguments)
{
  QStringList result{QString::fromUtf8(AProgram)};
  for (const char *arg : AArguments)
    result << QString::fromUtf8(arg);
  return result;
}

enum class TAnswer { Start, Help, Version };
} // namespace

TEST(CommandLineInfo, HelpOrVersionOnlyForTheExactOptionAfterTheProgramPath)
{
  const struct {
    QStringList Arguments;
    TAnswer Expected;
  } cases[] = {
      {Args("/usr/bin/tarvo", {}), TAnswer::Start},
      {Args("/usr/bin/tarvo", {"--help"}), TAnswer::Help},
      {Args("/usr/bin/tarvo", {"-h"}), TAnswer::Help},
      {Args("/usr/bin/tarvo", {"--version"}), TAnswer::Version},
      {Args("/usr/bin/tarvo", {"BANK:1", "--version"}), TAnswer::Version},
      {Args("/usr/bin/tarvo", {"--version", "--help"}), TAnswer::Version}, // the first one counts
      {Args("/usr/bin/tarvo", {"--help", "--version"}), TAnswer::Help},
      {Args("/usr/bin/tarvo", {"--url=--help"}), TAnswer::Start}, // part of an address
      {Args("/usr/bin/tarvo", {"--HELP"}), TAnswer::Start},
      {Args("/usr/bin/tarvo", {"--versions"}), TAnswer::Start},
      {Args("/usr/bin/tarvo", {"-v"}), TAnswer::Start},
      {Args("--help", {}), TAnswer::Start}, // the program's own path is not an argument
      {Args("--version", {"BANK:2"}), TAnswer::Start},
  };
  for (const auto &c : cases) {
    // Adds the arguments to each failure message in this round, including those from the ASSERT
    // below.
    SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
    const std::optional<QString> answer = CommandLineInfo::Answer(c.Arguments);
    switch (c.Expected) {
    case TAnswer::Start:
      EXPECT_FALSE(answer.has_value());
      break;
    case TAnswer::Help:
      // Has to stop the test, since dereferencing an empty optional on the next line is undefined.
      ASSERT_TRUE(answer.has_value());
      EXPECT_TRUE(answer->startsWith(u"Použití: tarvo [BANK:<číslo>] [--url=<adresa>]\n")) << answer->toStdString();
      break;
    case TAnswer::Version:
      // Comparing an optional with a plain string is valid even when it is empty; it then simply
      // counts as unequal, so no check is needed first.
      EXPECT_EQ(answer, CommandLineInfo::VersionText() + u'\n');
      break;
    }
  }
}

TEST(CommandLineInfo, HelpNamesTheProgramAsItWasCalledAndEveryOption)
{
  // Only the last part of the path appears in the help: /opt/x/tarvo-test becomes tarvo-test.
  const std::optional<QString> help = CommandLineInfo::Answer(Args("/opt/x/tarvo-test", {"--help"}));
  ASSERT_TRUE(help.has_value());
  EXPECT_TRUE(help->startsWith(u"Použití: tarvo-test ")) << help->toStdString();
  for (const char *option : {"BANK:<číslo>", "--url=<adresa>", "-h, --help", "--version"})
    EXPECT_TRUE(help->contains(QString::fromUtf8(option))) << option;
  EXPECT_TRUE(help->endsWith(u'\n'));
}
