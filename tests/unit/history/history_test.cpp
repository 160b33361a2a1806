/*
 * Checks the history store: what counts as a visit, how items are scored and searched, and how the
 * file is read, written and merged. The fixture gives each test its own folder, and LoadItems
 * fills a store from a JSON file, so old visits and high counts can be set up. Many tests save
 * with one store and load with a fresh one, which shows what reached the disk. The later ones let
 * two stores or two processes save to one file, where each save has to add its own visits to those
 * it finds.
 */
#include "history/uHistoryManager.h"

#include "support/ChildTests.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct TFileItem {
  QString URL;
  QString Title;
  QString VisitedAt; // as written in the file
  int VisitCount;
};

// The Z is literal text: the digits are written as ATime holds them, without conversion to UTC.
QString Stamp(const QDateTime &ATime)
{
  return ATime.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// The age is counted from LocalNow because the store keeps local clock readings; counting from UTC
// would shift each age by the zone's offset.
QString DaysAgo(double ADays)
{
  return Stamp(THistoryManager::LocalNow().addMSecs(qint64(-ADays * 86400000.0)));
}

// A history file of plain ASCII items, written the way the program writes it.
QByteArray HistoryFile(const QList<TFileItem> &AItems)
{
  QStringList objects;
  // The values go in unescaped, so a quote or a backslash would break the JSON. A percent sign
  // before a digit would be taken as a place marker by the second arg call.
  for (const TFileItem &item : AItems)
    objects.append(QStringLiteral(R"({"url":"%1","title":"%2","visitedAt":"%3","visitCount":%4})")
                       .arg(item.URL, item.Title, item.VisitedAt)
                       .arg(item.VisitCount));
  return "\xEF\xBB\xBF[" + objects.join(u',').toUtf8() + ']';
}

QStringList URLs(const QList<THistoryItem> &AItems)
{
  QStringList result;
  for (const THistoryItem &item : AItems)
    result.append(item.URL);
  return result;
}

class HistoryTest : public ::testing::Test {
protected:
  QString FileName() const { return FDir.filePath(QStringLiteral("history.json")); }
  // A store holding the given items, read from the file.
  void LoadItems(THistoryManager &AStore, const QList<TFileItem> &AItems)
  {
    WriteFileBytes(FileName(), HistoryFile(AItems));
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(AStore.LoadFromFile(FileName()));
  }

  QTemporaryDir FDir;
};

} // namespace

// ---- Add ----

TEST_F(HistoryTest, AddSkipsEmptyAndInternalAddresses)
{
  THistoryManager store;
  for (const char *url : {"", "about:blank", "ABOUT:Blank", "edge://history/", "Edge://downloads/",
                          "tarvo://settings", "TaRvO://help"}) {
    store.Add(QString::fromUtf8(url), QStringLiteral("t"));
    EXPECT_TRUE(store.GetAll().isEmpty()) << url;
  }
  // Here about is part of the host and not the scheme, so the address is kept.
  store.Add(QStringLiteral("https://about.example/"), QStringLiteral("t"));
  EXPECT_EQ(store.GetAll().size(), 1);
}

TEST_F(HistoryTest, RepeatedVisitUpdatesTheFirstItemInPlace)
{
  THistoryManager store;
  LoadItems(store, {{"https://Example.com/A", "old", "2020-01-01T10:00:00.000Z", 4},
                    {"https://other.example/", "o", "2020-01-01T10:00:00.000Z", 1}});
  const QDateTime before = THistoryManager::LocalNow();
  store.Add(QStringLiteral("HTTPS://EXAMPLE.COM/a"), QString());
  const QList<THistoryItem> items = store.GetAll();
  ASSERT_EQ(items.size(), 2);
  // The address keeps the spelling it was loaded with, while the title is replaced even by an
  // empty one and the count goes from 4 to 5.
  EXPECT_EQ(items[0].URL, u"https://Example.com/A");
  EXPECT_EQ(items[0].Title, u"");
  EXPECT_EQ(items[0].VisitCount, 5);
  EXPECT_GE(items[0].VisitedAt, before);
  EXPECT_EQ(items[1].URL, u"https://other.example/");
}

TEST_F(HistoryTest, NewAddressesAreAppendedInVisitOrder)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://b.example/"), QStringLiteral("B"));
  store.Add(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  store.Add(QStringLiteral("https://b.example/"), QStringLiteral("B2"));
  // The second visit to b neither moves it behind a nor adds a third item.
  EXPECT_EQ(URLs(store.GetAll()), QStringList({"https://b.example/", "https://a.example/"}));
  EXPECT_EQ(store.GetAll()[0].VisitCount, 2);
  EXPECT_EQ(store.GetAll()[1].VisitCount, 1);
}

