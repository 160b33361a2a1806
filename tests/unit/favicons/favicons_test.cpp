/*
 * Exercises the favicon cache from address keys through decoding to the image list and the disk
 * folder. The fixture gives each test a fresh image list, a temporary folder and a cache that
 * joins them, and records the OnReady calls. Page icons go in as encoded bytes; the tests then
 * look at the image index, the entry and the file that result. Two built-in icons take indexes 0
 * and 1, so the first added icon is expected at 2. Restarts are played by building a second cache
 * over the same folder.
 */
#include "favicons/uFaviconCache.h"
#include "favicons/uFaviconKeys.h"
#include "favicons/uImageList.h"

#include "app/SegoeFonts.h"
#include "support/EventWait.h"
#include "support/FolderModes.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace {

const QString FontFolder = QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts");

// A PNG whose four quadrants have different colours, so a cut shows which corner was kept.
QImage QuadrantImage(int ASize)
{
  // Straight alpha keeps the half-transparent yellow exact through a PNG round trip; a
  // premultiplied format could change its colour values.
  QImage image(ASize, ASize, QImage::Format_ARGB32);
  // With 32 pixels each quadrant is 16 wide, so a 16 x 16 cut from the top left is red throughout.
  const int half = ASize / 2;
  for (int y = 0; y < ASize; ++y) {
    for (int x = 0; x < ASize; ++x) {
      const QRgb colour = y < half ? (x < half ? qRgba(255, 0, 0, 255) : qRgba(0, 255, 0, 255))
                                   : (x < half ? qRgba(0, 0, 255, 255) : qRgba(255, 255, 0, 128));
      image.setPixel(x, y, colour);
    }
  }
  return image;
}

QByteArray Encoded(const QImage &AImage, const char *AFormat)
{
  QByteArray bytes;
  // The buffer writes straight into the byte array, so the array holds the encoded picture once
  // save returns.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  AImage.save(&buffer, AFormat);
  return bytes;
}

QByteArray Png(int ASize) { return Encoded(QuadrantImage(ASize), "PNG"); }

// Already 16 x 16, so nothing is cut and two colours are sure to give two different images.
QByteArray SolidPng(QRgb AColour)
{
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(AColour);
  return Encoded(image, "PNG");
}

struct TReady {
  QString URL;
  int Index;
  bool OnMainThread;
};

// Member order matters: the cache is declared last and so destroyed first, while the image list it
// points to and its folder still exist.
class FaviconTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Done before the cache is made, because the cache's built-in icons are drawn with this font.
    // Without the font file the set-up goes on, and the tests that need drawn glyphs skip
    // themselves.
    if (QFile::exists(FontFolder + u"/TarvoIcons.ttf"))
      IconFont::CheckIconFont(FontFolder);
    FCache = MakeCache();
  }

  std::unique_ptr<TFaviconCache> MakeCache()
  {
    auto cache = std::make_unique<TFaviconCache>(&FImages, Folder());
    cache->OnReady = [this](const QString &AURL, int AIndex) {
      // The thread is noted inside the callback, since it can no longer be told once the call is
      // over.
      FReady.append({AURL, AIndex, QThread::currentThread() == QCoreApplication::instance()->thread()});
    };
    return cache;
  }

  // A subfolder that does not exist yet, so the cache has to create it.
  QString Folder() const { return FDir.filePath(QStringLiteral("Favicons")); }
  QStringList CacheFiles() const { return QDir(Folder()).entryList(QDir::Files); }

  QTemporaryDir FDir;
  TImageList FImages;
  QList<TReady> FReady;
  std::unique_ptr<TFaviconCache> FCache;
};

} // namespace

// ---- keys and lookups ----

