/*
 * Checks how a download gets its file name and what the download list does with it until it ends,
 * is cancelled or is retried. FreeFileName is tested directly against files in a temporary folder.
 * The list is driven through fake downloads: a test announces one, takes over the path the list
 * chose, then sets progress and state by hand. Restarting goes through a callback that just
 * records the address, so no network is needed.
 */
#include "app/uFreeFileName.h"
#include "downloads/uDownloadList.h"
#include "fake/uFakeWebDownload.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void Touch(const QString &APath)
{
  QFile file(APath);
  file.open(QIODevice::WriteOnly);
}

TEST(DownloadList, NamesNeverOverwriteAFileOrADownloadUnderWay)
{
  // The four files created here make the names collide. "a.zip" and "a (1).zip" are both taken, so
  // the next is "a (2).zip". A reserved path counts as taken even with no file on disk, and the
  // number goes before the whole ".tar.gz".
  QTemporaryDir folder;
  const QDir dir(folder.path());
  for (const char *existing : {"a.zip", "a (1).zip", "b.tar.gz", "noext"})
    Touch(dir.filePath(QString::fromLatin1(existing)));
  struct TCase {
    QString Suggested;
    QStringList Reserved;
    QString Expected;
  };
  const QList<TCase> cases = {
      {"a.zip", {}, "a (2).zip"},
      {"c.zip", {}, "c.zip"},
      {"c.zip", {dir.filePath("c.zip")}, "c (1).zip"},
      {"b.tar.gz", {}, "b (1).tar.gz"},
      {"noext", {}, "noext (1)"},
      // Names from servers: no folders, no hidden files, no control characters, never empty.
      {"../../etc/passwd", {}, "_.._etc_passwd"},
      {".bashrc", {}, "bashrc"},
      {"a\nb.txt", {}, "a_b.txt"},
      {"", {}, "stazeny-soubor"},
      {"..", {}, "stazeny-soubor"},
      {"<b>&\"x.txt", {}, "<b>&\"x.txt"},
  };
  for (const TCase &item : cases)
    EXPECT_EQ(FreeFileName(folder.path(), item.Suggested, item.Reserved), dir.filePath(item.Expected))
        << item.Suggested.toStdString();
}

class DownloadListTest : public ::testing::Test {
protected:
  TFakeWebDownload *Start(const QString &AName, const QString &AURL = QStringLiteral("https://example.test/f"))
  {
    // Fakes owns the downloads, and the raw pointer returned stays valid while the fixture lives.
    Fakes.push_back(std::make_unique<TFakeWebDownload>(u"/engine/" + AName, AURL));
    TFakeWebDownload *download = Fakes.back().get();
    TDownloadStarting args{download, download->ResultFilePath(), false};
    List.DownloadStarting(args);
    EXPECT_TRUE(args.Handled);
    // Plays the engine's part: the list writes its chosen path into args, and the download has to
    // adopt it.
    download->SetResultFilePath(args.ResultFilePath);
    return download;
  }

  QTemporaryDir Folder;
  QStringList Restarted;
  // Folder and Restarted must be declared before List, which is built from the folder's path and
  // whose callback fills Restarted.
  TDownloadList List{Folder.path() + u"/Downloads", [this](const QString &url) { Restarted << url; }};
  std::vector<std::unique_ptr<TFakeWebDownload>> Fakes;
};

TEST_F(DownloadListTest, DownloadsGoToTheFolderNewestFirstAndEndAsTheyEnd)
{
  QSignalSpy finished(&List, &TDownloadList::Finished);
  TFakeWebDownload *first = Start(QStringLiteral("x.zip"));
  TFakeWebDownload *second = Start(QStringLiteral("x.zip"));
  ASSERT_EQ(List.Entries().size(), 2);
  EXPECT_EQ(List.Entries()[0].FileName, Folder.path() + u"/Downloads/x (1).zip") << "the first is under way";
  EXPECT_EQ(List.Entries()[1].FileName, Folder.path() + u"/Downloads/x.zip");
  EXPECT_TRUE(QDir(Folder.path() + u"/Downloads").exists());

  // The received bytes add up to 50 + 10 = 60, but a single unknown size of -1 makes the whole
  // total -1.
  first->SetProgress(50, 100);
  second->SetProgress(10, -1);
  qint64 received = 0;
  qint64 total = 0;
  List.ActiveProgress(received, total);
  EXPECT_EQ(received, 60);
  EXPECT_EQ(total, -1) << "one size is unknown";

  first->SetState(wdsCompleted);
  // Entry 0 is the second download, since the newest comes first.
  List.Cancel(List.Entries()[0].ID);
  EXPECT_TRUE(second->Cancelled);
  ASSERT_EQ(finished.size(), 2);
  EXPECT_EQ(List.Entries()[1].State, desCompleted);
  EXPECT_EQ(List.Entries()[0].State, desCancelled);
  EXPECT_FALSE(List.HasActive());
}

TEST_F(DownloadListTest, AFailedDownloadIsRetriedInPlaceOfItsRemainder)
{
  TFakeWebDownload *broken = Start(QStringLiteral("r.zip"), QStringLiteral("https://example.test/r.zip"));
  // Puts a file where the partial download would be, so that its removal can be seen below.
  Touch(broken->ResultFilePath());
  const int id = List.Entries().first().ID;
  // Only failed or cancelled downloads are retried.
  List.Retry(id);
  EXPECT_TRUE(Restarted.isEmpty());
  broken->SetState(wdsInterrupted, QStringLiteral("Network error"));
  EXPECT_EQ(List.Find(id)->State, desFailed);
  EXPECT_EQ(List.Find(id)->Reason, QStringLiteral("Network error"));
  EXPECT_FALSE(List.Open(id));
  List.Retry(id);
  // Retry hands over the address, drops the old entry and deletes the remainder.
  EXPECT_EQ(Restarted, QStringList{"https://example.test/r.zip"});
  EXPECT_EQ(List.Find(id), nullptr);
  EXPECT_FALSE(QFile::exists(broken->ResultFilePath()));
}

} // namespace