TEST_F(HistoryTest, NonAsciiCaseMakesSeparateItemsThatSearchFindsTogether)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://x.example/č"), QString());
  store.Add(QStringLiteral("https://x.example/Č"), QString());
  // Adding folds only ASCII letters, so these are two addresses; the search folds č and Č as well
  // and finds both by either.
  EXPECT_EQ(store.GetAll().size(), 2);
  EXPECT_EQ(store.FindByPrefix(QStringLiteral("/č")).size(), 2);
  EXPECT_EQ(store.FindByPrefix(QStringLiteral("/Č")).size(), 2);
}

TEST_F(HistoryTest, ResultsAreCopies)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QStringLiteral("A"));
  const QList<THistoryItem> before = store.GetAll();
  store.Add(QStringLiteral("https://a.example/"), QStringLiteral("changed"));
  EXPECT_EQ(before[0].Title, u"A");
  EXPECT_EQ(before[0].VisitCount, 1);
}

// ---- scoring and search ----

TEST_F(HistoryTest, CalcScoreTable)
{
  struct TCase {
    double AgeDays;
    int Visits;
    const char *URL;
    const char *Input;
    double Expected;
  };
  // A score is 10 per visit, plus 30 less the age in days but not below 0, plus 50 if the address
  // begins with the input in either case. Half a day and one visit give 29.5 + 10 = 39.5; from 30
  // days on only the visits and the bonus count.
  const TCase cases[] = {
      {2.5, 3, "https://seznam.cz/", "https://seznam", 107.5}, // 27.5 + 30 + 50
      {2.5, 3, "https://seznam.cz/", "HTTPS://SEZ", 107.5},
      {2.5, 3, "https://seznam.cz/", "seznam", 57.5},
      {40, 1, "https://seznam.cz/", "cz", 10},           // too old for recency, no prefix
      {40, 1, "https://seznam.cz/", "https://sez", 60},
      {0.5, 1, "https://a.example/", "zzz", 39.5},        // 12 hours: 29.5
      {0, 2, "https://a.example/", "", 100},              // empty input: bonus for every item
      {30, 1, "https://a.example/", "x", 10},
  };
  THistoryManager store;
  for (const TCase &c : cases) {
    THistoryItem item;
    item.URL = QString::fromUtf8(c.URL);
    item.VisitCount = c.Visits;
    item.VisitedAt = THistoryManager::LocalNow().addMSecs(qint64(-c.AgeDays * 86400000.0));
    // Time goes on between making the item and scoring it; one day is one point, so 0.01 allows
    // for 864 seconds.
    EXPECT_NEAR(store.CalcScore(item, QString::fromUtf8(c.Input)), c.Expected, 0.01)
        << c.URL << " / " << c.Input << " / " << c.AgeDays;
  }
}

TEST_F(HistoryTest, FindByPrefixMatchesSubstringsOfAddressesOnly)
{
  THistoryManager store;
  LoadItems(store, {{"https://www.seznam.cz/zpravy/domaci", "Domácí zprávy", DaysAgo(1), 1},
                    {"https://istp.md.gov.cz/login", "Přihlášení", DaysAgo(1), 1},
                    {"https://example.com/", "seznam", DaysAgo(1), 1}});
  struct TCase {
    const char *Text;
    QStringList Expected;
  };
  const TCase cases[] = {
      {"", {}},
      {"zpravy/dom", {"https://www.seznam.cz/zpravy/domaci"}},
      {"SEZNAM", {"https://www.seznam.cz/zpravy/domaci"}}, // titles are not searched
      {"md.gov", {"https://istp.md.gov.cz/login"}},
      {"nowhere", {}},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(URLs(store.FindByPrefix(QString::fromUtf8(c.Text))), c.Expected) << c.Text;
}

TEST_F(HistoryTest, FindByPrefixSortsBestFirst)
{
  THistoryManager store;
  LoadItems(store, {{"https://old.example/news", "", DaysAgo(60), 1},     // 10
                    {"https://news.example/", "", DaysAgo(60), 2},        // 20
                    {"https://fresh.example/news", "", DaysAgo(0), 1},    // 40
                    {"https://often.example/news", "", DaysAgo(60), 9}}); // 90
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("news"))),
            QStringList({"https://often.example/news", "https://fresh.example/news", "https://news.example/",
                         "https://old.example/news"}));
  // The prefix bonus counts where the text begins the address, in any letter case: 20 + 50.
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("HTTPS://NEWS"))), QStringList({"https://news.example/"}));
  // Each address begins with this text, so each gains 50 and the order by visits and age stays: 90
  // + 50 = 140 leads.
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("https://"))).value(0), u"https://often.example/news");
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("news.example"))).value(0), u"https://news.example/");
  // The best few only, in the same order.
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("news"), 2)),
            QStringList({"https://often.example/news", "https://fresh.example/news"}));
  // Zero asks for no rows; it does not mean without limit.
  EXPECT_TRUE(store.FindByPrefix(QStringLiteral("news"), 0).isEmpty());
  EXPECT_EQ(store.FindByPrefix(QStringLiteral("news"), 10).size(), 4);
}