TEST_F(FaviconTest, KeyDerivationTable)
{
  struct TCase {
    const char *URL;
    const char *Address;
    const char *Path;
    const char *Host;
  };
  const TCase cases[] = {
      {"  HTTPS://Example.COM/Dir/Page.html?q=A ", "https://example.com/dir/page.html?q=a", "example.com/dir/",
       "example.com"},
      {"https://example.com/", "https://example.com/", "example.com", "example.com"},
      {"https://example.com", "https://example.com", "example.com", "example.com"},
      {"https://example.com/page", "https://example.com/page", "example.com/", "example.com"},
      {"https://example.com/a/b/", "https://example.com/a/b/", "example.com/a/b/", "example.com"},
      {"http://localhost:8080/x/y", "http://localhost:8080/x/y", "localhost/x/", "localhost"},
      {"https://www.example.cz/ČESKÝ/Řád", "https://www.example.cz/český/řád", "www.example.cz/ČeskÝ/", // only A-Z folded
       "www.example.cz"},
      {"example.com", "example.com", "", ""}, // no scheme: address key only
      {"", "", "", ""},
  };
  for (const TCase &c : cases) {
    const QString url = QString::fromUtf8(c.URL);
    EXPECT_EQ(FaviconKeys::AddressKey(url), QString::fromUtf8(c.Address)) << c.URL;
    EXPECT_EQ(FaviconKeys::PathKey(url), QString::fromUtf8(c.Path)) << c.URL;
    EXPECT_EQ(FaviconKeys::HostKey(url), QString::fromUtf8(c.Host)) << c.URL;
  }
}

// The most specific entry wins, and a miss falls back to the next wider key.
TEST_F(FaviconTest, LookupsTryAddressThenPathThenHostKey)
{
  // Three different icons, so each lookup shows which entry it found.
  FCache->SetUserIcon(QStringLiteral("example.com"), SolidPng(qRgb(255, 0, 0)));       // the host's entry
  FCache->SetUserIcon(QStringLiteral("example.com/docs/"), SolidPng(qRgb(0, 255, 0))); // a directory's entry
  FCache->SetUserIcon(QStringLiteral("https://example.com/docs/own"), SolidPng(qRgb(0, 0, 255)));
  // Two built-in icons and three user icons, so the entries above have indexes 2, 3 and 4 in the
  // order they were set.
  ASSERT_EQ(FImages.Count(), 5);
  struct TCase {
    const char *URL;
    int Index;
    const char *ID;
  };
  const TCase cases[] = {
      {"https://example.com/", 2, "example.com"},
      {"http://EXAMPLE.com/other/page", 2, "example.com"},
      {"https://example.com/docs/page", 3, "example.com/docs/"},
      {" HTTPS://Example.com/docs/OWN ", 4, "https://example.com/docs/own"},
      {"example.com", 2, "example.com"},
      {"https://elsewhere.example/", -1, ""},
      {"", -1, ""},
  };
  for (const TCase &c : cases) {
    const QString url = QString::fromUtf8(c.URL);
    EXPECT_EQ(FCache->GetIconIndex(url), c.Index) << c.URL;
    EXPECT_EQ(FCache->GetFaviconIDForURL(url), QString::fromUtf8(c.ID)) << c.URL;
  }
  EXPECT_EQ(FCache->GetCacheKeyForURL(QStringLiteral("https://example.com/docs/page")), u"example.com/docs/");
  // With no entry found this answers the host key, where GetFaviconIDForURL answers an empty
  // string.
  EXPECT_EQ(FCache->GetCacheKeyForURL(QStringLiteral("https://elsewhere.example/a/b")), u"elsewhere.example");
}

// ---- built-in icons and the glyph renderer ----

TEST_F(FaviconTest, BuiltInIconsComeFirst)
{
  // These two positions are fixed; the indexes expected in the other tests build on them.
  EXPECT_EQ(FCache->DefaultPageIconIndex(), 0);
  EXPECT_EQ(FCache->NewTabIconIndex(), 1);
  ASSERT_EQ(FImages.Count(), 2);
  const QString font = IconFont::IconFontName();
  EXPECT_EQ(FImages.Image(0),
            TFaviconCache::RenderGlyph(IconFont::Glyph::Globe, font, 16, 16, QColor(0x40, 0x40, 0x40)));
  EXPECT_EQ(FImages.Image(1),
            TFaviconCache::RenderGlyph(IconFont::Glyph::Globe, font, 14, 16, QColor(0x77, 0x77, 0x77)));
  // Skipping ends the test here, but the comparisons above have already counted. They hold without
  // a font too, as both sides are rendered the same way.
  if (font.isEmpty())
    GTEST_SKIP() << "no icon font to draw with";
  EXPECT_NE(FImages.Image(0), FImages.Image(1));
}

