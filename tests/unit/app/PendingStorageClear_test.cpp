/*
 * Checks that site data marked for clearing is deleted at the next start. A profile is filled with
 * storage folders, files to keep and links; RunPending is called without the mark, then Mark and
 * RunPending in that order.
 */
#include "app/uPendingStorageClear.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

TEST(PendingStorageClear, MarkedSiteDataGoesAtTheNextStartAndNothingElse)
{
  TTestEnvironment environment;
  const QString profile = environment.Root() + u"/Cache/Bank1";
  const QString outside = environment.Root() + u"/keep";
  QDir().mkpath(outside + u"/inner");
  WriteFileBytes(outside + u"/inner/file", "keep");
  for (const char16_t *name : PendingStorageClear::StorageFolders)
    WriteFileBytes(profile + u'/' + QStringView(name) + u"/leveldb/000001.log", "site data");
  // Kept: the cookies, the cache, and whatever a link in a storage folder points to.
  WriteFileBytes(profile + u"/Cookies", "cookies");
  WriteFileBytes(profile + u"/Cache/data_0", "cache");
  // The first link lies inside a storage folder and goes with it, but the folder it points to must
  // stay whole. The second has a name outside the list of storage folders, so the link itself must
  // remain.
  ASSERT_TRUE(QFile::link(outside, profile + u"/IndexedDB/link"));
  ASSERT_TRUE(QFile::link(outside + u"/inner", profile + u"/databases2"));

  EXPECT_TRUE(PendingStorageClear::RunPending(profile).isEmpty()) << "nothing without the mark";
  EXPECT_TRUE(QFileInfo::exists(profile + u"/Local Storage/leveldb/000001.log"));

  QString error;
  ASSERT_TRUE(PendingStorageClear::Mark(profile, &error)) << error.toStdString();
  EXPECT_TRUE(PendingStorageClear::IsMarked(profile));
  // The text returned is the line for the log; without a mark it was empty.
  EXPECT_EQ(PendingStorageClear::RunPending(profile), QStringLiteral("STARTUP | CLEAR SITE DATA | DONE"));
  for (const char16_t *name : PendingStorageClear::StorageFolders)
    EXPECT_FALSE(QFileInfo::exists(profile + u'/' + QStringView(name))) << QString::fromUtf16(name).toStdString();
  EXPECT_EQ(ReadFileBytes(profile + u"/Cookies"), QByteArray("cookies"));
  EXPECT_EQ(ReadFileBytes(profile + u"/Cache/data_0"), QByteArray("cache"));
  EXPECT_EQ(ReadFileBytes(outside + u"/inner/file"), QByteArray("keep"));
  EXPECT_TRUE(QFileInfo(profile + u"/databases2").isSymLink());
  // The mark goes once the work is done, or each later start would clear the data again.
  EXPECT_FALSE(PendingStorageClear::IsMarked(profile));

  // A mark that cannot be written is reported (a folder in its place fails for root too).
  const QString blocked = environment.Root() + u"/Cache/Bank0";
  // The folder has the mark's own name and something inside it, so no file can take its place.
  QDir().mkpath(blocked + u"/clear-site-data.pending/x");
  EXPECT_FALSE(PendingStorageClear::Mark(blocked, &error));
  EXPECT_FALSE(error.isEmpty());
}
