/*
 * Checks how user settings travel between TUserSetup and an XML file. The file tests save, load
 * and compare bytes with a golden document, or plant a damaged file and see what is kept, reported
 * and replaced. The value tests feed small documents through Loaded, or call the text conversions
 * directly, to pin down trimming, defaults and refused input. LoadSettings falls back to defaults
 * and returns lines for the log, while SaveSettings throws when it cannot write.
 */
#include "app/uAppSettings.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The window position is an argument of its own when saving. The golden document was made for this
// one, so comparisons with it must pass the same value.
const TStartPositionSetup Maximized{true, 0, 0, 0, 0};

// The macro is joined to the literal at compile time, so the path does not depend on the folder
// the tests run in.
QString GoldenDefault() { return QStringLiteral(TARVO_SOURCE_DIR "/tests/unit/app/golden/default.setup"); }

// A settings document with the given body inside the root element.
QByteArray Document(const QByteArray &ABody, const QByteArray &ARootAttributes = "configVersion=\"2\"")
{
  // Starts with the UTF-8 byte order mark. Body and attributes go in unescaped, so callers must
  // pass finished XML, or deliberately broken XML.
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Tarvo " + ARootAttributes + ">" + ABody +
         "</Tarvo>";
}

// SetDefaultSettings is not called, so a default seen by a test comes from loading or from a fresh
// TUserSetup. The lines LoadSettings returns for the log are dropped here.
TUserSetup Loaded(const QByteArray &AFileContent)
{
  TTestEnvironment environment;
  const QString fileName = environment.Root() + u"/t.setup";
  WriteFileBytes(fileName, AFileContent);
  TUserSetup setup;
  LoadSettings(setup, fileName);
  return setup;
}

} // namespace

TEST(SettingsFile, DefaultsWriteTheGoldenDocumentAndReadBackUnchanged)
{
  TTestEnvironment environment;
  // Neither folder is created here, so saving has to make them.
  const QString fileName = environment.Root() + u"/sub/folder/tarvo.setup";
  TUserSetup setup;
  SetDefaultSettings(setup);
  SaveSettings(setup, Maximized, fileName);
  const QByteArray written = ReadFileBytes(fileName);
  ASSERT_FALSE(written.isEmpty());
  // Compared as std::string so that a mismatch is printed as readable text.
  EXPECT_EQ(written.toStdString(), ReadFileBytes(GoldenDefault()).toStdString());

  // Saving what was just loaded must give the same bytes, which shows that loading loses nothing
  // that saving writes.
  TUserSetup reread;
  LoadSettings(reread, fileName);
  SaveSettings(reread, Maximized, fileName);
  EXPECT_EQ(ReadFileBytes(fileName), written);
  // The user's alone, as the engine's own profile files.
  EXPECT_EQ(FileMode(fileName), 0600);
}

