// The bookmark dialog's rules without its window: where it opens, what a chosen picture becomes and
// what its result does to the favorites.

#include "favorites/uFavoritesManager.h"
#include "favoritesbar/uBookmarkEditing.h"
#include "favoritesbar/uBookmarkForm.h"
#include "favoritesbar/uBookmarkIcon.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The colour is opaque, so in OpaqueRows every pixel of the picture counts as visible.
QImage Picture(int AWidth, int AHeight)
{
  QImage picture(AWidth, AHeight, QImage::Format_ARGB32);
  picture.fill(QColor(0x20, 0x80, 0xE0));
  return picture;
}

// The rows of AImage with at least one visible pixel.
QList<int> OpaqueRows(const QImage &AImage)
{
  QList<int> rows;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (qAlpha(AImage.pixel(x, y)) > 0) {
        rows << y;
        break;
      }
  return rows;
}

// Both ends are included: Range(4, 11) gives the eight values 4 to 11. With AFrom above ATo the
// list is empty.
QList<int> Range(int AFrom, int ATo)
{
  QList<int> values;
  for (int i = AFrom; i <= ATo; ++i)
    values << i;
  return values;
}

// The bar area as "title:url:bank" texts of a manager that loads AFileName.
QStringList BarOf(const QString &AFileName)
{
  // A second manager reads the file, so the texts show what was saved and not what the manager
  // under test holds in memory.
  TFavoritesManager manager(AFileName);
  manager.Load();
  QStringList bar;
  for (const auto &item : manager.GetBarItems())
    bar << item->Title + u':' + item->URL + u':' + QString::number(item->Bank);
  return bar;
}

} // namespace

TEST(BookmarkDialog, PlacementKeepsTheDialogInsideTheWorkAreaOfItsScreen)
{
  const QSize size(372, 228);
  struct TCase {
    const char *Name;
    QPoint Position;
    QRect WorkArea;
    QPoint Expected;
  };
  const QRect primary(0, 0, 1600, 1000);
  // A second screen to the right of the first, its work area below a 30-pixel panel.
  const QRect second(1600, 30, 1280, 994);
  // The dialog's last column lies on the point: 372 wide at x 800, it covers 429 to 800. A place
  // outside the 8-pixel margin is moved in, so x 100 gives -271 and then 8. At y 900 the dialog
  // would end below the work area, so it goes above the point, to 665. In a work area 300 high
  // neither side has room at y 100, and the top margin wins.
  const TCase cases[] = {
      {"right edge at the point, 7 below", {800, 300}, primary, {800 + 1 - 372, 300 + 7}},
      {"near the left edge", {100, 300}, primary, {8, 307}},
      {"near the right edge", {1598, 300}, primary, {1600 - 372 - 8, 307}},
      {"near the bottom: above the point", {800, 900}, primary, {429, 900 - 1 - 228 - 6}},
      {"bottom right corner", {1595, 995}, primary, {1600 - 372 - 8, 995 - 1 - 228 - 6}},
      {"above would leave the screen: top margin", {800, 100}, QRect(0, 0, 1600, 300), {429, 8}},
      {"on the second screen", {2000, 500}, second, {2000 + 1 - 372, 507}},
      {"second screen, left edge", {1610, 40}, second, {1608, 47}},
      {"second screen, bottom right", {2879, 1015}, second, {2880 - 372 - 8, 1015 - 1 - 228 - 6}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const QPoint placed = TfrmBookmark::Placement(c.Position, size, c.WorkArea);
    EXPECT_EQ(placed, c.Expected);
    const QRect dialog(placed, size);
    EXPECT_TRUE(c.WorkArea.adjusted(8, 8, -8, -8).contains(dialog)) << placed.x() << "," << placed.y();
  }
}

TEST(BookmarkDialog, ChosenPictureBecomesACentredTransparentIcon)
{
  struct TCase {
    QSize Picture;
    QList<int> Rows; // rows with visible pixels
    int Left, Right; // first and last visible column
  };
  // The longer side is brought down to 16 and the result is centred: 64 x 32 becomes 16 x 8, and
  // (16 - 8) / 2 = 4 puts it on rows 4 to 11. For 3 x 1000 the width would come to 0.048, so it is
  // held at one column, at (16 - 1) / 2 = 7 rounded down.
  const TCase cases[] = {
      {{32, 32}, Range(0, 15), 0, 15},
      {{64, 32}, Range(4, 11), 0, 15},  // 16 x 8, bands above and below
      {{32, 64}, Range(0, 15), 4, 11},  // 8 x 16
      {{8, 8}, Range(4, 11), 4, 11},    // small pictures stay small
      {{16, 16}, Range(0, 15), 0, 15},
      {{3, 1000}, Range(0, 15), 7, 7},  // a sliver keeps one column
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.Picture.width()).arg(c.Picture.height()).toStdString());
    const QByteArray png = BookmarkIcon::ToIconPng(Picture(c.Picture.width(), c.Picture.height()), 16);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage icon = QImage::fromData(png, "PNG");
    ASSERT_EQ(icon.size(), QSize(16, 16));
    ASSERT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(OpaqueRows(icon), c.Rows);
    // The columns are probed in a row that the picture covers: rows 4 to 11 give row 8. In a band
    // above or below, the pixels would be transparent.
    const int middle = c.Rows.at(c.Rows.size() / 2);
    EXPECT_EQ(qAlpha(icon.pixel(c.Left, middle)), 255);
    EXPECT_EQ(qAlpha(icon.pixel(c.Right, middle)), 255);
    if (c.Left > 0) {
      EXPECT_EQ(qAlpha(icon.pixel(c.Left - 1, middle)), 0);
    }
    if (c.Right < 15) {
      EXPECT_EQ(qAlpha(icon.pixel(c.Right + 1, middle)), 0);
    }
  }
  // A null picture gives no bytes at all; the next test relies on this for unreadable files.
  EXPECT_TRUE(BookmarkIcon::ToIconPng(QImage(), 16).isEmpty());
}

