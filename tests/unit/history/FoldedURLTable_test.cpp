/*
 * Checks a table that leads from an address to the index of its history item. Items turns plain
 * addresses into the list a table is built on; indexes go in through Set or SetAll and out through
 * Unset or Clear, and Find gives the index or -1. Only ASCII letters match in either case, and of
 * several items with one address the last one set is found.
 */
#include "history/uFoldedURLTable.h"

#include <gtest/gtest.h>

namespace {

QList<THistoryItem> Items(const QStringList &AURLs)
{
  QList<THistoryItem> items;
  for (const QString &url : AURLs)
    items.append({url, QString(), QDateTime(), 1});
  return items;
}

} // namespace

TEST(FoldedURLTableTest, AddressesMatchWithAsciiLettersInEitherCase)
{
  // Letters next to A-Z and outside ASCII stay as they are, wherever they stand in the address.
  const QList<THistoryItem> items =
      Items({"https://Example.com/A", "https://x.example/č", "https://x.example/Č", "https://@[.example/",
             "https://Ł.example/abcd", "https://ł.example/abcd"});
  TFoldedURLTable table(items);
  for (qsizetype i = 0; i < items.size(); ++i)
    table.Set(i);
  struct TCase {
    const char *URL;
    qsizetype Expected;
  };
  // The at sign and the backquote, like [ and {, differ by the same bit as A and a, so folding
  // that bit without checking for a letter would mix them up.
  const TCase cases[] = {
      {"https://Example.com/A", 0}, {"HTTPS://EXAMPLE.COM/a", 0}, {"https://example.com/a/", -1},
      {"https://example.com/", -1}, {"https://x.example/č", 1},   {"https://X.EXAMPLE/Č", 2},
      {"", -1},
      {"HTTPS://@[.EXAMPLE/", 3},   {"https://`{.example/", -1}, {"https://`[.example/", -1},
      {"HTTPS://Ł.EXAMPLE/ABCD", 4}, {"https://ł.example/abcd", 5},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(table.Find(QString::fromUtf8(c.URL)), c.Expected) << c.URL;
}

TEST(FoldedURLTableTest, LaterItemsOfAnAddressTakeOverAndUnsetLeadsNowhere)
{
  const QList<THistoryItem> items = Items({"https://a.example/", "https://b.example/", "HTTPS://A.example/"});
  TFoldedURLTable table(items);
  table.Set(0);
  table.Set(1);
  table.Set(2);
  EXPECT_EQ(table.Find(u"https://a.example/"), 2);
  // Item 0 has the same address but does not come back by itself; it has to be set again.
  table.Unset(2);
  EXPECT_EQ(table.Find(u"https://a.example/"), -1);
  EXPECT_EQ(table.Find(u"https://b.example/"), 1);
  table.Set(0);
  EXPECT_EQ(table.Find(u"https://A.EXAMPLE/"), 0);
  table.Clear();
  EXPECT_EQ(table.Find(u"https://b.example/"), -1);
}

TEST(FoldedURLTableTest, EveryAddressIsFoundAfterTheTableGrew)
{
  QStringList urls;
  for (int i = 0; i < 5000; ++i)
    urls.append(QStringLiteral("https://site%1.example/%2").arg(i % 1000).arg(i));
  const QList<THistoryItem> items = Items(urls);
  TFoldedURLTable table(items);
  for (qsizetype i = 0; i < items.size(); ++i) {
    table.Set(i);
    // A table that grows must carry over the even items and must not bring an unset one back.
    if (i % 2 == 1)
      table.Unset(i);
  }
  for (qsizetype i = 0; i < items.size(); ++i)
    ASSERT_EQ(table.Find(urls[i].toUpper()), i % 2 == 1 ? -1 : i) << i;
  EXPECT_EQ(table.Find(u"https://site1.example/5000"), -1);
}

TEST(FoldedURLTableTest, SettingAllAtOnceEqualsSettingEachInTurn)
{
  QStringList urls;
  for (int i = 0; i < 6000; ++i)
    urls.append(QString::fromLatin1(i % 3 ? "https://site%1.example/" : "HTTPS://SITE%1.example/").arg(i % 2500));
  const QList<THistoryItem> items = Items(urls);
  TFoldedURLTable each(items);
  for (qsizetype i = 0; i < items.size(); ++i)
    each.Set(i);
  TFoldedURLTable all(items);
  all.SetAll();
  // Hosts 2500 to 2599 are in no item, so both tables must give -1 there.
  for (int host = 0; host < 2600; ++host) {
    const QString url = QStringLiteral("https://site%1.example/").arg(host);
    ASSERT_EQ(all.Find(url), each.Find(url)) << host;
  }
  // 6000 items over 2500 hosts repeat the addresses: site7 is at 7, 2507 and 5007, and the last
  // one counts.
  EXPECT_EQ(all.Find(u"https://site7.example/"), 5007);
}