TEST(SettingsFile, ChangedValuesSurviveASaveAndLoad)
{
  TTestEnvironment environment;
  const QString fileName = environment.Root() + u"/tarvo.setup";
  TUserSetup setup;
  SetDefaultSettings(setup);
  setup.General.DefaultTLD = QString();
  setup.General.PDFAction = paDownload;
  setup.Design.TitleBarVisible = true;
  setup.Design.BookmarksBarVisible = false;
  setup.Design.Cursor = crHandPoint;
  setup.Design.FontSize = 12;
  // These addresses hold the characters with a meaning in XML. Attributes are written in double
  // quotes, so the apostrophes can stay as they are, while &, \", < and > have to be escaped.
  setup.StartupURLs = {QStringLiteral("https://a.cz/?x=1&y='2'"), QStringLiteral("https://b.cz/\"q\"<>")};
  setup.System.IgnoreCloseURL.Add(QStringLiteral("Print.aspx"));
  setup.Log.UseLog = true;
  setup.Log.FileName = QStringLiteral("Tarvo.log");
  setup.URLSecurityStyles.Secure.Domain = {RGBColor(1, 2, 3), fsBold | fsStrikeOut};
  SaveSettings(setup, {false, 10, 20, 800, 600}, fileName);

  const QString text = QString::fromUtf8(ReadFileBytes(fileName));
  EXPECT_TRUE(text.contains(u"<startPosition maximized=\"0\" left=\"10\" top=\"20\" width=\"800\" height=\"600\"/>"));
  EXPECT_TRUE(text.contains(u"<startPage url=\"https://a.cz/?x=1&amp;y='2'\"/>"));
  EXPECT_TRUE(text.contains(u"<startPage url=\"https://b.cz/&quot;q&quot;&lt;&gt;\"/>"));
  EXPECT_TRUE(text.contains(u"<defaultTLD/>"));
  EXPECT_TRUE(text.contains(u"<appLog usingLog=\"1\" name=\"Tarvo.log\"/>"));
  // Red is the lowest byte of a colour and the text is hexadecimal from the highest down, so
  // RGBColor(1, 2, 3) is written as 00, 03, 02, 01.
  EXPECT_TRUE(text.contains(u"<domain color=\"$00030201\" style=\"bold,strikeout\"/>"));

  // A fresh object, so that a value the file failed to carry cannot be left over from the one
  // saved.
  TUserSetup reread;
  LoadSettings(reread, fileName);
  // An empty domain is written as an empty element and must come back empty, not as a default.
  EXPECT_EQ(reread.General.DefaultTLD, QString());
  EXPECT_EQ(reread.General.PDFAction, paDownload);
  EXPECT_TRUE(reread.Design.TitleBarVisible);
  EXPECT_FALSE(reread.Design.BookmarksBarVisible);
  EXPECT_EQ(reread.Design.Cursor, crHandPoint);
  EXPECT_EQ(reread.Design.FontSize, 12);
  EXPECT_EQ(reread.StartupURLs, setup.StartupURLs);
  EXPECT_EQ(reread.System.IgnoreCloseURL.Items(), setup.System.IgnoreCloseURL.Items());
  EXPECT_TRUE(reread.Log.UseLog);
  EXPECT_EQ(reread.Log.FileName, QStringLiteral("Tarvo.log"));
  EXPECT_FALSE(reread.General.StartPosition.Maximized);
  EXPECT_EQ(reread.General.StartPosition.Left, 10);
  EXPECT_EQ(reread.General.StartPosition.Height, 600);
  EXPECT_EQ(reread.URLSecurityStyles.Secure.Domain.Color, RGBColor(1, 2, 3));
  EXPECT_EQ(reread.URLSecurityStyles.Secure.Domain.Style, fsBold | fsStrikeOut);
}

