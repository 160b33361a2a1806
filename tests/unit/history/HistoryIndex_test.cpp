#include "history/uHistoryIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

constexpr qint64 Day = 86400000;
constexpr qint64 Hour = 3600000;
constexpr qint64 Now = 1750000000000; // a local clock time in June 2025

struct TModelItem {
  QString LowerURL;
  qint64 Visited;
  int Count;
};

// The index beside a plain list of the same items, which is searched the slow and obvious way.
class TIndexModel {
public:
  void Append(const QString &AURL, qint64 AVisited, int ACount)
  {
    Index.Append(AURL, AVisited, ACount, QLocale());
    Items.append({QLocale().toLower(AURL), AVisited, ACount});
  }

  void Update(qsizetype AItem, qint64 AVisited, int ACount)
  {
    Index.Update(AItem, AVisited, ACount);
    Items[AItem].Visited = AVisited;
    Items[AItem].Count = ACount;
  }

  QList<qsizetype> Expected(const QString &AText, qsizetype AMaxCount, qint64 ANow) const
  {
    const QString text = QLocale().toLower(AText);
    QList<std::pair<double, qsizetype>> scored;
    for (qsizetype i = 0; i < Items.size(); ++i) {
      const QString &url = Items[i].LowerURL;
      if (!text.isEmpty() && url.contains(text))
        scored.append({HistoryScore(Items[i].Visited, Items[i].Count, url.startsWith(text), ANow), i});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &A, const auto &B) { return A.first > B.first; });
    if (AMaxCount >= 0 && scored.size() > AMaxCount)
      scored.resize(AMaxCount);
    QList<qsizetype> result;
    for (const auto &entry : scored)
      result.append(entry.second);
    return result;
  }

  QList<qsizetype> Found(const QString &AText, qsizetype AMaxCount, qint64 ANow) const
  {
    return Index.Find(QLocale().toLower(AText), AMaxCount, ANow);
  }

  THistoryIndex Index;
  QList<TModelItem> Items;
};

const char *const Words[] = {"zpravy", "sport", "login", "kontrola", "seznam", "detail", "clanek", "Mapa", "čtení"};

// Addresses on a few dozen hosts, some in capitals or with Czech letters, visited over three months;
// a fifth share one visit time and count with another item, so equal scores are common.
QString RandomURL(std::mt19937 &ARandom)
{
  const auto word = [&]() { return QString::fromUtf8(Words[ARandom() % std::size(Words)]); };
  return QStringLiteral("%1://www.%2%3.cz/%4/%5")
      .arg(ARandom() % 4 == 0 ? QStringLiteral("HTTP") : QStringLiteral("https"), word())
      .arg(ARandom() % 40)
      .arg(word(), word());
}

void FillRandomly(TIndexModel &AModel, std::mt19937 &ARandom, int AItems)
{
  for (int i = 0; i < AItems; ++i) {
    if (i > 0 && ARandom() % 5 == 0) {
      const TModelItem &twin = AModel.Items[ARandom() % AModel.Items.size()];
      AModel.Append(RandomURL(ARandom), twin.Visited, twin.Count);
    } else {
      AModel.Append(RandomURL(ARandom), Now - qint64(ARandom() % (90 * Day)), 1 + int(ARandom() % 20));
    }
  }
}

const char *const Texts[] = {"s", "A", "č", "seznam1", "https://www.s", "http://www.mapa3", "/clanek/",
                             "KONTROLA", "https://www.seznam12.cz/sport/", "xyz", "e/", "https"};

} // namespace

TEST(HistoryIndexTest, BestMatchesEqualTheFullSearchWhileItemsComeAndChange)
{
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    TIndexModel model;
    FillRandomly(model, random, 2000);
    qint64 now = Now;
    for (int step = 0; step < 60; ++step) {
      // New addresses, and new visits, some with a clock that reads earlier than before.
      const qsizetype item = random() % model.Items.size();
      const qint64 visited = random() % 3 == 0 ? model.Items[item].Visited - qint64(random() % (20 * Day)) : now;
      model.Update(item, visited, model.Items[item].Count + 1);
      if (step % 3 == 0)
        model.Append(RandomURL(random), now, 1 + int(random() % 30));
      // Time goes on by minutes, now and then by days, and now and then the clock goes back.
      now += step % 10 == 9 ? -qint64(random() % (5 * Day)) : step % 7 == 6 ? 2 * Day : qint64(random() % Hour);
      for (const char *text : Texts) {
        const QString typed = QString::fromUtf8(text);
        for (const qsizetype maxCount : {1, 10, -1})
          ASSERT_EQ(model.Found(typed, maxCount, now), model.Expected(typed, maxCount, now))
              << "seed " << seed << " step " << step << " text " << text << " max " << maxCount;
      }
    }
  }
}

