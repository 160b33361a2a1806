/*
 * Checks that a deleted address is gone from the list, from the search and from the saved file,
 * and that it stays gone when the file is read again. One manager writes the starting file, a
 * second one loads, changes and saves it, and a third reads the result back.
 */
#include "history/uHistoryManager.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList URLs(const THistoryManager &AHistory)
{
  QStringList urls;
  for (const THistoryItem &item : AHistory.GetAll())
    urls << item.URL;
  return urls;
}

// Deletions reach the file although saving merges with what the file holds (another process's
// visits stay).
TEST(HistoryDelete, DeletedAddressesLeaveTheStoreTheSearchAndTheFile)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("history.json"));
  {
    THistoryManager other;
    other.Add(QStringLiteral("https://a.test/"), QStringLiteral("A"));
    other.Add(QStringLiteral("https://other.test/"), QStringLiteral("O"));
    ASSERT_TRUE(other.SaveToFile(file));
  }
  THistoryManager history;
  ASSERT_TRUE(history.LoadFromFile(file));
  history.Add(QStringLiteral("https://b.test/"), QStringLiteral("B"));
  // The address is found although its scheme and host are partly in capitals here.
  history.Delete(QStringLiteral("HTTPS://A.test/"));
  EXPECT_EQ(URLs(history), (QStringList{"https://other.test/", "https://b.test/"}));
  EXPECT_TRUE(history.FindByPrefix(QStringLiteral("a.test")).isEmpty());
  EXPECT_EQ(history.FindByPrefix(QStringLiteral("b.test")).size(), 1);
  ASSERT_TRUE(history.SaveToFile(file));

  THistoryManager reread;
  ASSERT_TRUE(reread.LoadFromFile(file));
  EXPECT_EQ(URLs(reread), (QStringList{"https://other.test/", "https://b.test/"}));

  history.DeleteAll();
  EXPECT_TRUE(history.GetAll().isEmpty());
  // The file still lists both addresses, so this save must remove them and not merge them back in.
  ASSERT_TRUE(history.SaveToFile(file));
  ASSERT_TRUE(reread.LoadFromFile(file));
  EXPECT_TRUE(reread.GetAll().isEmpty());
  // Visits after the deletion are kept.
  history.Add(QStringLiteral("https://c.test/"), QStringLiteral("C"));
  ASSERT_TRUE(history.SaveToFile(file));
  ASSERT_TRUE(reread.LoadFromFile(file));
  EXPECT_EQ(URLs(reread), QStringList{"https://c.test/"});
}

} // namespace
