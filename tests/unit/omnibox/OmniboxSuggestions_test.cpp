#include "favicons/uFaviconCache.h"
#include "favicons/uFaviconKeys.h"
#include "favicons/uImageList.h"
#include "history/uHistoryManager.h"
#include "omnibox/uOmniboxSuggestions.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <vector>

namespace {

QByteArray Png(Qt::GlobalColor AColour)
{
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(AColour);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  return png;
}

QStringList Texts(const QList<TOmniboxSuggestion> &ARows)
{
  QStringList texts;
  for (const TOmniboxSuggestion &row : ARows)
    texts << row.Text;
  return texts;
}

// "https://example.cz/page1" ... "/page14", page N visited N times, so the best come last; a few
// other addresses besides.
class OmniboxSuggestionsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (int page = 1; page <= 14; ++page)
      for (int visit = 0; visit < page; ++visit)
        History.Add(QStringLiteral("https://example.cz/page%1").arg(page),
                    QStringLiteral("Page %1").arg(page));
    History.Add(QStringLiteral("https://www.seznam.cz/"), QStringLiteral("Seznam"));
    History.Add(QStringLiteral("https://docs.example.org/Settings/"), QStringLiteral("Docs"));
  }

  THistoryManager History;
};

TEST_F(OmniboxSuggestionsTest, TenBestHistoryRowsThenMatchingCommands)
{
  const QList<TOmniboxSuggestion> rows = BuildSuggestions(&History, nullptr, QStringLiteral("example.cz"));
  QStringList best;
  for (int page = 14; page >= 5; --page)
    best << QStringLiteral("https://example.cz/page%1").arg(page);
  EXPECT_EQ(Texts(rows), best);

  const TOmniboxSuggestion &first = rows.first();
  EXPECT_EQ(first.Kind, osHistory);
  EXPECT_EQ(first.Title, QStringLiteral("Page 14"));
  EXPECT_EQ(first.Description, first.Text);
  EXPECT_EQ(first.URL, first.Text);
  EXPECT_EQ(first.IconIndex, -1);
}

TEST_F(OmniboxSuggestionsTest, CommandRowsMatchCaseSensitively)
{
  struct TCase {
    const char *Text;
    QStringList Expected;
  };
  const std::vector<TCase> cases = {
      {"", {}},
      // history rows first (by score), then the commands containing the text, in their order
      {"s",
       {"https://example.cz/page14", "https://example.cz/page13", "https://example.cz/page12",
        "https://example.cz/page11", "https://example.cz/page10", "https://example.cz/page9",
        "https://example.cz/page8", "https://example.cz/page7", "https://example.cz/page6",
        "https://example.cz/page5", "tarvo://settings", "tarvo://history", "tarvo://downloads",
        "tarvo://plugins"}},
      {"Settings", {"https://docs.example.org/Settings/"}},
      {"settings", {"https://docs.example.org/Settings/", "tarvo://settings"}},
      {"tarvo://h", {"tarvo://help", "tarvo://history"}},
      {"seznam", {"https://www.seznam.cz/"}},
      {"nowhere", {}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(Texts(BuildSuggestions(&History, nullptr, QString::fromUtf8(c.Text))), c.Expected) << c.Text;
}

TEST_F(OmniboxSuggestionsTest, CommandRows)
{
  const QList<TOmniboxSuggestion> rows = BuildSuggestions(nullptr, nullptr, QStringLiteral("plug"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].Kind, osCommand);
  EXPECT_EQ(rows[0].Text, QStringLiteral("tarvo://plugins"));
  EXPECT_EQ(rows[0].Title, QStringLiteral("tarvo://plugins"));
  EXPECT_EQ(rows[0].Description, QStringLiteral("Interní příkaz"));
  EXPECT_FALSE(ShowsFavicon(rows[0]));
}

TEST_F(OmniboxSuggestionsTest, HistoryRowsShowStoredIconsAndAskThePagesForNothing)
{
  // Every address it is asked for, answered with an icon.
  QStringList asked;
  std::mutex askedLock;
  TLocalHttpServer server;
  server.Server().Get(".*", [&](const httplib::Request &ARequest, httplib::Response &AResponse) {
    std::lock_guard<std::mutex> lock(askedLock);
    asked << QString::fromStdString(ARequest.path);
    AResponse.set_content(Png(Qt::blue).toStdString(), "image/png");
  });
  server.Start();

  TTestEnvironment environment;
  const QString folder = environment.Root() + u"/favicons";
  const QString seznam = QStringLiteral("https://www.seznam.cz/");
  {
    // The engine delivered the page's icon in an earlier run.
    TImageList images;
    TFaviconCache earlier(&images, folder);
    earlier.EnqueueFromWebView(seznam, Png(Qt::red));
  }
  TImageList images;
  TFaviconCache cache(&images, folder);
  cache.SetUserIcon(QStringLiteral("https://docs.example.org/Settings/"), Png(Qt::green));
  const QString visited = server.URL(QStringLiteral("/visited"));
  const QString file = QStringLiteral("file:///tmp/visited.html");
  History.Add(visited, QStringLiteral("Local"));
  History.Add(file, QStringLiteral("File"));

  const int seznamIcon = BuildHistorySuggestions(&History, &cache, QStringLiteral("seznam")).value(0).IconIndex;
  EXPECT_GE(seznamIcon, 0);
  EXPECT_NE(seznamIcon, cache.DefaultPageIconIndex()) << "the stored icon comes back from disk";
  EXPECT_EQ(BuildHistorySuggestions(&History, &cache, QStringLiteral("Settings")).value(0).IconIndex,
            cache.GetIconIndex(QStringLiteral("https://docs.example.org/Settings/")));
  EXPECT_NE(cache.GetIconIndex(QStringLiteral("https://docs.example.org/Settings/")), cache.DefaultPageIconIndex());
  for (const QString &text : {QStringLiteral("127.0.0.1"), QStringLiteral("visited"), QStringLiteral("example.cz")}) {
    for (const TOmniboxSuggestion &row : BuildHistorySuggestions(&History, &cache, text))
      EXPECT_EQ(row.IconIndex, cache.DefaultPageIconIndex()) << row.URL.toStdString();
  }
  EXPECT_FALSE(cache.FindEntry(FaviconKeys::AddressKey(visited)).has_value());
  EXPECT_FALSE(cache.FindEntry(FaviconKeys::AddressKey(file)).has_value());
  std::lock_guard<std::mutex> lock(askedLock);
  EXPECT_TRUE(asked.isEmpty()) << asked.join(u' ').toStdString();
}

} // namespace
