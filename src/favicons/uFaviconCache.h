#pragma once
#include "favicons/uFaviconDiskCache.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TImageList;

enum class TFaviconSource { fsGoogle, fsWebView, fsUser };
enum class TFaviconScope { fsDomain, fsPath };

struct TFaviconEntry {
  int ImageIndex = -1; // -1: a download was started and gave no icon (yet)
  TFaviconSource Source = TFaviconSource::fsGoogle;
  TFaviconScope Scope = TFaviconScope::fsDomain;
};

// Which icon of the shared 16 x 16 image list belongs to an address. Icons come from the page
// (PNG bytes the engine hands over), from the user, from the disk cache of earlier runs and from
// background downloads. Entries are stored under address keys; lookups also try the path key and
// the host key (FaviconKeys).
//
// Main thread only, except that page-icon bytes may be handed over from any thread; downloads run
// on threads of their own and hand their results to the main thread. A download still running
// when the cache is destroyed drops its result.
class TFaviconCache {
public:
  using TFaviconReadyEvent = std::function<void(const QString &AURL, int AImageIndex)>;

  // Renders the two built-in icons into the (empty) image list, which the caller owns.
  TFaviconCache(TImageList *AImages, const QString &AFaviconsFolder);
  ~TFaviconCache();
  TFaviconCache(const TFaviconCache &) = delete;
  TFaviconCache &operator=(const TFaviconCache &) = delete;

  int GetIconIndex(const QString &AURL) const;
  QString GetFaviconIDForURL(const QString &AURL) const;
  QString GetCacheKeyForURL(const QString &AURL) const;
  std::optional<TFaviconEntry> FindEntry(const QString &AKey) const;

  // Downloads the address itself once per run and takes the answer when it is a PNG.
  void FetchAsync(const QString &AURL);
  // Page-icon bytes (PNG; anything else is skipped) from any thread; decoded on the main thread.
  void EnqueueFromWebView(const QString &AURL, const QByteArray &ARawBytes);
  // A PNG chosen by the user for the address.
  void SetUserIcon(const QString &AURL, const QByteArray &ABytes);
  // Takes the cached icons of these addresses from disk, without OnReady.
  void PreloadFromDisk(const QStringList &AURLs);

  int DefaultPageIconIndex() const { return FDefaultPageIconIndex; }
  int NewTabIconIndex() const { return FNewTabIconIndex; }
  TImageList *Images() const { return FImages; }
  const TFaviconDiskCache &DiskCache() const { return FDiskCache; }
  // Download threads of all caches that have not ended yet.
  static int RunningFetches();

  // Raised on the main thread when an icon has been added.
  TFaviconReadyEvent OnReady;

  // One icon-font character drawn into an APixelSize square with straight alpha taken from the
  // drawn pixels' brightness.
  static QImage RenderGlyph(char16_t AGlyph, const QString &AFontName, int ASizeBase, int APixelSize,
                            const QColor &AColor);

private:
  struct TShared;

  // Cuts the image to the list's size and appends it; -1 on failure.
  int AddBitmapSafe(const QImage &ABitmap);
  void StoreEntry(const QString &AURL, int AIndex);
  void DecodeAndStore(const QString &AURL, const QByteArray &ABytes);
  void TakeDownloaded(const QString &AURL, const QImage &ABitmap);

  TImageList *FImages;
  std::shared_ptr<TShared> FShared; // the dictionary and its lock, shared with download threads
  TFaviconDiskCache FDiskCache;
  int FDefaultPageIconIndex = -1;
  int FNewTabIconIndex = -1;
  QObject FReceiver; // queued work for the main thread is delivered through it
};
