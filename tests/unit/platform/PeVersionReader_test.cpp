/*
 * Checks that the file version is found in the resources of Windows executables, and that unusable
 * files end in an error text instead. TTestPeFile describes an image and Build turns it into
 * bytes, which FileVersionFromImage reads from memory. ReadFileVersion starts from a path and adds
 * a size limit. The damage test holds the result to exactly one of Found and a non-empty Error.
 */
#include "platform/uPeVersionReader.h"
#include "support/TestEnvironment.h"
#include "support/TestPeFile.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(PeVersionReader, FindsTheFileVersionInAnyLayout)
{
  struct TCase {
    const char *Name;
    TTestPeFile File;
    const char *Version;
  };
  const auto file = [](const char *AVersion) {
    TTestPeFile pe;
    pe.FileVersion = QString::fromUtf8(AVersion);
    return pe;
  };
  TCase cases[] = {
      {"32-bit", file("2.4.30.1"), "2.4.30.1"},
      {"64-bit", file("2.4.5.117"), "2.4.5.117"},
      {"English table", file("2.4.30.0"), "2.4.30.0"},
      {"translation block first", file("2.4.6"), "2.4.6"},
      {"no other strings", file("1.0"), "1.0"},
      {"blanks around", file(" 3.1.0.0 "), "3.1.0.0"},
  };
  // These lines pick cases by position, so a case inserted above them shifts what they change.
  // Cases 0 and 5 differ from the builder's defaults only in their version.
  cases[1].File.Pe32Plus = true;
  cases[2].File.Language = QStringLiteral("04090000");
  cases[3].File.VarFileInfoFirst = true;
  cases[4].File.OtherStrings.clear();
  for (const TCase &c : cases) {
    const TPeVersionReader::TResult result = TPeVersionReader::FileVersionFromImage(c.File.Build());
    EXPECT_TRUE(result.Found) << c.Name << ": " << result.Error.toStdString();
    EXPECT_EQ(result.FileVersion, QString::fromUtf8(c.Version)) << c.Name;
  }
}

TEST(PeVersionReader, FilesWithoutAVersionAreErrors)
{
  TTestPeFile noVersion;
  TTestPeFile noResources;
  noResources.FileVersion = QStringLiteral("1.2.3.4");
  noResources.WithResources = false;
  TTestPeFile empty;
  // An empty but non-null string, which sets this case apart from noVersion, where FileVersion is
  // left alone.
  empty.FileVersion = QStringLiteral("");
  // The text begins with the MZ signature but has only 16 bytes, less than the 64 of a DOS header.
  // The ELF literal is split after \x7F because E is a hex digit and would join the escape.
  const struct {
    const char *Name;
    QByteArray Image;
  } cases[] = {
      {"no FileVersion string", noVersion.Build()},
      {"no resources", noResources.Build()},
      {"empty FileVersion", empty.Build()},
      {"empty file", QByteArray()},
      {"text file", QByteArray("MZ is not enough")},
      {"ELF file", QByteArray("\x7F" "ELF\x02\x01\x01", 7) + QByteArray(120, '\0')},
  };
  for (const auto &c : cases) {
    const TPeVersionReader::TResult result = TPeVersionReader::FileVersionFromImage(c.Image);
    EXPECT_FALSE(result.Found) << c.Name;
    EXPECT_FALSE(result.Error.isEmpty()) << c.Name;
  }
}

// Every shorter copy of a good file, and every single byte of it turned to 0xFF or 0x00, is read
// without a read outside the data (the sanitizer builds see any); a truncated one is an error.
TEST(PeVersionReader, TruncatedAndDamagedFilesNeverReadOutside)
{
  TTestPeFile pe;
  pe.FileVersion = QStringLiteral("2.4.30.1");
  const QByteArray image = pe.Build();
  // Stops one short of the full image, so even a copy lacking only its last byte has to fail.
  for (qsizetype size = 0; size < image.size(); ++size)
    EXPECT_FALSE(TPeVersionReader::FileVersionFromImage(image.left(size)).Found) << "size " << size;
  for (qsizetype at = 0; at < image.size(); ++at)
    for (const char value : {'\xFF', '\0'}) {
      QByteArray damaged = image;
      damaged[at] = value;
      const TPeVersionReader::TResult result = TPeVersionReader::FileVersionFromImage(damaged);
      // The changed byte may be one the reader does not need, or may already have had that value,
      // so a version can still be found.
      EXPECT_TRUE(result.Found != !result.Error.isEmpty()) << "byte " << at;
    }
}

TEST(PeVersionReader, ReadsFilesUpToTheSizeLimit)
{
  TTestEnvironment environment;
  TTestPeFile pe;
  pe.FileVersion = QStringLiteral("2.4.5.118");
  const QString good = environment.Root() + u"/VRX-Uctenky.exe";
  WriteFileBytes(good, pe.Build());
  EXPECT_EQ(TPeVersionReader::ReadFileVersion(good).FileVersion, QStringLiteral("2.4.5.118"));

  // The same file grown past the limit (sparse, so cheap) is refused unread.
  const QString huge = environment.Root() + u"/huge.exe";
  // A valid image, so without the size check its version would be found.
  WriteFileBytes(huge, pe.Build());
  QFile file(huge);
  ASSERT_TRUE(file.resize(TPeVersionReader::MaxFileSize + 1));
  const TPeVersionReader::TResult tooLarge = TPeVersionReader::ReadFileVersion(huge);
  EXPECT_FALSE(tooLarge.Found);
  EXPECT_TRUE(tooLarge.Error.contains(u"larger")) << tooLarge.Error.toStdString();

  const TPeVersionReader::TResult missing = TPeVersionReader::ReadFileVersion(environment.Root() + u"/none.exe");
  EXPECT_FALSE(missing.Found);
  EXPECT_FALSE(missing.Error.isEmpty());
}
