/*
 * Checks what the program learns at its start: the bank number and the start address from the
 * arguments, and the launch mode from marker files beside the executable. The argument tests are
 * plain text tables. The mode tests work on real files below the root of a TTestEnvironment, and
 * the last one runs writing and detection as a pair, because the markers written in one run decide
 * the mode of the next.
 */
#include "app/uAppParams.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// Puts a program path in front, as in a real argument list, because the parsers leave the first
// element out.
QStringList Args(std::initializer_list<const char *> AArguments)
{
  QStringList result{QStringLiteral("/opt/tarvo/tarvo")};
  for (const char *arg : AArguments)
    result << QString::fromUtf8(arg);
  return result;
}
} // namespace

TEST(CommandLine, Bank)
{
  // The prefix matches in any letter case, and a value that is missing or not a number gives 0. A
  // later BANK:0 does not override an earlier BANK:1.
  const struct {
    QStringList Arguments;
    int Bank;
  } cases[] = {
      {Args({}), 0},
      {Args({"bank:1"}), 1},
      {Args({"BANK:x"}), 0},
      {Args({"BANK:1", "BANK:0"}), 1},
      {Args({"--url=https://a", "Bank:7"}), 7},
      {Args({"BANK:"}), 0},
      {QStringList{QStringLiteral("BANK:1")}, 0}, // the program's own path is not an argument
  };
  for (const auto &c : cases)
    EXPECT_EQ(AppParams::ParseBank(c.Arguments), c.Bank) << c.Arguments.join(u' ').toStdString();
}

