/*
 * Feeds hostile-looking file names, addresses and titles into a download list and a history, has
 * the page builder render them as HTML, and checks that they come out as text instead of markup.
 * The download enters through its starting event, history entries are added directly, and the
 * builder gets pointers to both stores. One page object is refilled by successive Build calls,
 * whose boolean result separates known addresses from unknown ones.
 */
#include "downloads/uDownloadList.h"
#include "engine/uInternalPage.h"
#include "engine/uWebBrowser.h"
#include "fake/uFakeWebDownload.h"
#include "history/uHistoryManager.h"
#include "internalpages/uInternalPages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InternalPages, EveryOutsideTextIsEscapedAndUnknownPagesAreNone)
{
  QTemporaryDir folder;
  TDownloadList list(folder.path(), nullptr);
  TFakeWebDownload download(QStringLiteral("/engine/<img src=x onerror=alert(1)>.txt"),
                            QStringLiteral("https://e.test/?a=<script>&b=\"c\""));
  TDownloadStarting args{&download, download.ResultFilePath(), false};
  // The download is never finished here, which the refresh check on the downloads page depends on.
  list.DownloadStarting(args);
  THistoryManager history;
  history.Add(QStringLiteral("javascript:alert(1)"), QStringLiteral("x"));
  history.Add(QStringLiteral("https://h.test/\"><script>"), QStringLiteral("</title><script>alert(1)</script>"));
  const TInternalPages pages(&list, &history);

  TInternalPage page;
  ASSERT_TRUE(pages.Build(QStringLiteral("edge://downloads/"), page));
  QString html = QString::fromUtf8(page.Body);
  EXPECT_TRUE(html.contains(u"&lt;img src=x onerror=alert(1)&gt;.txt"));
  EXPECT_FALSE(html.contains(u"<img"));
  EXPECT_TRUE(html.contains(u"https://e.test/?a=&lt;script&gt;&amp;b=&quot;c&quot;"));
  EXPECT_TRUE(html.contains(u"http-equiv=\"refresh\"")) << "follows the running download";

  ASSERT_TRUE(pages.Build(QStringLiteral("edge://history/"), page));
  html = QString::fromUtf8(page.Body);
  EXPECT_FALSE(html.contains(u"<script>alert")) << html.toStdString();
  EXPECT_FALSE(html.contains(u"\"><script>"));
  EXPECT_TRUE(html.contains(u"&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_FALSE(html.contains(u"href=\"javascript:"));

  // The last address has mixed case and no trailing slash, so the lookup must tolerate both.
  for (const char *address : {"edge://about/", "edge://system/", "EDGE://About"})
    EXPECT_TRUE(pages.Build(QString::fromLatin1(address), page)) << address;
  EXPECT_FALSE(pages.Build(QStringLiteral("edge://flags/"), page));
}

} // namespace