TEST_F(HistoryTest, SearchFollowsVisitsAndReloads)
{
  THistoryManager store;
  LoadItems(store, {{"https://news.example/", "", DaysAgo(60), 3},     // 30
                    {"https://old.example/news", "", DaysAgo(60), 2}}); // 20
  const QString text = QStringLiteral("news");
  EXPECT_EQ(URLs(store.FindByPrefix(text, 1)), QStringList({"https://news.example/"}));
  // A repeated visit lifts an item above the one that led: 2 + 2 visits and a fresh visit.
  store.Add(QStringLiteral("https://OLD.example/news"), QString());
  store.Add(QStringLiteral("https://old.example/news"), QString());
  // Four visits give 40 and the fresh visit nearly 30 more, which beats the 30 of the other
  // address.
  EXPECT_EQ(URLs(store.FindByPrefix(text, 1)), QStringList({"https://old.example/news"}));
  // A new address is found by the text typed on, which extends the last one searched.
  store.Add(QStringLiteral("https://www.newsroom.cz/"), QString());
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("newsr"), 10)), QStringList({"https://www.newsroom.cz/"}));
  // Reading the file again leaves only its items.
  WriteFileBytes(FileName(), HistoryFile({{"https://news.example/", "", DaysAgo(60), 3}}));
  ASSERT_TRUE(store.LoadFromFile(FileName()));
  EXPECT_EQ(URLs(store.FindByPrefix(text, 10)), QStringList({"https://news.example/"}));
  // This text extends newsr, which was searched before the reload, so matches remembered from then
  // must not show up.
  EXPECT_TRUE(store.FindByPrefix(QStringLiteral("newsro"), 10).isEmpty());
}

// ---- preload list ----

TEST_F(HistoryTest, PreloadListTakesTheBestScoredAddresses)
{
  QList<TFileItem> items;
  for (int i = 0; i < 500; ++i)
    items.append({QStringLiteral("https://site%1.example/").arg(i), QString(), DaysAgo(40), i + 1});
  // With 1000 visits, the last just now, this item would lead the list if it counted. The others
  // are 40 days old, so their scores run from 10 to 5000 by visits alone.
  items.insert(100, {QString(), QString(), DaysAgo(0), 1000}); // empty addresses never count
  THistoryManager store;
  LoadItems(store, items);
  const QStringList urls = GetHistoryURLsForPreload(&store, 300);
  ASSERT_EQ(urls.size(), 300);
  // Best first: site499 has 500 visits, and the 300 places end with site200.
  for (int i = 0; i < 300; ++i)
    EXPECT_EQ(urls[i], QStringLiteral("https://site%1.example/").arg(499 - i));
  EXPECT_TRUE(GetHistoryURLsForPreload(nullptr, 300).isEmpty());
  THistoryManager empty;
  EXPECT_TRUE(GetHistoryURLsForPreload(&empty, 300).isEmpty());
  // All 500 sites fit into the limit, and the item without an address is still missing.
  EXPECT_EQ(GetHistoryURLsForPreload(&store, 1000).size(), 500);
}

// ---- the file ----

TEST_F(HistoryTest, GoldenFileSurvivesLoadAndSaveByteForByte)
{
  // Czech letters, quotes, backslash, slash, control characters, an emoji (two UTF-16 units),
  // an address twice (loading keeps both), a year below 1000.
  const QByteArray golden =
      "\xEF\xBB\xBF"
      R"([{"url":"https://www.example.cz/cesta/?q=a&b=\u010D","title":"Kon\u010Dn\u00FD \u0159\u00E1dek","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":3},)"
      R"({"url":"https://a.example/","title":"\"q\" \\ / \b\t\n\f\r\u0001\u001F)" "\x7F" // DEL stays as it is
      R"(\uD83D\uDE00","visitedAt":"0999-12-31T23:59:59.999Z","visitCount":1},)"
      R"({"url":"https://a.example/","title":"","visitedAt":"2024-10-27T02:30:00.000Z","visitCount":12}])";
  // The golden text lies under another name than the one saved to, so the save finds no file to
  // merge with and its bytes come from the loaded items alone.
  const QString source = FDir.filePath(QStringLiteral("golden.json"));
  WriteFileBytes(source, golden);
  THistoryManager store;
  ASSERT_TRUE(store.LoadFromFile(source));
  const QList<THistoryItem> items = store.GetAll();
  ASSERT_EQ(items.size(), 3); // loading keeps duplicates
  EXPECT_EQ(items[0].URL, u"https://www.example.cz/cesta/?q=a&b=č");
  EXPECT_EQ(items[0].Title, u"Končný řádek");
  EXPECT_EQ(items[0].VisitedAt, QDateTime(QDate(2025, 3, 2), QTime(9, 5, 3, 7), Qt::UTC));
  EXPECT_EQ(items[0].VisitCount, 3);
  // Each escape becomes the character it names, and the pair D83D DE00 becomes the single emoji
  // whose UTF-8 bytes are F0 9F 98 80.
  EXPECT_EQ(items[1].Title, QString::fromUtf8("\"q\" \\ / \b\t\n\f\r\x01\x1F\x7F\xF0\x9F\x98\x80"));

  ASSERT_TRUE(store.SaveToFile(FileName()));
  EXPECT_EQ(ReadFileBytes(FileName()).toStdString(), golden.toStdString());
  EXPECT_EQ(FileMode(FileName()), 0600);
  // What the program wrote reads back to the same items.
  THistoryManager reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(FileName()));
  ASSERT_EQ(reloaded.GetAll().size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reloaded.GetAll()[i].URL, items[i].URL);
    EXPECT_EQ(reloaded.GetAll()[i].Title, items[i].Title);
    EXPECT_EQ(reloaded.GetAll()[i].VisitedAt, items[i].VisitedAt);
    EXPECT_EQ(reloaded.GetAll()[i].VisitCount, items[i].VisitCount);
  }
}