TEST_F(FaviconTest, GlyphRendererTable)
{
  if (IconFont::IconFontName().isEmpty())
    GTEST_SKIP() << "no icon font to draw with";
  // SizeBase sets the size of the glyph and PixelSize the side of the square image, so 14 on 16
  // draws a smaller glyph on the same canvas.
  struct TCase {
    char16_t Glyph;
    int SizeBase;
    int PixelSize;
    QColor Colour;
  };
  const TCase cases[] = {
      {IconFont::Glyph::Globe, 16, 16, QColor(0x40, 0x40, 0x40)},
      {IconFont::Glyph::Globe, 14, 16, QColor(0x77, 0x77, 0x77)},
      {IconFont::Glyph::Puzzle, 20, 20, QColor(0x00, 0x78, 0xD4)},
      {IconFont::Glyph::Star, 32, 32, QColor(0xFF, 0xFF, 0xFF)},
  };
  for (const TCase &c : cases) {
    const QImage image = TFaviconCache::RenderGlyph(c.Glyph, IconFont::IconFontName(), c.SizeBase, c.PixelSize, c.Colour);
    ASSERT_EQ(image.size(), QSize(c.PixelSize, c.PixelSize));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32); // straight alpha
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        // Drawn over black: no channel brighter than the colour.
        EXPECT_LE(qRed(pixel), c.Colour.red());
        EXPECT_LE(qGreen(pixel), c.Colour.green());
        EXPECT_LE(qBlue(pixel), c.Colour.blue());
        // The weights add up to 256, so a grey pixel keeps its own value as luminance: 0x77 gives
        // 119.
        const int luminance = (77 * qRed(pixel) + 150 * qGreen(pixel) + 29 * qBlue(pixel)) / 256;
        // Alpha is the luminance raised by 1.3 and capped. 119 gives 154.7, rounded to 155; from
        // 196 upwards the result is 255.
        EXPECT_EQ(qAlpha(pixel), std::min(255, int(std::nearbyint(1.3 * luminance)))) << x << "," << y;
        inked += qAlpha(pixel) > 0;
      }
    }
    // More inked pixels than one full row holds, which rules out an empty image or a few stray
    // dots.
    EXPECT_GT(inked, c.PixelSize) << "glyph " << int(c.Glyph);
  }
  // Full brightness gives full alpha: white ink reaches 255 where the glyph is solid.
  const QImage white = TFaviconCache::RenderGlyph(IconFont::Glyph::FilledStar, IconFont::IconFontName(), 32, 32, Qt::white);
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      opaque += qAlpha(white.pixel(x, y)) == 255;
  EXPECT_GT(opaque, 0);
}

// ---- page icons ----

TEST_F(FaviconTest, PageIconBytesTable)
{
  QByteArray ico = Encoded(QuadrantImage(16), "ICO");
  // Makes sure the ICO encoder really worked. Otherwise the ICO row below could be refused merely
  // for being too short.
  ASSERT_TRUE(ico.startsWith(QByteArray("\x00\x00\x01\x00", 4)));
  struct TCase {
    const char *Name;
    QByteArray Bytes;
    bool Added;
  };
  // Only a PNG that decodes is taken from a page. ICO and SVG are refused here even though the
  // disk cache can store both, and a correct signature with broken data leaves neither an image
  // nor a file.
  const TCase cases[] = {
      {"fewer than 8 bytes", Png(16).left(7), false},
      {"ICO", ico, false},
      {"SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>)", false},
      {"PNG signature, broken data", QByteArray("\x89PNG\r\n\x1A\n", 8) + "not really a png", false},
      {"PNG", Png(16), true},
  };
  for (const TCase &c : cases) {
    // Every row gets its own folder, list and cache, so the counts start again from the two
    // built-in icons.
    QTemporaryDir dir;
    TImageList images;
    TFaviconCache cache(&images, dir.filePath(QStringLiteral("Favicons")));
    int ready = 0;
    cache.OnReady = [&](const QString &AURL, int AIndex) {
      ++ready;
      // The callback receives the address as the caller wrote it, spaces and capitals included,
      // not the key made from it.
      EXPECT_EQ(AURL, u" https://Example.com/ ");
      EXPECT_EQ(AIndex, 2);
    };
    // Called on the main thread, the whole job is finished on return, so the results can be
    // checked without waiting.
    cache.EnqueueFromWebView(QStringLiteral(" https://Example.com/ "), c.Bytes);
    EXPECT_EQ(images.Count(), c.Added ? 3 : 2) << c.Name;
    EXPECT_EQ(ready, c.Added ? 1 : 0) << c.Name;
    EXPECT_EQ(cache.GetIconIndex(QStringLiteral("https://example.com/")), c.Added ? 2 : -1) << c.Name;
    const QString file = cache.DiskCache().GetFileName(QStringLiteral("https://example.com/")) + u".png";
    EXPECT_EQ(QFile::exists(file), c.Added) << c.Name;
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Favicons"))).entryList(QDir::Files).size(), c.Added ? 1 : 0)
        << c.Name;
    if (c.Added) {
      // The file holds the bytes as received, not a picture encoded again.
      EXPECT_EQ(ReadFileBytes(file), c.Bytes);
      const std::optional<TFaviconEntry> entry = cache.FindEntry(QStringLiteral("https://example.com/"));
      ASSERT_TRUE(entry);
      // fsGoogle is the source given to icons that come from a page; it sets them apart from
      // fsUser ones.
      EXPECT_EQ(entry->Source, TFaviconSource::fsGoogle);
      EXPECT_EQ(entry->Scope, TFaviconScope::fsPath);
    }
  }
}

