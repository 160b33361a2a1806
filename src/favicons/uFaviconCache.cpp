/*
 * Maps addresses to indices in the image list. Page bytes are brought to the thread of FReceiver,
 * decoded, matched by pixels against icons already in the list, stored under the address key,
 * saved to disk and announced through OnReady. Preloading takes a shorter path: files are read
 * first, possibly on a worker, and then entered without a save or an announcement. FCache,
 * FIndexByPixels and the image list are touched only on the main thread, while the worker uses
 * just the disk cache.
 */
#include "favicons/uFaviconCache.h"

#include "app/SegoeFonts.h"
#include "favicons/uFaviconKeys.h"
#include "favicons/uFaviconPng.h"
#include "favicons/uImageList.h"
#include "platform/uPlatform.h"

#include <QFont>
#include <QPainter>
#include <QThread>

#include <cmath>

using FaviconKeys::AddressKey;
using FaviconKeys::HostKey;
using FaviconKeys::PathKey;

namespace {

// The image reader's name for a decoding failure in the debugger output.
constexpr const char16_t *DecoderName = u"QImageReader";

} // namespace

TFaviconCache::TFaviconCache(TImageList *AImages, const QString &AFaviconsFolder)
    : FImages(AImages), FDiskCache(AFaviconsFolder)
{
  // Appended as they are, even when the font draws both alike: their indices are fixed.
  const QString font = IconFont::IconFontName();
  FDefaultPageIconIndex = AddBitmapSafe(RenderGlyph(IconFont::Glyph::Globe, font, 16, 16, QColor(0x40, 0x40, 0x40)));
  FNewTabIconIndex = AddBitmapSafe(RenderGlyph(IconFont::Glyph::Globe, font, 14, 16, QColor(0x77, 0x77, 0x77)));
}

// A std::thread destroyed while joinable ends the process, and the worker still uses FDiskCache
// and FReceiver. Icons it has posted but that were not yet taken are dropped with FReceiver.
TFaviconCache::~TFaviconCache()
{
  if (FPreloadThread.joinable())
    FPreloadThread.join();
}

// ---- lookups ----

std::optional<TFaviconEntry> TFaviconCache::FindEntry(const QString &AKey) const
{
  const auto found = FCache.constFind(AKey);
  if (found == FCache.cend())
    return std::nullopt;
  return found.value();
}

QString TFaviconCache::GetFaviconIDForURL(const QString &AURL) const
{
  if (AURL.isEmpty())
    return {};
  // From the most exact key to the broadest: an icon of the address itself wins over one for its
  // path, and that over one for its host.
  for (const QString &key : {AddressKey(AURL), PathKey(AURL), HostKey(AURL)}) {
    if (!key.isEmpty() && FCache.contains(key))
      return key;
  }
  return {};
}

int TFaviconCache::GetIconIndex(const QString &AURL) const
{
  const QString key = GetFaviconIDForURL(AURL);
  return key.isEmpty() ? -1 : FCache.value(key).ImageIndex;
}

// Unlike GetFaviconIDForURL, this falls back to the host key without checking that an entry
// exists, so the result may name nothing in the cache.
QString TFaviconCache::GetCacheKeyForURL(const QString &AURL) const
{
  for (const QString &key : {AddressKey(AURL), PathKey(AURL)}) {
    if (!key.isEmpty() && FCache.contains(key))
      return key;
  }
  return HostKey(AURL);
}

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
    // The inner block ends the painter before the canvas is read below.
    QPainter painter(&canvas);
    QFont font(AFontName);
    // A base of 16 gives 8.32, so 8 points; 14 gives 7.28, so 7.
    font.setPointSize(int(std::nearbyint(ASizeBase * 0.52)));
    font.setStyleStrategy(QFont::PreferAntialias);
    painter.setFont(font);
    painter.setPen(AColor);
    // For 16 pixels the extent is 14 (from 13.6) and the offset 1; the box starts one pixel
    // higher, at row 0.
    const int extent = int(std::nearbyint(APixelSize * 0.85));
    const int offset = (APixelSize - extent) / 2;
    painter.drawText(QRect(offset, offset - 1, extent, extent), Qt::AlignCenter, QString(QChar(AGlyph)));
  }
  QImage result = canvas.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < result.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const QRgb pixel = line[x];
      // The weights add up to 256, so a grey keeps its value: 0x40 gives 64 and then alpha 83,
      // 0x77 gives 119 and alpha 155. From 196 upwards the alpha is capped at 255.
      const int luminance = (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) / 256;
      const int alpha = std::min(255, int(std::nearbyint(1.3 * luminance)));
      line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alpha);
    }
  }
  return result;
}

QImage TFaviconCache::CutToListSize(const QImage &ABitmap) const
{
  // Cut, not scaled: a larger icon keeps its top-left corner, a smaller one gets a transparent rest.
  return ABitmap.convertToFormat(QImage::Format_ARGB32).copy(0, 0, FImages->Width(), FImages->Height());
}

int TFaviconCache::AddBitmapSafe(const QImage &ABitmap)
{
  if (ABitmap.isNull() || !FImages)
    return -1;
  const int index = FImages->Add(CutToListSize(ABitmap));
  if (index < 0)
    Platform::DebugOutput(QStringLiteral("AddBitmapSafe ERROR: TImageList the image list refused the image"));
  return index;
}

