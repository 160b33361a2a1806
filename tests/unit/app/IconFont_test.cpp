/*
 * Checks the bundled icon font against a table of code points. A parameterised test measures the
 * outline of each listed glyph, and a scan of the private use area finds glyphs that the table
 * does not list. Both read the file through QRawFont and need no registered font. The remaining
 * tests go through Qt's font database instead: one checks which family is chosen, the other
 * compares the drawn arrows.
 */
#include "app/SegoeFonts.h"
#include "platform/uPlatform.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The macro has to expand to a quoted string, because it is joined to the literal behind it at
// compile time.
const QString FontFolder = QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts");
const QString FontFile = FontFolder + QStringLiteral("/TarvoIcons.ttf");

struct TIconCase
{
  char16_t Code;
  // Used only in failure messages; the tests themselves depend on the code alone.
  const char *Meaning;
};

// Every code point the user interface draws; the font must hold exactly these.
constexpr TIconCase IconCases[] = {
    {0xE711, "stop / close"},   {0xE712, "more"},          {0xE713, "settings"},
    {0xE71B, "link"},           {0xE728, "favorites bar"}, {0xE72A, "forward"},
    {0xE72B, "back"},           {0xE72C, "reload"},        {0xE72E, "lock"},
    {0xE734, "star"},           {0xE735, "filled star"},   {0xE737, "title bar"},
    {0xE749, "print"},          {0xE75B, "status bar"},    {0xE76C, "submenu arrow"},
    {0xE774, "globe"},          {0xE77F, "paste"},         {0xE78A, "tab widths"},
    {0xE78B, "new window"},     {0xE78C, "save source"},   {0xE792, "save"},
    {0xE7B5, "new version"},    {0xE7BA, "warning"},       {0xE805, "exit"},
    {0xE81C, "history"},        {0xE896, "download"},      {0xE8A3, "zoom"},
    {0xE8B3, "select all"},     {0xE8BC, "view settings"}, {0xE8C6, "cut"},
    {0xE8C8, "copy"},           {0xE8D7, "key"},           {0xE946, "info"},
    {0xE948, "plus"},           {0xE949, "minus"},         {0xE9A6, "full screen"},
    {0xE9CE, "help"},           {0xEA35, "source"},        {0xEA86, "puzzle piece"},
    {0xEC24, "news and tips"},  {0xED14, "QR code"},       {0xED15, "feedback"},
    {0xF2B7, "translate"},      {0xF407, "new tab"},       {0xF413, "image address"},
    {0xF736, "warning (Fluent)"},
};

// Serves for the raw font and for drawn text alike; with this size the em measured below must come
// out near 64.
constexpr int PixelSize = 64;

QString FontFamily()
{
  // A font that fails to load gets the id -1, for which Qt returns no families, so a failure shows
  // up here as an empty name.
  const QStringList families = QFontDatabase::applicationFontFamilies(
      QFontDatabase::addApplicationFont(FontFile));
  return families.isEmpty() ? QString() : families.first();
}

// The glyph drawn as text in a square image, cropped to its ink, so shapes compare regardless of place.
QImage RenderInk(char16_t ACode)
{
  // Twice the font size in each direction leaves a margin around the centred glyph, so its ink is
  // not cut off.
  QImage image(2 * PixelSize, 2 * PixelSize, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QFont font(FontFamily());
  font.setPixelSize(PixelSize);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignCenter, IconFont::GlyphText(ACode));
  painter.end();
  // Starts as a null rectangle, and uniting it with the first dark pixel gives just that pixel. If
  // no pixel is dark it stays null, and copy() then returns the whole image.
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128)
        ink |= QRect(x, y, 1, 1);
  return image.copy(ink);
}

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as TIconCase.
void PrintTo(const TIconCase &AIcon, std::ostream *AOut)
{
  *AOut << "U+" << std::hex << std::uppercase << int(AIcon.Code) << " " << AIcon.Meaning;
}

class IconFontGlyphTest : public ::testing::TestWithParam<TIconCase>
{};