TEST_F(FaviconTest, IconsAreCutNotScaled)
{
  struct TCase {
    int Size;
    QRgb TopLeft, TopRight, BottomLeft, BottomRight;
  };
  const QRgb red = qRgba(255, 0, 0, 255), green = qRgba(0, 255, 0, 255), blue = qRgba(0, 0, 255, 255);
  // At size 32 the pixel (15,15) still lies in the red quadrant, whose edge is at 16. Scaling
  // would have brought the other three colours into the corners. At size 8 the picture covers only
  // the pixels 0 to 7 in each direction.
  const TCase cases[] = {
      {32, red, red, red, red},                                       // the top-left quadrant only
      {16, red, green, blue, qRgba(255, 255, 0, 128)},                // unchanged
      {8, red, 0, 0, 0},                                              // the rest stays transparent
  };
  for (const TCase &c : cases) {
    const QByteArray png = Png(c.Size);
    // One address per size, so no row replaces the icon of the row before.
    const QString url = QStringLiteral("https://size%1.example/").arg(c.Size);
    FCache->EnqueueFromWebView(url, png);
    const QImage image = FImages.Image(FCache->GetIconIndex(url));
    ASSERT_EQ(image.size(), QSize(16, 16)) << c.Size;
    EXPECT_EQ(image.pixel(0, 0), c.TopLeft) << c.Size;
    EXPECT_EQ(image.pixel(15, 0), c.TopRight) << c.Size;
    EXPECT_EQ(image.pixel(0, 15), c.BottomLeft) << c.Size;
    EXPECT_EQ(image.pixel(15, 15), c.BottomRight) << c.Size;
    // The disk keeps the full picture.
    EXPECT_EQ(ReadFileBytes(FCache->DiskCache().GetFileName(url) + u".png"), png);
  }
}

TEST_F(FaviconTest, BytesFromAnotherThreadAreDecodedOnTheMainThread)
{
  // Joining at once means the call has returned, while this thread has not processed any event
  // yet. That makes the unchanged count on the next line certain rather than a matter of timing.
  std::thread([this]() { FCache->EnqueueFromWebView(QStringLiteral("https://thread.example/"), Png(16)); }).join();
  EXPECT_EQ(FImages.Count(), 2); // not yet: queued to the main thread
  // The queued decoding runs on this thread, so it can only happen while the wait processes
  // events.
  ASSERT_TRUE(WaitUntil([&]() { return !FReady.isEmpty(); }, 20000));
  EXPECT_TRUE(FReady[0].OnMainThread);
  EXPECT_EQ(FReady[0].Index, 2);
  EXPECT_EQ(FCache->GetIconIndex(QStringLiteral("https://thread.example/")), 2);
}