TEST(SettingsFile, FilesThatAreIgnoredGiveDefaults)
{
  struct Case {
    const char *Name;
    QByteArray Content;
  };
  // The body turns the title bar on, so finding it off proves that the whole file was passed over,
  // not just its version.
  const QByteArray body = "<design><titleBar>1</titleBar></design>";
  const Case cases[] = {
      {"no configVersion", Document(body, "")},
      {"version 1", Document(body, "configVersion=\"1\"")},
      {"non-numeric version", Document(body, "configVersion=\"two\"")},
      {"empty file", QByteArray()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    const TUserSetup setup = Loaded(c.Content);
    EXPECT_FALSE(setup.Design.TitleBarVisible);
    EXPECT_EQ(setup.Design.FontSize, 9);
    EXPECT_EQ(setup.System.IgnoreCloseURL.Items(), QStringList{QStringLiteral("InspectionProtocolPrintPdf.aspx")});
  }
}

TEST(SettingsFile, UnreadableFileIsKeptBesideItAndReplacedByAFullDocument)
{
  TTestEnvironment environment;
  const QString fileName = environment.Root() + u"/tarvo.setup";
  // Cut off inside a closing tag, after the title bar value was complete. The value must still be
  // dropped: a file that fails part way contributes nothing.
  const QByteArray broken = "<Tarvo configVersion=\"2\"><design><titleBar>1</titleBar></desi";
  WriteFileBytes(fileName, broken);
  TUserSetup setup;
  LoadSettings(setup, fileName);
  EXPECT_FALSE(setup.Design.TitleBarVisible);
  EXPECT_EQ(ReadFileBytes(fileName + u".bad"), broken);
  SaveSettings(setup, Maximized, fileName);
  EXPECT_EQ(ReadFileBytes(fileName), ReadFileBytes(GoldenDefault()));
  // Saving replaces the settings file but must leave the kept copy alone, as it holds what the
  // user had.
  EXPECT_EQ(ReadFileBytes(fileName + u".bad"), broken);
}

TEST(SettingsFile, AFileNestedBeyondAnyReasonIsRejectedNotAStackOverflow)
{
  // A million open elements (8 MB): the element tree used to be freed one stack frame a level.
  TTestEnvironment environment;
  const QString fileName = environment.Root() + u"/tarvo.setup";
  // Eight bytes repeated a million times, with none of the elements closed.
  const QByteArray deep = Document(QByteArray("<design>").repeated(1000000));
  WriteFileBytes(fileName, deep);
  TUserSetup setup;
  LoadSettings(setup, fileName);
  EXPECT_EQ(setup.Design.FontSize, 9);
  // Such a file is treated as unreadable, so its full content is kept beside it like that of other
  // broken files.
  EXPECT_EQ(ReadFileBytes(fileName + u".bad"), deep);

  // The document's own depth still reads.
  const TUserSetup read = Loaded(Document("<design><titleBar>1</titleBar></design>"));
  EXPECT_TRUE(read.Design.TitleBarVisible);
}

TEST(SettingsFile, AFileWithoutVersionIsReplacedByAVersion2FileWithComments)
{
  TTestEnvironment environment;
  const QString fileName = environment.Root() + u"/tarvo.setup";
  // The title bar is on in this file. The saved result equals the golden defaults, so the value is
  // not carried over from a file without a version.
  WriteFileBytes(fileName, Document("<design><titleBar>1</titleBar></design>", ""));
  TUserSetup setup;
  LoadSettings(setup, fileName);
  SaveSettings(setup, Maximized, fileName);
  EXPECT_EQ(ReadFileBytes(fileName), ReadFileBytes(GoldenDefault()));
}

TEST(SettingsFile, SaveFailureIsReportedAndLeavesTheOldFile)
{
  TTestEnvironment environment;
  const QString folder = environment.Root() + u"/ro";
  QDir().mkpath(folder);
  const QString fileName = folder + u"/tarvo.setup";
  WriteFileBytes(fileName, "old");
  // A folder in place of the file cannot be replaced, even as root.
  const QString blocked = folder + u"/blocked.setup";
  QDir().mkpath(blocked);
  TUserSetup setup;
  SetDefaultSettings(setup);
  // The caller learns of the failure from the exception alone, so code that saves must be ready to
  // catch it.
  EXPECT_THROW(SaveSettings(setup, Maximized, blocked), std::runtime_error);
  SaveSettings(setup, Maximized, fileName);
  EXPECT_EQ(ReadFileBytes(fileName), ReadFileBytes(GoldenDefault()));
  // Folders are not listed, so blocked.setup does not count and tarvo.setup must be the one entry.
  // A temporary file left by either save would make it two.
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).size() == 1) << "no temporary file left behind";
}