TEST_F(HistoryTest, VisitsAreSavedWithEscapesAndTheirLocalClockTime)
{
  THistoryManager store;
  const QDateTime before = THistoryManager::LocalNow();
  store.Add(QStringLiteral("https://a.example/"), QStringLiteral("čtení"));
  ASSERT_TRUE(store.SaveToFile(FileName()));
  const QByteArray text = ReadFileBytes(FileName());
  // Letters outside ASCII are written as escapes with capital hex digits: č is U+010D and í is
  // U+00ED.
  EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF[{\"url\":\"https://a.example/\",\"title\":\"\\u010Dten\\u00ED\""))
      << text.constData();
  // The local clock time, not UTC, with a Z after it.
  const QDateTime now = QDateTime::currentDateTime();
  // The hour may turn between the visit and this check, so the hour before and the hour after are
  // both accepted.
  EXPECT_TRUE(text.contains(now.toString(QStringLiteral("\"yyyy-MM-dd'T'HH:")).toUtf8()) ||
              text.contains(before.toString(QStringLiteral("\"yyyy-MM-dd'T'HH:")).toUtf8()))
      << text.constData();
  EXPECT_TRUE(text.endsWith("Z\",\"visitCount\":1}]"));
  THistoryManager reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(FileName()));
  EXPECT_EQ(reloaded.GetAll().value(0).VisitedAt, store.GetAll().value(0).VisitedAt);
}

TEST_F(HistoryTest, ReadingAcceptsWhatTheFormatAllows)
{
  struct TCase {
    const char *Name;
    QByteArray Text;
    QDateTime VisitedAt;
  };
  const QDateTime nine(QDate(2025, 3, 2), QTime(9, 5, 3, 7), Qt::UTC);
  // Each text describes one item with address u and two visits. A time of 10:05 at +01:00 is 09:05
  // in UTC, and 2.0 and 2e0 are accepted because their value is whole, while 1.5 makes a file
  // invalid in a later test.
  const TCase cases[] = {
      {"no BOM", R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":2}])", nine},
      {"members in another order, white space",
       "\xEF\xBB\xBF [ {\"visitCount\": 2, \"visitedAt\": \"2025-03-02T09:05:03.007Z\",\r\n \"title\": \"t\", "
       "\"url\": \"u\"} ]",
       nine},
      {"explicit offset is brought to UTC",
       R"([{"url":"u","title":"t","visitedAt":"2025-03-02T10:05:03.007+01:00","visitCount":2}])", nine},
      {"no milliseconds", R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03Z","visitCount":2}])",
       QDateTime(QDate(2025, 3, 2), QTime(9, 5, 3), Qt::UTC)},
      {"other members are skipped, escapes in any form",
       R"([{"extra":{"a":[1,-2.5e3,true,false,null,"x\"y"]},"u\u0072l":"\u0075","title":"t",)"
       R"("visitedAt":"2025-03-02T09:05:03.007Z","visitCount":2.0,"more":[]}])",
       nine},
      {"number with exponent", R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":2e0}])",
       nine},
  };
  for (const TCase &c : cases) {
    WriteFileBytes(FileName(), c.Text);
    THistoryManager store;
    ASSERT_TRUE(store.LoadFromFile(FileName())) << c.Name;
    ASSERT_EQ(store.GetAll().size(), 1) << c.Name;
    EXPECT_EQ(store.GetAll()[0].URL, u"u") << c.Name;
    EXPECT_EQ(store.GetAll()[0].VisitedAt, c.VisitedAt) << c.Name;
    EXPECT_EQ(store.GetAll()[0].VisitCount, 2) << c.Name;
  }
}

TEST_F(HistoryTest, EmptyArrayIsAnEmptyHistory)
{
  WriteFileBytes(FileName(), "\xEF\xBB\xBF[]");
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QString());
  // A valid empty file replaces the items in memory: the visit added before is gone and is not
  // written by the save either.
  EXPECT_TRUE(store.LoadFromFile(FileName()));
  EXPECT_TRUE(store.GetAll().isEmpty());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  EXPECT_EQ(ReadFileBytes(FileName()), "\xEF\xBB\xBF[]");
}

