/*
 * Checks which characters survive in the titles and addresses of the bookmarks file. The first
 * test writes a bar and a list with the store's own Document and loads them back; the second loads
 * files put together by hand, to pin down what the reader decodes. Both use a new temporary folder
 * for every row.
 */
#include "favorites/uFavoritesXmlStore.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TFavoriteItem> Item(TFavoriteItemType AType, int AID, const QString &ATitle, const QString &AURL = {})
{
  auto item = std::make_unique<TFavoriteItem>();
  item->ItemType = AType;
  item->ID = AID;
  item->Title = ATitle;
  item->URL = AURL;
  return item;
}

} // namespace

TEST(FavoritesXmlStore, TitlesAndAddressesWithControlCharactersReadBackWithoutThoseXmlCannotHold)
{
  struct TCase {
    QString Written;
    QString Read;
  };
  // U+0001 and U+FFFE are not allowed in XML and are dropped. Tabs and line breaks are allowed,
  // but a parser turns them into spaces inside an attribute unless they are written as references.
  const TCase cases[] = {
      {QString::fromUtf16(u"a\u0001b\tc\nd\r\ne\uFFFEf"), QString::fromUtf16(u"ab\tc\nd\r\nef")},
      {QStringLiteral("\t\n"), QStringLiteral("\t\n")},
      // What a user typed stays text, also when it looks like a reference.
      {QStringLiteral("&#9; &#10; &#x41; &amp;"), QStringLiteral("&#9; &#10; &#x41; &amp;")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Written.toStdString());
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Bookmarks"));
    TFavoriteItemList bar, list;
    bar.push_back(Item(TFavoriteItemType::fitFolder, 1, c.Written));
    bar[0]->Children.push_back(Item(TFavoriteItemType::fitLink, 2, c.Written, u"https://a.example/" + c.Written));
    list.push_back(Item(TFavoriteItemType::fitLink, 3, c.Written, QStringLiteral("https://b.example/")));
    TFavoritesXmlStore store;
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TFavoritesXmlStore::Document(bar, list));
    // Closing flushes the data, so Load sees the complete file.
    file.close();

    TFavoriteItemList readBar, readList;
    QString error;
    ASSERT_TRUE(store.Load(fileName, readBar, readList, &error)) << error.toStdString();
    // The sizes are asserted because the checks below index into these lists.
    ASSERT_EQ(readBar.size(), 1u);
    ASSERT_EQ(readBar[0]->Children.size(), 1u);
    ASSERT_EQ(readList.size(), 1u);
    EXPECT_EQ(readBar[0]->Title, c.Read);
    EXPECT_EQ(readBar[0]->Children[0]->Title, c.Read);
    EXPECT_EQ(readBar[0]->Children[0]->URL, u"https://a.example/" + c.Read);
    EXPECT_EQ(readList[0]->Title, c.Read);
  }
}

TEST(FavoritesXmlStore, OnlyTheReferencesTheWriterMakesAreDecoded)
{
  struct TCase {
    const char *Title; // as it stands in the file
    QString Read;
  };
  // Only the exact forms for 9, 10 and 13 are decoded; hexadecimal, zero-padded and other numbers
  // stay text. "&amp;#9;" is decoded once, to "&#9;", and not a second time to a tab. A reference
  // cut off at the end is kept as it stands.
  const TCase cases[] = {
      {"a&#9;b&#10;c&#13;d", QStringLiteral("a\tb\nc\rd")},
      {"&#x9;&#09;&#65;&#x41;", QStringLiteral("&#x9;&#09;&#65;&#x41;")},
      {"&amp;#9;", QStringLiteral("&#9;")},
      {"&#9", QStringLiteral("&#9")},
      {"end &#", QStringLiteral("end &#")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Title);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Bookmarks"));
    // The title goes in without escaping, so the reader gets exactly the characters of the row.
    WriteFileBytes(fileName, QByteArray("<favorites><area id=\"bar\"><item id=\"1\" title=\"") + c.Title +
                                 "\" url=\"u\"/></area></favorites>");
    TFavoriteItemList bar, list;
    TFavoritesXmlStore store;
    QString error;
    ASSERT_TRUE(store.Load(fileName, bar, list, &error)) << error.toStdString();
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0]->Title, c.Read);
  }
}
