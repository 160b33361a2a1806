/*
 * Turns setting values into text and back. The ColorNames and StyleWords tables each serve both
 * directions, so what is written can be read again, and SettingTextToColor falls back on
 * ParseSettingInt for text that is no colour name. ParseSettingInt reports unreadable text to its
 * caller; the other readers settle on a value instead: false, clNone or no style.
 */
#include "app/uSettingConversions.h"

#include <QStringList>

#include <cctype>

QString BoolToSettingText(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

// Any text but "1" is false, "true" included.
bool SettingTextToBool(const QString &AText) { return AText.trimmed() == u"1"; }

// 32 bits wrap like the colour values they carry.
bool ParseSettingInt(const QString &AText, qint32 &AValue)
{
  QString text = AText;
  // Blanks are skipped at the front alone: " 12" gives 12, but "12 " fails the digit check below.
  while (!text.isEmpty() && text.front().isSpace())
    text.remove(0, 1);
  bool negative = false;
  if (text.startsWith(u'-') || text.startsWith(u'+')) {
    negative = text.front() == u'-';
    text.remove(0, 1);
  }
  int base = 10;
  // The sign stands before the prefix, so "-$10" is -16.
  if (text.startsWith(u'$')) {
    base = 16;
    text.remove(0, 1);
  } else if (text.startsWith(u"0x", Qt::CaseInsensitive)) {
    base = 16;
    text.remove(0, 2);
  }
  if (text.isEmpty())
    return false;
  // Checked by hand because Qt's conversion would take a second sign: the "-5" left over from
  // "--5" has to be refused.
  for (QChar c : text)
    if (base == 10 ? !c.isDigit() : !isxdigit(c.toLatin1()))
      return false;
  bool ok = false;
  if (base == 16) {
    if (text.size() > 8)
      return false;
    const quint32 value = text.toUInt(&ok, 16);
    // Values from $80000000 up turn negative: "$FF00000F" becomes -16777201, the same number
    // clBtnFace has as a TColor.
    AValue = negative ? -qint32(value) : qint32(value);
    return ok;
  }
  const qint64 value = text.toLongLong(&ok, 10);
  // Compared in 64 bits before narrowing: 2147483648 is refused, but -2147483648 fits and passes.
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
  // The cast matters: entries with the top byte set are negative as a TColor and would not match
  // unsigned.
  for (const TColorName &entry : ColorNames)
    if (qint32(entry.Value) == AColor)
      return QString::fromUtf16(entry.Name);
  // Eight digits, padded with zeros: RGBColor(1, 2, 3) gives "$00030201".
  return u'$' + QStringLiteral("%1").arg(quint32(AColor), 8, 16, QChar(u'0')).toUpper();
}

TColor SettingTextToColor(const QString &AText)
{
  const QString text = AText.trimmed();
  for (const TColorName &entry : ColorNames)
    if (text.compare(QString::fromUtf16(entry.Name), Qt::CaseInsensitive) == 0)
      return qint32(entry.Value);
  qint32 value = 0;
  return ParseSettingInt(text, value) ? value : clNone;
}

namespace {
constexpr struct {
  TFontStyle Style;
  const char16_t *Word;
} StyleWords[] = {{fsBold, u"bold"}, {fsItalic, u"italic"}, {fsUnderline, u"underline"}, {fsStrikeOut, u"strikeout"}};
} // namespace

QString FontStyleToText(TFontStyles AStyle)
{
  QStringList words;
  // Table order decides the output: fsUnderline | fsBold gives "bold,underline".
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
  // Unknown and empty pieces add nothing, so "Bold, x, underline" gives 1 | 4 = 5.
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
  // Refusing separators and the colon keeps the name bare: no folder or drive can be part of it.
  for (QChar c : AName)
    if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
      return false;
  // Windows drops trailing dots and blanks and reserves the device names.
  if (AName.endsWith(u'.') || AName.endsWith(u' ') || AName.startsWith(u' '))
    return false;
  // Up to the first dot, as an extension does not free a device name: "con.tar.log" is refused,
  // "console.log" passes.
  const QString stem = AName.section(u'.', 0, 0).toUpper();
  static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                       QStringLiteral("NUL")};
  if (reserved.contains(stem))
    return false;
  // Covers COM1 to COM9 and LPT1 to LPT9; "COM10" has five characters and passes.
  if (stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) && stem.at(3) >= u'1' &&
      stem.at(3) <= u'9')
    return false;
  return true;
}
