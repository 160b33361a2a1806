#include "history/uHistoryManager.h"
#include "omnibox/uOmniboxSuggestions.h"
#include "MainThreadTime.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <random>

namespace {

const char *const Words[] = {"zpravy", "domaci", "sport", "pocasi", "login", "protokol", "kontrola", "vozidlo",
                             "stanice", "mereni", "emise", "seznam", "detail", "tisk", "vysledky", "archiv",
                             "nastaveni", "napoveda", "uzivatel", "obchod", "clanek", "galerie", "video", "mapa"};

// A history file of AItems plausible addresses on a few thousand hosts, visited over a year.
QString MakeHistoryFile(const QTemporaryDir &ADir, int AItems)
{
  std::mt19937 random(AItems);
  auto word = [&]() { return QString::fromLatin1(Words[random() % std::size(Words)]); };
  THistoryManager store;
  QString json = QStringLiteral("[");
  const QDateTime now = THistoryManager::LocalNow();
  for (int i = 0; i < AItems; ++i) {
    const QString url = QStringLiteral("https://www.%1%2.cz/%3/%4?id=%5")
                            .arg(word())
                            .arg(random() % 3000)
                            .arg(word(), word())
                            .arg(i);
    const QString visited =
        now.addSecs(-qint64(random() % (365 * 86400))).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    if (i > 0)
      json += u',';
    json += QStringLiteral(R"({"url":"%1","title":"%2 \u010Dl\u00E1nek %3","visitedAt":"%4","visitCount":%5})")
                .arg(url, word())
                .arg(i)
                .arg(visited)
                .arg(1 + random() % 20);
  }
  json += u']';
  const QString fileName = ADir.filePath(QStringLiteral("history.json"));
  QFile file(fileName);
  file.open(QIODevice::WriteOnly);
  file.write("\xEF\xBB\xBF" + json.toUtf8());
  return fileName;
}

struct TLoadedHistory {
  QTemporaryDir Dir;
  QString FileName;
  THistoryManager Store;
  explicit TLoadedHistory(int AItems) : FileName(MakeHistoryFile(Dir, AItems)) { Store.LoadFromFile(FileName); }
};

TLoadedHistory &Loaded(int AItems)
{
  static std::map<int, std::unique_ptr<TLoadedHistory>> histories;
  auto &history = histories[AItems];
  if (!history)
    history = std::make_unique<TLoadedHistory>(AItems);
  return *history;
}

// One keystroke of the omnibox: the typed text so far; all matches, or the ten the omnibox shows.
// The search before it was for another text that it does not extend, so nothing of it is reused.
void BM_FindByPrefix(benchmark::State &AState, const char *AText)
{
  THistoryManager &store = Loaded(int(AState.range(0))).Store;
  const QString text = QString::fromLatin1(AText);
  const qsizetype maxCount = AState.range(1);
  qsizetype matches = 0;
  for (auto _ : AState) {
    AState.PauseTiming();
    benchmark::DoNotOptimize(store.FindByPrefix(QStringLiteral("/"), maxCount));
    AState.ResumeTiming();
    const QList<THistoryItem> found = store.FindByPrefix(text, maxCount);
    matches = found.size();
    benchmark::DoNotOptimize(found);
  }
  AState.counters["returned"] = double(matches);
}
BENCHMARK_CAPTURE(BM_FindByPrefix, one_letter, "s")
    ->ArgsProduct({{10000, 100000}, {-1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByPrefix, word, "kontrola")
    ->ArgsProduct({{10000, 100000}, {-1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByPrefix, address, "https://www.seznam1")
    ->ArgsProduct({{10000, 100000}, {-1, 10}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByPrefix, no_match, "xyzq")
    ->ArgsProduct({{100000}, {10}})
    ->Unit(benchmark::kMillisecond);

// The best ten for a text typed one character at a time: each keystroke after the first extends
// the text before it.
void BM_FindByPrefixTyping(benchmark::State &AState, const char *AText)
{
  THistoryManager &store = Loaded(int(AState.range(0))).Store;
  const QString text = QString::fromLatin1(AText);
  for (auto _ : AState) {
    for (qsizetype length = 1; length <= text.size(); ++length)
      benchmark::DoNotOptimize(store.FindByPrefix(text.first(length), MaxHistorySuggestions));
  }
  AState.counters["keystrokes"] = double(text.size());
}
BENCHMARK_CAPTURE(BM_FindByPrefixTyping, word, "kontrola")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByPrefixTyping, address, "https://www.seznam1")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindByPrefixTyping, no_match, "xyzq")->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad(benchmark::State &AState)
{
  const QString fileName = Loaded(int(AState.range(0))).FileName;
  for (auto _ : AState) {
    THistoryManager store;
    benchmark::DoNotOptimize(store.LoadFromFile(fileName));
  }
}
BENCHMARK(BM_HistoryLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the program does: the file is read on a worker; counted is only the main thread's time,
// that of the event loop passes until the items are in.
void BM_HistoryLoadInBackground(benchmark::State &AState)
{
  const QString fileName = Loaded(int(AState.range(0))).FileName;
  for (auto _ : AState) {
    THistoryManager store;
    bool loaded = false;
    AState.SetIterationTime(MainThreadSeconds(
        [&]() { store.StartLoadFromFile(fileName, [&]() { loaded = true; }); }, [&]() { return loaded; }));
  }
}
BENCHMARK(BM_HistoryLoadInBackground)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first keystroke after start: the search lists are made from the loaded items.
void BM_FirstSearchAfterLoad(benchmark::State &AState)
{
  const QString fileName = Loaded(int(AState.range(0))).FileName;
  for (auto _ : AState) {
    AState.PauseTiming();
    auto store = std::make_unique<THistoryManager>();
    store->LoadFromFile(fileName);
    AState.ResumeTiming();
    benchmark::DoNotOptimize(store->FindByPrefix(QStringLiteral("s"), MaxHistorySuggestions));
    AState.PauseTiming();
    store.reset();
    AState.ResumeTiming();
  }
}
BENCHMARK(BM_FirstSearchAfterLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

// A save merges with the file on disk (the other bank's visits) and replaces it.
void BM_HistorySave(benchmark::State &AState)
{
  TLoadedHistory &history = Loaded(int(AState.range(0)));
  for (auto _ : AState) {
    history.Store.Add(QStringLiteral("https://www.example.cz/novy"), QStringLiteral("Nový"));
    benchmark::DoNotOptimize(history.Store.SaveToFile(history.FileName));
  }
}
BENCHMARK(BM_HistorySave)->Arg(100000)->Unit(benchmark::kMillisecond);

// Heap in use, in bytes.
double HeapInUse()
{
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd);
}

// The memory a store of 100,000 items takes: read from its file, with the search lists that the
// first search builds, and with the copy of the file that a save keeps.
void BM_HistoryMemory(benchmark::State &AState)
{
  const QString fileName = Loaded(int(AState.range(0))).FileName;
  double loaded = 0;
  double searching = 0;
  double saved = 0;
  for (auto _ : AState) {
    const double before = HeapInUse();
    THistoryManager store;
    store.LoadFromFile(fileName);
    loaded = HeapInUse() - before;
    benchmark::DoNotOptimize(store.FindByPrefix(QStringLiteral("s"), MaxHistorySuggestions));
    searching = HeapInUse() - before;
    // A save keeps what it wrote, so that the next one need not read the file back.
    QTemporaryDir dir;
    store.SaveToFile(dir.filePath(QStringLiteral("history.json")));
    saved = HeapInUse() - before;
  }
  AState.counters["loaded_MB"] = loaded / 1e6;
  AState.counters["searching_MB"] = searching / 1e6;
  AState.counters["saved_MB"] = saved / 1e6;
}
BENCHMARK(BM_HistoryMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
