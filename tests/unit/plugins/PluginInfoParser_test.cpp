/*
 * Checks how the JSON text describing a plugin becomes the fields of a TPlugin. Parse fills the
 * object passed in. Broken JSON, a missing id, version or capabilities list, or an id, name or
 * capability that cannot be read as text raises TPluginError, while unreadable numbers and icons
 * do not stop it. Several tests also compare exact log lines through TLogCapture, which keeps
 * gathering lines for as long as the test runs.
 */
#include "plugins/uPluginInfoParser.h"

#include "app/SegoeFonts.h"
#include "plugins/uPlugin.h"
#include "plugins/uPluginError.h"
#include "support/TestEnvironment.h"
#include "support/LogCapture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

QString Json(const char *ABody) { return QString::fromUtf8(ABody); }

// The members every loadable plugin-info JSON has, with the extra members appended.
QString WithBase(const QString &AExtra)
{
  // The extra text follows the list directly, so it has to be empty or start with a comma.
  return u"{\"id\":\"cz.dorvex.abc\",\"version\":\"1.0\",\"capabilities\":[]" + AExtra + u"}";
}

} // namespace

TEST(PluginInfoParser, MembersAreReadAsTextsAndNumbers)
{
  struct TCase {
    const char *Extra;
    qint32 APIVersion;
    qint32 ShowWidth;
    const char *DisplayName;
  };
  // A missing showWidth gives 0, but one that is present and unreadable gives 400. An unreadable
  // apiVersion gives 0 like a missing one, and 2.5 counts as unreadable. Numbers written as text
  // are accepted, and a name may be a number or a boolean.
  const TCase cases[] = {
      {"", 0, 0, ""},
      {",\"apiVersion\":1,\"showWidth\":250", 1, 250, ""},
      {",\"apiVersion\":\"1\",\"showWidth\":\"250\"", 1, 250, ""},
      {",\"apiVersion\":\"one\",\"showWidth\":\"wide\"", 0, 400, ""},
      {",\"apiVersion\":2.5,\"showWidth\":null", 0, 400, ""},
      {",\"apiVersion\":0", 0, 0, ""},
      {",\"name\":123", 0, 0, "123"},
      {",\"name\":true", 0, 0, "true"},
      {",\"name\":\"Evidence č\"", 0, 0, "Evidence č"},
  };
  for (const TCase &c : cases) {
    TPlugin plugin;
    PluginInfoParser::Parse(WithBase(QString::fromUtf8(c.Extra)), plugin);
    EXPECT_EQ(plugin.VersionInfo.APIVersion, c.APIVersion) << c.Extra;
    EXPECT_EQ(plugin.ShowWidth, c.ShowWidth) << c.Extra;
    EXPECT_EQ(plugin.VersionInfo.DisplayName, QString::fromUtf8(c.DisplayName)) << c.Extra;
  }
}

TEST(PluginInfoParser, ShortNameIsThePartAfterTheLastDot)
{
  // Without a dot the whole id is the name, and an id that ends in a dot gives an empty name
  // without failing.
  const std::pair<const char *, const char *> cases[] = {
      {"cz.dorvex.evidence", "evidence"}, {"single", "single"}, {"cz.dorvex.", ""}, {"cz.dorvex.a.b", "b"}};
  for (const auto &[id, name] : cases) {
    TPlugin plugin;
    PluginInfoParser::Parse(u"{\"id\":\"" + QString::fromUtf8(id) + u"\",\"version\":\"1\",\"capabilities\":[]}", plugin);
    EXPECT_EQ(plugin.VersionInfo.PluginID, QString::fromUtf8(id));
    EXPECT_EQ(plugin.VersionInfo.PluginName, QString::fromUtf8(name)) << id;
  }
}

TEST(PluginInfoParser, FailuresNameTheirReasonAndLogTheFixedLines)
{
  TTestEnvironment environment;
  struct TCase {
    const char *Text;
    const char *Error;
    const char *LogLine; // expected among the log lines, or empty
  };
  // [1,2] is valid JSON but no object, so it fails as invalid too. An empty id counts as missing.
  // The capabilities list may be empty but not absent.
  const TCase cases[] = {
      {"{\"id\":", "Invalid JSON", "PLUGIN | PARSER JSON | Invalid JSON"},
      {"not json at all", "Invalid JSON", "PLUGIN | Invalid JSON | not json at all"},
      {"[1,2]", "Invalid JSON", ""},
      {"{\"version\":\"1\",\"capabilities\":[]}", "Missing Plugin ID", "PLUGIN | PARSER JSON | Missing Plugin ID"},
      {"{\"id\":\"\",\"version\":\"1\",\"capabilities\":[]}", "Missing Plugin ID", ""},
      {"{\"id\":\"cz.dorvex.a\",\"capabilities\":[]}", "Missing Plugin Version",
       "PLUGIN | PARSER JSON | Missing Plugin Version"},
      {"{\"id\":\"cz.dorvex.a\",\"version\":\"1\"}", "Value 'capabilities' not found", ""},
      {"{\"id\":\"cz.dorvex.a\",\"version\":\"1\",\"capabilities\":\"X\"}", "Value 'capabilities' is not an array", ""},
      {"{\"id\":\"cz.dorvex.a\",\"version\":\"1\",\"capabilities\":[{}]}", "Value 'capabilities' cannot be read as text", ""},
      {"{\"id\":\"cz.dorvex.a\",\"name\":{},\"version\":\"1\",\"capabilities\":[]}", "Value 'name' cannot be read as text", ""},
      {"{\"id\":[\"cz.dorvex.a\"],\"version\":\"1\",\"capabilities\":[]}", "Value 'id' cannot be read as text", ""},
  };
  TLogCapture log(environment.Root());
  for (const TCase &c : cases) {
    // Only lines past this mark belong to the case; otherwise a line logged by an earlier case
    // could satisfy the check.
    const qsizetype before = log.Lines().size();
    TPlugin plugin;
    try {
      PluginInfoParser::Parse(QString::fromUtf8(c.Text), plugin);
      ADD_FAILURE() << "no failure for " << c.Text;
    } catch (const TPluginError &error) {
      EXPECT_EQ(error.Message(), QString::fromUtf8(c.Error)) << c.Text;
    }
    const QStringList lines = log.Lines().mid(before);
    if (*c.LogLine) {
      EXPECT_TRUE(lines.contains(QString::fromUtf8(c.LogLine))) << c.Text << "\n" << lines.join(u'\n').toStdString();
    }
  }
}