TEST_F(HistoryTest, MissingFileChangesNothing)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QString());
  // A missing file counts as success and, unlike an empty array, leaves the visit in memory.
  EXPECT_TRUE(store.LoadFromFile(FDir.filePath(QStringLiteral("none.json"))));
  EXPECT_EQ(store.GetAll().size(), 1);
}

TEST_F(HistoryTest, InvalidFileStartsEmptyAndIsKeptBesideTheNewOne)
{
  // One wrong item spoils the whole file. Less obvious: \x is no JSON escape, the tab between a
  // and b stands unescaped in the string, 30 February does not exist, and a file of no bytes is
  // invalid while a missing one is not.
  const QByteArray cases[] = {
      "not json at all",
      "\xEF\xBB\xBF{\"url\":\"u\"}",
      "[1]",
      R"([{"url":"u","title":"t","visitCount":1}])",
      R"([{"url":"u","title":"t","visitedAt":"yesterday","visitCount":1}])",
      R"([{"url":5,"title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":1}])",
      R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":"1"}])",
      R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":1})",
      R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":1},])",
      R"([{"url":"u","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":1.5}])",
      R"([{"url":"u\x","title":"t","visitedAt":"2025-03-02T09:05:03.007Z","visitCount":1}])",
      "[{\"url\":\"a\tb\",\"title\":\"t\",\"visitedAt\":\"2025-03-02T09:05:03.007Z\",\"visitCount\":1}]",
      R"([{"url":"u","title":"t","visitedAt":"2025-02-30T09:05:03.007Z","visitCount":1}])",
      R"([] [])",
      "",
  };
  for (const QByteArray &bad : cases) {
    // The copy of the preceding case has to go, or it would pass for one made in this case.
    QFile::remove(FileName() + u".bad");
    WriteFileBytes(FileName(), bad);
    THistoryManager store;
    store.Add(QStringLiteral("https://before.example/"), QString());
    EXPECT_FALSE(store.LoadFromFile(FileName())) << bad.constData();
    // A failed load also drops the visit added before it; only the one added afterwards is saved.
    EXPECT_TRUE(store.GetAll().isEmpty()) << bad.constData();
    store.Add(QStringLiteral("https://after.example/"), QString());
    ASSERT_TRUE(store.SaveToFile(FileName()));
    EXPECT_TRUE(QFile::exists(FileName() + u".bad")) << bad.constData();
    // The copy has to hold the invalid bytes unchanged, so that the old content can still be
    // recovered by hand.
    EXPECT_EQ(ReadFileBytes(FileName() + u".bad"), bad);
    THistoryManager reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(FileName()));
    EXPECT_EQ(URLs(reloaded.GetAll()), QStringList({"https://after.example/"}));
  }
}

TEST_F(HistoryTest, AFileThatCannotBeReadOrKeptIsNotReplaced)
{
  QLocalServer socket; // a name that exists but cannot be opened as a file
  const QString badCopy = FileName() + u".bad";
  // Prepare puts something in the way of the load or the copy, and Repair removes it so that the
  // same store can try again.
  struct TCase {
    const char *Name;
    std::function<void()> Prepare;
    std::function<void()> Repair;
  };
  const TCase cases[] = {
      {"cannot be opened", [&]() { ASSERT_TRUE(socket.listen(FileName())); }, [&]() { socket.close(); }},
      {"not valid, and no copy can be kept",
       [&]() {
         WriteFileBytes(FileName(), "garbage");
         WriteFileBytes(badCopy + u"/in the way", "x"); // a folder where the copy should go
       },
       [&]() { QDir(badCopy).removeRecursively(); }},
  };
  for (const TCase &c : cases) {
    c.Prepare();
    const QByteArray before = ReadFileBytes(FileName());
    THistoryManager store;
    EXPECT_FALSE(store.LoadFromFile(FileName())) << c.Name;
    store.Add(QStringLiteral("https://a.example/"), QString());
    // After the failed load the save refuses too, since writing would destroy content that was
    // neither read nor kept aside.
    EXPECT_FALSE(store.SaveToFile(FileName())) << c.Name;
    EXPECT_EQ(ReadFileBytes(FileName()), before) << c.Name;
    c.Repair();
    // The store was not loaded again; the visit added before the repair waited in memory and is
    // written now.
    ASSERT_TRUE(store.SaveToFile(FileName())) << c.Name;
    THistoryManager reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(FileName())) << c.Name;
    EXPECT_EQ(URLs(reloaded.GetAll()), QStringList({"https://a.example/"})) << c.Name;
    // The cases share one folder, so the file and its copy must not be left for another case.
    QFile::remove(FileName());
    QFile::remove(badCopy);
  }
}