TEST(SettingsValues, ElementsReadAsTheFileSays)
{
  // One document holds many odd values, each read by its own rule, so that a bad one is shown not
  // to disturb its neighbours.
  const TUserSetup s = Loaded(Document(
      "<general>"
      "<webSearch searcher=\"seznam\"/>"
      "<defaultTLD>  .com  </defaultTLD>"
      "<pdfAction>  download </pdfAction>"
      "</general>"
      "<design>"
      "<font size=\"0\"/><menuItem height=\"abc\" margins=\"$10\"/>"
      "<cursor> handpoint </cursor>"
      "<titleBar>true</titleBar><statusBar> 0 </statusBar>"
      "</design>"
      "<startup><startPage url=\" https://a.cz \"/><STARTPAGE url=\"https://b.cz\"/><startPage/>"
      "<startPage url=\"  \"/><startPage url=\"https://a.cz\"/></startup>"
      "<system><protocol name=\"  \" ext=\"PDF\"/><recorder name=\" ZZ \" ext=\".xml\"/>"
      "<ignoreURL url=\"Abc\"/><ignoreURL url=\"ABC\"/><ignoreURL url=\"\"/><IgnoreURL url=\"x\"/></system>"
      "<logging><appLog usingLog=\" 1 \" name=\"../evil.log\"/></logging>"
      "<securityVisuals><visuals><mixedContent><domain color=\"clolive\"/></mixedContent>"
      "<secure><domain color=\"#FF0000\" style=\"Bold, Italic\"/></secure></visuals></securityVisuals>"));
  EXPECT_EQ(s.General.Searcher, QStringLiteral("google")) << "webSearch needs both attributes";
  EXPECT_EQ(s.General.DefaultTLD, QStringLiteral(".com"));
  EXPECT_EQ(s.General.PDFAction, paDownload);
  // A size of 0 is refused and gives the default of 9. The height \"abc\" is no number and gives
  // 36, while \"$10\" is read as hexadecimal, 16.
  EXPECT_EQ(s.Design.FontSize, 9);
  EXPECT_EQ(s.Design.MenuItemHeight, 36);
  EXPECT_EQ(s.Design.MenuMargins, 16);
  EXPECT_EQ(s.Design.Cursor, crHandPoint);
  // The text \"true\" does not count as on; the bar needs a 1.
  EXPECT_FALSE(s.Design.TitleBarVisible);
  EXPECT_FALSE(s.Design.StatusBarVisible);
  // The document has no element for this bar, so the default stands.
  EXPECT_TRUE(s.Design.BookmarksBarVisible);
  // Addresses are trimmed, and entries with a missing or blank address are skipped. STARTPAGE is
  // accepted in capitals, and the repeated address is kept, giving three.
  EXPECT_EQ(s.StartupURLs, (QStringList{QStringLiteral("https://a.cz"), QStringLiteral("https://b.cz"),
                                        QStringLiteral("https://a.cz")}));
  // A blank name falls back to the default, but the extension beside it is still taken and gains
  // its dot, with its case unchanged.
  EXPECT_EQ(s.System.Protocol.Name, QStringLiteral("Protokol_CZ-"));
  EXPECT_EQ(s.System.Protocol.Ext, QStringLiteral(".PDF"));
  EXPECT_EQ(s.System.Recorder.Name, QStringLiteral("ZZ"));
  EXPECT_EQ(s.System.Recorder.Ext, QStringLiteral(".xml"));
  // \"Abc\" and \"ABC\" count as one entry and the first spelling stays. The default entry remains
  // beside those from the file, the empty one is kept, and the element spelt IgnoreURL is not
  // read, so \"x\" is absent.
  EXPECT_EQ(s.System.IgnoreCloseURL.Items(),
            (QStringList{QString(), QStringLiteral("Abc"), QStringLiteral("InspectionProtocolPrintPdf.aspx")}));
  EXPECT_TRUE(s.Log.UseLog);
  // A name with a path in it is refused, which stops the settings from moving the log to another
  // folder.
  EXPECT_NE(s.Log.FileName, QStringLiteral("../evil.log"));
  EXPECT_EQ(s.URLSecurityStyles.MixedContent.Domain.Color, RGBColor(0x80, 0x80, 0));
  // The # notation is not understood and gives no colour, yet the style in the same element is
  // still read.
  EXPECT_EQ(s.URLSecurityStyles.Secure.Domain.Color, clNone);
  EXPECT_EQ(s.URLSecurityStyles.Secure.Domain.Style, fsBold | fsItalic);
}