TEST(BookmarkDialog, PicturesAreReadByTheirKindAndUnreadableOnesGiveNothing)
{
  QTemporaryDir dir;
  const QImage picture = Picture(40, 20);
  struct TCase {
    const char *File;
    const char *Format; // written as; none: garbage
    bool Readable;
  };
  // A null Format writes garbage and an empty one writes nothing, so missing.png does not exist.
  // The name g.unknown says nothing about the format, yet its BMP content has to be recognised.
  const TCase cases[] = {
      {"a.png", "PNG", true},   {"b.JPG", "JPEG", true}, {"c.jpeg", "JPEG", true},
      {"d.bmp", "BMP", true},   {"e.gif", nullptr, false}, {"f.png", nullptr, false},
      {"g.unknown", "BMP", true}, {"missing.png", "", false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.File);
    const QString name = dir.filePath(QString::fromLatin1(c.File));
    if (!c.Format) {
      // The text starts with the eight signature bytes of a PNG, so a reader that looks only at
      // the start takes it for one; the decoding has to fail and give a null image.
      WriteFileBytes(name, QByteArrayLiteral("\x89PNG\r\n\x1a\n this is not a picture"));
    } else if (*c.Format) {
      ASSERT_TRUE(picture.save(name, c.Format));
    }
    const QImage read = BookmarkIcon::LoadPicture(name);
    EXPECT_EQ(!read.isNull(), c.Readable);
    if (c.Readable) {
      EXPECT_EQ(read.size(), picture.size());
    }
    EXPECT_EQ(BookmarkIcon::ToIconPng(read, 16).isEmpty(), !c.Readable);
  }
}

TEST(BookmarkDialog, ResultsChangeTheFavoritesAndSaveThem)
{
  struct TCase {
    const char *Name;
    TBookmarkQuickData Data;
    quint16 Result;
    QStringList Bar; // what the file holds afterwards; empty: not written
  };
  const QString a = QStringLiteral("A:https://a.test/:0"), b = QStringLiteral("B:https://b.test/:1");
  // The first value of Data picks the favorite: 1 is A and 2 is B as added below, 9 matches
  // neither, and 0 together with a final true stands for a new one. The fourth value is the bank,
  // so saving B with 0 there moves it from bank 1 to bank 0.
  const TCase cases[] = {
      {"new, saved", {0, QStringLiteral("Nový"), QStringLiteral("https://n.test/"), 1, 0, true}, brSave,
       {a, b, QStringLiteral("Nový:https://n.test/:1")}},
      {"existing, saved", {2, QStringLiteral("Béčko"), QStringLiteral("https://b.test/"), 0, 0, false}, brSave,
       {a, QStringLiteral("Béčko:https://b.test/:0")}},
      {"existing, removed", {1, QStringLiteral("A"), QStringLiteral("https://a.test/"), 0, 0, false}, brRemove, {b}},
      {"new, removed: nothing to remove", {0, QStringLiteral("X"), QStringLiteral("https://x.test/"), 0, 0, true},
       brRemove, {a, b}},
      // Gone while the dialog was open: nothing comes back.
      {"gone, saved", {9, QStringLiteral("Z"), QStringLiteral("https://z.test/"), 0, 0, false}, brSave, {a, b}},
      {"gone, removed", {9, QStringLiteral("Z"), QStringLiteral("https://z.test/"), 0, 0, false}, brRemove, {a, b}},
      {"dismissed", {1, QStringLiteral("Q"), QStringLiteral("https://a.test/"), 1, 0, false}, brDismissed, {}},
      {"closed without a choice", {0, QStringLiteral("Q"), QStringLiteral("https://q.test/"), 0, 0, true}, brNone,
       {}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("Bookmarks"));
    TFavoritesManager manager(fileName);
    manager.AddLink(QStringLiteral("A"), QStringLiteral("https://a.test/"), 0, TFavoritesArea::faBar);
    manager.AddLink(QStringLiteral("B"), QStringLiteral("https://b.test/"), 1, TFavoritesArea::faBar);
    EXPECT_TRUE(BookmarkEditing::ApplyResult(manager, c.Data, c.Result));
    // The AddLink calls alone leave the file unwritten, so its existence tells whether ApplyResult
    // saved.
    EXPECT_EQ(QFile::exists(fileName), !c.Bar.isEmpty());
    if (!c.Bar.isEmpty()) {
      EXPECT_EQ(BarOf(fileName), c.Bar);
    }
  }
}