TEST(HistoryIndexTest, TypingOnUsesTheLastMatchesAndStaysExact)
{
  std::mt19937 random(7);
  TIndexModel model;
  FillRandomly(model, random, 3000);
  // Keystrokes forward, back and to other texts; between some, visits change the items.
  struct TKeystroke {
    const char *Text;
    const char *VisitBefore; // a new address visited just before the keystroke, or nullptr
  };
  const TKeystroke keystrokes[] = {
      {"h", nullptr},          {"ht", nullptr},
      {"htt", nullptr},        {"https://www.se", nullptr},
      {"https://www.sez", "https://www.sezam.cz/"},
      {"https://www.sezn", nullptr},
      {"https://www.seznam1", nullptr},
      {"https://www.seznam", nullptr},
      {"https://www.seznam2", nullptr},
      {"k", nullptr},          {"ko", "https://kopec.cz/ko"},
      {"kon", nullptr},        {"kontrolax", nullptr},
      {"kontrol", nullptr},    {"č", nullptr},
      {"čt", nullptr},         {"x", nullptr},
      {"xy", "https://xyz.cz/"},
      {"xyz", nullptr},
  };
  qint64 now = Now;
  for (const TKeystroke &keystroke : keystrokes) {
    if (keystroke.VisitBefore)
      model.Append(QString::fromUtf8(keystroke.VisitBefore), now, 50);
    now += 1500;
    const QString typed = QString::fromUtf8(keystroke.Text);
    EXPECT_EQ(model.Found(typed, 10, now), model.Expected(typed, 10, now)) << keystroke.Text;
  }
  EXPECT_EQ(model.Found(QStringLiteral("xyz"), 10, now), QList<qsizetype>({model.Items.size() - 1}));
}

TEST(HistoryIndexTest, ScoresFollowTheClockAlsoWhenItGoesBack)
{
  TIndexModel model;
  model.Append(QStringLiteral("https://a.example/"), Now - 100 * Day, 2); // 20 at any time
  model.Append(QStringLiteral("https://b.example/"), Now - 31 * Day, 1);  // 10 now, 34 at 25 days ago
  struct TCase {
    qint64 When;
    qsizetype Best;
  };
  const TCase cases[] = {{Now, 0}, {Now - 25 * Day, 1}, {Now, 0}, {Now + 3 * Day, 0}, {Now - 25 * Day, 1}};
  for (const TCase &c : cases)
    EXPECT_EQ(model.Found(QStringLiteral("example"), 1, c.When), QList<qsizetype>({c.Best})) << c.When;
}

TEST(HistoryIndexTest, AVisitThatGrowsOldScoresByItsCountAlone)
{
  TIndexModel model;
  model.Append(QStringLiteral("https://a.example/"), Now - Day, 1);
  EXPECT_EQ(model.Found(QStringLiteral("example"), 2, Now), QList<qsizetype>({0}));
  // Older than every visit searched so far, and 30 days old a day later: 20, as the third.
  model.Append(QStringLiteral("https://b.example/"), Now - 30 * Day + Hour, 2);
  model.Append(QStringLiteral("https://c.example/"), Now - 100 * Day, 2);
  EXPECT_EQ(model.Found(QStringLiteral("example"), 2, Now + Day), QList<qsizetype>({0, 1}));
  EXPECT_EQ(model.Expected(QStringLiteral("example"), 2, Now + Day), QList<qsizetype>({0, 1}));
}

TEST(HistoryIndexTest, ClearForgetsEveryItemAndEarlierSearch)
{
  TIndexModel model;
  model.Append(QStringLiteral("https://seznam.cz/"), Now, 3);
  EXPECT_EQ(model.Found(QStringLiteral("sez"), 10, Now).size(), 1);
  model.Index.Clear();
  EXPECT_EQ(model.Index.Count(), 0);
  EXPECT_TRUE(model.Index.Find(QStringLiteral("seznam"), 10, Now).isEmpty());
  model.Index.Append(QStringLiteral("https://jiny.cz/seznam"), Now - Day, 1, QLocale());
  EXPECT_EQ(model.Index.Find(QStringLiteral("seznam"), 10, Now), QList<qsizetype>({0}));
}