TEST(SettingsValues, StartPositionRules)
{
  struct Case {
    const char *Attributes;
    bool Maximized;
    int Left;
  };
  // Numbers that read well but give no usable window, such as a left of -5 or a width of 0, are
  // stored while the window is maximized. When a number is missing or is not one, left stays 0
  // although the file says 5.
  const Case cases[] = {
      {"maximized=\"1\" left=\"5\" top=\"5\" width=\"100\" height=\"100\"", true, 0},
      {"maximized=\" 0 \" left=\"5\" top=\"6\" width=\"100\" height=\"100\"", false, 5},
      {"maximized=\"0\" left=\"-5\" top=\"6\" width=\"100\" height=\"100\"", true, -5},
      {"maximized=\"0\" left=\"5\" top=\"6\"", true, 0},
      {"maximized=\"0\" left=\"x\" top=\"6\" width=\"100\" height=\"100\"", true, 0},
      {"maximized=\"0\" left=\"5\" top=\"6\" width=\"0\" height=\"100\"", true, 5},
      {"left=\"5\" top=\"6\" width=\"100\" height=\"100\"", true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Attributes);
    const TUserSetup s =
        Loaded(Document(QByteArray("<general><startPosition ") + c.Attributes + "/></general>"));
    EXPECT_EQ(s.General.StartPosition.Maximized, c.Maximized);
    EXPECT_EQ(s.General.StartPosition.Left, c.Left);
  }
}