TEST(CommandLine, StartAddress)
{
  // The value stands behind "=" or, without one, in the next argument; a lone --url at the end
  // gives an empty address. The first match wins, so "--Url=x" beats "--url=y". An option needs
  // only to begin with --url, which is why "--urlfoo" followed by "z" yields "z".
  const struct {
    QStringList Arguments;
    const char *URL;
  } cases[] = {
      {Args({"--url=https://a/b"}), "https://a/b"},
      {Args({"--URL", "https://a/b"}), "https://a/b"},
      {Args({"--url"}), ""},
      {Args({"BANK:1", "--Url=x", "--url=y"}), "x"},
      {Args({"--urlfoo", "z"}), "z"},
      {Args({"x", "y"}), ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AppParams::ParseURLParam(c.Arguments), QString::fromUtf8(c.URL))
        << c.Arguments.join(u' ').toStdString();
}

TEST(CommandLine, AddressCleaning)
{
  const struct {
    const char *In;
    const char *Out;
  } cases[] = {
      {"'host/page'", "https://host/page"},
      {"  \"'istp.cz'\"  ", "https://istp.cz"},
      {"about:blank", "about:blank"},
      {"file:///tmp/a.pdf", "file:///tmp/a.pdf"},
      {"HTTP://A.CZ", "HTTP://A.CZ"},
      {"tarvo://settings", "tarvo://settings"},
      {"edge://history/", "edge://history/"},
      {"file://host/x", "https://file://host/x"},
      {"  ", ""},
      {"\"\"", ""},
      // Quotes that belong to the address arrive intact.
      {"https://a.cz/?q=\"", "https://a.cz/?q=\""},
      {"https://a.cz/it's'", "https://a.cz/it's'"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(AppParams::CleanStartURL(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST(LaunchMode, MarkerFilesNextToTheExecutable)
{
  TTestEnvironment environment;
  // The executable itself is not created here; detection needs only its path to find the markers.
  const QString exe = environment.Root() + u"/tarvo";
  // With the .kelm and .vant markers both present, .vant decides. No marker at all means the same
  // mode as .tarvo.
  const struct {
    QStringList Markers;
    TLaunchMode Mode;
    const char *WindowClass;
    const char *Status;
  } cases[] = {
      {{}, lmTarvo, "TfrmTarvo", ""},
      {{QStringLiteral(".tarvo")}, lmTarvo, "TfrmTarvo", ""},
      {{QStringLiteral(".kelm")}, lmKelm, "TfrmKelmar", "  Spuštěno v módu Kelmar"},
      {{QStringLiteral(".vant")}, lmVant, "TfrmVantry", "  Spuštěno v módu Vantry"},
      {{QStringLiteral(".kelm"), QStringLiteral(".vant")}, lmVant, "TfrmVantry", "  Spuštěno v módu Vantry"},
  };
  for (const auto &c : cases) {
    // Clears what the previous row left, as the rows share one folder; QFile::remove on a missing
    // file merely returns false.
    for (const char *ext : {".tarvo", ".kelm", ".vant"})
      QFile::remove(exe + QString::fromUtf8(ext));
    for (const QString &marker : c.Markers)
      WriteFileBytes(exe + marker, "");
    const TLaunchMode mode = AppParams::DetectLaunchMode(exe);
    EXPECT_EQ(mode, c.Mode);
    EXPECT_EQ(AppParams::WindowClassName(mode), QString::fromUtf8(c.WindowClass));
    EXPECT_EQ(AppParams::LaunchModeStatusText(mode), QString::fromUtf8(c.Status));
  }
  // An extension of the executable is replaced, not kept.
  WriteFileBytes(environment.Root() + u"/browser.kelm", "");
  EXPECT_EQ(AppParams::DetectLaunchMode(environment.Root() + u"/browser.exe"), lmKelm);
}

TEST(LaunchMode, WrittenMarkersAreReadBackAtTheNextStart)
{
  TTestEnvironment environment;
  const QString folder = environment.Root() + u"/bin";
  QDir().mkpath(folder);
  const QString exe = folder + u"/tarvo.exe";
  // Lists the folder anew at each call, sorted by name so that the comparison does not depend on
  // the order of the file system.
  const auto markers = [&folder]() { return QDir(folder).entryList(QDir::Files, QDir::Name); };
  // The rows build on each other: each one starts with the marker of the row before, so "vant"
  // after "kelm" also proves that the old marker is removed. An empty or unknown word such as
  // "../x" succeeds and leaves the folder without markers, just like "tarvo".
  const struct {
    const char *Word;
    QStringList Files;
    TLaunchMode Mode;
  } cases[] = {
      {"kelm", {QStringLiteral("tarvo.kelm")}, lmKelm},
      {"vant", {QStringLiteral("tarvo.vant")}, lmVant},
      {"tarvo", {}, lmTarvo},
      {"kelm", {QStringLiteral("tarvo.kelm")}, lmKelm},
      {"", {}, lmTarvo},
      {"../x", {}, lmTarvo},
  };
  // A stray marker of the old kind goes too.
  WriteFileBytes(folder + u"/tarvo.tarvo", "tarvo");
  for (const auto &c : cases) {
    QString error;
    EXPECT_TRUE(AppParams::WriteLaunchModeMarkers(exe, QString::fromUtf8(c.Word), &error)) << error.toStdString();
    EXPECT_EQ(markers(), c.Files) << c.Word;
    EXPECT_EQ(AppParams::DetectLaunchMode(exe), c.Mode) << c.Word;
    for (const QString &file : c.Files)
      EXPECT_EQ(ReadFileBytes(folder + u'/' + file), QByteArray(c.Word)) << "no byte-order mark";
  }

  // A marker that cannot be deleted (here a folder in its place, which fails for root as well as
  // a read-only program folder does for a user) is reported.
  QDir().mkpath(folder + u"/tarvo.vant/x");
  // The blocking folder has a subfolder inside, so removing it as an empty folder would fail too.
  QString error;
  EXPECT_FALSE(AppParams::WriteLaunchModeMarkers(exe, QStringLiteral("kelm"), &error));
  EXPECT_TRUE(error.contains(u"tarvo.vant")) << error.toStdString();
  // The word "tarvo" leaves no marker behind, so this failure comes from the deletion alone.
  EXPECT_FALSE(AppParams::WriteLaunchModeMarkers(exe, QStringLiteral("tarvo"), &error));
}
