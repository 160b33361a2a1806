#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "MainThreadTime.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray PngIcon(int ASeed)
{
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(QColor::fromHsv(ASeed % 360, 200, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A disk cache in the folder with an icon for each of ACount addresses, which are returned.
QStringList SavedIcons(const QString &AFolder, int ACount)
{
  QStringList urls;
  TFaviconDiskCache disk(AFolder);
  for (int i = 0; i < ACount; ++i) {
    urls.append(QStringLiteral("https://www.site%1.cz/page").arg(i));
    disk.Save(urls.last(), PngIcon(i));
  }
  return urls;
}

// Start-up: the icons of the best history addresses come from the disk cache.
void BM_PreloadFromDisk(benchmark::State &AState)
{
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Favicons"));
  const QStringList urls = SavedIcons(folder, AState.range(0));
  for (auto _ : AState) {
    AState.PauseTiming();
    TImageList images;
    TFaviconCache cache(&images, folder);
    AState.ResumeTiming();
    cache.PreloadFromDisk(urls);
    benchmark::DoNotOptimize(images.Count());
  }
}
BENCHMARK(BM_PreloadFromDisk)->Arg(300)->Unit(benchmark::kMillisecond);

// What the program does: the files are read on a worker; counted is only the main thread's time,
// that of the event loop passes until the icons are in.
void BM_PreloadFromDiskInBackground(benchmark::State &AState)
{
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Favicons"));
  const QStringList urls = SavedIcons(folder, AState.range(0));
  for (auto _ : AState) {
    TImageList images;
    TFaviconCache cache(&images, folder);
    AState.SetIterationTime(MainThreadSeconds([&]() { cache.PreloadFromDiskInBackground(urls); },
                                              [&]() { return cache.GetIconIndex(urls.last()) >= 0; }));
  }
}
BENCHMARK(BM_PreloadFromDiskInBackground)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
