/*
 * Checks a list of web origins kept in a text file: what survives a new run, what is read from the
 * file and what happens when it cannot be written.
 */
#include "app/uOriginList.h"

#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(OriginList, KeepsItsOriginsAcrossRuns)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("never.txt"));
  {
    // The block closes this list, so the next one can know the origins from the file alone. Adding
    // a.example twice succeeds both times but stores it once.
    TOriginList list(file);
    EXPECT_TRUE(list.Origins().isEmpty());
    EXPECT_TRUE(list.Add(QStringLiteral("https://a.example")));
    EXPECT_TRUE(list.Add(QStringLiteral("https://b.example:8443")));
    EXPECT_TRUE(list.Add(QStringLiteral("https://a.example")));
  }
  TOriginList again(file);
  EXPECT_EQ(again.Origins(), (QStringList{"https://a.example", "https://b.example:8443"}));
  EXPECT_TRUE(again.Remove(QStringLiteral("https://a.example")));
  // The list that removed the entry is still alive, so Remove itself must have updated the file.
  EXPECT_EQ(TOriginList(file).Origins(), QStringList{"https://b.example:8443"});
  // The sites a user chose for are the user's alone.
  EXPECT_EQ(FileMode(file), 0600);
}

TEST(OriginList, ReadsOnlyOriginsFromTheFile)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("never.txt"));
  // Blanks around an origin are trimmed; the path, the plain words, the repeat and the host with
  // capitals are dropped, leaving two.
  WriteFileBytes(file, "https://a.example\r\n\n  https://b.example  \nhttps://c.example/path\nnot an origin\n"
                       "https://a.example\nhttp://Upper.Example\n");
  EXPECT_EQ(TOriginList(file).Origins(), (QStringList{"https://a.example", "https://b.example"}));
}

TEST(OriginList, UnwritableFileKeepsTheOriginForThisRun)
{
  QTemporaryDir folder;
  TOriginList list(folder.filePath(QStringLiteral("missing/folder/never.txt")));
  EXPECT_FALSE(list.Add(QStringLiteral("https://a.example")));
  EXPECT_TRUE(list.Contains(QStringLiteral("https://a.example")));
}

} // namespace
