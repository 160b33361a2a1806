/*
 * Holds the user's settings in one record and converts it to and from an XML file. LoadSettings
 * fills the record with defaults, parses the file into a small node tree and lets ReadDocument
 * overwrite what the file supplies, so a missing element leaves its default. SaveSettings goes the
 * other way: SettingsDocument writes the whole document, Czech help texts included, through
 * TSettingsWriter, and the result replaces the file in one step. The text encodings of values and
 * the StoredStyles table serve both directions, so a changed name or format has to suit reader and
 * writer alike.
 */
#include "app/uAppSettings.h"

#include "app/uCommon.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "platform/uPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <memory>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------------------------------------
// The sorted, case-insensitive close-ignore list.

bool TSortedCaseInsensitiveList::Add(const QString &AValue)
{
  // The list is kept in case-insensitive order; lower_bound finds the first entry not below
  // AValue, so a duplicate can only be at that spot. With "a.aspx" and "C.aspx" stored, "B.aspx"
  // goes between them, while "c.aspx" is refused and the stored spelling stays.
  auto less = [](const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
  const auto at = std::lower_bound(FItems.begin(), FItems.end(), AValue, less);
  if (at != FItems.end() && at->compare(AValue, Qt::CaseInsensitive) == 0)
    return false;
  FItems.insert(at, AValue);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The record and its file.

TUserSetup &UserSetup()
{
  static TUserSetup setup;
  return setup;
}

static QString ExecutableWithExtension(const QString &AExtension)
{
  // completeBaseName drops only the part after the last dot, so "Tarvo.exe" gives "Tarvo.setup",
  // and a copy of the program under another name gets a settings file of its own.
  const QFileInfo exe(Platform::ExecutablePath());
  return exe.completeBaseName() + AExtension;
}

QString SettingsFileName()
{
  return Folders::Combine(Folders::RoamingDataFolder(), ExecutableWithExtension(QStringLiteral(".setup")));
}

void SetDefaultSettings(TUserSetup &ASetup)
{
  // Not stored in the file: neither ReadDocument nor SettingsDocument touches it, so each load
  // resets it to false.
  ASetup.IsAdmin = false;
  ASetup.General.Searcher = QStringLiteral("google");
  ASetup.General.SearchUri = QStringLiteral("https://www.google.com/search?q=");
  ASetup.General.DefaultTLD = QStringLiteral(".cz");
  ASetup.General.PDFAction = paInternal;
  ASetup.General.StartPosition.Maximized = true;

  ASetup.Design.FontSize = 9;
  ASetup.Design.MenuItemHeight = 36;
  ASetup.Design.MenuMargins = 4;
  ASetup.Design.Cursor = crDefault;
  ASetup.Design.TitleBarVisible = false;
  ASetup.Design.ChromeTabWidth = false;
  ASetup.Design.StatusBarVisible = true;
  ASetup.Design.BookmarksBarVisible = true;
  ASetup.Design.GroupTaskbarButtons = true;
  ASetup.Design.UseBankColors = true;

  ASetup.Security.SavePassword = true;
  ASetup.Security.AutoFillPassword = true;
  ASetup.Security.BlockMixedContent = false;

  // Emptied because ReadDocument appends the start pages; without this a second load into the same
  // record would list each page twice.
  ASetup.StartupURLs.clear();
  ASetup.System.Protocol = {QStringLiteral("Protokol_CZ-"), QStringLiteral(".pdf")};
  ASetup.System.Recorder = {QStringLiteral("ZZ_CZ-"), QStringLiteral(".pdf")};
  ASetup.System.IgnoreCloseURL.Clear();
  // This entry is in place before the file is read, and the file can only add to the list, so
  // deleting its ignoreURL element by hand does not remove it: the next load brings it back.
  ASetup.System.IgnoreCloseURL.Add(QStringLiteral("InspectionProtocolPrintPdf.aspx"));

  ASetup.Log.UseLog = false;
  const QFileInfo exe(Platform::ExecutablePath());
  ASetup.Log.FileName = Folders::Combine(exe.absolutePath(), exe.completeBaseName() + u".log");

  const TURLTextStyle black{RGBColor(0, 0, 0), 0};
  const TURLTextStyle grey77{RGBColor(0x77, 0x77, 0x77), 0};
  const TURLTextStyle grey66{RGBColor(0x66, 0x66, 0x66), 0};
  const TURLTextStyle grey80{RGBColor(0x80, 0x80, 0x80), 0};
  const TURLTextStyle redBold{RGBColor(0xFF, 0, 0), fsBold};
  TURLSecurityStyles &styles = ASetup.URLSecurityStyles;
  // Parts that StoredStyles leaves out, such as the protocol and path of MixedContent, get their
  // look from here alone.
  styles.Secure = {grey77, black, grey66};
  styles.Insecure = {grey77, {RGBColor(0xC0, 0, 0), 0}, grey66};
  styles.MixedContent = {black, {RGBColor(0x80, 0x80, 0), 0}, black};
  styles.InsecureForm = {black, redBold, black};
  styles.CertError = {black, redBold, black};
  styles.Unknown = {grey80, grey80, grey80};
}

bool IsIgnoredCloseURL(const TUserSetup &ASetup, const QString &AURL)
{
  QString url = AURL;
  // Query and fragment are cut off first so that only the address itself is compared:
  // "login.aspx?next=InspectionProtocolPrintPdf.aspx" shrinks to "login.aspx" and does not match
  // the default entry.
  if (const qsizetype query = url.indexOf(u'?'); query >= 0)
    url.truncate(query);
  if (const qsizetype fragment = url.indexOf(u'#'); fragment >= 0)
    url.truncate(fragment);
  // An empty entry, which an ignoreURL element with an empty url leaves in the list, has to be
  // skipped: every address contains the empty string, so it would match them all.
  for (const QString &entry : ASetup.System.IgnoreCloseURL.Items())
    if (!entry.isEmpty() && url.contains(entry, Qt::CaseSensitive))
      return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Value encodings.

QString BoolToSettingText(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

// Only "1" is true, blanks around it aside; "true", "yes" and an empty element all read as false.
bool SettingTextToBool(const QString &AText) { return AText.trimmed() == u"1"; }

// Decimal, or hexadecimal after "$" / "0x"; 32 bits wrap like the colour values they carry.
static bool ParseSettingInt(const QString &AText, qint32 &AValue)
{
  // Leading blanks are skipped, then one sign and one base prefix are taken off; what is left must
  // be digits to the end, so "36 " with a trailing blank is refused. "-$10" gives -16.
  QString text = AText;
  while (!text.isEmpty() && text.front().isSpace())
    text.remove(0, 1);
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.front() == u'-';
    text.remove(0, 1);
  }
  int base = 10;
  if (text.startsWith(u'$')) {
    base = 16;
    text.remove(0, 1);
  } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  }
  if (text.isEmpty())
    return false;
  for (QChar c : text)
    if (base == 10 ? !c.isDigit() : !isxdigit(c.toLatin1()))
      return false;
  bool ok = false;
  if (base == 16) {
    // Eight hex digits fill the 32 bits and the top bit becomes the sign: "$FF00000F" gives
    // -16777201, the signed form of the clBtnFace value in the table below. A ninth digit, even a
    // leading zero, is refused.
    if (text.size() > 8)
      return false;
    const quint32 value = text.toUInt(&ok, 16);
    AValue = negative ? -qint32(value) : qint32(value);
    return ok;
  }
  const qint64 value = text.toLongLong(&ok, 10);
  // The magnitude may reach 2147483647, or one more behind a minus sign, so "-2147483648" is
  // accepted and "2147483648" is not. The 64-bit value keeps the negation below from overflowing.
  if (!ok || value > qint64(INT32_MAX) + (negative ? 1 : 0))
    return false;
  AValue = qint32(negative ? -value : value);
  return true;
}

namespace {
struct TColorName {
  const char16_t *Name;
  quint32 Value;
};

// Colour values: red in the low byte. System colours carry the index of the system colour with
// the top byte set.
constexpr TColorName ColorNames[] = {
    {u"clBlack", 0x000000},     {u"clMaroon", 0x000080},     {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},     {u"clNavy", 0x800000},       {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},      {u"clGray", 0x808080},       {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},       {u"clLime", 0x00FF00},       {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},      {u"clFuchsia", 0xFF00FF},    {u"clAqua", 0xFFFF00},
    {u"clWhite", 0xFFFFFF},     {u"clMoneyGreen", 0xC0DCC0}, {u"clSkyBlue", 0xF0CAA6},
    {u"clCream", 0xF0FBFF},     {u"clMedGray", 0xA4A0A0},
    {u"clActiveBorder", 0xFF00000A}, {u"clActiveCaption", 0xFF000002},
    {u"clAppWorkSpace", 0xFF00000C}, {u"clBackground", 0xFF000001},
    {u"clBtnFace", 0xFF00000F},      {u"clBtnHighlight", 0xFF000014},
    {u"clBtnShadow", 0xFF000010},    {u"clBtnText", 0xFF000012},
    {u"clCaptionText", 0xFF000009},  {u"clDefault", 0x20000000},
    {u"clGradientActiveCaption", 0xFF00001B}, {u"clGradientInactiveCaption", 0xFF00001C},
    {u"clGrayText", 0xFF000011},     {u"clHighlight", 0xFF00000D},
    {u"clHighlightText", 0xFF00000E}, {u"clHotLight", 0xFF00001A},
    {u"clInactiveBorder", 0xFF00000B}, {u"clInactiveCaption", 0xFF000003},
    {u"clInactiveCaptionText", 0xFF000013}, {u"clInfoBk", 0xFF000018},
    {u"clInfoText", 0xFF000017},     {u"clMenu", 0xFF000004},
    {u"clMenuBar", 0xFF00001E},      {u"clMenuHighlight", 0xFF00001D},
    {u"clMenuText", 0xFF000007},     {u"clNone", 0x1FFFFFFF},
    {u"clScrollBar", 0xFF000000},    {u"cl3DDkShadow", 0xFF000015},
    {u"cl3DLight", 0xFF000016},      {u"clWindow", 0xFF000005},
    {u"clWindowFrame", 0xFF000006},  {u"clWindowText", 0xFF000008},
};
} // namespace

QString ColorToSettingText(TColor AColor)
{
  // A colour found in the table is written by name, another one as "$" and eight hex digits:
  // 0x808080 gives "clGray", 0x777777 gives "$00777777". SettingTextToColor turns both forms back
  // into the same value.
  for (const TColorName &entry : ColorNames)
    if (qint32(entry.Value) == AColor)
      return QString::fromUtf16(entry.Name);
  return u'$' + QStringLiteral("%1").arg(quint32(AColor), 8, 16, QChar(u'0')).toUpper();
}

TColor SettingTextToColor(const QString &AText)
{
  // Names are tried before numbers and in any letter case. Text that is neither gives clNone
  // rather than an error, so a misspelt colour in the file replaces the default with clNone.
  const QString text = AText.trimmed();
  for (const TColorName &entry : ColorNames)
    if (text.compare(QString::fromUtf16(entry.Name), Qt::CaseInsensitive) == 0)
      return qint32(entry.Value);
  qint32 value = 0;
  return ParseSettingInt(text, value) ? value : clNone;
}

namespace {
// Both directions use this table. The styles are tested and combined as bits, and FontStyleToText
// writes the words in table order, so italic plus bold gives "bold,italic".
constexpr struct {
  TFontStyle Style;
  const char16_t *Word;
} StyleWords[] = {{fsBold, u"bold"}, {fsItalic, u"italic"}, {fsUnderline, u"underline"}, {fsStrikeOut, u"strikeout"}};
} // namespace

QString FontStyleToText(TFontStyles AStyle)
{
  QStringList words;
  for (const auto &entry : StyleWords)
    if (AStyle & entry.Style)
      words << QString::fromUtf16(entry.Word);
  return words.join(u',');
}

TFontStyles TextToFontStyle(const QString &AText)
{
  TFontStyles result = 0;
  const QString text = AText.trimmed().toLower();
  if (text.isEmpty())
    return result;
  // Unknown words are ignored: " Bold, wide" gives bold alone, and text without a known word gives
  // the plain style.
  for (const QString &piece : text.split(u',')) {
    const QString word = piece.trimmed();
    for (const auto &entry : StyleWords)
      if (word == QStringView(entry.Word))
        result |= entry.Style;
  }
  return result;
}

bool IsValidFileName(const QString &AName)
{
  if (AName.isEmpty() || AName.size() > 260)
    return false;
  // Slash, backslash and colon are among these, so an accepted name cannot carry a folder or a
  // drive.
  for (QChar c : AName)
    if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
      return false;
  // Windows drops trailing dots and blanks and reserves the device names.
  if (AName.endsWith(u'.') || AName.endsWith(u' ') || AName.startsWith(u' '))
    return false;
  // Device names are reserved with an extension as well, so the part before the first dot is what
  // counts: "con.log" is refused, "console.log" is not.
  const QString stem = AName.section(u'.', 0, 0).toUpper();
  static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                       QStringLiteral("NUL")};
  if (reserved.contains(stem))
    return false;
  if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem.at(3) >= u'1' &&
      stem.at(3) <= u'9')
    return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// A small element tree, enough for reading the settings document.

namespace {

// Each node owns its children, so the tree is freed with its root, and the plain pointers that
// Child hands out are valid only as long as the root lives. Text is the element's own character
// data, including the line breaks and indent around child elements, which is why it is trimmed
// where it is read.
struct TXmlNode {
  QString Name;
  QXmlStreamAttributes Attributes;
  QString Text;
  std::vector<std::unique_ptr<TXmlNode>> Children;

  // Only direct children are searched, and the first one with the name wins; a repeated element
  // after it is ignored. The result is null when there is none, which the readers take as a sign
  // to keep the default.
  const TXmlNode *Child(QStringView AName, Qt::CaseSensitivity ACase = Qt::CaseSensitive) const
  {
    for (const auto &child : Children)
      if (child->Name.compare(AName, ACase) == 0)
        return child.get();
    return nullptr;
  }
  bool HasAttribute(QStringView AName) const { return Attributes.hasAttribute(AName.toString()); }
  QString Attribute(QStringView AName) const { return Attributes.value(AName.toString()).toString(); }
};

// Null with AError set when the reader rejects the document or it has no root element.
// The file's own comments contain "--", which XML forbids inside a comment; the program reads
// none of them, so they are cut out before parsing instead of failing the whole file.
QByteArray WithoutComments(const QByteArray &AData)
{
  QByteArray result;
  result.reserve(AData.size());
  qsizetype from = 0;
  while (true) {
    // This is a plain byte search that knows nothing of attributes or CDATA. Values written by
    // TSettingsWriter cannot be cut by it, because Escape replaces the opening angle bracket.
    const qsizetype open = AData.indexOf("<!--", from);
    if (open < 0)
      break;
    // The search for the end starts behind the four opening characters, so their own dashes cannot
    // count as part of the end. In "a<!--x-->b" the comment opens at 1 and closes at 6, copying
    // goes on from 9, and "ab" remains.
    const qsizetype close = AData.indexOf("-->", open + 4);
    if (close < 0)
      break; // an unterminated comment is left for the reader to reject
    result += AData.mid(from, open - from);
    from = close + 3;
  }
  result += AData.mid(from);
  return result;
}

std::unique_ptr<TXmlNode> ParseDocument(const QByteArray &AData, QString &AError)
{
  QXmlStreamReader reader(WithoutComments(AData));
  std::unique_ptr<TXmlNode> root;
  // The open elements from the root down to the current one, as plain pointers. They stay valid
  // when a Children vector grows, because the nodes live on the heap and only their owners are
  // moved.
  std::vector<TXmlNode *> stack;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement: {
      auto node = std::make_unique<TXmlNode>();
      node->Name = reader.name().toString();
      node->Attributes = reader.attributes();
      TXmlNode *raw = node.get();
      if (stack.empty())
        root = std::move(node);
      else
        stack.back()->Children.push_back(std::move(node));
      stack.push_back(raw);
      break;
    }
    case QXmlStreamReader::EndElement:
      stack.pop_back();
      break;
    case QXmlStreamReader::Characters:
      // Text can come in several pieces, for instance on both sides of a child element, so it is
      // appended. Outside the root there is no element to take it.
      if (!stack.empty())
        stack.back()->Text += reader.text();
      break;
    default:
      break;
    }
  }
  // An error at any point throws away the tree built so far: a damaged file yields no settings at
  // all rather than the first half of them.
  if (reader.hasError()) {
    AError = reader.errorString();
    return nullptr;
  }
  if (!root)
    AError = QStringLiteral("no root element");
  return root;
}