TEST_F(FaviconTest, UserIconsAreMarkedAndReplacedByLaterPageIcons)
{
  const QString url = QStringLiteral("https://bank.example/");
  FCache->SetUserIcon(url, Png(16));
  // FindEntry takes a finished key and not an address, hence the conversion.
  std::optional<TFaviconEntry> entry = FCache->FindEntry(FaviconKeys::AddressKey(url));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->ImageIndex, 2);
  EXPECT_EQ(entry->Source, TFaviconSource::fsUser);
  EXPECT_EQ(entry->Scope, TFaviconScope::fsPath);
  ASSERT_EQ(FReady.size(), 1);

  // User icons must be PNG as well; other bytes leave no entry behind.
  FCache->SetUserIcon(QStringLiteral("https://svg.example/"), "<svg/>");
  EXPECT_FALSE(FCache->FindEntry(QStringLiteral("https://svg.example/")));

  // Cut to 16 x 16 this picture is all red and differs from the first one, so it becomes a new
  // image at 3. The page's icon takes over the user's entry, source included.
  FCache->EnqueueFromWebView(url, Png(32));
  entry = FCache->FindEntry(FaviconKeys::AddressKey(url));
  EXPECT_EQ(entry->ImageIndex, 3);
  EXPECT_EQ(entry->Source, TFaviconSource::fsGoogle);
}

// ---- disk cache ----

TEST_F(FaviconTest, DiskCacheNamesFilesBySha1OfTheAddressKey)
{
  const TFaviconDiskCache &disk = FCache->DiskCache();
  // The hash is taken from the address key, so spaces around the address and letter case do not
  // lead to a second file. The name has no extension; callers append it.
  const QString expected =
      Folder() + u'/' +
      QString::fromLatin1(QCryptographicHash::hash("https://example.com/a", QCryptographicHash::Sha1).toHex());
  EXPECT_EQ(disk.GetFileName(QStringLiteral("https://example.com/a")), expected);
  EXPECT_EQ(disk.GetFileName(QStringLiteral("  HTTPS://EXAMPLE.com/A\t")), expected);
  // SHA-1 has 20 bytes, written as two hex digits each.
  EXPECT_EQ(disk.GetFileName(QStringLiteral("https://example.com/a")).section(u'/', -1).size(), 40);
  // Braces are needed: with parentheses the statement would declare a function instead of building
  // an object.
  EXPECT_THROW(TFaviconDiskCache{QString()}, std::invalid_argument);
  EXPECT_TRUE(QDir(Folder()).exists());
  const QString nested = FDir.filePath(QStringLiteral("x/y/z"));
  TFaviconDiskCache created(nested);
  EXPECT_TRUE(QDir(nested).exists());
}

TEST_F(FaviconTest, DiskCacheFolderIsPrivate)
{
  TUsualUmask umask;
  const QString made = FDir.filePath(QStringLiteral("made/Favicons"));
  const QString open = FDir.filePath(QStringLiteral("open/Favicons"));
  QDir().mkpath(open);
  // Grants read, write and execute to everyone, so the constructor has to narrow a folder that
  // already exists, not just create new ones with the right mode.
  QFile::setPermissions(open, QFileDevice::Permissions(0x7777));
  TFaviconDiskCache createdHere(made);
  TFaviconDiskCache openBefore(open);
  EXPECT_EQ(FileMode(made), 0700);
  EXPECT_EQ(FileMode(open), 0700);
}

TEST_F(FaviconTest, DiskCacheSaveTable)
{
  struct TCase {
    const char *Name;
    const char *URL;
    QByteArray Bytes;
    const char *Extension; // nullptr: nothing saved
  };
  // The extension follows from the leading bytes, and nothing is decoded: six bytes of an ICO
  // header are enough to be saved. Unknown types, data too short to recognise and an empty address
  // are dropped silently.
  const TCase cases[] = {
      {"PNG", "https://a.example/", Png(16), ".png"},
      {"ICO", "https://b.example/", QByteArray("\x00\x00\x01\x00\x01\x00", 6), ".ico"},
      {"SVG", "https://c.example/", "<svg/>", ".svg"},
      {"GIF", "https://d.example/", "GIF89a....", nullptr},
      {"three bytes", "https://e.example/", QByteArray("\x89PN", 3), nullptr},
      {"empty data", "https://f.example/", QByteArray(), nullptr},
      {"empty address", "", Png(16), nullptr},
  };
  for (const TCase &c : cases) {
    QTemporaryDir dir;
    TFaviconDiskCache disk(dir.path());
    disk.Save(QString::fromUtf8(c.URL), c.Bytes);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (!c.Extension) {
      EXPECT_TRUE(files.isEmpty()) << c.Name;
      continue;
    }
    const QString fileName = disk.GetFileName(QString::fromUtf8(c.URL)) + QString::fromLatin1(c.Extension);
    // Comparing the whole listing also shows that no second file was left in the folder.
    EXPECT_EQ(files, QStringList({fileName.section(u'/', -1)})) << c.Name;
    EXPECT_EQ(ReadFileBytes(fileName), c.Bytes) << c.Name;
  }
}

