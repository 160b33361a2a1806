#include "favicons/uFaviconCache.h"
#include "favicons/uFaviconKeys.h"
#include "favicons/uImageList.h"
#include "history/uHistoryManager.h"
#include "history/uOmniboxSuggestions.h"

#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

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
    // The visits are all made now, so their age hardly counts and the number of visits sets the
    // order.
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
  // Fourteen pages match and ten are shown, so page 4 and those below it fall out.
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
  // Without a history the commands are still searched, so exactly one row is left.
  const QList<TOmniboxSuggestion> rows = BuildSuggestions(nullptr, nullptr, QStringLiteral("plug"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].Kind, osCommand);
  EXPECT_EQ(rows[0].Text, QStringLiteral("tarvo://plugins"));
  EXPECT_EQ(rows[0].Title, QStringLiteral("tarvo://plugins"));
  EXPECT_EQ(rows[0].Description, QStringLiteral("Interní příkaz"));
  EXPECT_FALSE(ShowsFavicon(rows[0]));
}

TEST_F(OmniboxSuggestionsTest, HistoryRowsTakeCachedIconsOrAskForOne)
{
  TTestEnvironment environment;
  TImageList images;
  TFaviconCache cache(&images, environment.Root() + u"/favicons");
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  cache.SetUserIcon(QStringLiteral("https://www.seznam.cz/"), png);
  const int seznamIcon = cache.GetIconIndex(QStringLiteral("https://www.seznam.cz/"));
  ASSERT_GE(seznamIcon, 0);
  // If both indexes were equal, the check below could not tell the cached icon from the default
  // one.
  ASSERT_NE(seznamIcon, cache.DefaultPageIconIndex());

  // Nothing listens on the discard port, so the fetch ends at once without an icon.
  const QString unknown = QStringLiteral("http://127.0.0.1:9/visited");
  History.Add(unknown, QStringLiteral("Local"));

  EXPECT_EQ(BuildHistorySuggestions(&History, &cache, QStringLiteral("seznam")).value(0).IconIndex,
            seznamIcon);
  // The row gets the default icon at once, and asking for it starts the fetch awaited below.
  EXPECT_EQ(BuildHistorySuggestions(&History, &cache, QStringLiteral("127.0.0.1")).value(0).IconIndex,
            cache.DefaultPageIconIndex());
  // The entry is looked up only after the fetch has ended; it is there even though no icon came.
  TRY_COMPARE_WITH_TIMEOUT(cache.RunningFetches(), 0, 20000);
  EXPECT_TRUE(cache.FindEntry(FaviconKeys::AddressKey(unknown)).has_value())
      << "the cache was asked for the icon";
}

} // namespace
