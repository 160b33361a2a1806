/*
 * Checks a manager that holds favorites in two trees, bar and list, and keeps them in one XML
 * file. Helper functions build file contents as exact bytes and reduce trees to titles,
 * identifiers or a one-line outline, while the fixture supplies a temporary folder with the file's
 * path. The tests go from reading and writing through changes, lookups and observers to two
 * managers or two processes that load one file, change it separately and save in turn, so that the
 * later save has to merge with the earlier one. Saved results are judged by the file's bytes or by
 * a fresh manager that loads it, since the one that saved could hold something else in memory.
 */
#include "favorites/uFavoritesManager.h"

#include "support/ChildTests.h"
#include "support/TestEnvironment.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QLocalServer>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <unistd.h>

namespace {

// Lines joined the way the file is written: CR LF between lines, none after the last.
QByteArray FavoritesFile(const QList<QByteArray> &ALines)
{
  // The UTF-8 byte order mark opens the file, so comparing a saved file with this result checks
  // the mark as well.
  QByteArray result("\xEF\xBB\xBF");
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    if (i > 0)
      result.append("\r\n");
    result.append(ALines[i]);
  }
  return result;
}

// A file with the given "item" lines in the bar area and an empty list area.
QByteArray BarFile(const QList<QByteArray> &AItemLines)
{
  // Item lines are inserted as they are, so a caller that wants the indentation of a saved file
  // has to supply it. The list area uses the self-closing form that Save is expected to write for
  // an area without items.
  QList<QByteArray> lines{R"(<?xml version="1.0" encoding="utf-8"?>)", R"(<favorites version="1.0">)",
                          R"(  <area id="bar" title="Oblíbené">)"};
  lines.append(AItemLines);
  lines.append({"  </area>", R"(  <area id="list" title="Další oblíbené"/>)", "</favorites>"});
  return FavoritesFile(lines);
}

// Takes one level only: a folder contributes its own title, and its children need a second call on
// Children.
QStringList Titles(const TFavoriteItemList &AItems)
{
  QStringList result;
  for (const auto &item : AItems)
    result.append(item->Title);
  return result;
}

// One level only, like Titles, and in the same order, so the two results can be read side by side.
QList<int> IDs(const TFavoriteItemList &AItems)
{
  QList<int> result;
  for (const auto &item : AItems)
    result.append(item->ID);
  return result;
}

// The trees as text: titles in order, a folder's children in parentheses, the areas apart by "|".
QString Outline(const TFavoriteItemList &AItems)
{
  // Recurses into folders, so SharedStart becomes "a b F(c) d" for the bar and "e" for the list.
  // An empty folder still shows its parentheses, as "F()". Addresses, banks and identifiers do not
  // appear, so a test that cares about them has to check them separately.
  QStringList parts;
  for (const auto &item : AItems)
    parts.append(item->IsFolder() ? item->Title + u'(' + Outline(item->Children) + u')' : item->Title);
  return parts.join(u' ');
}

// Gives a std::string so that EXPECT_EQ can compare it with a plain literal and print it readably
// on a mismatch.
std::string Outline(const TFavoritesManager &AManager)
{
  return QString(Outline(AManager.GetBarItems()) + u" | " + Outline(AManager.GetListItems())).toStdString();
}

// Searches depth first: an item is tested before its children, and a folder's children before its
// next sibling. With repeated titles the first one in document order wins. The tree keeps
// ownership of the returned item.
TFavoriteItem *FindByTitle(const TFavoriteItemList &AItems, const QString &ATitle)
{
  for (const auto &item : AItems) {
    if (item->Title == ATitle)
      return item.get();
    if (TFavoriteItem *found = FindByTitle(item->Children, ATitle))
      return found;
  }
  return nullptr;
}

// The item with this title in either tree; the test fails without one.
TFavoriteItem *Titled(const TFavoritesManager &AManager, const char *ATitle)
{
  // The bar is searched before the list. ADD_FAILURE marks the test as failed without ending it,
  // so null still goes back to the caller.
  const QString title = QString::fromUtf8(ATitle);
  TFavoriteItem *item = FindByTitle(AManager.GetBarItems(), title);
  if (!item)
    item = FindByTitle(AManager.GetListItems(), title);
  if (!item)
    ADD_FAILURE() << "no item " << ATitle;
  return item;
}

// Bar: a b F(c) d, list: e, with identifiers 1 to 6.
const QByteArray SharedStart = FavoritesFile({
    R"(<?xml version="1.0" encoding="utf-8"?>)",
    R"(<favorites version="1.0">)",
    R"(  <area id="bar" title="Oblíbené">)",
    R"(    <item id="1" type="link" title="a" url="https://a/" bank="0"/>)",
    R"(    <item id="2" type="link" title="b" url="https://b/" bank="0"/>)",
    R"(    <item id="3" type="folder" title="F">)",
    R"(      <item id="4" type="link" title="c" url="https://c/" bank="0"/>)",
    R"(    </item>)",
    R"(    <item id="5" type="link" title="d" url="https://d/" bank="0"/>)",
    R"(  </area>)",
    R"(  <area id="list" title="Další oblíbené">)",
    R"(    <item id="6" type="link" title="e" url="https://e/" bank="0"/>)",
    R"(  </area>)",
    R"(</favorites>)",
});

// googletest creates a new fixture object for each test, so the folder starts empty and the
// counter at zero without any cleanup between tests.
class FavoritesTest : public ::testing::Test {
protected:
  // Only a path: the file does not exist until a test writes it or a manager saves to it.
  QString FileName() const { return FDir.filePath(QStringLiteral("Bookmarks")); }
  // A manager loaded from the given file content, counting its notifications.
  std::unique_ptr<TFavoritesManager> Loaded(const QByteArray &AContent)
  {
    // The observer is registered before Load so that the notification of the load itself is
    // counted too. Tests that count later changes therefore set FNotifications back to 0 first.
    // The callback captures the fixture, so the manager must not outlive it.
    WriteFileBytes(FileName(), AContent);
    auto manager = std::make_unique<TFavoritesManager>(FileName());
    manager->RegisterObserver(this, [this]() { ++FNotifications; });
    manager->Load();
    return manager;
  }

  // Deletes the folder and its contents when the fixture is destroyed.
  QTemporaryDir FDir;
  int FNotifications = 0;
};