TEST_F(FaviconTest, DiskCacheLoadsPngThenIco)
{
  const TFaviconDiskCache &disk = FCache->DiskCache();
  QImage bitmap;
  EXPECT_FALSE(disk.TryLoad(QString(), bitmap));
  EXPECT_FALSE(disk.TryLoad(QStringLiteral("https://none.example/"), bitmap));

  const QString url = QStringLiteral("https://ico.example/");
  WriteFileBytes(disk.GetFileName(url) + u".ico", Encoded(QuadrantImage(16), "ICO"));
  ASSERT_TRUE(disk.TryLoad(url, bitmap));
  EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
  EXPECT_EQ(bitmap.pixel(0, 0), qRgba(255, 0, 0, 255));

  // The size tells which file was read: 32 for this PNG, 16 for the ICO. It also shows that
  // loading returns the full picture and leaves the cutting to the cache.
  WriteFileBytes(disk.GetFileName(url) + u".png", Png(32)); // PNG comes first
  ASSERT_TRUE(disk.TryLoad(url, bitmap));
  EXPECT_EQ(bitmap.size(), QSize(32, 32));

  const QString broken = QStringLiteral("https://broken.example/");
  WriteFileBytes(disk.GetFileName(broken) + u".png", "\x89PNG\r\n\x1A\nbroken");
  EXPECT_FALSE(disk.TryLoad(broken, bitmap));
  // A PNG that is there but cannot be used is not passed over for the ICO.
  WriteFileBytes(disk.GetFileName(broken) + u".ico", Encoded(QuadrantImage(16), "ICO"));
  EXPECT_FALSE(disk.TryLoad(broken, bitmap));
  const QString folder = QStringLiteral("https://folder.example/");
  // A folder under the PNG's name exists but cannot be read as a file, which again must not lead
  // on to the ICO.
  ASSERT_TRUE(QDir().mkpath(disk.GetFileName(folder) + u".png"));
  WriteFileBytes(disk.GetFileName(folder) + u".ico", Encoded(QuadrantImage(16), "ICO"));
  EXPECT_FALSE(disk.TryLoad(folder, bitmap));
}

TEST_F(FaviconTest, PreloadBringsBackIconsOfEarlierRuns)
{
  FCache->EnqueueFromWebView(QStringLiteral("https://earlier.example/"), Png(32));
  // The first cache is gone before the second one opens the same folder, as in a real restart.
  FCache.reset();

  TImageList images;
  TFaviconCache restarted(&images, Folder());
  int ready = 0;
  restarted.OnReady = [&](const QString &, int) { ++ready; };
  WriteFileBytes(restarted.DiskCache().GetFileName(QStringLiteral("https://broken.example/")) + u".png", "broken");
  // The earlier address appears twice in different letter case and has one address key, so it may
  // add one image only. The unknown and the broken address must not stop the entries after them.
  const QStringList urls{"https://unknown.example/", "HTTPS://EARLIER.example/", "https://broken.example/",
                         "https://earlier.example/"};
  restarted.PreloadFromDisk(urls);
  EXPECT_EQ(images.Count(), 3); // once, although listed twice
  EXPECT_EQ(restarted.GetIconIndex(QStringLiteral("https://earlier.example/")), 2);
  EXPECT_EQ(images.Image(2).pixel(15, 15), qRgba(255, 0, 0, 255)); // cut from the 32 x 32 original
  EXPECT_EQ(restarted.GetIconIndex(QStringLiteral("https://unknown.example/")), -1);
  // The direct preload raises no OnReady; its icons can be looked up as soon as the call returns.
  EXPECT_EQ(ready, 0);
  restarted.PreloadFromDisk(urls);
  EXPECT_EQ(images.Count(), 3);

  // The same read on a worker: the icon arrives on this thread's event loop, once.
  TImageList later;
  TFaviconCache background(&later, Folder());
  background.PreloadFromDiskInBackground(urls);
  ASSERT_TRUE(WaitUntil([&]() { return background.GetIconIndex(QStringLiteral("https://earlier.example/")) == 2; }));
  EXPECT_EQ(later.Count(), 3);
  EXPECT_EQ(later.Image(2).pixel(15, 15), qRgba(255, 0, 0, 255));
  // Destroyed while its worker still reads: nothing arrives afterwards.
  TImageList pendingImages;
  auto pending = std::make_unique<TFaviconCache>(&pendingImages, Folder());
  pending->PreloadFromDiskInBackground(urls);
  pending.reset();
  // Gives a late result the chance to arrive, so the count below would show it.
  QCoreApplication::processEvents();
  EXPECT_EQ(pendingImages.Count(), 2); // the two built-in icons only
}