void ReadBool(const TXmlNode *AParent, QStringView AName, bool &AValue)
{
  // A missing element keeps the value already there, but one that is present and not "1" sets
  // false, even when it is empty.
  if (const TXmlNode *node = AParent->Child(AName))
    AValue = SettingTextToBool(node->Text);
}

// A positive integer attribute; anything else keeps the previous value.
void ReadPositiveInt(const TXmlNode *ANode, QStringView AName, int &AValue)
{
  qint32 value = 0;
  if (ANode->HasAttribute(AName) && ParseSettingInt(ANode->Attribute(AName), value) && value >= 1)
    AValue = value;
}

void ReadStartPosition(const TXmlNode *ANode, TStartPositionSetup &APosition)
{
  // Without this attribute the default from SetDefaultSettings applies, which is maximised, so the
  // stored rectangle counts only when the attribute is there and is not "1".
  if (ANode->HasAttribute(u"maximized"))
    APosition.Maximized = ANode->Attribute(u"maximized").trimmed().compare(u"1", Qt::CaseInsensitive) == 0;
  if (APosition.Maximized)
    return;
  // The two arrays run in parallel, so their order must match. The rectangle counts only as a
  // whole: one missing or unreadable number makes the window start maximised. Left may already be
  // overwritten when Width turns out unreadable; Maximized then marks the rectangle as not to be
  // used.
  const QStringView names[] = {u"left", u"top", u"width", u"height"};
  int *fields[] = {&APosition.Left, &APosition.Top, &APosition.Width, &APosition.Height};
  for (QStringView name : names)
    if (!ANode->HasAttribute(name)) {
      APosition.Maximized = true;
      return;
    }
  for (int i = 0; i < 4; ++i) {
    qint32 value = 0;
    if (!ParseSettingInt(ANode->Attribute(names[i]), value)) {
      APosition.Maximized = true;
      return;
    }
    *fields[i] = value;
  }
  // Zero is a valid corner but not a valid size. A window stored at left -8, partly beyond the
  // edge, comes back maximised.
  if (APosition.Left < 0 || APosition.Top < 0 || APosition.Width < 1 || APosition.Height < 1)
    APosition.Maximized = true;
}

