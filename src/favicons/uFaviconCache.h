#pragma once
#include "favicons/uFaviconDiskCache.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <thread>
#include <optional>

class TImageList;

enum class TFaviconSource { fsGoogle, fsWebView, fsUser };
enum class TFaviconScope { fsDomain, fsPath };

struct TFaviconEntry {
  int ImageIndex = -1;
  TFaviconSource Source = TFaviconSource::fsGoogle;
  TFaviconScope Scope = TFaviconScope::fsDomain;
};

// Which icon of the shared 16 x 16 image list belongs to an address. Icons come from the page
// (PNG bytes the engine hands over), from the user and from the disk cache of earlier runs; the
// cache never fetches anything itself. Entries are stored under address keys; lookups also try the
// path key and the host key (FaviconKeys). An icon equal to one already in the list shares its
// image, so the list grows with the number of different icons, not of addresses.
//
// Main thread only, except that page-icon bytes may be handed over from any thread. Destroying the
// cache waits for a background preload that is still reading.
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

  // Page-icon bytes (PNG; anything else is skipped) from any thread; decoded on the main thread.
  // An icon the address already has changes nothing, neither the list nor its disk file.
  void EnqueueFromWebView(const QString &AURL, const QByteArray &ARawBytes);
  // A PNG chosen by the user for the address.
  void SetUserIcon(const QString &AURL, const QByteArray &ABytes);
  // Takes the cached icons of these addresses from disk, without OnReady.
  void PreloadFromDisk(const QStringList &AURLs);
  // The same with the files read and decoded on a worker; the icons are taken here afterwards.
  void PreloadFromDiskInBackground(const QStringList &AURLs);

  int DefaultPageIconIndex() const { return FDefaultPageIconIndex; }
  int NewTabIconIndex() const { return FNewTabIconIndex; }
  TImageList *Images() const { return FImages; }
  const TFaviconDiskCache &DiskCache() const { return FDiskCache; }

  // Raised on the main thread when an icon has been added.
  TFaviconReadyEvent OnReady;

  // One icon-font character drawn into an APixelSize square with straight alpha taken from the
  // drawn pixels' brightness.
  static QImage RenderGlyph(char16_t AGlyph, const QString &AFontName, int ASizeBase, int APixelSize,
                            const QColor &AColor);

private:
  QImage CutToListSize(const QImage &ABitmap) const;
  // Cuts the image to the list's size and appends it; -1 on failure.
  int AddBitmapSafe(const QImage &ABitmap);
  // The index of an equal image added before, else AddBitmapSafe.
  int AddOrShare(const QImage &ABitmap);
  void StoreEntry(const QString &AURL, int AIndex);
  void DecodeAndStore(const QString &AURL, const QByteArray &ABytes);
  // The addresses' icons on disk, decoded; any thread.
  QList<std::pair<QString, QImage>> ReadFromDisk(const QStringList &AURLs) const;
  // Those of the addresses that have no icon yet.
  void TakeFromDisk(const QList<std::pair<QString, QImage>> &AIcons);

  TImageList *FImages;
  QHash<QString, TFaviconEntry> FCache;
  QHash<QByteArray, int> FIndexByPixels; // the pixels of every icon added, to share equal ones
  TFaviconDiskCache FDiskCache;
  int FDefaultPageIconIndex = -1;
  int FNewTabIconIndex = -1;
  QObject FReceiver; // page icons from other threads reach the main thread through it
  std::thread FPreloadThread;
};
