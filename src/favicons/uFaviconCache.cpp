#include "favicons/uFaviconCache.h"

#include "app/SegoeFonts.h"
#include "favicons/uFaviconKeys.h"
#include "favicons/uImageList.h"
#include "platform/uHttpClient.h"
#include "platform/uPlatform.h"

#include <QFont>
#include <QHash>
#include <QBuffer>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

using FaviconKeys::AddressKey;
using FaviconKeys::HostKey;
using FaviconKeys::PathKey;

namespace {

constexpr int FetchTimeoutMs = 15000;
const QByteArray PngSignature("\x89PNG\r\n\x1A\n", 8);
// The image reader's name for a decoding failure in the debugger output.
constexpr const char16_t *DecoderName = u"QImageReader";

QImage DecodePng(const QByteArray &ABytes, QString &AError)
{
  QBuffer buffer;
  buffer.setData(ABytes);
  QImageReader reader(&buffer, "png");
  const QImage image = reader.read();
  if (image.isNull())
    AError = reader.errorString();
  return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

struct TFaviconCache::TShared {
  mutable QMutex Lock;
  QHash<QString, TFaviconEntry> Cache;
  // Cleared by the cache's destructor; download threads post their results only while it is set.
  QObject *Receiver = nullptr;

  // Queues AWork to the main thread unless the cache is gone.
  void PostToMain(std::function<void()> AWork)
  {
    QMutexLocker locker(&Lock);
    if (Receiver)
      QMetaObject::invokeMethod(Receiver, std::move(AWork), Qt::QueuedConnection);
  }
};

TFaviconCache::TFaviconCache(TImageList *AImages, const QString &AFaviconsFolder)
    : FImages(AImages), FShared(std::make_shared<TShared>()), FDiskCache(AFaviconsFolder)
{
  FShared->Receiver = &FReceiver;
  const QString font = IconFont::IconFontName();
  FDefaultPageIconIndex = AddBitmapSafe(RenderGlyph(IconFont::Glyph::Globe, font, 16, 16, QColor(0x40, 0x40, 0x40)));
  FNewTabIconIndex = AddBitmapSafe(RenderGlyph(IconFont::Glyph::Globe, font, 14, 16, QColor(0x77, 0x77, 0x77)));
}

TFaviconCache::~TFaviconCache()
{
  QMutexLocker locker(&FShared->Lock);
  FShared->Receiver = nullptr;
}

// ---- lookups ----

std::optional<TFaviconEntry> TFaviconCache::FindEntry(const QString &AKey) const
{
  QMutexLocker locker(&FShared->Lock);
  const auto found = FShared->Cache.constFind(AKey);
  if (found == FShared->Cache.cend())
    return std::nullopt;
  return found.value();
}

QString TFaviconCache::GetFaviconIDForURL(const QString &AURL) const
{
  if (AURL.isEmpty())
    return {};
  for (const QString &key : {AddressKey(AURL), PathKey(AURL), HostKey(AURL)}) {
    if (!key.isEmpty() && FindEntry(key))
      return key;
  }
  return {};
}

int TFaviconCache::GetIconIndex(const QString &AURL) const
{
  const QString key = GetFaviconIDForURL(AURL);
  return key.isEmpty() ? -1 : FindEntry(key)->ImageIndex;
}

QString TFaviconCache::GetCacheKeyForURL(const QString &AURL) const
{
  for (const QString &key : {AddressKey(AURL), PathKey(AURL)}) {
    if (!key.isEmpty() && FindEntry(key))
      return key;
  }
  return HostKey(AURL);
}

static std::atomic<int> GRunningFetches{0};

int TFaviconCache::RunningFetches() { return GRunningFetches; }

// ---- images ----

QImage TFaviconCache::RenderGlyph(char16_t AGlyph, const QString &AFontName, int ASizeBase, int APixelSize,
                                  const QColor &AColor)
{
  // Drawn over black, so each pixel's brightness tells how much of the glyph covers it; that
  // becomes the alpha, the colour channels stay as drawn.
  QImage canvas(APixelSize, APixelSize, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  canvas.setDotsPerMeterX(3780); // 96 dots per inch: points map to pixels as on the desktop
  canvas.setDotsPerMeterY(3780);
  {
    QPainter painter(&canvas);
    QFont font(AFontName);
    font.setPointSize(int(std::nearbyint(ASizeBase * 0.52)));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(AColor);
    const int extent = int(std::nearbyint(APixelSize * 0.85));
    const int offset = (APixelSize - extent) / 2;
    painter.drawText(QRect(offset, offset - 1, extent, extent), Qt::AlignCenter, QString(QChar(AGlyph)));
  }
  QImage result = canvas.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < result.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const QRgb pixel = line[x];
      const int luminance = (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) / 256;
      const int alpha = std::min(255, int(std::nearbyint(1.3 * luminance)));
      line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
    }
  }
  return result;
}

int TFaviconCache::AddBitmapSafe(const QImage &ABitmap)
{
  if (ABitmap.isNull() || !FImages)
    return -1;
  // Cut, not scaled: a larger icon keeps its top-left corner, a smaller one gets a transparent rest.
  const QImage cut = ABitmap.convertToFormat(QImage::Format_ARGB32).copy(0, 0, FImages->Width(), FImages->Height());
  const int index = FImages->Add(cut);
  if (index < 0)
    Platform::DebugOutput(QStringLiteral("AddBitmapSafe ERROR: TImageList the image list refused the image"));
  return index;
}

void TFaviconCache::StoreEntry(const QString &AURL, int AIndex)
{
  const QString key = AddressKey(AURL);
  Platform::DebugOutput(u"Cache store key=" + key);
  if (AIndex < 0)
    return;
  QMutexLocker locker(&FShared->Lock);
  FShared->Cache.insert(key, {AIndex, TFaviconSource::fsGoogle, TFaviconScope::fsPath});
}

void TFaviconCache::DecodeAndStore(const QString &AURL, const QByteArray &ABytes)
{
  if (ABytes.size() < 8)
    return;
  if (!ABytes.startsWith(PngSignature)) {
    Platform::DebugOutput(u"Favicon skipped – not PNG, URL=" + AURL);
    return;
  }
  QString error;
  const QImage bitmap = DecodePng(ABytes, error);
  if (bitmap.isNull()) {
    Platform::DebugOutput(u"FaviconCache decode ERROR: " + QString::fromUtf16(DecoderName) + u' ' + error);
    return;
  }
  const int index = AddBitmapSafe(bitmap);
  StoreEntry(AURL, index);
  FDiskCache.Save(AURL, ABytes);
  if (index >= 0 && OnReady)
    OnReady(AURL, index);
}

void TFaviconCache::EnqueueFromWebView(const QString &AURL, const QByteArray &ARawBytes)
{
  if (QThread::currentThread() == FReceiver.thread()) {
    DecodeAndStore(AURL, ARawBytes);
    return;
  }
  FShared->PostToMain([this, url = AURL, bytes = ARawBytes]() { DecodeAndStore(url, bytes); });
}

void TFaviconCache::SetUserIcon(const QString &AURL, const QByteArray &ABytes)
{
  DecodeAndStore(AURL, ABytes);
  QMutexLocker locker(&FShared->Lock);
  const auto found = FShared->Cache.find(AddressKey(AURL));
  if (found != FShared->Cache.end()) {
    found->Source = TFaviconSource::fsUser;
    found->Scope = TFaviconScope::fsPath;
  }
}

void TFaviconCache::PreloadFromDisk(const QStringList &AURLs)
{
  for (const QString &url : AURLs) {
    if (GetIconIndex(url) >= 0)
      continue;
    QImage bitmap;
    if (!FDiskCache.TryLoad(url, bitmap))
      continue;
    const int index = AddBitmapSafe(bitmap);
    if (index >= 0)
      StoreEntry(url, index);
  }
}

// ---- downloads ----

void TFaviconCache::FetchAsync(const QString &AURL)
{
  const QString key = AddressKey(AURL);
  const QString pathKey = PathKey(AURL);
  ++GRunningFetches;
  std::thread([this, shared = FShared, url = AURL, key, pathKey]() {
    const auto finish = qScopeGuard([]() { --GRunningFetches; });
    {
      // One check-and-insert: concurrent calls for one address start one download.
      QMutexLocker locker(&shared->Lock);
      if (shared->Cache.contains(key) || (!pathKey.isEmpty() && shared->Cache.contains(pathKey)))
        return;
      shared->Cache.insert(key, {-1, TFaviconSource::fsGoogle, TFaviconScope::fsDomain});
    }
    // The key ignores surrounding blanks, so the request must too.
    const HttpClient::TResponse response = HttpClient::Get(url.trimmed(), FetchTimeoutMs);
    if (response.Status != 200 || !response.Body.startsWith(PngSignature))
      return;
    QString error;
    const QImage bitmap = DecodePng(response.Body, error);
    if (bitmap.isNull())
      return;
    shared->PostToMain([this, url, bitmap]() { TakeDownloaded(url, bitmap); });
  }).detach();
}

void TFaviconCache::TakeDownloaded(const QString &AURL, const QImage &ABitmap)
{
  const int index = AddBitmapSafe(ABitmap);
  if (index < 0)
    return;
  {
    QMutexLocker locker(&FShared->Lock);
    FShared->Cache.insert(AddressKey(AURL), {index, TFaviconSource::fsGoogle, TFaviconScope::fsDomain});
  }
  if (OnReady)
    OnReady(AURL, index);
}
