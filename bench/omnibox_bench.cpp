// One keystroke in the omnibox with a large history: the text changes, the list is rebuilt from
// the history and the internal commands, and the overlay is painted (offscreen).

#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "history/uHistoryManager.h"
#include "omnibox/uOmniboxOverlay.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

const char *const Words[] = {"zpravy",   "domaci",  "sport",    "pocasi",  "login",     "protokol",
                             "kontrola", "vozidlo", "stanice",  "mereni",  "emise",     "seznam",
                             "detail",   "tisk",    "vysledky", "archiv",  "nastaveni", "napoveda",
                             "uzivatel", "obchod",  "clanek",   "galerie", "video",     "mapa"};
constexpr int Hosts = 200;

QByteArray IconPng(int ASeed)
{
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(QColor::fromHsv(ASeed * 37 % 360, 200, 220));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  icon.save(&buffer, "PNG");
  return png;
}

// A window with an address edit, the overlay open over it, a history of AItems addresses on a few
// hundred hosts whose icons are all known (so no icon download starts).
struct TOmnibox {
  QTemporaryDir Dir;
  THistoryManager History;
  TImageList Images;
  TFaviconCache Cache{&Images, Dir.filePath(QStringLiteral("favicons"))};
  QWidget Window;
  QLineEdit *Address = new QLineEdit(&Window);
  TfrmOmniboxOverlay *Overlay = new TfrmOmniboxOverlay(&Window);
  QImage Canvas;

  explicit TOmnibox(int AItems)
  {
    std::mt19937 random(AItems);
    auto word = [&]() { return QString::fromLatin1(Words[random() % std::size(Words)]); };
    for (int host = 0; host < Hosts; ++host)
      Cache.SetUserIcon(QStringLiteral("www.%1.cz").arg(host), IconPng(host));
    for (int i = 0; i < AItems; ++i) {
      const QString url = QStringLiteral("https://www.%1.cz/%2/%3/%4?id=%5")
                              .arg(random() % Hosts)
                              .arg(word(), word(), word())
                              .arg(i);
      const QString title = word() + u" článek " + QString::number(i);
      for (unsigned visit = random() % 3; visit < 3; ++visit)
        History.Add(url, title);
    }

    auto *layout = new QVBoxLayout(&Window);
    layout->addWidget(Address);
    layout->addStretch();
    Window.setGeometry(50, 50, 900, 500);
    Overlay->SetFaviconCache(&Cache);
    Overlay->OnChange = [this](const QString &AText) {
      Overlay->ShowSuggestions(BuildSuggestions(&History, &Cache, AText));
    };
    Window.show();
    Overlay->ShowFor(Address);
    while (!Overlay->isVisible())
      QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // The user types one more character (or takes one back); the list follows and is painted.
  void Keystroke(const QString &AText)
  {
    Overlay->edtInput->setText(AText);
    if (Canvas.size() != Overlay->size())
      Canvas = QImage(Overlay->size(), QImage::Format_ARGB32_Premultiplied);
    Overlay->render(&Canvas);
  }
};

TOmnibox &Omnibox(int AItems)
{
  static std::map<int, std::unique_ptr<TOmnibox>> omniboxes;
  auto &omnibox = omniboxes[AItems];
  if (!omnibox)
    omnibox = std::make_unique<TOmnibox>(AItems);
  return *omnibox;
}

// Alternates between the text and the text one character shorter, as typing and erasing do.
void BM_OmniboxKeystroke(benchmark::State &AState, const char *AText)
{
  TOmnibox &omnibox = Omnibox(int(AState.range(0)));
  const QString full = QString::fromUtf8(AText);
  const QString shorter = full.chopped(1);
  bool even = false;
  for (auto _ : AState) {
    omnibox.Keystroke((even = !even) ? full : shorter);
    benchmark::DoNotOptimize(omnibox.Canvas.constBits());
  }
  AState.counters["rows"] = double(omnibox.Overlay->Suggestions().size());
}
BENCHMARK_CAPTURE(BM_OmniboxKeystroke, one_letter, "se")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OmniboxKeystroke, word, "kontrola")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OmniboxKeystroke, address, "https://www.12")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OmniboxKeystroke, no_match, "xyzq")->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