TEST(SettingsValues, ColourTexts)
{
  struct Case {
    const char *Text;
    TColor Color;
    const char *Written;
  };
  // The written text need not be the text read, as a colour with a name is written by name.
  // \"255\" is 0xFF in the lowest byte, pure red, so it comes back as clRed, and $FF00000F comes
  // back as clBtnFace. Nine hexadecimal digits do not fit 32 bits and give clNone.
  const Case cases[] = {
      {"clolive", RGBColor(0x80, 0x80, 0), "clOlive"},
      {" clBlack ", 0, "clBlack"},
      {"$00777777", RGBColor(0x77, 0x77, 0x77), "$00777777"},
      {"$000000C0", RGBColor(0xC0, 0, 0), "$000000C0"},
      {"255", RGBColor(0xFF, 0, 0), "clRed"},
      {"#FF0000", clNone, "clNone"},
      {"", clNone, "clNone"},
      {"clBtnFace", qint32(0xFF00000F), "clBtnFace"},
      {"$FF00000F", qint32(0xFF00000F), "clBtnFace"},
      {"clDefault", clDefault, "clDefault"},
      {"$123456789", clNone, "clNone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(SettingTextToColor(QString::fromUtf8(c.Text)), c.Color);
    EXPECT_EQ(ColorToSettingText(c.Color), QString::fromUtf8(c.Written));
  }
}

TEST(SettingsValues, FontStyleTexts)
{
  struct Case {
    const char *Text;
    TFontStyles Style;
    const char *Written;
  };
  // Names are read in any case and order, and an unknown one is skipped without losing the rest.
  // Writing uses a fixed order, so \"strikeout,underline,bold\" comes back with bold first.
  const Case cases[] = {
      {"Bold, Italic", fsBold | fsItalic, "bold,italic"},
      {"  ", 0, ""},
      {"strikeout,underline,bold", fsBold | fsUnderline | fsStrikeOut, "bold,underline,strikeout"},
      {"heavy, ITALIC", fsItalic, "italic"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(TextToFontStyle(QString::fromUtf8(c.Text)), c.Style);
    EXPECT_EQ(FontStyleToText(c.Style), QString::fromUtf8(c.Written));
  }
}

TEST(SettingsValues, BooleanTexts)
{
  EXPECT_TRUE(SettingTextToBool(QStringLiteral(" 1 ")));
  // Nothing but a trimmed \"1\" is true; even \"01\" is false, since the text is compared and not
  // its number.
  for (const char *text : {"true", "yes", "0", "", "01"})
    EXPECT_FALSE(SettingTextToBool(QString::fromUtf8(text))) << text;
  EXPECT_EQ(BoolToSettingText(true), QStringLiteral("1"));
  EXPECT_EQ(BoolToSettingText(false), QStringLiteral("0"));
}

TEST(SettingsValues, FileNames)
{
  // The rules are those of Windows file names, whatever system the test runs on. A device name is
  // refused even with an extension, as in com1.log, but console.log just begins like one. In
  // \"tab\\there\" the escape is a tab character followed by \"here\". The length limit lies
  // between 260 and 261.
  const struct {
    QString Name;
    bool Valid;
  } cases[] = {
      {QStringLiteral("Tarvo.log"), true},      {QStringLiteral("záznam 1.log"), true},
      {QString(), false},                       {QStringLiteral("a/b.log"), false},
      {QStringLiteral("a\\b.log"), false},      {QStringLiteral("C:x.log"), false},
      {QStringLiteral("a?.log"), false},        {QStringLiteral("a*.log"), false},
      {QStringLiteral("a\".log"), false},       {QStringLiteral("a|b"), false},
      {QStringLiteral("a<b>"), false},          {QStringLiteral("tab\there"), false},
      {QStringLiteral("name."), false},         {QStringLiteral("CON"), false},
      {QStringLiteral("com1.log"), false},      {QStringLiteral("console.log"), true},
      {QString(260, u'a'), true},               {QString(261, u'a'), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsValidFileName(c.Name), c.Valid) << c.Name.toStdString();
}

TEST(SettingsValues, IgnoredCloseURL)
{
  TUserSetup setup;
  SetDefaultSettings(setup);
  // An empty entry, which a file can contain, must match nothing; if it matched as part of an
  // address, each false case below would turn true.
  setup.System.IgnoreCloseURL.Add(QString());
  const struct {
    const char *URL;
    bool Ignored;
  } cases[] = {
      {"https://istp/InspectionProtocolPrintPdf.aspx?id=1", true},
      {"https://istp/x/InspectionProtocolPrintPdf.aspx#top", true},
      {"https://istp/inspectionprotocolprintpdf.aspx", false},
      {"https://istp/page.aspx?next=InspectionProtocolPrintPdf.aspx", false},
      {"https://istp/page.aspx#InspectionProtocolPrintPdf.aspx", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsIgnoredCloseURL(setup, QString::fromUtf8(c.URL)), c.Ignored) << c.URL;
}

TEST(SettingsFile, ValuesWithControlCharactersReadBackWithoutThoseXmlCannotHold)
{
  // U+0001 and U+FFFF cannot appear in XML 1.0 and are dropped. Tab and line breaks are allowed,
  // but a parser turns raw ones in an attribute into spaces, so they must be written in a form
  // that brings them back exactly.
  const QString value = QString::fromUtf16(u"a\u0001b\tc\nd\r\ne\uFFFFf");
  const QString readBack = QString::fromUtf16(u"ab\tc\nd\r\nef");
  struct TCase {
    const char *Field;
    std::function<void(TUserSetup &)> Set;
    std::function<QString(const TUserSetup &)> Get;
  };
  // Both attributes and element text are covered, as XML treats white space differently in the
  // two. The close-ignore entry is read back at position 0, ahead of the default entry that is
  // also in the list.
  const TCase cases[] = {
      {"searcher (attribute)", [&](TUserSetup &S) { S.General.Searcher = value; },
       [](const TUserSetup &S) { return S.General.Searcher; }},
      {"search address (attribute)", [&](TUserSetup &S) { S.General.SearchUri = value; },
       [](const TUserSetup &S) { return S.General.SearchUri; }},
      {"default domain (text)", [&](TUserSetup &S) { S.General.DefaultTLD = value; },
       [](const TUserSetup &S) { return S.General.DefaultTLD; }},
      {"start page", [&](TUserSetup &S) { S.StartupURLs = {value}; },
       [](const TUserSetup &S) { return S.StartupURLs.value(0); }},
      {"close-ignore entry", [&](TUserSetup &S) { S.System.IgnoreCloseURL.Add(value); },
       [](const TUserSetup &S) { return S.System.IgnoreCloseURL.Items().value(0); }},
      {"protocol name", [&](TUserSetup &S) { S.System.Protocol.Name = value; },
       [](const TUserSetup &S) { return S.System.Protocol.Name; }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Field);
    TTestEnvironment environment;
    const QString fileName = environment.Root() + u"/tarvo.setup";
    TUserSetup setup;
    SetDefaultSettings(setup);
    c.Set(setup);
    SaveSettings(setup, Maximized, fileName);
    TUserSetup reread;
    // An empty list means that loading had nothing to report, so the file was accepted as it
    // stands and no .bad copy was made.
    EXPECT_EQ(LoadSettings(reread, fileName), QStringList()) << "the file reads without complaint";
    EXPECT_EQ(c.Get(reread), readBack);
    EXPECT_FALSE(QFile::exists(fileName + u".bad"));
  }
}

TEST(SettingsFile, LoadSaysWhatTheLogIsToHear)
{
  struct TCase {
    const char *Name;
    std::function<void(const QString &)> Prepare;
    QStringList LinesStartingWith; // with "%1" for the file name
  };
  // The order of the expected lines matters: for a broken file the kept copy is named first and
  // the reason follows. An empty file gives the reason alone, and a file of an older version is
  // passed over without a line.
  const TCase cases[] = {
      {"no file", [](const QString &) {}, {}},
      {"a version 2 file", [](const QString &AFile) { WriteFileBytes(AFile, Document("<design/>")); }, {}},
      {"a version 1 file, ignored", [](const QString &AFile) { WriteFileBytes(AFile, Document("", "configVersion=\"1\"")); },
       {}},
      {"a broken file is kept, then reported",
       [](const QString &AFile) { WriteFileBytes(AFile, "<Tarvo configVersion=\"2\"><desi"); },
       {"SETTINGS | BAD_FILE_KEPT | %1.bad", "SETTINGS | LOAD | Unreadable %1 ("}},
      {"an empty file has nothing to keep", [](const QString &AFile) { WriteFileBytes(AFile, ""); },
       {"SETTINGS | LOAD | Unreadable %1 ("}},
      {"a folder in place of the file cannot be opened", [](const QString &AFile) { QDir().mkpath(AFile); },
       {"SETTINGS | LOAD | Cannot open %1: "}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TTestEnvironment environment;
    const QString fileName = environment.Root() + u"/tarvo.setup";
    c.Prepare(fileName);
    TUserSetup setup;
    const QStringList lines = LoadSettings(setup, fileName);
    // ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), c.LinesStartingWith.size()) << lines.join(u'\n').toStdString();
    // Just the start is compared, as the rest of a line is the detail of the error, which these
    // cases leave open.
    for (qsizetype i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(lines[i].startsWith(c.LinesStartingWith[i].arg(fileName))) << lines[i].toStdString();
  }
}

// The administrator switch lives only in files that have it: read from there, written back there,
// never added to a file without it.
TEST(SettingsValues, IsAdminOnlyWhereTheFileHasIt)
{
  struct TCase {
    QByteArray Body;
    bool IsAdmin;
    bool Stored;
  };
  // Two flags are needed because a missing element and an explicit 0 both mean no administrator.
  // IsAdminStored tells them apart, so that the 0 is written back and the missing element stays
  // missing.
  const TCase cases[] = {
      {"", false, false},
      {"<isAdmin>1</isAdmin>", true, true},
      {"<isAdmin>0</isAdmin>", false, true},
      {"<general/><isAdmin> 1 </isAdmin>", true, true},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Body.toStdString());
    const TUserSetup setup = Loaded(Document(c.Body));
    EXPECT_EQ(setup.IsAdmin, c.IsAdmin);
    EXPECT_EQ(setup.IsAdminStored, c.Stored);
    // Builds the document in memory, so what would be saved can be checked without a file.
    const QByteArray written = SettingsDocument(setup, Maximized);
    EXPECT_EQ(written.contains("<isAdmin>"), c.Stored);
    if (c.Stored) {
      EXPECT_TRUE(written.contains(c.IsAdmin ? "<isAdmin>1</isAdmin>" : "<isAdmin>0</isAdmin>"));
    }
  }
}