TEST_P(IconFontGlyphTest, HasCentredGlyphOfIconSize)
{
  const TIconCase icon = GetParam();
  const QRawFont raw(FontFile, PixelSize);
  ASSERT_TRUE(raw.isValid());
  const QChar character(icon.Code);
  ASSERT_TRUE(raw.supportsCharacter(character)) << icon.Meaning;
  const QList<quint32> indexes = raw.glyphIndexesForString(QString(character));
  // One character has to give one glyph, because everything below looks only at the first index.
  ASSERT_EQ(indexes.size(), 1);
  ASSERT_NE(indexes.first(), 0u) << icon.Meaning << " maps to .notdef";

  const QPainterPath path = raw.pathForGlyph(indexes.first());
  ASSERT_FALSE(path.isEmpty()) << icon.Meaning;
  const QRectF box = path.boundingRect();
  ASSERT_FALSE(box.isEmpty()) << icon.Meaning;

  // The em box sits on the baseline (y grows downwards); the glyph is centred in it, so that a
  // label centring the line centres the icon.
  const qreal em = raw.ascent() + raw.descent();
  EXPECT_NEAR(em, PixelSize, 1);
  const qreal advance = raw.advancesForGlyphIndexes(indexes).first().x();
  // An advance as wide as the em makes the cell of each icon square, so icons take equal room in a
  // line.
  EXPECT_NEAR(advance, em, 1) << icon.Meaning;
  EXPECT_NEAR(box.center().x(), advance / 2, 1.5) << icon.Meaning;
  // The em box reaches from -ascent to +descent, so its middle is -ascent + em / 2. With an ascent
  // of 56 and a descent of 8, for example, that would be -56 + 32 = -24.
  EXPECT_NEAR(box.center().y(), -raw.ascent() + em / 2, 1.5) << icon.Meaning;
  // All icons share one scale: the larger side fills most of the em but stays inside it.
  const qreal extent = qMax(box.width(), box.height());
  // For an em of 64 the larger side has to lie between 32 and 60.8 pixels.
  EXPECT_GE(extent, 0.5 * em) << icon.Meaning;
  EXPECT_LE(extent, 0.95 * em) << icon.Meaning;
}

// GoogleTest allows only ASCII letters, digits and underscores in these names, so the plus sign is
// left out: 0xE711 becomes "UE711". Names must also be unique, so a code may stand in the table
// only once.
std::string CaseName(const ::testing::TestParamInfo<TIconCase> &AInfo)
{
  return QStringLiteral("U%1").arg(int(AInfo.param.Code), 4, 16).toUpper().toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllUsed, IconFontGlyphTest, ::testing::ValuesIn(IconCases), CaseName);

TEST(IconFontTest, HoldsNoPrivateUseGlyphBeyondTheTable)
{
  const QRawFont raw(FontFile, PixelSize);
  ASSERT_TRUE(raw.isValid());
  QList<char16_t> extra;
  // This range is the private use area of the basic plane, 6400 code points. The counter can step
  // past 0xF8FF without wrapping, as char16_t reaches 0xFFFF.
  for (char16_t code = 0xE000; code <= 0xF8FF; ++code) {
    const bool used = std::any_of(std::begin(IconCases), std::end(IconCases),
                                  [code](const TIconCase &AIcon) { return AIcon.Code == code; });
    if (!used && raw.supportsCharacter(QChar(code)))
      extra.append(code);
  }
  EXPECT_TRUE(extra.isEmpty()) << "first extra code point: U+" << std::hex << int(extra.value(0));
}

TEST(IconFontTest, CheckIconFontPicksOwnFontWithoutSystemFonts)
{
  // With one of these families installed the bundled font is not the expected choice, so the test
  // is skipped and not failed.
  if (Platform::FontFamilyInstalled(QString::fromUtf16(IconFont::FluentFamily)) ||
      Platform::FontFamilyInstalled(QString::fromUtf16(IconFont::MDL2Family)))
    GTEST_SKIP() << "a system icon font is installed";
  ASSERT_TRUE(IconFont::CheckIconFont(FontFolder));
  EXPECT_EQ(IconFont::IconFontName(), QStringLiteral("Tarvo Icons"));
  EXPECT_EQ(IconFont::WarningGlyph(), IconFont::Glyph::WarningMDL2);
  // Pins the number as well; the line above would still pass if the constant itself were changed.
  EXPECT_EQ(IconFont::WarningGlyph(), char16_t(0xE7BA));
  // A font of that family really resolves to the loaded file.
  EXPECT_EQ(QFontInfo(QFont(IconFont::IconFontName())).family(), QStringLiteral("Tarvo Icons"));
}

TEST(IconFontTest, BackAndForwardAreDifferentShapes)
{
  // Without the loaded font Qt would draw with a substitute, and the comparison would say nothing
  // about these icons.
  ASSERT_EQ(FontFamily(), QStringLiteral("Tarvo Icons"));
  const QImage back = RenderInk(IconFont::Glyph::Back);
  const QImage forward = RenderInk(IconFont::Glyph::Forward);
  ASSERT_FALSE(back.isNull());
  ASSERT_FALSE(forward.isNull());
  EXPECT_NE(back, forward);
  // Opposite arrows: one is about the mirror image of the other.
  const QImage mirrored = back.mirrored(true, false);
  // The loop reads both images with the same coordinates, so they must have the same size.
  ASSERT_EQ(mirrored.size(), forward.size());
  // A pixel counts only if its grey value differs by more than 128, which ignores soft edges.
  // Fewer than a twentieth may differ: in a crop of 40 by 40 pixels that is fewer than 80 of 1600.
  int differing = 0;
  for (int y = 0; y < forward.height(); ++y)
    for (int x = 0; x < forward.width(); ++x)
      differing += qAbs(qGray(mirrored.pixel(x, y)) - qGray(forward.pixel(x, y))) > 128;
  EXPECT_LT(differing, forward.width() * forward.height() / 20);
}

} // namespace