TEST_F(HistoryTest, SaveLeavesNoTemporaryFilesBehind)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QString());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  store.Add(QStringLiteral("https://b.example/"), QString());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  // The second save had to replace an existing file, and the listing includes hidden names, so a
  // leftover of either save would show.
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"history.json"}));
}

TEST_F(HistoryTest, UnwritableTargetReportsFailure)
{
  const QString folder = FDir.filePath(QStringLiteral("history.json"));
  QDir().mkpath(folder); // a folder where the file should be
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QString());
  EXPECT_FALSE(store.SaveToFile(folder));
}

// ---- two stores, one file ----

TEST_F(HistoryTest, SavesMergeWithWhatTheFileHolds)
{
  WriteFileBytes(FileName(), HistoryFile({{"https://shared.example/", "first", "2020-01-01T10:00:00.000Z", 5},
                                          {"https://only-file.example/", "f", "2020-01-01T10:00:00.000Z", 1}}));
  THistoryManager bank0, bank1;
  // Both stores start from the same five visits, so each save has to tell its own new visits from
  // those already counted.
  ASSERT_TRUE(bank0.LoadFromFile(FileName()));
  ASSERT_TRUE(bank1.LoadFromFile(FileName()));
  bank0.Add(QStringLiteral("https://shared.example/"), QStringLiteral("from bank 0"));
  bank0.Add(QStringLiteral("https://shared.example/"), QStringLiteral("from bank 0"));
  bank0.Add(QStringLiteral("https://bank0.example/"), QString());
  bank1.Add(QStringLiteral("https://bank1.example/"), QString());
  bank1.Add(QStringLiteral("HTTPS://SHARED.example/"), QStringLiteral("from bank 1")); // the later visit
  ASSERT_TRUE(bank0.SaveToFile(FileName()));
  // The file now holds the visits of bank 0, which bank 1 has not read yet; simply writing over
  // them would lose them.
  ASSERT_TRUE(bank1.SaveToFile(FileName()));
  // Saving again without new visits must not count anything twice.
  ASSERT_TRUE(bank0.SaveToFile(FileName()));
  bank0.Add(QStringLiteral("https://shared.example/"), QStringLiteral("again"));
  ASSERT_TRUE(bank0.SaveToFile(FileName()));

  THistoryManager result;
  ASSERT_TRUE(result.LoadFromFile(FileName()));
  const QList<THistoryItem> items = result.GetAll();
  EXPECT_EQ(URLs(items), QStringList({"https://shared.example/", "https://only-file.example/",
                                      "https://bank0.example/", "https://bank1.example/"}));
  // The five from the file, two and later one more from bank 0, and one from bank 1. Adding whole
  // counts instead would take the first five more than once.
  EXPECT_EQ(items[0].VisitCount, 5 + 2 + 1 + 1);
  EXPECT_EQ(items[0].Title, u"again");
  EXPECT_EQ(items[1].VisitCount, 1);
}

TEST_F(HistoryTest, RepeatedAddressesMergeInTurn)
{
  // A hand-edited file with an address twice.
  const QList<TFileItem> loaded = {{"https://a.example/", "1", "2020-01-01T10:00:00.000Z", 2},
                                   {"https://b.example/", "b", "2020-01-01T10:00:00.000Z", 1},
                                   {"HTTPS://A.example/", "2", "2020-01-01T10:00:00.000Z", 3}};
  const TFileItem third{"https://a.example/", "3", DaysAgo(1), 7};
  struct TCase {
    const char *Name;
    QList<TFileItem> OnDisk; // what the file holds when this process saves
    QStringList URLs;
    QList<int> Counts;
  };
  // The first a.example in the file goes with the first in the store and the second with the
  // second, in either letter case. With a third one added, the visit made here raises the second
  // from 3 to 4 and the third stays at 7. After the reordering the second has 2 visits in the file
  // and 4 here, and ends with 4. The result keeps the order of the file, with c.example at the
  // end.
  const TCase cases[] = {
      {"another process added a third",
       loaded + QList<TFileItem>{third},
       {"https://a.example/", "https://b.example/", "HTTPS://A.example/", "https://a.example/",
        "https://c.example/"},
       {2, 1, 4, 7, 1}},
      {"reordered by hand",
       {loaded[1], third, loaded[0]},
       {"https://b.example/", "https://a.example/", "https://a.example/", "https://c.example/"},
       {1, 7, 4, 1}},
  };
  for (const TCase &c : cases) {
    THistoryManager store;
    LoadItems(store, loaded);
    store.Add(QStringLiteral("https://a.example/"), QStringLiteral("new")); // the last of them: 4 visits
    store.Add(QStringLiteral("https://c.example/"), QString());
    // The file changes after the store has loaded it and before it saves, as when another process
    // wrote in between.
    WriteFileBytes(FileName(), HistoryFile(c.OnDisk));
    ASSERT_TRUE(store.SaveToFile(FileName())) << c.Name;
    THistoryManager result;
    ASSERT_TRUE(result.LoadFromFile(FileName())) << c.Name;
    const QList<THistoryItem> items = result.GetAll();
    ASSERT_EQ(URLs(items), c.URLs) << c.Name;
    for (qsizetype i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i].VisitCount, c.Counts[i]) << c.Name << " " << i;
  }
}