// Pins down the written form: &, <, > and double quotes are escaped while the apostrophe is not,
// an empty folder closes itself, and an empty title is still written as an attribute. One test
// loads this text and saves it again, another builds the same trees by calls, and both must end at
// these bytes.
const QByteArray Golden = FavoritesFile({
    R"(<?xml version="1.0" encoding="utf-8"?>)",
    R"(<favorites version="1.0">)",
    R"(  <area id="bar" title="Oblíbené">)",
    R"(    <item id="1" type="link" title="ISTP – přihlášení" url="https://istp.example/login?a=1&amp;b=2" bank="1"/>)",
    R"(    <item id="2" type="folder" title="Úřady &lt;a&gt; &quot;b&quot; 'c'">)",
    R"(      <item id="3" type="link" title="Čeština" url="https://cs.example/" bank="0"/>)",
    R"(      <item id="4" type="folder" title="Prázdná"/>)",
    R"(      <item id="5" type="folder" title="Hlubší">)",
    R"(        <item id="6" type="link" title="" url="https://deep.example/" bank="0"/>)",
    R"(      </item>)",
    R"(    </item>)",
    R"(  </area>)",
    R"(  <area id="list" title="Další oblíbené"/>)",
    R"(</favorites>)",
});

} // namespace

// ---- the file ----

TEST_F(FavoritesTest, GoldenFileSurvivesLoadAndSaveByteForByte)
{
  // The attributes are checked decoded before the file is written again. Otherwise a reader that
  // kept "&amp;" as it stands and a writer that did not escape could cancel out and still give the
  // right bytes.
  auto manager = Loaded(Golden);
  ASSERT_EQ(manager->GetBarItems().size(), 2u);
  const TFavoriteItem &link = *manager->GetBarItems()[0];
  EXPECT_EQ(link.Title, u"ISTP – přihlášení");
  EXPECT_EQ(link.URL, u"https://istp.example/login?a=1&b=2");
  EXPECT_EQ(link.Bank, 1);
  const TFavoriteItem &folder = *manager->GetBarItems()[1];
  EXPECT_TRUE(folder.IsFolder());
  EXPECT_EQ(folder.Title, u"Úřady <a> \"b\" 'c'");
  EXPECT_EQ(Titles(folder.Children), QStringList({"Čeština", "Prázdná", "Hlubší"}));
  EXPECT_TRUE(manager->GetListItems().empty());

  // Without the old file, the comparison below can only see bytes that this Save wrote.
  QFile::remove(FileName());
  ASSERT_TRUE(manager->Save());
  EXPECT_EQ(ReadFileBytes(FileName()), Golden);
}

TEST_F(FavoritesTest, TreesBuiltByTheManagerAreWrittenExactly)
{
  // The calls follow the document order of Golden, because identifiers are handed out in the order
  // of the calls: the first link gets 1, the folder 2, and the innermost link 6. Swapping two
  // calls would change the id attributes and break the comparison.
  TFavoritesManager manager(FileName());
  manager.AddLink(QStringLiteral("ISTP – přihlášení"), QStringLiteral("https://istp.example/login?a=1&b=2"), 1,
                  TFavoritesArea::faBar);
  TFavoriteItem *folder = manager.AddFolder(QStringLiteral("Úřady <a> \"b\" 'c'"), TFavoritesArea::faBar);
  manager.AddLink(QStringLiteral("Čeština"), QStringLiteral("https://cs.example/"), 0, TFavoritesArea::faBar, folder);
  manager.AddFolder(QStringLiteral("Prázdná"), TFavoritesArea::faBar, folder);
  TFavoriteItem *deeper = manager.AddFolder(QStringLiteral("Hlubší"), TFavoritesArea::faBar, folder);
  // An empty title is accepted for a link, while an empty address is refused, as
  // ChecksRaiseAndChangeNothing shows.
  manager.AddLink(QString(), QStringLiteral("https://deep.example/"), 0, TFavoritesArea::faBar, deeper);
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(ReadFileBytes(FileName()), Golden);
}

TEST_F(FavoritesTest, ListAreaItemsAreWrittenInTheirOwnArea)
{
  // The bar stays empty here, so this also shows that an empty bar area is still written, and
  // before the list.
  TFavoritesManager manager(FileName());
  manager.AddLink(QStringLiteral("a"), QStringLiteral("https://a/"), 0, TFavoritesArea::faList);
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(ReadFileBytes(FileName()),
            FavoritesFile({R"(<?xml version="1.0" encoding="utf-8"?>)", R"(<favorites version="1.0">)",
                           R"(  <area id="bar" title="Oblíbené"/>)", R"(  <area id="list" title="Další oblíbené">)",
                           R"(    <item id="1" type="link" title="a" url="https://a/" bank="0"/>)", "  </area>",
                           "</favorites>"}));
}

TEST_F(FavoritesTest, SaveLeavesNoTemporaryFilesBehind)
{
  // The first Save creates the file and the second one meets an existing file, so both ways are
  // covered. Hidden entries are listed too, because a leftover helper file could have a name that
  // starts with a dot.
  TFavoritesManager manager(FileName());
  manager.AddLink(QStringLiteral("a"), QStringLiteral("https://a/"), 0, TFavoritesArea::faBar);
  ASSERT_TRUE(manager.Save());
  ASSERT_TRUE(manager.Save());
  EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Bookmarks"}));
}

TEST_F(FavoritesTest, UnwritableFileReportsFailure)
{
  QDir().mkpath(FileName()); // a folder where the file should be
  TFavoritesManager manager(FileName());
  EXPECT_FALSE(manager.Save());
}

