#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"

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

// Start-up: the icons of the best history addresses come from the disk cache.
void BM_PreloadFromDisk(benchmark::State &AState)
{
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Favicons"));
  QStringList urls;
  {
    TFaviconDiskCache disk(folder);
    for (int i = 0; i < AState.range(0); ++i) {
      urls.append(QStringLiteral("https://www.site%1.cz/page").arg(i));
      disk.Save(urls.last(), PngIcon(i));
    }
  }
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