TEST_F(HistoryTest, LaterVisitOfTheFileKeepsItsTitle)
{
  THistoryManager bank0;
  bank0.Add(QStringLiteral("https://a.example/"), QStringLiteral("ours"));
  // The visit in the file lies a day ahead, so it is later than the one just added here.
  const QString later = Stamp(THistoryManager::LocalNow().addDays(1));
  WriteFileBytes(FileName(), HistoryFile({{"https://a.example/", "theirs", later, 4}}));
  ASSERT_TRUE(bank0.SaveToFile(FileName()));
  THistoryManager result;
  ASSERT_TRUE(result.LoadFromFile(FileName()));
  ASSERT_EQ(result.GetAll().size(), 1);
  EXPECT_EQ(result.GetAll()[0].Title, u"theirs");
  EXPECT_EQ(Stamp(result.GetAll()[0].VisitedAt), later);
  // Title and time come from the later visit, but the counts are added: 4 in the file and 1 here.
  EXPECT_EQ(result.GetAll()[0].VisitCount, 5);
}

TEST_F(HistoryTest, ChangesReachTheFileWithoutAnExplicitSave)
{
  THistoryManager store(FileName());
  // The store got the file name when it was made, and it saves there by itself after this delay.
  store.SetAutoSaveDelay(10);
  store.Add(QStringLiteral("https://a.example/"), QString());
  ASSERT_TRUE(WaitUntil([&]() { return ReadFileBytes(FileName()).contains("https://a.example/"); }, 20000));
  // The first visit is already in the file, so the next save must add one visit to it and not two.
  store.Add(QStringLiteral("https://a.example/"), QString());
  store.Add(QStringLiteral("https://b.example/"), QString());
  ASSERT_TRUE(WaitUntil([&]() { return ReadFileBytes(FileName()).contains("https://b.example/"); }, 20000));
  // The background saves and a final one count every visit once.
  ASSERT_TRUE(store.SaveToFile(FileName()));
  THistoryManager result;
  ASSERT_TRUE(result.LoadFromFile(FileName()));
  ASSERT_EQ(result.GetAll().size(), 2);
  EXPECT_EQ(result.GetAll()[0].VisitCount, 2);
}

TEST_F(HistoryTest, ABackgroundLoadKeepsWhatHappenedMeanwhile)
{
  WriteFileBytes(FileName(), HistoryFile({{"https://kept.example/", "Kept", DaysAgo(2), 2},
                                          {"https://visited.example/", "Old title", DaysAgo(2), 3},
                                          {"https://deleted.example/", "Gone", DaysAgo(2), 1}}));
  THistoryManager store(FileName());
  int loadedCalls = 0;
  // The callback refers to loadedCalls, so the counter must live until the load has completed.
  store.StartLoadFromFile(FileName(), [&]() { ++loadedCalls; });
  // The file's items come in on this thread's event loop, after these.
  store.Add(QStringLiteral("https://visited.example/"), QStringLiteral("New title"));
  store.Add(QStringLiteral("https://new.example/"), QStringLiteral("New"));
  // This address is not in the store yet; the deletion has to be remembered and applied when the
  // file's items arrive.
  store.Delete(QStringLiteral("https://deleted.example/"));
  ASSERT_TRUE(WaitUntil([&]() { return loadedCalls > 0; }, 20000));
  EXPECT_FALSE(store.Loading());

  const QList<THistoryItem> items = store.GetAll();
  EXPECT_EQ(URLs(items),
            QStringList({"https://kept.example/", "https://visited.example/", "https://new.example/"}));
  ASSERT_EQ(items.size(), 3);
  // The three visits from the file and the one made meanwhile; the title of the later visit wins.
  EXPECT_EQ(items[1].VisitCount, 4);
  EXPECT_EQ(items[1].Title, QStringLiteral("New title"));
  EXPECT_EQ(URLs(store.FindByPrefix(QStringLiteral("example"))).size(), 3);
  // Saved, every visit counts once and the deletion holds.
  ASSERT_TRUE(store.SaveToFile(FileName()));
  THistoryManager reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(FileName()));
  EXPECT_EQ(URLs(reloaded.GetAll()), URLs(items));
  EXPECT_EQ(reloaded.GetAll()[1].VisitCount, 4);
  EXPECT_EQ(loadedCalls, 1);
}

