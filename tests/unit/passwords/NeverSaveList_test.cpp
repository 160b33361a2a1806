#include "passwords/uNeverSaveList.h"

#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(NeverSaveList, KeepsItsOriginsAcrossRuns)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("never.txt"));
  {
    TNeverSaveList list(file);
    EXPECT_TRUE(list.Origins().isEmpty());
    EXPECT_TRUE(list.Add(QStringLiteral("https://a.example")));
    EXPECT_TRUE(list.Add(QStringLiteral("https://b.example:8443")));
    EXPECT_TRUE(list.Add(QStringLiteral("https://a.example")));
  }
  TNeverSaveList again(file);
  EXPECT_EQ(again.Origins(), (QStringList{"https://a.example", "https://b.example:8443"}));
  EXPECT_TRUE(again.Remove(QStringLiteral("https://a.example")));
  EXPECT_EQ(TNeverSaveList(file).Origins(), QStringList{"https://b.example:8443"});
}

TEST(NeverSaveList, ReadsOnlyOriginsFromTheFile)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("never.txt"));
  WriteFileBytes(file, "https://a.example\r\n\n  https://b.example  \nhttps://c.example/path\nnot an origin\n"
                       "https://a.example\nhttp://Upper.Example\n");
  EXPECT_EQ(TNeverSaveList(file).Origins(), (QStringList{"https://a.example", "https://b.example"}));
}

TEST(NeverSaveList, UnwritableFileKeepsTheOriginForThisRun)
{
  QTemporaryDir folder;
  TNeverSaveList list(folder.filePath(QStringLiteral("missing/folder/never.txt")));
  EXPECT_FALSE(list.Add(QStringLiteral("https://a.example")));
  EXPECT_TRUE(list.Contains(QStringLiteral("https://a.example")));
}

} // namespace