TEST_F(FavoritesTest, ReadingRules)
{
  // Lines go into the bar area. Titles and IDs describe its top level only, which is why the first
  // case expects 1 and 2 although its nested item takes part in the numbering as well.
  struct TCase {
    const char *Name;
    QList<QByteArray> Lines;
    QStringList Titles;
    QList<int> IDs;
  };
  // An item without a usable identifier gets one more than the highest met so far: after 7 comes
  // 8, and at the start comes 1. A positive number found in the file is kept even if it is already
  // in use, so an unnumbered item followed by id="1" gives 1 and 1. Element names directly under
  // an area are case-sensitive, unlike those inside a folder.
  const TCase cases[] = {
      {"no ids: 1, 2, 3 in document order",
       {R"(<item title="a" url="u"/>)", R"(<item type="folder" title="b"><item title="c" url="u"/></item>)"},
       {"a", "b"},
       {1, 2}},
      {"an item without id after id 7 gets 8",
       {R"(<item id="7" title="a" url="u"/>)", R"(<item title="b" url="u"/>)"},
       {"a", "b"},
       {7, 8}},
      {"an id of 1 after an item without id repeats 1",
       {R"(<item title="a" url="u"/>)", R"(<item id="1" title="b" url="u"/>)"},
       {"a", "b"},
       {1, 1}},
      {"non-numeric and zero ids are replaced",
       {R"(<item id="x" title="a" url="u"/>)", R"(<item id="0" title="b" url="u"/>)"},
       {"a", "b"},
       {1, 2}},
      {"Area and ITEM directly under an area are ignored",
       {R"(<ITEM id="5" title="x" url="u"/>)", R"(<Area id="bar"><item title="y" url="u"/></Area>)",
        R"(<item id="2" title="a" url="u"/>)"},
       {"a"},
       {2}},
      {"a missing title is empty", {R"(<item id="3" url="u"/>)"}, {""}, {3}},
      {"character references stay as written, &apos; is decoded",
       {R"(<item id="1" title="&#65;&#x42; &apos;q&apos;" url="u"/>)"},
       {"&#65;&#x42; 'q'"},
       {1}},
  };
  // Each round overwrites the file and loads it into a new manager, so no identifiers carry over
  // from the case before.
  for (const TCase &c : cases) {
    QList<QByteArray> lines;
    for (const QByteArray &line : c.Lines)
      lines.append("    " + line);
    auto manager = Loaded(BarFile(lines));
    EXPECT_EQ(Titles(manager->GetBarItems()), c.Titles) << c.Name;
    EXPECT_EQ(IDs(manager->GetBarItems()), c.IDs) << c.Name;
  }
}

TEST_F(FavoritesTest, ItemTypeAndBankTable)
{
  // Attributes is pasted into a single item element that already has an id and a title, so a case
  // must not repeat those two.
  struct TCase {
    const char *Attributes;
    TFavoriteItemType Type;
    int Bank;
  };
  // The type is compared without regard to case, and an unknown or absent one means a link. A bank
  // that is absent or not a number reads as 0. Of other numbers the low 8 bits remain: 257 is 256
  // + 1 and gives 1, and -1 has all eight bits set and gives 255.
  const TCase cases[] = {
      {R"(type="folder")", TFavoriteItemType::fitFolder, 0},
      {R"(type="Folder")", TFavoriteItemType::fitFolder, 0},
      {R"(type="Link" url="u" bank="1")", TFavoriteItemType::fitLink, 1},
      {R"(type="bookmark" url="u")", TFavoriteItemType::fitLink, 0},
      {R"(url="u" bank="x")", TFavoriteItemType::fitLink, 0},
      {R"(url="u" bank="257")", TFavoriteItemType::fitLink, 1},  // low 8 bits
      {R"(url="u" bank="-1")", TFavoriteItemType::fitLink, 255},
      {R"(type="link")", TFavoriteItemType::fitLink, 0},          // an empty address is accepted on reading
  };
  for (const TCase &c : cases) {
    auto manager = Loaded(BarFile({"    <item id=\"1\" title=\"t\" " + QByteArray(c.Attributes) + "/>"}));
    // A fatal check, because the lines below index the first item.
    ASSERT_EQ(manager->GetBarItems().size(), 1u) << c.Attributes;
    EXPECT_EQ(manager->GetBarItems()[0]->ItemType, c.Type) << c.Attributes;
    EXPECT_EQ(manager->GetBarItems()[0]->Bank, c.Bank) << c.Attributes;
  }
}

TEST_F(FavoritesTest, FolderChildrenAndAreas)
{
  // Area identifiers match in any case, and a second bar area adds to the first instead of
  // replacing it. Within a folder ITEM counts as an item but other element names do not. An item
  // inside a link is dropped, as is everything in an unknown area. The version number 7 does not
  // stop the file from being read.
  auto manager = Loaded(FavoritesFile({
      R"(<?xml version="1.0" encoding="utf-8"?>)",
      R"(<favorites version="7">)",
      R"(  <area id="BAR" title="ignored">)",
      R"(    <item id="1" type="folder" title="f">)",
      R"(      <ITEM id="2" title="upper" url="u"/>)",
      R"(      <other id="3" title="other" url="u"/>)",
      R"(      <item id="4" title="lower" url="u"/>)",
      R"(    </item>)",
      R"(    <item id="5" type="link" title="l" url="u"><item id="6" title="inside a link" url="u"/></item>)",
      R"(  </area>)",
      R"(  <area id="other"><item id="9" title="unknown area" url="u"/></area>)",
      R"(  <area id="List"><item id="7" title="list" url="u"/></area>)",
      R"(  <area id="bar"><item id="8" title="second bar" url="u"/></area>)",
      R"(</favorites>)",
  }));
  // Read identifiers are 1, 2, 4, 5, 7 and 8, so the link added at the end of this test has to get
  // 9.
  EXPECT_EQ(Titles(manager->GetBarItems()), QStringList({"f", "l", "second bar"}));
  EXPECT_EQ(Titles(manager->GetBarItems()[0]->Children), QStringList({"upper", "lower"}));
  EXPECT_TRUE(manager->GetBarItems()[1]->Children.empty());
  EXPECT_EQ(Titles(manager->GetListItems()), QStringList({"list"}));
  // Only items that were read count for identifiers: 6 and 9 were not.
  EXPECT_EQ(manager->AddLink(QStringLiteral("n"), QStringLiteral("u"), 0, TFavoritesArea::faBar)->ID, 9);
}

TEST_F(FavoritesTest, FilesWithoutFavoritesLeaveEmptyTreesAndAreKept)
{
  // These are empty, not XML, cut short, followed by a second root element, and two with the wrong
  // root name, one of them wrong only in its capital letter. A file is taken whole or not at all:
  // the fourth and fifth hold a readable item, yet the trees must stay empty.
  const QByteArray cases[] = {
      "",
      "garbage",
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<favorites version=\"1.0\">\r\n  <area id=\"bar\">", // cut short
      "<favorites><area id=\"bar\"><item id=\"1\" title=\"a\" url=\"u\"/></area></favorites><extra/>",
      "<Favorites><area id=\"bar\"><item id=\"1\" title=\"a\" url=\"u\"/></area></Favorites>",
      "<bookmarks/>",
  };
  for (const QByteArray &bad : cases) {
    // The copy kept in the previous round has to go, or the check for its existence would pass
    // without a new one.
    QFile::remove(FileName() + u".bad");
    // Loaded adds to the same counter in every round, and a load that finds nothing usable still
    // has to notify exactly once.
    FNotifications = 0;
    auto manager = Loaded(bad);
    EXPECT_TRUE(manager->GetBarItems().empty()) << bad.constData();
    EXPECT_TRUE(manager->GetListItems().empty()) << bad.constData();
    EXPECT_EQ(FNotifications, 1) << bad.constData();
    // Nothing was read, so numbering starts at 1, even for contents that had an item with that
    // identifier.
    manager->AddLink(QStringLiteral("a"), QStringLiteral("https://a/"), 0, TFavoritesArea::faBar);
    EXPECT_EQ(manager->GetBarItems()[0]->ID, 1);
    ASSERT_TRUE(manager->Save());
    EXPECT_TRUE(QFile::exists(FileName() + u".bad")) << bad.constData();
    // The copy must hold the rejected bytes unchanged, byte order mark and line ends included, so
    // that nothing the user had is lost when Save replaces the file.
    EXPECT_EQ(ReadFileBytes(FileName() + u".bad"), bad);
    TFavoritesManager reloaded(FileName());
    reloaded.Load();
    EXPECT_EQ(Titles(reloaded.GetBarItems()), QStringList({"a"}));
  }
}

TEST_F(FavoritesTest, NestingIsLimited)
{
  struct TCase {
    int Levels; // of items: folders in folders, a link in the innermost
    bool Read;
  };
  // The limit counts items along one path, so 64 levels means 63 folders and the link inside them.
  // One level more and the whole file is refused, not just its deepest part, which leaves 0 items
  // in the bar. The extreme depth has to end in the same way as 65.
  const TCase cases[] = {{64, true}, {65, false}, {100000, false}};
  for (const TCase &c : cases) {
    QList<QByteArray> lines;
    // Starts at 1 because the link is itself one of the levels: for 64 the loop opens 63 folders,
    // and the loop after the link closes as many.
    for (int i = 1; i < c.Levels; ++i)
      lines.append(R"(<item type="folder" title="f">)");
    lines.append(R"(<item title="deep" url="https://deep/"/>)");
    for (int i = 1; i < c.Levels; ++i)
      lines.append("</item>");
    auto manager = Loaded(BarFile(lines));
    EXPECT_EQ(manager->IsFavorite(QStringLiteral("https://deep/")), c.Read) << c.Levels;
    EXPECT_EQ(manager->GetBarItems().size(), c.Read ? 1u : 0u) << c.Levels;
  }
}

TEST_F(FavoritesTest, MissingFileLeavesEmptyTreesWithoutBackup)
{
  // A missing file differs from an invalid one: there is nothing to preserve, so Save succeeds and
  // makes no copy.
  TFavoritesManager manager(FileName());
  int notified = 0;
  // The first argument only identifies the observer, and the address of a local variable is unique
  // enough for that.
  manager.RegisterObserver(&notified, [&]() { ++notified; });
  manager.Load();
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(manager.GetBarItems().empty());
  ASSERT_TRUE(manager.Save());
  EXPECT_FALSE(QFile::exists(FileName() + u".bad"));
}

TEST_F(FavoritesTest, LoadReplacesTheTreesAndRestartsIdentifiers)
{
  // The file's highest identifier is 4, so the link added next gets 5 and is removed again.
  // Nothing is saved, so Load finds the file as it was and counts from 4 once more. The last line
  // therefore expects 5 a second time.
  auto manager = Loaded(BarFile({R"(    <item id="4" title="a" url="u"/>)"}));
  manager->AddLink(QStringLiteral("b"), QStringLiteral("u"), 0, TFavoritesArea::faList);
  manager->RemoveItem(manager->FindByID(5));
  manager->Load();
  EXPECT_EQ(Titles(manager->GetBarItems()), QStringList({"a"}));
  EXPECT_TRUE(manager->GetListItems().empty());
  EXPECT_EQ(manager->AddLink(QStringLiteral("c"), QStringLiteral("u"), 0, TFavoritesArea::faBar)->ID, 5);
}

TEST_F(FavoritesTest, AFileThatCannotBeReadOrKeptIsNotReplaced)
{
  QLocalServer socket; // a name that exists but cannot be opened as a file
  const QString badCopy = FileName() + u".bad";
  // Prepare puts the file into a state that Load cannot use, and Repair ends that state. Reason is
  // a piece of text the refusal in the log has to contain. RootCanRead marks a case that relies on
  // file permissions, which do not hold back the root user.
  struct TCase {
    const char *Name;
    bool RootCanRead;
    std::function<void()> Prepare;
    std::function<void()> Repair;
    const char *Reason;
  };
  const TCase cases[] = {
      {"cannot be opened", false, [&]() { ASSERT_TRUE(socket.listen(FileName())) << socket.errorString().toStdString(); },
       [&]() { socket.close(); }, "cannot be read"},
      {"no permission to read", true,
       [&]() {
         WriteFileBytes(FileName(), BarFile({R"(    <item id="1" title="a" url="https://a/"/>)"}));
         // The owner may still write, so a refusal to save must come from the failed reading and
         // not from a lack of write permission.
         QFile::setPermissions(FileName(), QFileDevice::WriteOwner);
       },
       [&]() { QFile::setPermissions(FileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); }, "cannot be read"},
      {"not valid, and no copy can be kept", false,
       [&]() {
         WriteFileBytes(FileName(), "garbage");
         // The file inside keeps the folder from being empty, so it cannot simply be deleted or
         // renamed over to make room for the copy.
         WriteFileBytes(badCopy + u"/in the way", "x"); // a folder where the copy should go
       },
       [&]() { QDir(badCopy).removeRecursively(); }, "no copy"},
  };
  for (const TCase &c : cases) {
    // Root would read the file despite its permissions, and the expected refusal would not occur.
    if (c.RootCanRead && ::geteuid() == 0)
      continue;
    // The log gets a folder of its own, apart from the one that holds the favorites. A new capture
    // in each round means the count of refusals below belongs to this case alone.
    QTemporaryDir logFolder;
    TLogCapture log(logFolder.path());
    c.Prepare();
    // Taken after Prepare and before the manager touches the file, so any change made by Load or
    // Save would show.
    const QByteArray before = ReadFileBytes(FileName());
    TFavoritesManager manager(FileName());
    manager.Load();
    manager.AddLink(QStringLiteral("x"), QStringLiteral("https://x/"), 0, TFavoritesArea::faBar);
    // Load does not report the trouble here. It is Save that has to refuse, because writing now
    // would replace favorites that were never read or could not be copied aside.
    EXPECT_FALSE(manager.Save()) << c.Name;
    EXPECT_EQ(ReadFileBytes(FileName()), before) << c.Name;
    const QStringList refusals = log.Lines().filter(u"FAVORITES | SAVE | FAILED | " + FileName() + u" | ");
    ASSERT_EQ(refusals.size(), 1) << c.Name;
    EXPECT_TRUE(refusals[0].contains(QString::fromLatin1(c.Reason))) << c.Name << ": " << refusals[0].toStdString();
    // Once the file can be used again, the change kept waiting reaches it.
    c.Repair();
    // The same manager saves again without a new change, so the failed attempt must have left the
    // added link pending.
    EXPECT_TRUE(manager.Save()) << c.Name;
    TFavoritesManager reloaded(FileName());
    reloaded.Load();
    EXPECT_TRUE(reloaded.IsFavorite(QStringLiteral("https://x/"))) << c.Name;
    // All cases use the same path, so the file and any copy are removed before the next Prepare.
    QFile::remove(FileName());
    QFile::remove(badCopy);
  }
}

// ---- changes ----

TEST_F(FavoritesTest, AddingAssignsIdentifiersAfterTheHighest)
{
  // The highest identifier, 12, sits inside a folder, so the numbering has to look at nested items
  // too. The additions below get 13 and 14, even though they go to different areas.
  auto manager = Loaded(BarFile({R"(    <item id="3" type="folder" title="f"><item id="12" title="a" url="u"/></item>)"}));
  // Drops the notification from Load, so the final count of 2 stands for the two additions and
  // shows that FindByID does not notify.
  FNotifications = 0;
  TFavoriteItem *folder = manager->FindByID(3);
  TFavoriteItem *link = manager->AddLink(QStringLiteral("b"), QStringLiteral("https://b/"), 1, TFavoritesArea::faBar, folder);
  EXPECT_EQ(link->ID, 13);
  EXPECT_EQ(link->Bank, 1);
  EXPECT_EQ(folder->Children.back().get(), link);
  TFavoriteItem *newFolder = manager->AddFolder(QStringLiteral("g"), TFavoritesArea::faList);
  EXPECT_EQ(newFolder->ID, 14);
  EXPECT_TRUE(newFolder->URL.isEmpty());
  EXPECT_EQ(manager->GetListItems().back().get(), newFolder);
  EXPECT_EQ(manager->FindByID(14), newFolder);
  EXPECT_EQ(FNotifications, 2);
}

TEST_F(FavoritesTest, ChecksRaiseAndChangeNothing)
{
  auto manager = Loaded(BarFile({R"(    <item id="1" title="a" url="https://a/"/>)",
                                 R"(    <item id="2" type="folder" title="f"/>)"}));
  FNotifications = 0;
  TFavoriteItem *link = manager->FindByID(1);
  TFavoriteItem *folder = manager->FindByID(2);
  // Message is the complete text of the exception, not a part of it, because it is compared with
  // EXPECT_STREQ.
  struct TCase {
    const char *Message;
    std::function<void()> Call;
  };
  // Moving the folder into itself passes the check for a folder as target and reaches the one
  // against self-nesting. The second UpdateLink combines an empty address with a new bank, so the
  // address has to be refused before the bank is stored.
  const TCase cases[] = {
      {"Link must have URL", [&]() { manager->AddLink(QStringLiteral("x"), QString(), 0, TFavoritesArea::faBar); }},
      {"Parent must be folder",
       [&]() { manager->AddLink(QStringLiteral("x"), QStringLiteral("u"), 0, TFavoritesArea::faBar, link); }},
      {"Parent must be folder", [&]() { manager->AddFolder(QStringLiteral("x"), TFavoritesArea::faBar, link); }},
      {"UpdateLink called on non-link", [&]() { manager->UpdateLink(folder, QStringLiteral("u"), 0); }},
      {"Link must have URL", [&]() { manager->UpdateLink(link, QString(), 1); }},
      {"Target parent must be folder", [&]() { manager->MoveItem(folder, link, 0); }},
      {"Cannot move an item into itself", [&]() { manager->MoveItem(folder, folder, 0); }},
  };
  // The text of both trees serves as a snapshot, so a single comparison after each call is enough
  // to notice a partly applied change.
  const QByteArray before = TFavoritesXmlStore::Document(manager->GetBarItems(), manager->GetListItems());
  for (const TCase &c : cases) {
    // Only std::invalid_argument is caught, so an exception of another type fails the test.
    // ADD_FAILURE does not end the loop, and the remaining cases still run.
    try {
      c.Call();
      ADD_FAILURE() << "no exception for " << c.Message;
    } catch (const std::invalid_argument &error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
    EXPECT_EQ(TFavoritesXmlStore::Document(manager->GetBarItems(), manager->GetListItems()), before) << c.Message;
  }
  EXPECT_EQ(FNotifications, 0);
}

TEST_F(FavoritesTest, MovingAFolderIntoItsOwnSubtreeIsRefused)
{
  // If this move were allowed, outer would belong to inner and inner to outer, a ring that neither
  // area reaches any more. The target is a real folder, so the check for a folder does not catch
  // it, and the ancestors have to be examined.
  TFavoritesManager manager(FileName());
  TFavoriteItem *outer = manager.AddFolder(QStringLiteral("outer"), TFavoritesArea::faBar);
  TFavoriteItem *inner = manager.AddFolder(QStringLiteral("inner"), TFavoritesArea::faBar, outer);
  EXPECT_THROW(manager.MoveItem(outer, inner, 0), std::invalid_argument);
  EXPECT_EQ(Titles(manager.GetBarItems()), QStringList({"outer"}));
  EXPECT_EQ(outer->Children.front().get(), inner);
}

TEST_F(FavoritesTest, MoveItemWithinOneListTable)
{
  // From is the item's position and NewIndex the gap it goes to, with gaps counted while the item
  // is still in its old place.
  struct TCase {
    int From;
    int NewIndex;
    QStringList Expected;
  };
  // Moving A from 0 to gap 2 means between B and C. Once A is taken out that gap is at 1, which
  // gives B A C D. A move towards the front needs no such correction: D from 3 to 1 gives A D B C.
  // Both gaps next to an item, 1 and 2 for B, leave the order alone. Values beyond the ends are
  // limited to them, so 99 acts like 4 and -5 like 0.
  const TCase cases[] = {
      {0, 2, {"B", "A", "C", "D"}},   {3, 1, {"A", "D", "B", "C"}}, {0, 4, {"B", "C", "D", "A"}},
      {0, 99, {"B", "C", "D", "A"}},  {2, -5, {"C", "A", "B", "D"}}, {1, 1, {"A", "B", "C", "D"}},
      {1, 2, {"A", "B", "C", "D"}},   {3, 0, {"D", "A", "B", "C"}}, {2, 4, {"A", "B", "D", "C"}},
  };
  for (const TCase &c : cases) {
    TFavoritesManager manager(FileName());
    // The same address four times is fine, since adding a link does not reject duplicates.
    for (const char *title : {"A", "B", "C", "D"})
      manager.AddLink(QString::fromLatin1(title), QStringLiteral("https://x/"), 0, TFavoritesArea::faBar);
    int notified = 0;
    manager.RegisterObserver(&notified, [&]() { ++notified; });
    // A null parent stands for the top level, here that of the bar. One notification is expected
    // even when the order stays the same.
    manager.MoveItem(manager.GetBarItems()[c.From].get(), nullptr, c.NewIndex);
    EXPECT_EQ(Titles(manager.GetBarItems()), c.Expected) << c.From << " -> " << c.NewIndex;
    EXPECT_EQ(notified, 1);
  }
}

TEST_F(FavoritesTest, MoveItemIntoAnotherFolder)
{
  TFavoritesManager manager(FileName());
  // This pointer is used again after the item has changed lists, so a move has to carry the object
  // itself along and not replace it with a copy.
  TFavoriteItem *a = manager.AddLink(QStringLiteral("A"), QStringLiteral("https://a/"), 0, TFavoritesArea::faBar);
  TFavoriteItem *folder = manager.AddFolder(QStringLiteral("F"), TFavoritesArea::faBar);
  manager.AddLink(QStringLiteral("X"), QStringLiteral("https://x/"), 0, TFavoritesArea::faBar, folder);
  manager.AddLink(QStringLiteral("Y"), QStringLiteral("https://y/"), 0, TFavoritesArea::faBar, folder);
  // Into another list the index is taken as it is: gap 1 of the folder.
  manager.MoveItem(a, folder, 1);
  EXPECT_EQ(Titles(manager.GetBarItems()), QStringList({"F"}));
  EXPECT_EQ(Titles(folder->Children), QStringList({"X", "A", "Y"}));
  // Out to the list area's folder: a new parent in the other tree.
  TFavoriteItem *listFolder = manager.AddFolder(QStringLiteral("L"), TFavoritesArea::faList);
  // Index 5 lies beyond the end of an empty folder, and the item simply becomes its only child.
  manager.MoveItem(a, listFolder, 5);
  EXPECT_EQ(Titles(listFolder->Children), QStringList({"A"}));
  // An item in neither tree: nothing happens, nobody is told.
  int notified = 0;
  manager.RegisterObserver(&notified, [&]() { ++notified; });
  // Lives on the stack, so the manager must neither take it over nor delete it.
  TFavoriteItem stray;
  manager.MoveItem(&stray, nullptr, 0);
  EXPECT_EQ(notified, 0);
}

TEST_F(FavoritesTest, RemoveRenameUpdate)
{
  TFavoritesManager manager(FileName());
  int notified = 0;
  manager.RegisterObserver(&notified, [&]() { ++notified; });
  // Identifiers run in the order of the calls: F is 1, G is 2, the deep link 3 and A 4. The lookup
  // of 2 after the removal is therefore a lookup of G.
  TFavoriteItem *folder = manager.AddFolder(QStringLiteral("F"), TFavoritesArea::faList);
  TFavoriteItem *inner = manager.AddFolder(QStringLiteral("G"), TFavoritesArea::faList, folder);
  manager.AddLink(QStringLiteral("deep"), QStringLiteral("https://deep/"), 0, TFavoritesArea::faList, inner);
  TFavoriteItem *link = manager.AddLink(QStringLiteral("A"), QStringLiteral("https://a/"), 0, TFavoritesArea::faBar);
  notified = 0;

  manager.RenameItem(link, QStringLiteral("renamed"));
  EXPECT_EQ(link->Title, u"renamed");
  manager.UpdateLink(link, QStringLiteral("https://b/"), 1);
  EXPECT_EQ(link->URL, u"https://b/");
  EXPECT_EQ(link->Bank, 1);
  EXPECT_EQ(link->Title, u"renamed");
  EXPECT_EQ(notified, 2);

  notified = 0;
  // Removing a folder takes everything below it along. The pointers folder and inner must not be
  // used afterwards, so the checks look the contents up by address and by identifier.
  manager.RemoveItem(folder);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(manager.GetListItems().empty());
  EXPECT_FALSE(manager.IsFavorite(QStringLiteral("https://deep/")));
  EXPECT_EQ(manager.FindByID(2), nullptr);
  // Removing something that is in no tree still tells the observers.
  TFavoriteItem stray;
  manager.RemoveItem(&stray);
  // The counter was not reset, so 2 means one notification for the folder and one for the stray
  // item. MoveItem stays silent in the same situation.
  EXPECT_EQ(notified, 2);
}

TEST_F(FavoritesTest, FindByURLFoldsOnlyAsciiLetters)
{
  // Two links whose addresses differ only in an ASCII capital sit in different areas, the first of
  // them inside a folder. A match has to return that first one, which shows that the bar is
  // searched with its folders before the list.
  TFavoritesManager manager(FileName());
  TFavoriteItem *folder = manager.AddFolder(QStringLiteral("F"), TFavoritesArea::faBar);
  TFavoriteItem *first =
      manager.AddLink(QStringLiteral("a"), QStringLiteral("https://Example.com/Čtení"), 0, TFavoritesArea::faBar, folder);
  manager.AddLink(QStringLiteral("b"), QStringLiteral("https://example.com/Čtení"), 1, TFavoritesArea::faList);
  struct TCase {
    const char *URL;
    bool Found;
  };
  // Host and scheme may differ in ASCII case, but Č and č are distinct. A trailing slash or
  // another scheme also makes a different address.
  const TCase cases[] = {
      {"https://example.com/Čtení", true}, {"HTTPS://EXAMPLE.COM/Čtení", true},
      {"https://example.com/čtení", false}, {"https://example.com/Čtení/", false},
      {"http://example.com/Čtení", false},
  };
  for (const TCase &c : cases) {
    const QString url = QString::fromUtf8(c.URL);
    EXPECT_EQ(manager.FindByURL(url) == first, c.Found) << c.URL;
    // Comparing with first alone would not notice a wrong match with the second link. This check
    // rules that out for the cases that expect no match.
    EXPECT_EQ(manager.IsFavorite(url), c.Found) << c.URL;
  }
  // Folders never match, even with an empty address.
  EXPECT_EQ(manager.FindByURL(QString()), nullptr);
}

TEST_F(FavoritesTest, ObserversAreCalledInOrderOncePerChange)
{
  TFavoritesManager manager(FileName());
  QStringList calls;
  // Used only for their addresses, which identify the observers.
  int first = 0, second = 0;
  manager.RegisterObserver(&first, [&]() { calls.append(QStringLiteral("first")); });
  manager.RegisterObserver(&second, [&]() { calls.append(QStringLiteral("second")); });
  // The address is already registered, so this call is ignored and the earlier callback stays:
  // "first again" never appears.
  manager.RegisterObserver(&first, [&]() { calls.append(QStringLiteral("first again")); });
  manager.AddFolder(QStringLiteral("F"), TFavoritesArea::faBar);
  EXPECT_EQ(calls, QStringList({"first", "second"}));
  manager.UnregisterObserver(&first);
  // Removing an observer that is no longer registered has no effect.
  manager.UnregisterObserver(&first);
  calls.clear();
  manager.AddFolder(QStringLiteral("G"), TFavoritesArea::faBar);
  EXPECT_EQ(calls, QStringList({"second"}));
}

// ---- two banks, one file ----

TEST_F(FavoritesTest, ChangesOfBothBanksMeetInTheFile)
{
  using TChanges = std::function<void(TFavoritesManager &)>;
  // Each helper returns a change to be applied later to whichever manager it is given. Titles are
  // looked up only then, because each manager has its own item objects and a pointer from one
  // means nothing to the other.
  const auto add = [](const char *ATitle, TFavoritesArea AArea, const char *AParent = nullptr) {
    return [=](TFavoritesManager &AManager) {
      AManager.AddLink(QString::fromLatin1(ATitle), u"https://" + QString::fromLatin1(ATitle) + u'/', 0, AArea,
                       AParent ? Titled(AManager, AParent) : nullptr);
    };
  };
  const auto rename = [](const char *ATitle, const char *ANewTitle) {
    return [=](TFavoritesManager &AManager) { AManager.RenameItem(Titled(AManager, ATitle), QString::fromLatin1(ANewTitle)); };
  };
  const auto remove = [](const char *ATitle) {
    return [=](TFavoritesManager &AManager) { AManager.RemoveItem(Titled(AManager, ATitle)); };
  };
  // The index follows the rules of MoveItem: within one list it is a gap counted before the item
  // is taken out.
  const auto move = [](const char *ATitle, const char *AParent, int AIndex) {
    return [=](TFavoritesManager &AManager) {
      AManager.MoveItem(Titled(AManager, ATitle), AParent ? Titled(AManager, AParent) : nullptr, AIndex);
    };
  };
  const TChanges none = [](TFavoritesManager &) {};
  // Expected is the outline of the file after both saves. SharedStart without changes would be "a
  // b F(c) d | e".
  struct TCase {
    const char *Name;
    TChanges First;  // saved first
    TChanges Second; // saved after it
    const char *Expected;
  };
  // The later save brings its own changes into what the earlier one wrote. When both move, the
  // first saves d a b F(c), and the second has placed a behind b. What carries over is that
  // neighbour and not the number 2, so the result is d b a F(c). Items are matched by identifier,
  // which lets a rename of d reach it after the other side moved it into F.
  const TCase cases[] = {
      {"a save without changes keeps the other's addition", add("x", TFavoritesArea::faBar), none,
       "a b F(c) d x | e"},
      {"additions on both sides", add("x", TFavoritesArea::faBar), add("y", TFavoritesArea::faList),
       "a b F(c) d x | e y"},
      {"additions into the same folder", add("x", TFavoritesArea::faBar, "F"), add("y", TFavoritesArea::faBar, "F"),
       "a b F(c x y) d | e"},
      {"renames of different items", rename("a", "a2"), rename("d", "d2"), "a2 b F(c) d2 | e"},
      {"both rename one item: the later save wins", rename("a", "first"), rename("a", "second"),
       "second b F(c) d | e"},
      {"a removal there, a rename here", remove("b"), rename("a", "a2"), "a2 F(c) d | e"},
      {"a rename of an item removed there is dropped", remove("F"), rename("c", "c2"), "a b d | e"},
      {"an addition into a folder removed there goes to the top", remove("F"), add("y", TFavoritesArea::faBar, "F"),
       "a b d y | e"},
      {"a removed folder takes what was saved into it", add("x", TFavoritesArea::faBar, "F"), remove("F"),
       "a b d | e"},
      {"a move within the list, an addition there", move("d", nullptr, 0), add("y", TFavoritesArea::faBar),
       "d a b F(c) y | e"},
      {"a move lands after the same sibling", move("d", nullptr, 0), move("a", nullptr, 2), "d b a F(c) | e"},
      {"a move to the end", move("a", nullptr, 4), add("y", TFavoritesArea::faBar), "b F(c) d a y | e"},
      {"a move into a folder, a rename there", move("d", "F", 0), rename("d", "d2"), "a b F(d2 c) | e"},
      {"our own addition, moved and renamed before saving", none,
       [&](TFavoritesManager &AManager) {
         // Each helper call yields a function, which is applied at once to this manager. The item
         // exists only in memory until the save, so all three steps have to end up in one added
         // item.
         add("y", TFavoritesArea::faBar, "F")(AManager);
         move("y", "F", 0)(AManager);
         rename("y", "y2")(AManager);
       },
       "a b F(y2 c) d | e"},
      {"a load forgets the changes made before it",
       [&](TFavoritesManager &AManager) {
         add("x", TFavoritesArea::faBar)(AManager);
         // Load discards the unsaved x, and the Save that follows must not bring it back.
         AManager.Load();
       },
       none, "a b F(c) d | e"},
  };
  for (const TCase &c : cases) {
    WriteFileBytes(FileName(), SharedStart);
    // Both managers load before either one saves, so the second works from a state that is out of
    // date by the time it writes.
    TFavoritesManager first(FileName()), second(FileName());
    first.Load();
    second.Load();
    c.First(first);
    c.Second(second);
    // The order matters: when both sides rename one item, the second Save decides its title.
    ASSERT_TRUE(first.Save()) << c.Name;
    ASSERT_TRUE(second.Save()) << c.Name;
    TFavoritesManager result(FileName());
    result.Load();
    EXPECT_EQ(Outline(result), c.Expected) << c.Name;
  }
}

TEST_F(FavoritesTest, LinkEditsOfBothBanksMeetInTheFile)
{
  WriteFileBytes(FileName(), SharedStart);
  TFavoritesManager first(FileName()), second(FileName());
  first.Load();
  second.Load();
  // Only first changes a and only second changes c, so each edit has to survive the save of the
  // other side.
  first.UpdateLink(Titled(first, "a"), QStringLiteral("https://a2/"), 1);
  second.UpdateLink(Titled(second, "c"), QStringLiteral("https://c2/"), 1);
  second.RemoveItem(Titled(second, "b"));
  ASSERT_TRUE(first.Save());
  // An address edit of an item the other bank has removed is dropped.
  first.UpdateLink(Titled(first, "b"), QStringLiteral("https://b2/"), 1);
  // This save takes b out of the file before first writes its edit of b. In the opposite order the
  // edit would meet an item that still exists.
  ASSERT_TRUE(second.Save());
  ASSERT_TRUE(first.Save());
  TFavoritesManager result(FileName());
  result.Load();
  EXPECT_EQ(Outline(result), "a F(c) d | e");
  // The outline shows titles only, so the edited addresses and banks are checked one by one.
  EXPECT_EQ(Titled(result, "a")->URL, u"https://a2/");
  EXPECT_EQ(Titled(result, "a")->Bank, 1);
  EXPECT_EQ(Titled(result, "c")->URL, u"https://c2/");
  EXPECT_EQ(Titled(result, "c")->Bank, 1);
}

TEST_F(FavoritesTest, AnIdentifierTakenByTheOtherBankIsReplaced)
{
  WriteFileBytes(FileName(), SharedStart);
  TFavoritesManager first(FileName()), second(FileName());
  first.Load();
  second.Load();
  // Both start from a highest identifier of 6 and know nothing of each other, so x and G both
  // become 7, and y becomes 8.
  TFavoriteItem *x = first.AddLink(QStringLiteral("x"), QStringLiteral("https://x/"), 0, TFavoritesArea::faBar);
  TFavoriteItem *folder = second.AddFolder(QStringLiteral("G"), TFavoritesArea::faBar);
  TFavoriteItem *y = second.AddLink(QStringLiteral("y"), QStringLiteral("https://y/"), 0, TFavoritesArea::faBar, folder);
  ASSERT_EQ(x->ID, 7);
  ASSERT_EQ(folder->ID, 7);
  ASSERT_EQ(y->ID, 8);
  ASSERT_TRUE(first.Save());
  int notified = 0;
  // Registered after the additions, so only a notification from Save is counted.
  second.RegisterObserver(&notified, [&]() { ++notified; });
  ASSERT_TRUE(second.Save());
  // The folder got a new identifier in the file and here; y kept its own, free in the file.
  EXPECT_EQ(notified, 1);
  // In the file 7 now belongs to x, and 8 is in use by y, so the folder moves on to 9. The object
  // stays the same, and the pointer obtained before the save is still good.
  EXPECT_EQ(folder->ID, 9);
  EXPECT_EQ(y->ID, 8);
  EXPECT_EQ(second.FindByID(9), folder);
  // Later changes by identifier reach the right items, and new ones go past both banks' highest.
  second.RenameItem(folder, QStringLiteral("G2"));
  EXPECT_EQ(second.AddLink(QStringLiteral("z"), QStringLiteral("https://z/"), 0, TFavoritesArea::faList)->ID, 10);
  // The rename has to go out under the new identifier 9. Under the old 7 it would hit x, which the
  // outline below would show.
  ASSERT_TRUE(second.Save());
  TFavoritesManager result(FileName());
  result.Load();
  EXPECT_EQ(Outline(result), "a b F(c) d x G2(y) | e z");
  EXPECT_EQ(Titled(result, "x")->ID, 7);
  EXPECT_EQ(Titled(result, "G2")->ID, 9);
  EXPECT_EQ(Titled(result, "y")->ID, 8);
  EXPECT_EQ(Titled(result, "z")->ID, 10);
}

// Run only as a child of TwoProcessesKeepTheFavoritesOfBoth.
TEST(FavoritesWriterProcess, DISABLED_AddFavoritesAndSave)
{
  // The parent test passes the file and the writer's name through the environment. The DISABLED_
  // prefix makes googletest skip this test in an ordinary run, where these variables would not be
  // set.
  const QString fileName = qEnvironmentVariable("TARVO_FAVORITES_FILE");
  const QString name = qEnvironmentVariable("TARVO_FAVORITES_WRITER");
  ASSERT_FALSE(fileName.isEmpty());
  TFavoritesManager manager(fileName);
  manager.Load();
  // Each writer also changes one item of the file that the other leaves alone.
  if (name == u"bank0")
    manager.RenameItem(Titled(manager, "a"), QStringLiteral("a from bank0"));
  else
    manager.RemoveItem(Titled(manager, "b"));
  // Saving after every single link gives the two processes many chances to meet, and each save has
  // to keep what the other one has written by then.
  for (int i = 0; i < 20; ++i) {
    manager.AddLink(QStringLiteral("%1 %2").arg(name).arg(i), QStringLiteral("https://%1.example/%2").arg(name).arg(i),
                    0, TFavoritesArea::faBar);
    ASSERT_TRUE(manager.Save());
  }
}

TEST_F(FavoritesTest, TwoProcessesKeepTheFavoritesOfBoth)
{
  // The file must be in place before the children start, since both rename or remove items they
  // expect to find in it.
  WriteFileBytes(FileName(), SharedStart);
  const auto writer = [this](const char *AName) {
    return TChildEnvironment{{QStringLiteral("TARVO_FAVORITES_FILE"), FileName()},
                             {QStringLiteral("TARVO_FAVORITES_WRITER"), QString::fromLatin1(AName)}};
  };
  // The checks below need the work of both writers to be finished when this call returns.
  RunChildTests(QStringLiteral("FavoritesWriterProcess.DISABLED_AddFavoritesAndSave"), {writer("bank0"), writer("bank1")});
  TFavoritesManager result(FileName());
  result.Load();
  const TFavoriteItemList &bar = result.GetBarItems();
  // Of the bar's four original items b is removed, which leaves 3, and each of the two writers
  // adds 20. The link inside F is not counted, as only the top level is.
  ASSERT_EQ(bar.size(), 3u + 40u);
  // Additions go to the end, so the original items stay in front no matter how the two processes
  // took turns.
  EXPECT_EQ(Titles(bar).mid(0, 3), QStringList({"a from bank0", "F", "d"}));
  // Both writers number their links upwards from the file they loaded, so equal identifiers are
  // likely unless Save replaces those already taken. A set drops repeats, so a smaller size
  // reveals them.
  QSet<int> ids;
  for (const auto &item : bar)
    ids.insert(item->ID);
  EXPECT_EQ(ids.size(), qsizetype(bar.size())) << "identifiers repeat";
  for (const QString &name : {QStringLiteral("bank0"), QStringLiteral("bank1")}) {
    for (int i = 0; i < 20; ++i) {
      const TFavoriteItem *item = result.FindByURL(QStringLiteral("https://%1.example/%2").arg(name).arg(i));
      ASSERT_NE(item, nullptr) << name.toStdString() << i;
      EXPECT_EQ(item->Title, QStringLiteral("%1 %2").arg(name).arg(i));
    }
  }
}