// ---- equal icons ----

TEST_F(FaviconTest, KnownIconsAddNoImageAndRewriteNoFile)
{
  const QByteArray red = SolidPng(qRgb(255, 0, 0)), blue = SolidPng(qRgb(0, 0, 255));
  const QString first = QStringLiteral("https://a.example/page"), second = QStringLiteral("https://b.example/");
  const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  // In order; each step starts with every cache file dated back, so a rewrite shows.
  struct TStep {
    const char *Name;
    QString URL;
    QByteArray Bytes;
    int Count;     // images in the list afterwards
    int Index;     // the address's icon afterwards
    bool Written;  // the address's file was (re)written
    bool Ready;    // OnReady was raised
  };
  // An image is shared by content, a file belongs to one address. Red for the second address
  // therefore reuses image 2 but still writes a file. Blue becomes image 3, and going back to red
  // finds image 2 again while the file changes once more. OnReady goes along with the writing in
  // every step.
  const TStep steps[] = {
      {"a new icon", first, red, 3, 2, true, true},
      {"the same icon again", first, red, 3, 2, false, false},
      {"the same icon, other letter case", u" " + first.toUpper() + u" ", red, 3, 2, false, false},
      {"the same icon for another address", second, red, 3, 2, true, true},
      {"a changed icon", first, blue, 4, 3, true, true},
      {"back to an icon the list holds", first, red, 4, 2, true, true},
  };
  for (const TStep &step : steps) {
    for (const QString &name : CacheFiles()) {
      QFile file(Folder() + u'/' + name);
      // The time can only be set on an open file.
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const qsizetype readyBefore = FReady.size();
    FCache->EnqueueFromWebView(step.URL, step.Bytes);
    // The name comes from the address key, so the upper-case step checks the same file as the
    // first one.
    const QString fileName = FCache->DiskCache().GetFileName(step.URL) + u".png";
    EXPECT_EQ(FImages.Count(), step.Count) << step.Name;
    EXPECT_EQ(FCache->GetIconIndex(step.URL), step.Index) << step.Name;
    EXPECT_EQ(QFileInfo(fileName).lastModified() != old, step.Written) << step.Name;
    // Holds for the steps that write nothing too, since the file already has these bytes.
    EXPECT_EQ(ReadFileBytes(fileName), step.Bytes) << step.Name;
    EXPECT_EQ(FReady.size() > readyBefore, step.Ready) << step.Name;
  }
}

TEST_F(FaviconTest, IconsOfEarlierRunsAndPagesShareEqualImages)
{
  const QString page = QStringLiteral("https://icon.example/");
  FCache->EnqueueFromWebView(page, Png(16));
  FCache.reset();

  TImageList images;
  TFaviconCache restarted(&images, Folder());
  restarted.PreloadFromDisk({page});
  ASSERT_EQ(restarted.GetIconIndex(page), 2);
  // The page reports the icon its file holds: nothing changes.
  QFile file(restarted.DiskCache().GetFileName(page) + u".png");
  const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
  // Closed before the cache runs, so the time read afterwards is not affected by this handle.
  file.close();
  // The preload must have remembered what it read; otherwise this would count as a new icon, with
  // another image and a fresh file.
  restarted.EnqueueFromWebView(page, Png(16));
  EXPECT_EQ(images.Count(), 3);
  EXPECT_EQ(QFileInfo(file.fileName()).lastModified(), old);

  // Another page with the same picture takes the same image.
  int ready = -1;
  restarted.OnReady = [&](const QString &, int AIndex) { ready = AIndex; };
  const QString other = QStringLiteral("https://other.example/");
  // An image that came from disk serves a page icon arriving later: index 2 is reported and the
  // count stays at 3.
  restarted.EnqueueFromWebView(other, Png(16));
  EXPECT_EQ(ready, 2);
  EXPECT_EQ(restarted.GetIconIndex(other), 2);
  EXPECT_EQ(images.Count(), 3);
}