TEST_F(HistoryTest, ABackgroundLoadOfAnInvalidFileKeepsTheVisitsAndCompletes)
{
  WriteFileBytes(FileName(), "not json at all");
  THistoryManager store(FileName());
  bool loaded = false;
  store.StartLoadFromFile(FileName(), [&]() { loaded = true; });
  store.Add(QStringLiteral("https://meanwhile.example/"), QString());
  // The callback also comes when the file is invalid, so a caller that waits for it is not left
  // hanging.
  ASSERT_TRUE(WaitUntil([&]() { return loaded; }, 20000));
  // Unlike LoadFromFile, the background load does not drop the visits in memory when the file is
  // invalid.
  EXPECT_EQ(URLs(store.GetAll()), QStringList({"https://meanwhile.example/"}));
  ASSERT_TRUE(store.SaveToFile(FileName()));
  EXPECT_TRUE(QFile::exists(FileName() + u".bad"));
}

TEST_F(HistoryTest, ASaveReadsTheFileBackOnlyWhenAnotherVersionReplacedIt)
{
  THistoryManager store;
  store.Add(QStringLiteral("https://a.example/"), QString());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  // Still the version this store wrote (changed in place, its size and time kept): taken as the
  // store wrote it, not read back, so the scribble is neither parsed nor kept aside.
  const QByteArray path = QFile::encodeName(FileName());
  struct stat written {};
  ASSERT_EQ(::stat(path.constData(), &written), 0);
  {
    QFile file(FileName());
    // ReadWrite opens the file without cutting it off, so the scribble overwrites the same file
    // and its size stays equal.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(qsizetype(written.st_size), 'x'));
  }
  // Writing changed the modification time, so the old times are put back, and only after the block
  // above has closed the file; a later flush would change them again.
  const timespec times[2] = {written.st_atim, written.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
  store.Add(QStringLiteral("https://b.example/"), QString());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  EXPECT_FALSE(QFile::exists(FileName() + u".bad"));
  // Another version, as the other bank's process writes it: read and merged.
  THistoryManager other;
  other.Add(QStringLiteral("https://c.example/"), QString());
  // This store has read nothing before, so its save merges: the file then holds a, b and c, and is
  // no longer the version the first store wrote.
  ASSERT_TRUE(other.SaveToFile(FileName()));
  store.Add(QStringLiteral("https://d.example/"), QString());
  ASSERT_TRUE(store.SaveToFile(FileName()));
  THistoryManager reloaded;
  ASSERT_TRUE(reloaded.LoadFromFile(FileName()));
  EXPECT_EQ(URLs(reloaded.GetAll()),
            QStringList({"https://a.example/", "https://b.example/", "https://c.example/", "https://d.example/"}));
}

// Run only as the child of TwoProcessesKeepTheVisitsOfBoth.
TEST(HistoryWriterProcess, DISABLED_AddVisitsAndSave)
{
  // The DISABLED_ prefix keeps the test out of a normal run; the parent test passes these
  // variables, and without the file name the assertion below fails.
  const QString fileName = qEnvironmentVariable("TARVO_HISTORY_FILE");
  const QString name = qEnvironmentVariable("TARVO_HISTORY_WRITER");
  ASSERT_FALSE(fileName.isEmpty());
  THistoryManager store(fileName);
  ASSERT_TRUE(store.LoadFromFile(fileName));
  for (int i = 0; i < 20; ++i) {
    store.Add(QStringLiteral("https://%1.example/%2").arg(name).arg(i), name);
    store.Add(QStringLiteral("https://shared.example/"), name);
    // Saving in each round and not once at the end gives the two processes many chances to meet in
    // the file.
    ASSERT_TRUE(store.SaveToFile(fileName));
  }
}

TEST_F(HistoryTest, TwoProcessesKeepTheVisitsOfBoth)
{
  WriteFileBytes(FileName(), HistoryFile({{"https://shared.example/", "", "2020-01-01T10:00:00.000Z", 3}}));
  // Both children run the same test and write to the same file; the name alone keeps their
  // addresses apart.
  const auto writer = [this](const char *AName) {
    return TChildEnvironment{{QStringLiteral("TARVO_HISTORY_FILE"), FileName()},
                             {QStringLiteral("TARVO_HISTORY_WRITER"), QString::fromLatin1(AName)}};
  };
  RunChildTests(QStringLiteral("HistoryWriterProcess.DISABLED_AddVisitsAndSave"), {writer("bank0"), writer("bank1")});
  THistoryManager result;
  ASSERT_TRUE(result.LoadFromFile(FileName()));
  const QList<THistoryItem> items = result.GetAll();
  // One shared address and 20 from each writer.
  ASSERT_EQ(items.size(), 41);
  EXPECT_EQ(items[0].URL, u"https://shared.example/");
  // If a save overwrote visits of the other process, the count would fall short of 43.
  EXPECT_EQ(items[0].VisitCount, 3 + 20 + 20);
  // The order among the writers' own addresses is left open, so each one is only looked up in the
  // list.
  const QStringList urls = URLs(items);
  for (const QString &name : {QStringLiteral("bank0"), QStringLiteral("bank1")}) {
    for (int i = 0; i < 20; ++i)
      EXPECT_TRUE(urls.contains(QStringLiteral("https://%1.example/%2").arg(name).arg(i))) << name.toStdString() << i;
  }
}