int TFaviconCache::AddOrShare(const QImage &ABitmap)
{
  if (ABitmap.isNull() || !FImages)
    return -1;
  // Cutting comes first so that the compared bytes have one size and format; images that differ
  // only outside the cut share an index. Rows of 32-bit pixels have no padding, so equal pixels
  // mean equal bytes.
  const QImage cut = CutToListSize(ABitmap);
  const QByteArray pixels(reinterpret_cast<const char *>(cut.constBits()), cut.sizeInBytes());
  if (const auto found = FIndexByPixels.constFind(pixels); found != FIndexByPixels.cend())
    return found.value();
  const int index = AddBitmapSafe(cut);
  // A refused image is not remembered, so the next call tries to add it again.
  if (index >= 0)
    FIndexByPixels.insert(pixels, index);
  return index;
}

void TFaviconCache::StoreEntry(const QString &AURL, int AIndex)
{
  const QString key = AddressKey(AURL);
  Platform::DebugOutput(u"Cache store key=" + key);
  // A failed add leaves the address's earlier entry in place.
  if (AIndex < 0)
    return;
  FCache.insert(key, {AIndex, TFaviconSource::fsGoogle, TFaviconScope::fsPath});
}

void TFaviconCache::DecodeAndStore(const QString &AURL, const QByteArray &ABytes)
{
  // Too short to hold even the eight-byte PNG signature.
  if (ABytes.size() < 8)
    return;
  if (!FaviconPng::HasSignature(ABytes)) {
    Platform::DebugOutput(u"Favicon skipped – not PNG, URL=" + AURL);
    return;
  }
  QString error;
  const QImage bitmap = FaviconPng::Decode(ABytes, error);
  if (bitmap.isNull()) {
    Platform::DebugOutput(u"FaviconCache decode ERROR: " + QString::fromUtf16(DecoderName) + u' ' + error);
    return;
  }
  // Looked up under the address key alone: an icon found only through the path or host key does
  // not keep this address from getting its own entry.
  const std::optional<TFaviconEntry> known = FindEntry(AddressKey(AURL));
  const int index = AddOrShare(bitmap);
  // Icons decoded from PNG data are on disk already: a page reporting the same icon again changes
  // nothing.
  if (index >= 0 && known && known->ImageIndex == index && known->Scope == TFaviconScope::fsPath)
    return;
  StoreEntry(AURL, index);
  FDiskCache.Save(AURL, ABytes);
  // Called last, so a listener that looks the address up already finds the new index.
  if (index >= 0 && OnReady)
    OnReady(AURL, index);
}

void TFaviconCache::EnqueueFromWebView(const QString &AURL, const QByteArray &ARawBytes)
{
  // On the cache's own thread the icon is handled at once, and OnReady may run before this call
  // returns. Other threads post copies of the arguments, which need that thread's event loop to be
  // taken.
  if (QThread::currentThread() == FReceiver.thread()) {
    DecodeAndStore(AURL, ARawBytes);
    return;
  }
  QMetaObject::invokeMethod(
      &FReceiver, [this, url = AURL, bytes = ARawBytes]() { DecodeAndStore(url, bytes); }, Qt::QueuedConnection);
}

void TFaviconCache::SetUserIcon(const QString &AURL, const QByteArray &ABytes)
{
  DecodeAndStore(AURL, ABytes);
  // The mark is set after decoding because StoreEntry writes a fresh entry with its own source.
  // There may be no entry at all when the bytes were not accepted.
  const auto found = FCache.find(AddressKey(AURL));
  if (found != FCache.end()) {
    found->Source = TFaviconSource::fsUser;
    found->Scope = TFaviconScope::fsPath;
  }
}

// Leaves the entries and the image list alone, which lets the worker call it; addresses without a
// loadable icon are left out of the result.
QList<std::pair<QString, QImage>> TFaviconCache::ReadFromDisk(const QStringList &AURLs) const
{
  QList<std::pair<QString, QImage>> icons;
  for (const QString &url : AURLs)
    if (QImage bitmap; FDiskCache.TryLoad(url, bitmap))
      icons.append({url, bitmap});
  return icons;
}

void TFaviconCache::TakeFromDisk(const QList<std::pair<QString, QImage>> &AIcons)
{
  for (const auto &[url, bitmap] : AIcons) {
    // Checked again here because a page may have delivered its icon while the worker was reading;
    // that one stays.
    if (GetIconIndex(url) >= 0)
      continue;
    const int index = AddOrShare(bitmap);
    if (index >= 0)
      StoreEntry(url, index);
  }
}

void TFaviconCache::PreloadFromDisk(const QStringList &AURLs)
{
  QStringList missing;
  // Addresses that already have an icon are dropped first, which spares reading their files.
  for (const QString &url : AURLs)
    if (GetIconIndex(url) < 0)
      missing.append(url);
  TakeFromDisk(ReadFromDisk(missing));
}

void TFaviconCache::PreloadFromDiskInBackground(const QStringList &AURLs)
{
  // Assigning to a joinable std::thread would end the process, so a second preload waits here
  // until the first has finished reading.
  if (FPreloadThread.joinable())
    FPreloadThread.join();
  FPreloadThread = std::thread([this, AURLs]() {
    // The capture's ReadFromDisk runs here on the worker, while the lambda is being built; only
    // its body, TakeFromDisk, runs later on the receiver's thread. Moving the read into the body
    // would put the file work on the main thread.
    QMetaObject::invokeMethod(
        &FReceiver, [this, icons = ReadFromDisk(AURLs)]() { TakeFromDisk(icons); }, Qt::QueuedConnection);
  });
}