TEST(PluginInfoParser, InvalidJsonLogsAtMostItsFirstHundredCharacters)
{
  TTestEnvironment environment;
  TLogCapture log(environment.Root());
  // The text has 151 characters, so the log line holds the brace and 99 of the x. The list's
  // contains compares whole lines, so a longer one would not match.
  const QString text = u"{" + QString(150, u'x');
  TPlugin plugin;
  EXPECT_THROW(PluginInfoParser::Parse(text, plugin), TPluginError);
  EXPECT_TRUE(log.Lines().contains(u"PLUGIN | Invalid JSON | " + text.left(100)));
}

TEST(PluginInfoParser, CapabilitiesAreKeptAndLoggedInOrder)
{
  TTestEnvironment environment;
  TLogCapture log(environment.Root());
  TPlugin plugin;
  PluginInfoParser::Parse(Json("{\"id\":\"cz.dorvex.a\",\"version\":\"1\",\"capabilities\":"
                               "[\"PLUGIN_CAP_SETUP_FORM\",\"custom\",7]}"),
                          plugin);
  // The number 7 is kept as text, and a name like custom is kept beside the PLUGIN_CAP ones.
  EXPECT_EQ(plugin.Capabilities, (QStringList{"PLUGIN_CAP_SETUP_FORM", "custom", "7"}));
  const QStringList lines = log.Lines();
  const qsizetype first = lines.indexOf(QStringLiteral("PLUGIN | CAPABILITY | PLUGIN_CAP_SETUP_FORM"));
  // A missing line gives -1, and the checks below would then look at the wrong places.
  ASSERT_GE(first, 0);
  EXPECT_EQ(lines.value(first + 1), QStringLiteral("PLUGIN | CAPABILITY | custom"));
  EXPECT_EQ(lines.value(first + 2), QStringLiteral("PLUGIN | CAPABILITY | 7"));
  // The lookup ignores case.
  EXPECT_TRUE(plugin.HasCapability(QStringLiteral("plugin_cap_setup_form")));
  EXPECT_FALSE(plugin.HasCapability(QStringLiteral("PLUGIN_CAP_DOWNLOAD_FILE")));
}

TEST(PluginInfoParser, IconFromBase64PngOrThePuzzleGlyphOrNone)
{
  // The puzzle glyph is drawn from the icon font, so the font has to be available before Parse
  // needs it.
  ASSERT_TRUE(IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts")));
  TTestEnvironment environment;
  TLogCapture log(environment.Root());
  // Unequal sides would reveal a swap of width and height.
  QImage red(5, 7, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");

  TPlugin valid;
  PluginInfoParser::Parse(u"{\"id\":\"cz.dorvex.a\",\"version\":\"1\",\"capabilities\":[],\"icon\":\"" +
                              QString::fromLatin1(png.toBase64()) + u"\"}",
                          valid);
  EXPECT_EQ(valid.Icon.size(), QSize(5, 7));
  EXPECT_EQ(valid.Icon.pixel(2, 3), QColor(Qt::red).rgba());

  TPlugin none;
  PluginInfoParser::Parse(WithBase(QString()), none);
  ASSERT_EQ(none.Icon.size(), QSize(24, 24));
  // Counts the pixels that are more than half opaque, leaving out the faint edges of the glyph.
  // Their red, green and blue must add up to 0, which is black.
  int covered = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if (qAlpha(none.Icon.pixel(x, y)) > 128) {
        ++covered;
        EXPECT_EQ(qRed(none.Icon.pixel(x, y)) + qGreen(none.Icon.pixel(x, y)) + qBlue(none.Icon.pixel(x, y)), 0);
      }
  EXPECT_GT(covered, 20) << "the puzzle glyph is drawn, black on transparent";

  // The first is no Base64; the second is, but its bytes are no PNG. Both leave the icon null,
  // without the puzzle glyph that a missing icon gets, and Parse does not throw.
  for (const char *bad : {"@@@", "aGVsbG8="}) {
    TPlugin plugin;
    PluginInfoParser::Parse(WithBase(QStringLiteral(",\"icon\":\"%1\"").arg(QString::fromLatin1(bad))), plugin);
    EXPECT_TRUE(plugin.Icon.isNull()) << bad;
  }
  const QStringList lines = log.Lines();
  EXPECT_TRUE(lines.contains(QStringLiteral("PLUGIN | ICON LOAD FAILED | the icon is no Base64 text")));
  EXPECT_TRUE(lines.contains(QStringLiteral("PLUGIN | ICON LOAD FAILED | the icon is no PNG image")));
}
