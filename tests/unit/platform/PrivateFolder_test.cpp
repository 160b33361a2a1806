/*
 * Checks the permissions of folders that Platform::MakePrivateFolder makes or finds, and that
 * TProfileLock makes the folders of its lock file private too. Missing folders get 0700, an
 * existing one that its group or others can write to is closed to 0700, and one they can only read
 * stays as it is. Parents that existed before keep their mode.
 */
#include "platform/uPlatform.h"
#include "platform/uProfileLock.h"
#include "support/FolderModes.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

TEST(PrivateFolder, MadeOrClosedToOthersLeavingLinksAndParentsAlone)
{
  TTestEnvironment environment;
  // The expected modes suppose a umask of 022, which turns 0777 into 0755 for folders and 0666
  // into 0644 for the file.
  TUsualUmask umask;
  const QString root = environment.Root() + u"/case";
  const QString target = root + u"/elsewhere";
  const struct {
    const char *Name;
    std::function<void()> Prepare; // under root; the folder asked for is root/f/g
    bool Result;
    int Mode;       // of root/f/g afterwards (-1: missing)
    int ParentMode; // of root/f afterwards
  } cases[] = {
      {"missing with its parent", [] {}, true, 0700, 0700},
      {"open to all", [&] { MakeFolderWithMode(root + u"/f/g", 0777); }, true, 0700, 0755},
      {"writable by its group", [&] { MakeFolderWithMode(root + u"/f/g", 0770); }, true, 0700, 0755},
      {"readable by others only", [&] { MakeFolderWithMode(root + u"/f/g", 0755); }, true, 0755, 0755},
      {"in a parent open to all", [&] { MakeFolderWithMode(root + u"/f", 0777); }, true, 0700, 0777},
      {"a link to a folder open to all",
       [&] {
         MakeFolderWithMode(target, 0777);
         MakeFolderWithMode(root + u"/f", 0755);
         QFile::link(target, root + u"/f/g");
       },
       true, 0777, 0755},
      {"a file",
       [&] {
         MakeFolderWithMode(root + u"/f", 0755);
         WriteFileBytes(root + u"/f/g", "x");
       },
       false, 0644, 0755},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Leftovers of the case before, such as f, the link or its target, would change the result, so
    // root is made anew.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    c.Prepare();
    EXPECT_EQ(Platform::MakePrivateFolder(root + u"/f/g"), c.Result);
    EXPECT_EQ(FileMode(root + u"/f/g"), c.Mode);
    EXPECT_EQ(FileMode(root + u"/f"), c.ParentMode);
    EXPECT_EQ(FileMode(root), 0755) << "above the missing ones nothing changes";
  }
}

TEST(PrivateFolder, ProfileLockMakesItsFolderPrivate)
{
  TTestEnvironment environment;
  TUsualUmask umask;
  const QString dorvex = environment.Root() + u"/Dorvex";
  const QString folder = dorvex + u"/Tarvo/Cache/Bank1";
  // Four levels are missing here, from Dorvex down to Bank1, and TryLock has to make them before
  // the lock file can exist.
  TProfileLock lock;
  ASSERT_TRUE(lock.TryLock(folder + u"/tarvo.lock"));
  for (const QString &made : QStringList{folder, dorvex + u"/Tarvo/Cache", dorvex})
    EXPECT_EQ(FileMode(made), 0700) << made.toStdString();
}