void ReadFileNameSetup(const TXmlNode *ANode, TFileNameSetup &ASetup)
{
  // An empty or missing value keeps the default, and the dot of the extension is optional in the
  // file: "pdf" and ".pdf" both give ".pdf".
  const QString name = ANode->Attribute(u"name").trimmed();
  if (!name.isEmpty())
    ASetup.Name = name;
  QString ext = ANode->Attribute(u"ext").trimmed();
  if (!ext.isEmpty()) {
    if (!ext.startsWith(u'.'))
      ext.prepend(u'.');
    ASetup.Ext = ext;
  }
}

// Which part styles the file holds, and whether it holds their font style too.
struct TStoredPart {
  TURLTextStyle TURLSecurityStyle::*Part;
  const char16_t *Element;
  bool WithStyle;
};
// State and Part are pointers to members: they name a field without naming a record, and applying
// both to a TURLSecurityStyles picks the actual text style. That lets one table drive both reading
// and writing.
struct TStoredState {
  TURLSecurityStyle TURLSecurityStyles::*State;
  const char16_t *Element;
  std::vector<TStoredPart> Parts;
};

const std::vector<TStoredState> &StoredStyles()
{
  using S = TURLSecurityStyle;
  using A = TURLSecurityStyles;
  // The insecure protocol and the mixed-content domain are written without a font style, and a
  // state with only a domain row keeps the built-in look of its protocol and path. A further part
  // needs only a row here, as ReadVisuals and SettingsDocument both walk the table.
  static const std::vector<TStoredState> table = {
      {&A::Secure, u"secure", {{&S::Protocol, u"protocol", true}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
      {&A::Insecure, u"insecure", {{&S::Protocol, u"protocol", false}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
      {&A::MixedContent, u"mixedContent", {{&S::Domain, u"domain", false}}},
      {&A::InsecureForm, u"insecureForm", {{&S::Domain, u"domain", true}}},
      {&A::CertError, u"certError", {{&S::Domain, u"domain", true}}},
      {&A::Unknown, u"unknown", {{&S::Protocol, u"protocol", true}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
  };
  return table;
}

void ReadVisuals(const TXmlNode *AVisuals, TURLSecurityStyles &AStyles)
{
  for (const TStoredState &state : StoredStyles()) {
    const TXmlNode *stateNode = AVisuals->Child(state.Element);
    if (!stateNode)
      continue;
    for (const TStoredPart &part : state.Parts) {
      const TXmlNode *partNode = stateNode->Child(part.Element);
      if (!partNode)
        continue;
      TURLTextStyle &style = AStyles.*state.State.*part.Part;
      // Colour and style are independent, so an element with only one of them keeps the default of
      // the other. A style attribute is honoured here even for the parts that are written without
      // one.
      if (partNode->HasAttribute(u"color"))
        style.Color = SettingTextToColor(partNode->Attribute(u"color"));
      if (partNode->HasAttribute(u"style"))
        style.Style = TextToFontStyle(partNode->Attribute(u"style"));
    }
  }
}

void ReadDocument(const TXmlNode &ARoot, TUserSetup &ASetup)
{
  if (const TXmlNode *general = ARoot.Child(u"general")) {
    // Name and address of the search engine belong together, so both attributes must be there or
    // both defaults stay; otherwise a new name could end up with the old address.
    if (const TXmlNode *search = general->Child(u"webSearch");
        search && search->HasAttribute(u"searcher") && search->HasAttribute(u"searchURL")) {
      ASetup.General.Searcher = search->Attribute(u"searcher");
      ASetup.General.SearchUri = search->Attribute(u"searchURL");
    }
    if (const TXmlNode *tld = general->Child(u"defaultTLD"))
      ASetup.General.DefaultTLD = tld->Text.trimmed();
    if (const TXmlNode *pdf = general->Child(u"pdfAction")) {
      // An unknown word falls back to paInternal, not to the previous value.
      const QString action = pdf->Text.trimmed().toUpper();
      ASetup.General.PDFAction = action == u"EXTERNAL" ? paExternal : action == u"DOWNLOAD" ? paDownload : paInternal;
    }
    if (const TXmlNode *position = general->Child(u"startPosition"))
      ReadStartPosition(position, ASetup.General.StartPosition);
  }

  if (const TXmlNode *design = ARoot.Child(u"design")) {
    if (const TXmlNode *font = design->Child(u"font"))
      ReadPositiveInt(font, u"size", ASetup.Design.FontSize);
    if (const TXmlNode *menuItem = design->Child(u"menuItem")) {
      ReadPositiveInt(menuItem, u"height", ASetup.Design.MenuItemHeight);
      ReadPositiveInt(menuItem, u"margins", ASetup.Design.MenuMargins);
    }
    if (const TXmlNode *cursor = design->Child(u"cursor"))
      ASetup.Design.Cursor =
          cursor->Text.trimmed().compare(u"HANDPOINT", Qt::CaseInsensitive) == 0 ? crHandPoint : crDefault;
    ReadBool(design, u"titleBar", ASetup.Design.TitleBarVisible);
    ReadBool(design, u"chromeTabWidth", ASetup.Design.ChromeTabWidth);
    ReadBool(design, u"statusBar", ASetup.Design.StatusBarVisible);
    ReadBool(design, u"bookmarksBar", ASetup.Design.BookmarksBarVisible);
    ReadBool(design, u"groupTaskBarButtons", ASetup.Design.GroupTaskbarButtons);
    ReadBool(design, u"useBankColor", ASetup.Design.UseBankColors);
  }

  if (const TXmlNode *security = ARoot.Child(u"security")) {
    ReadBool(security, u"savePassword", ASetup.Security.SavePassword);
    ReadBool(security, u"autoFillPassword", ASetup.Security.AutoFillPassword);
    ReadBool(security, u"blockMixedContent", ASetup.Security.BlockMixedContent);
  }

  if (const TXmlNode *startup = ARoot.Child(u"startup")) {
    // Each startPage child with a non-blank url is taken, in file order and with repeats kept. Its
    // name matches in any letter case, whereas the other elements must match exactly.
    for (const auto &child : startup->Children) {
      if (child->Name.compare(u"startPage", Qt::CaseInsensitive) != 0 || !child->HasAttribute(u"url"))
        continue;
      const QString url = child->Attribute(u"url").trimmed();
      if (!url.isEmpty())
        ASetup.StartupURLs << url;
    }
  }

  if (const TXmlNode *system = ARoot.Child(u"system")) {
    if (const TXmlNode *protocol = system->Child(u"protocol"))
      ReadFileNameSetup(protocol, ASetup.System.Protocol);
    if (const TXmlNode *recorder = system->Child(u"recorder"))
      ReadFileNameSetup(recorder, ASetup.System.Recorder);
    // Add drops entries that are already in the list, so the default entry written out by an
    // earlier save does not pile up here.
    for (const auto &child : system->Children)
      if (child->Name == u"ignoreURL" && child->HasAttribute(u"url"))
        ASetup.System.IgnoreCloseURL.Add(child->Attribute(u"url"));
  }

  if (const TXmlNode *logging = ARoot.Child(u"logging")) {
    if (const TXmlNode *appLog = logging->Child(u"appLog")) {
      if (appLog->HasAttribute(u"usingLog"))
        ASetup.Log.UseLog = appLog->Attribute(u"usingLog").trimmed().compare(u"1", Qt::CaseInsensitive) == 0;
      // A name that fails the check is passed over. That includes the default full path, which a
      // save with logging on writes to the file: it is refused for its separators, and the default
      // set before reading stays.
      const QString name = appLog->Attribute(u"name").trimmed();
      if (!name.isEmpty() && IsValidFileName(name))
        ASetup.Log.FileName = name;
    }
  }

  if (const TXmlNode *securityVisuals = ARoot.Child(u"securityVisuals"))
    if (const TXmlNode *visuals = securityVisuals->Child(u"visuals"))
      ReadVisuals(visuals, ASetup.URLSecurityStyles);
}

} // namespace

void LoadSettings(TUserSetup &ASetup, const QString &AFileName)
{
  // The defaults come first, so each early return below leaves a complete record, and elements
  // missing from the file keep usable values.
  SetDefaultSettings(ASetup);
  QFile file(AFileName);
  if (!file.exists())
    return;
  if (!file.open(QIODevice::ReadOnly)) {
    LogFmt("SETTINGS | LOAD | Cannot open %s: %s", qUtf8Printable(AFileName), qUtf8Printable(file.errorString()));
    return;
  }
  const QByteArray data = file.readAll();
  file.close();

  QString error;
  const std::unique_ptr<TXmlNode> root = ParseDocument(data, error);
  if (!root) {
    // Keep what the user wrote by hand: the next save replaces the file.
    if (!data.trimmed().isEmpty())
      KeepBadFile(AFileName, QStringLiteral("SETTINGS"));
    LogFmt("SETTINGS | LOAD | Unreadable %s (%s); defaults used", qUtf8Printable(AFileName), qUtf8Printable(error));
    return;
  }
  // A document without a readable configVersion counts as version 1, and only version 2 is read.
  // For other versions the defaults stay and the file is left as it is, with no log entry.
  qint32 version = 1;
  if (root->HasAttribute(u"configVersion") && !ParseSettingInt(root->Attribute(u"configVersion"), version))
    version = 1;
  if (version != 2)
    return;
  ReadDocument(*root, ASetup);
}

// ---------------------------------------------------------------------------------------------
// Writing: one node a line, CR LF, two blanks of indent a level.

namespace {

// Builds the document as text, line by line. FOpen holds the names of the elements still open and
// also sets the indent, so each Close needs an earlier Open. Names and comment texts go in as they
// are; only element texts and attribute values are escaped.
class TSettingsWriter {
public:
  void Declaration() { Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")); }
  void Comments(std::initializer_list<const char16_t *> ATexts)
  {
    for (const char16_t *text : ATexts)
      Line(u"<!--" + QString::fromUtf16(text) + u"-->");
  }
  void Open(const QString &AName, const QList<QPair<QString, QString>> &AAttributes = {})
  {
    // Written before the name is pushed, and in Close after it is popped, so both tags of an
    // element get the same indent: two blanks when one other element is open around it.
    Line(u'<' + AName + Attributes(AAttributes) + u'>');
    FOpen.push_back(AName);
  }
  void Close()
  {
    const QString name = FOpen.takeLast();
    Line(u"</" + name + u'>');
  }
  void Empty(const QString &AName, const QList<QPair<QString, QString>> &AAttributes)
  {
    Line(u'<' + AName + Attributes(AAttributes) + u"/>");
  }
  void TextElement(const QString &AName, const QString &AText)
  {
    if (AText.isEmpty())
      Empty(AName, {});
    else
      Line(u'<' + AName + u'>' + Escape(AText, true) + u"</" + AName + u'>');
  }
  QByteArray Bytes() const { return QByteArray("\xEF\xBB\xBF") + FText.toUtf8(); }

private:
  void Line(const QString &AText)
  {
    FText += QString(FOpen.size() * 2, u' ') + AText + u"\r\n";
  }
  static QString Escape(const QString &AText, bool AApostrophe)
  {
    QString result;
    result.reserve(AText.size());
    // Working character by character means that an inserted "&amp;" is not escaped again: "a&b"
    // becomes "a&amp;b". Attribute values stand between double quotes, so an apostrophe may stay
    // there as it is; in element text it is escaped too.
    for (QChar c : AText) {
      switch (c.unicode()) {
      case u'&': result += u"&amp;"; break;
      case u'<': result += u"&lt;"; break;
      case u'>': result += u"&gt;"; break;
      case u'"': result += u"&quot;"; break;
      case u'\'': result += AApostrophe ? QStringLiteral("&apos;") : QStringLiteral("'"); break;
      default: result += c;
      }
    }
    return result;
  }
  static QString Attributes(const QList<QPair<QString, QString>> &AAttributes)
  {
    QString result;
    for (const auto &[name, value] : AAttributes)
      result += u' ' + name + u"=\"" + Escape(value, false) + u'"';
    return result;
  }

  QString FText;
  QStringList FOpen;
};

QString PDFActionText(TPDFAction AAction)
{
  switch (AAction) {
  case paExternal: return QStringLiteral("EXTERNAL");
  case paDownload: return QStringLiteral("DOWNLOAD");
  default: return QStringLiteral("INTERNAL");
  }
}

} // namespace

// Writes the document from top to bottom in one pass. A setting reaches the file only if it is
// written here, and comes back only if ReadDocument looks for the same element and attribute
// names. The window placement is taken from APlacement; the StartPosition in ASetup is not used.
// Nothing of the old file is carried over, so elements or comments a user added by hand are gone
// after the next save.
QByteArray SettingsDocument(const TUserSetup &ASetup, const TStartPositionSetup &APlacement)
{
  using Attrs = QList<QPair<QString, QString>>;
  auto s = [](const char16_t *AText) { return QString::fromUtf16(AText); };
  TSettingsWriter w;
  w.Declaration();
  w.Comments({u"==========================", u" Nastavení aplikace Tarvo ", u"=========================="});
  // LoadSettings reads the content only under this number, so raising it here without changing the
  // check there makes the file load as plain defaults.
  w.Open(s(u"Tarvo"), {{s(u"configVersion"), s(u"2")}});

  w.Comments({u"=====================", u" 🧩 GENERAL (Obecné) ", u"====================="});
  w.Open(s(u"general"));
  w.Comments({u" \"webSearch\" - vybraný vyhledávač ", u" searcher  - název vyhledávače    ",
              u" searchURL - URL pro vyhledání    "});
  w.Empty(s(u"webSearch"), {{s(u"searcher"), ASetup.General.Searcher}, {s(u"searchURL"), ASetup.General.SearchUri}});
  w.Comments({u" \"defaultTLD\" - doplnění koncovky domény (.cz/.com) ",
              u" Používá se při stisku Ctrl+Enter (viz nápověda)    "});
  w.TextElement(s(u"defaultTLD"), ASetup.General.DefaultTLD);
  w.Comments({u" \"pdfAction\" - činnost po stažení souboru PDF ", u" INTERNAL - zobrazí se v prohlížeči Tarvo     ",
              u" EXTERNAL - zobrazí se v aplikaci Windows     ", u" DOWNLOAD - soubor se po stažení nezobrazí    "});
  w.TextElement(s(u"pdfAction"), PDFActionText(ASetup.General.PDFAction));
  w.Comments({u" \"startPosition\" - zobrazení aplikace po spuštění            ",
              u" \"maximized\"     - 1 = zobrazení na celé obrazovce (výchozí) ",
              u"                 - 0 = zobrazení podle pozice při zavření:   ",
              u" top, left       - souřadnice umístění levého horního okraje ",
              u" width, height   - šířka a výška okna aplikace               "});
  // A maximised window is written without its rectangle; ReadStartPosition returns before it would
  // look for one.
  if (APlacement.Maximized)
    w.Empty(s(u"startPosition"), {{s(u"maximized"), s(u"1")}});
  else
    w.Empty(s(u"startPosition"), {{s(u"maximized"), s(u"0")},
                                  {s(u"left"), QString::number(APlacement.Left)},
                                  {s(u"top"), QString::number(APlacement.Top)},
                                  {s(u"width"), QString::number(APlacement.Width)},
                                  {s(u"height"), QString::number(APlacement.Height)}});
  w.Close();

  w.Comments({u"====================", u" 🎨 DESIGN (Vzhled) ", u"===================="});
  w.Open(s(u"design"));
  w.Comments({u" \"font\" - písmo ikon tlačítek a menu ", u" size - velikost použitého písma     "});
  w.Empty(s(u"font"), {{s(u"size"), QString::number(ASetup.Design.FontSize)}});
  w.Comments({u" \"menuItem\" - výška a odsazení položek menu ", u" height  - výška položky menu               ",
              u" margins - odstup mezi položkami menu       "});
  w.Empty(s(u"menuItem"), {{s(u"height"), QString::number(ASetup.Design.MenuItemHeight)},
                           {s(u"margins"), QString::number(ASetup.Design.MenuMargins)}});
  w.Comments({u" \"cursor\" - vzhled kurzoru pro tlačítka a menu ", u" DEFAULT - kurzor ve formě šipky               ",
              u" HANDPOINT - kurzor ve formě prstu             "});
  w.TextElement(s(u"cursor"), ASetup.Design.Cursor == crHandPoint ? s(u"HANDPOINT") : s(u"DEFAULT"));
  w.Comments({u" \"titleBar\" - titulkový pruh aplikace ", u" 0 - titulkový pruh NENÍ zobrazen     ",
              u" 1 - aplikace má titulkový pruh       "});
  w.TextElement(s(u"titleBar"), BoolToSettingText(ASetup.Design.TitleBarVisible));
  w.Comments({u" \"chromeTabWidth\" - šířka záložky        ", u" 0 - všechny záložky mají stejnou šířku  ",
              u" 1 - šířka záložky podle nadpisu stránky "});
  w.TextElement(s(u"chromeTabWidth"), BoolToSettingText(ASetup.Design.ChromeTabWidth));
  w.Comments({u" \"statusBar\" - zobrazení stavového řádku aplikace ", u" 0 - stavový řádek NENÍ zobrazen ",
              u" 1 - aplikace má stavový řádek "});
  w.TextElement(s(u"statusBar"), BoolToSettingText(ASetup.Design.StatusBarVisible));
  w.Comments({u" \"bookmarksBar\" - zobrazení oblíbených záložek ", u" 0 - lišta oblíbených záložek NENÍ zobrazena   ",
              u" 1 - lišta oblíbených záložek JE zobrazena     "});
  w.TextElement(s(u"bookmarksBar"), BoolToSettingText(ASetup.Design.BookmarksBarVisible));
  w.Comments({u" \"groupTaskBarButtons\" - seskupování ikon na liště              ",
              u" 0 - prohlížeče s Bank0 / Bank1 mají samostatné ikony na liště  ",
              u" 1 - prohlížeče bez rozlišení jsou ve společné skupině na liště "});
  w.TextElement(s(u"groupTaskBarButtons"), BoolToSettingText(ASetup.Design.GroupTaskbarButtons));
  w.Comments({u" \"useBankColor\" - ikona známky STK/SMEzobrazení stavového řádku aplikace ",
              u" 0 - prohlížeče používají společnou ikonu Tarvo                          ",
              u" 1 - při otevření stránky ISTP je ikona ve formě známky STK/SME          "});
  w.TextElement(s(u"useBankColor"), BoolToSettingText(ASetup.Design.UseBankColors));
  w.Close();

  w.Comments({u"===========================", u" 🔐 SECURITY (Zabezpečení) ", u"==========================="});
  w.Open(s(u"security"));
  w.Comments({u" \"savePassword\" - povolení uložení nových hesel ", u" 0 - hesla nejsou ukládána ",
              u" 1 - hesla jsou šifrována a uložena "});
  w.TextElement(s(u"savePassword"), BoolToSettingText(ASetup.Security.SavePassword));
  w.Comments({u" \"autoFillPassword\" - automatické vyplnění uložených hesel a klíčů ",
              u" 0 - pole hesel nejsou vyplňována ", u" 1 - pole hesel jsou automaticky vyplněna "});
  w.TextElement(s(u"autoFillPassword"), BoolToSettingText(ASetup.Security.AutoFillPassword));
  w.Comments({u" \"blockMixedContent\" - blokování smíšeného obsahu stránky    ",
              u" 0 - povolí načtení HTTP prvků na HTTPS stránkách            ",
              u" 1 - zablokuje nezabezpečený (HTTP) obsah na HTTPS stránkách ",
              u" ⚠️ Smíšený obsah může představovat bezpečnostní riziko! ⚠️ "});
  w.TextElement(s(u"blockMixedContent"), BoolToSettingText(ASetup.Security.BlockMixedContent));
  w.Close();

  w.Comments({u"==========================", u" 🚀 STARTUP (Po spuštění) ", u"=========================="});
  w.Open(s(u"startup"));
  w.Comments({u" \"startPage\" - seznam stránek po spuštění ", u" url - adresa vebové stránky              "});
  for (const QString &url : ASetup.StartupURLs)
    w.Empty(s(u"startPage"), {{s(u"url"), url}});
  w.Close();

  w.Comments({u"===============================", u" 🧪 SYSTEM (Systémové/Interní) ",
              u"                               ", u"     ⚠️  UPOZORNĚNÍ   ⚠️      ",
              u"     --------------------      ", u"   Systémovou část neměňte !!  ",
              u" V případě chybného nastavení  ", u" může dojít k nesprávnému nebo ",
              u" nežádoucímu chování aplikace! ", u"                               ",
              u"==============================="});
  w.Open(s(u"system"));
  w.Comments({u" \"protocol\" - jméno souboru protokolu ISTP ", u" name - začátek názvu souboru protokolu    ",
              u" ext  - přípona souboru protokolu          "});
  w.Empty(s(u"protocol"), {{s(u"name"), ASetup.System.Protocol.Name}, {s(u"ext"), ASetup.System.Protocol.Ext}});
  w.Comments({u" \"recorder\" - jméno souboru záznamníku závad ISTP ",
              u" name - začátek názvu souboru záznamníku závad    ",
              u" ext  - přípona souboru záznamníku závad          "});
  w.Empty(s(u"recorder"), {{s(u"name"), ASetup.System.Recorder.Name}, {s(u"ext"), ASetup.System.Recorder.Ext}});
  w.Comments({u" \"ignoreURL\" - seznam URL, ignorující zavření okna "});
  for (const QString &url : ASetup.System.IgnoreCloseURL.Items())
    w.Empty(s(u"ignoreURL"), {{s(u"url"), url}});
  w.Close();

  w.Comments({u"=======================", u" 📝 LOGGING (Logování) ", u"======================="});
  w.Open(s(u"logging"));
  w.Comments({u" \"usingLog\" - logování činnosti aplikace ", u" 0 - log se nevytváří                    ",
              u" 1 - log činnosti se ukládá              ", u" \"name\" - název souboru logu aplikace    "});
  // The log name is stored only while logging is on. Turning logging off and saving therefore
  // drops a name the user chose, and the next load falls back to the default.
  if (ASetup.Log.UseLog)
    w.Empty(s(u"appLog"), {{s(u"usingLog"), s(u"1")}, {s(u"name"), ASetup.Log.FileName}});
  else
    w.Empty(s(u"appLog"), {{s(u"usingLog"), s(u"0")}});
  w.Close();

  w.Comments({u"=================================", u" 🌐 SECURITY VISUALS (Styly URL) ",
              u"================================="});
  w.Open(s(u"securityVisuals"));
  w.Comments({u" \"visuals\" - barevné rozlišení adresního řádku ", u" Sekce podle zabezpečení:                      ",
              u" - Secure        - HTTP OK                     ", u" - Insecure      - HTTP                        ",
              u" - MixedContent  - HTTPS + HTTP prvky          ", u" - Insecure form - ⚠ HTTP formulář            ",
              u" - SertError     - chyba certifikátu           ", u" - Unknown       - interní stránky             ",
              u" Rozdělení adresního řádku:                    ", u" - Protocol - typ protokolu (http / https)     ",
              u" - Domain   - doména (adresa.cz / adresa.info) ", u" - Path     - cesta k zobrazované stránce      ",
              u" Ukládané hodnoty:                             ", u" \"color\" - barva písma vybrané části           ",
              u" \"style\" - typ písma (normální / tučné)        "});
  w.Open(s(u"visuals"));
  for (const TStoredState &state : StoredStyles()) {
    w.Open(QString::fromUtf16(state.Element));
    for (const TStoredPart &part : state.Parts) {
      const TURLTextStyle &style = ASetup.URLSecurityStyles.*state.State.*part.Part;
      Attrs attributes{{s(u"color"), ColorToSettingText(style.Color)}};
      // A plain style is written as an empty attribute, which TextToFontStyle reads back as no
      // style.
      if (part.WithStyle)
        attributes.append({s(u"style"), FontStyleToText(style.Style)});
      w.Empty(QString::fromUtf16(part.Element), attributes);
    }
    w.Close();
  }
  w.Close();
  w.Close();
  w.Close();
  return w.Bytes();
}

void SaveSettings(const TUserSetup &ASetup, const TStartPositionSetup &APlacement, const QString &AFileName)
{
  // The result is not tested: if the folder cannot be made, opening the file below fails and
  // reports the reason.
  QDir().mkpath(QFileInfo(AFileName).absolutePath());
  // Written beside the target and renamed over it, so a crash or a full disk never leaves half a file.
  QSaveFile file(AFileName);
  auto failure = [&]() { return std::runtime_error(QString(AFileName + u": " + file.errorString()).toStdString()); };
  if (!file.open(QIODevice::WriteOnly))
    throw failure();
  // A failed write needs no check of its own: QSaveFile remembers the error and commit then
  // returns false, leaving the old file in place.
  file.write(SettingsDocument(ASetup, APlacement));
  if (!file.commit())
    throw failure();
}
