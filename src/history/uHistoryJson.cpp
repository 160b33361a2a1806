/*
 * Turns history items into JSON text and back without building a document tree in memory. Writing
 * formats each item straight into a fixed 64 KiB buffer, and a failed device write is remembered
 * there until the end, so the code between has no error checks. Reading is a recursive descent
 * over the caller's bytes with one shared position, FPos, which moves forward except for one
 * rewind in the visit time. A failure returns false through the whole chain of readers, and the
 * place where FPos then stands becomes the offset in the error text. Both directions treat the
 * visit time as a bare clock time labelled UTC, so a round trip shifts nothing.
 */
#include "history/uHistoryJson.h"

#include <QIODevice>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

namespace HistoryJson {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Collects the document in a buffer that goes to the device whenever it is full.
class TWriter {
public:
  explicit TWriter(QIODevice &AOut) : FOut(AOut), FBuffer(BufferSize, Qt::Uninitialized)
  {
    // The three pointers stay good because FBuffer is never resized after this.
    FBegin = FBuffer.data();
    FPos = FBegin;
    FEnd = FBegin + BufferSize;
  }

  void Append(const char *AText, qsizetype ALength)
  {
    // The text goes in whole, so it must not be longer than BufferSize.
    Room(ALength);
    std::memcpy(FPos, AText, ALength);
    FPos += ALength;
  }
  // For string literals: N counts the closing NUL, which is not written.
  template <qsizetype N> void Append(const char (&AText)[N]) { Append(AText, N - 1); }
  void Append(char AChar)
  {
    Room(1);
    *FPos++ = AChar;
  }

  void AppendString(const QString &AText)
  {
    static const char Hex[] = "0123456789ABCDEF";
    Append('"');
    // Room for the longest escape of a whole piece at once, not a check for every character.
    constexpr qsizetype MaxEscaped = 6;
    constexpr qsizetype Piece = BufferSize / MaxEscaped;
    const char16_t *text = reinterpret_cast<const char16_t *>(AText.utf16());
    for (qsizetype from = 0; from < AText.size(); from += Piece) {
      const qsizetype to = std::min(AText.size(), from + Piece);
      Room((to - from) * MaxEscaped);
      for (qsizetype i = from; i < to; ++i) {
        const char16_t code = text[i];
        if (code >= 32 && code < 128 && code != u'"' && code != u'\\') {
          *FPos++ = char(code);
          continue;
        }
        switch (code) {
        case u'"': Put('\\', '"'); break;
        case u'\\': Put('\\', '\\'); break;
        case 8: Put('\\', 'b'); break;
        case 9: Put('\\', 't'); break;
        case 10: Put('\\', 'n'); break;
        case 12: Put('\\', 'f'); break;
        case 13: Put('\\', 'r'); break;
        default:
          Put('\\', 'u');
          Put(Hex[(code >> 12) & 0xF], Hex[(code >> 8) & 0xF]);
          Put(Hex[(code >> 4) & 0xF], Hex[code & 0xF]);
        }
      }
    }
    Append('"');
  }

  // "yyyy-mm-ddThh:nn:ss.zzzZ": the local clock time with a Z after it, as the file has always held it.
  void AppendVisitTime(const QDateTime &ATime)
  {
    // Date and time are taken as ATime shows them, with no conversion between zones.
    const QDate date = ATime.date();
    const QTime time = ATime.time();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // The usual form takes 26 bytes with its quotes; 32 is also the limit given to snprintf below,
    // which needs a place for its NUL.
    Room(32);
    // Digits writes a fixed number of digits without a sign, so values that do not fit that form
    // go through snprintf. The NUL it adds is not counted in FPos and is overwritten by the next
    // output.
    if (!date.isValid() || !time.isValid() || year < 0 || year > 9999) {
      FPos += std::snprintf(FPos, 32, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", year, month, day, time.hour(),
                            time.minute(), time.second(), time.msec());
      return;
    }
    *FPos++ = '"';
    Digits(year, 4);
    *FPos++ = '-';
    Digits(month, 2);
    *FPos++ = '-';
    Digits(day, 2);
    *FPos++ = 'T';
    Digits(time.hour(), 2);
    *FPos++ = ':';
    Digits(time.minute(), 2);
    *FPos++ = ':';
    Digits(time.second(), 2);
    *FPos++ = '.';
    Digits(time.msec(), 3);
    *FPos++ = 'Z';
    *FPos++ = '"';
  }

  void AppendNumber(int AValue)
  {
    // The longest int, -2147483648, takes 11 characters.
    Room(16);
    FPos = std::to_chars(FPos, FEnd, AValue).ptr;
  }

  // Writes what is left; false when any write failed.
  bool Finish()
  {
    // There is no flush on destruction: without this call the last part of the document would be
    // lost.
    Flush();
    return FOk;
  }

private:
  static constexpr qsizetype BufferSize = 1 << 16;

  // Up to 32 bytes.
  void Room(qsizetype ALength)
  {
    // A flush empties the whole buffer, so a request of up to BufferSize bytes fits afterwards; a
    // larger one would run past FEnd.
    if (FEnd - FPos < ALength)
      Flush();
  }
  void Flush()
  {
    const qsizetype length = FPos - FBegin;
    // A short write counts as a failure. After one, nothing more is sent, but the position is
    // still reset, so callers can go on appending into valid memory.
    if (FOk && length > 0)
      FOk = FOut.write(FBegin, length) == length;
    FPos = FBegin;
  }
  // Checks no space: the caller must have called Room for these bytes, as AppendString does for a
  // whole piece.
  void Put(char AFirst, char ASecond)
  {
    *FPos++ = AFirst;
    *FPos++ = ASecond;
  }
  void Digits(int AValue, int ACount)
  {
    // Fills from the right and pads with zeros: 7 with a count of 3 gives "007". Digits beyond
    // ACount would be dropped from the front.
    for (int i = ACount - 1; i >= 0; --i, AValue /= 10)
      FPos[i] = char('0' + AValue % 10);
    FPos += ACount;
  }

  QIODevice &FOut;
  QByteArray FBuffer;
  char *FBegin;
  char *FPos;
  char *FEnd;
  bool FOk = true;
};

// The form the program writes, read without the general parser.
template <typename TChar> bool ParseCanonicalTime(const TChar *AText, qsizetype ALength, QDateTime &ATime)
{
  // A 'd' stands for any digit, every other character for itself. The 17 digits are collected
  // without the separators.
  static const char Pattern[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (ALength != 24)
    return false;
  int digits[17];
  int count = 0;
  for (int i = 0; i < 24; ++i) {
    // Unsigned first, so that a byte from 128 up does not turn into a negative char.
    const unsigned ch = static_cast<std::make_unsigned_t<TChar>>(AText[i]);
    if (Pattern[i] == 'd') {
      if (ch < '0' || ch > '9')
        return false;
      digits[count++] = int(ch - '0');
    } else if (ch != unsigned(Pattern[i])) {
      return false;
    }
  }
  // Takes ALength digits from AFirst on: for 2024-03-05T14:07:09.250Z the digits are
  // 20240305140709250, so number(4, 2) is 3 and number(14, 3) is 250.
  const auto number = [&](int AFirst, int ALength) {
    int value = 0;
    for (int i = AFirst; i < AFirst + ALength; ++i)
      value = value * 10 + digits[i];
    return value;
  };
  const QDate date(number(0, 4), number(4, 2), number(6, 2));
  const QTime time(number(8, 2), number(10, 2), number(12, 2), number(14, 3));
  // The pattern lets through days such as 2023-02-30; they fail here, and ATime is left as it was.
  if (!date.isValid() || !time.isValid())
    return false;
  ATime = QDateTime(date, time, Qt::UTC);
  return true;
}

// An ISO 8601 time; one with a zone is brought to UTC, which leaves the file's "Z" times as
// they are, so the clock time comes back unchanged.
bool ParseVisitTime(const QString &AText, QDateTime &ATime)
{
  if (ParseCanonicalTime(AText.utf16(), AText.size(), ATime))
    return true;
  const QDateTime parsed = QDateTime::fromString(AText, Qt::ISODateWithMs);
  if (!parsed.isValid())
    return false;
  // 2024-03-05T14:07:09+02:00 becomes 12:07:09. A text without a zone is local time to Qt, so it
  // is shifted by the local offset as well.
  const QDateTime utc = parsed.toUTC();
  ATime = QDateTime(utc.date(), utc.time(), Qt::UTC);
  return true;
}

// A strict JSON reader for the one shape of the file; members other than the four are skipped.
// The texts are made straight from the file's bytes, and names and times are read without texts
// as long as they hold no escapes.
class TReader {
public:
  // Holds pointers into AData and no copy, so the array must outlive the reader and stay
  // unchanged.
  explicit TReader(const QByteArray &AData) : FBegin(AData.constData()), FPos(FBegin), FEnd(FBegin + AData.size())
  {
    if (AData.startsWith(Utf8Bom))
      FPos += Utf8Bom.size();
  }

  bool ReadItems(const std::function<void(THistoryItem &AItem)> &AOnItem)
  {
    if (!Take('['))
      return false;
    if (!Take(']')) {
      // A comma must be followed by another item, so a trailing comma fails. Each round starts
      // with a fresh item, which lets AOnItem move the texts out.
      do {
        THistoryItem item;
        if (!ReadItem(item))
          return false;
        AOnItem(item);
      } while (Take(','));
      if (!Take(']'))
        return false;
    }
    // Only white space may follow the closing bracket.
    SkipSpace();
    return FPos == FEnd;
  }

  // Counted from the first byte of the data, byte-order mark included. It tells where reading
  // stopped, which can be past the cause: an item that lacks a member fails after its closing
  // brace.
  qsizetype Offset() const { return FPos - FBegin; }

private:
  enum class TMember { mUrl, mTitle, mVisitedAt, mVisitCount, mOther };

  void SkipSpace()
  {
    while (FPos < FEnd && (*FPos == ' ' || *FPos == '\t' || *FPos == '\n' || *FPos == '\r'))
      ++FPos;
  }

  bool Take(char AChar)
  {
    // The white space stays skipped even when the character is not there, so a caller can simply
    // try another one next.
    SkipSpace();
    if (FPos < FEnd && *FPos == AChar) {
      ++FPos;
      return true;
    }
    return false;
  }

  // A JSON string's bytes between its quotes, unchanged. Plain: without escapes and bytes from
  // 128 up, the bytes are the text.
  struct TRawString {
    const char *Text = nullptr;
    qsizetype Length = 0;
    bool Plain = true;
  };

  // False for a string that is not closed or holds a control character.
  bool ReadRaw(TRawString &ARaw)
  {
    if (!Take('"'))
      return false;
    // Text points into the file's bytes; nothing is copied until a caller asks for a QString.
    ARaw.Text = FPos;
    while (FPos < FEnd) {
      const unsigned char ch = static_cast<unsigned char>(*FPos);
      if (ch == '"') {
        ARaw.Length = FPos++ - ARaw.Text;
        return true;
      }
      if (ch < 0x20)
        return false;
      ++FPos;
      // The byte after a backslash is stepped over unchecked. Since the string is then not plain,
      // its readers pass it to Decode, which rejects unknown escapes.
      if (ch == '\\' || ch >= 0x80) {
        ARaw.Plain = false;
        if (ch == '\\' && FPos < FEnd)
          ++FPos; // an escaped quote does not end the string
      }
    }
    return false;
  }

  static bool TextOf(const TRawString &ARaw, QString &AText)
  {
    if (!ARaw.Plain)
      return Decode(ARaw.Text, ARaw.Length, AText);
    AText = QString::fromLatin1(ARaw.Text, ARaw.Length);
    return true;
  }

  // The text of a string's bytes with escapes and UTF-8; false for an escape JSON does not know.
  static bool Decode(const char *AText, qsizetype ALength, QString &AOut)
  {
    AOut.clear();
    // Enough for the whole result: no escape or UTF-8 sequence gives more UTF-16 units than it has
    // bytes.
    AOut.reserve(ALength);
    const char *pos = AText;
    const char *const end = AText + ALength;
    while (pos < end) {
      const char *run = pos;
      bool ascii = true;
      // Runs are cut only at backslashes, a byte that never occurs inside a multi-byte UTF-8
      // sequence, so no character is split.
      while (pos < end && *pos != '\\')
        ascii &= static_cast<unsigned char>(*pos++) < 0x80;
      if (ascii)
        AOut.append(QLatin1StringView(run, pos - run));
      else
        AOut.append(QString::fromUtf8(run, pos - run));
      if (pos == end)
        break;
      if (++pos == end)
        return false;
      switch (*pos++) {
      case '"': AOut += u'"'; break;
      case '\\': AOut += u'\\'; break;
      case '/': AOut += u'/'; break;
      case 'b': AOut += u'\b'; break;
      case 'f': AOut += u'\f'; break;
      case 'n': AOut += u'\n'; break;
      case 'r': AOut += u'\r'; break;
      case 't': AOut += u'\t'; break;
      case 'u': {
        unsigned code = 0;
        // All four characters must be hex digits: for "12G4" from_chars stops at the G, and the
        // string is rejected.
        if (end - pos < 4 || std::from_chars(pos, pos + 4, code, 16).ptr != pos + 4)
          return false;
        pos += 4;
        AOut += QChar(char16_t(code)); // surrogate halves pair up as they come
        break;
      }
      default:
        return false;
      }
    }
    return true;
  }

  bool ReadString(QString &AText)
  {
    TRawString raw;
    return ReadRaw(raw) && TextOf(raw, AText);
  }

  bool ReadMemberName(TMember &AMember)
  {
    TRawString raw;
    QString decoded;
    if (!ReadRaw(raw) || (!raw.Plain && !Decode(raw.Text, raw.Length, decoded)))
      return false;
    const auto is = [&](QLatin1StringView AName) {
      return raw.Plain ? QLatin1StringView(raw.Text, raw.Length) == AName : decoded == AName;
    };
    AMember = is(QLatin1StringView("url"))          ? TMember::mUrl
              : is(QLatin1StringView("title"))      ? TMember::mTitle
              : is(QLatin1StringView("visitedAt"))  ? TMember::mVisitedAt
              : is(QLatin1StringView("visitCount")) ? TMember::mVisitCount
                                                    : TMember::mOther;
    return true;
  }

  bool ReadVisitTime(QDateTime &ATime)
  {
    TRawString raw;
    if (!ReadRaw(raw))
      return false;
    if (raw.Plain && ParseCanonicalTime(raw.Text, raw.Length, ATime))
      return true;
    QString text;
    return TextOf(raw, text) && ParseVisitTime(text, ATime);
  }

  bool ReadItem(THistoryItem &AItem)
  {
    if (!Take('{'))
      return false;
    unsigned seen = 0;
    bool timeValid = false;
    // At least one member is expected, so an empty object fails here.
    do {
      TMember member = TMember::mOther;
      if (!ReadMemberName(member) || !Take(':'))
        return false;
      bool ok = false;
      switch (member) {
      case TMember::mUrl: ok = ReadString(AItem.URL); break;
      case TMember::mTitle: ok = ReadString(AItem.Title); break;
      case TMember::mVisitedAt: ok = ReadTimeMember(AItem.VisitedAt, timeValid); break;
      case TMember::mVisitCount: ok = ReadCount(AItem.VisitCount); break;
      case TMember::mOther: ok = SkipValue(0); break;
      }
      if (!ok)
        return false;
      // One bit per member, in the order of TMember. A repeated member sets the same bit again,
      // and its later value replaces the earlier one.
      seen |= 1u << int(member);
    } while (Take(','));
    // Bits 0 to 3 are the four needed members, so they must stay first in TMember. An item without
    // "visitedAt" gives 1 + 2 + 8 = 11, not 15, and fails.
    const unsigned required = 0xFu;
    return Take('}') && (seen & required) == required && timeValid;
  }

  // A "visitedAt" string that is not a time makes the item invalid, unless a later one is a time.
  bool ReadTimeMember(QDateTime &ATime, bool &AValid)
  {
    const char *before = FPos;
    if (ReadVisitTime(ATime)) {
      AValid = true;
      return true;
    }
    // The failed attempt may have moved past the string. Reading it again as plain text tells a
    // string that is no time, after which the item is read on, from something that is no string,
    // which fails at once.
    FPos = before;
    QString ignored;
    AValid = false;
    return ReadString(ignored);
  }

  // A JSON number as its text; false when the text is not one.
  bool ReadNumber(double &AValue)
  {
    SkipSpace();
    const char *start = FPos;
    const auto digits = [&]() {
      const char *first = FPos;
      while (FPos < FEnd && *FPos >= '0' && *FPos <= '9')
        ++FPos;
      return FPos > first;
    };
    if (FPos < FEnd && *FPos == '-')
      ++FPos;
    // Nothing but a fraction or an exponent may follow a leading zero: of "012" only the 0 is
    // taken, and the caller then fails on the 1.
    if (FPos < FEnd && *FPos == '0')
      ++FPos;
    else if (!digits())
      return false;
    if (FPos < FEnd && *FPos == '.' && (++FPos, !digits()))
      return false;
    if (FPos < FEnd && (*FPos == 'e' || *FPos == 'E')) {
      ++FPos;
      if (FPos < FEnd && (*FPos == '+' || *FPos == '-'))
        ++FPos;
      if (!digits())
        return false;
    }
    // from_chars does not depend on the locale, and it must end where the JSON grammar ended.
    return std::from_chars(start, FPos, AValue).ptr == FPos;
  }

  bool ReadCount(int &ACount)
  {
    double value = 0;
    // 3.0 and 1e2 are whole and pass, 3.5 does not. The range is checked before the cast, because
    // converting a double that does not fit into an int is undefined.
    if (!ReadNumber(value) || value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
      return false;
    ACount = int(value);
    return true;
  }

  bool SkipValue(int ADepth)
  {
    // Each nested value is a recursive call, so the limit keeps deeply nested input from using up
    // the stack.
    constexpr int MaxDepth = 64;
    SkipSpace();
    if (FPos == FEnd || ADepth > MaxDepth)
      return false;
    QString text;
    double number = 0;
    switch (*FPos) {
    case '"': {
      TRawString raw;
      // Skipped strings are still decoded when they are not plain, so a bad escape fails the
      // document even in a member nobody uses.
      return ReadRaw(raw) && (raw.Plain || Decode(raw.Text, raw.Length, text));
    }
    case '{':
    case '[': {
      const bool object = *FPos++ == '{';
      const char close = object ? '}' : ']';
      if (Take(close))
        return true;
      do {
        TMember name = TMember::mOther;
        if (object && (!ReadMemberName(name) || !Take(':')))
          return false;
        if (!SkipValue(ADepth + 1))
          return false;
      } while (Take(','));
      return Take(close);
    }
    default:
      // Only the beginning is compared: "trueX" passes here, and the X then fails where the caller
      // expects a comma or a closing bracket.
      for (const char *literal : {"true", "false", "null"}) {
        const qsizetype length = qstrlen(literal);
        if (FEnd - FPos >= length && qstrncmp(FPos, literal, length) == 0) {
          FPos += length;
          return true;
        }
      }
      return ReadNumber(number);
    }
  }

  const char *FBegin;
  const char *FPos;
  const char *FEnd;
};

} // namespace

bool Write(QIODevice &AOut, const QList<THistoryItem> &AItems)
{
  // A failed write does not end the loop; the remaining items are still formatted, and the result
  // comes from Finish. An empty list gives "[]" after the mark.
  TWriter out(AOut);
  out.Append(Utf8Bom.constData(), Utf8Bom.size());
  out.Append('[');
  for (qsizetype i = 0; i < AItems.size(); ++i) {
    const THistoryItem &item = AItems[i];
    if (i > 0)
      out.Append(',');
    out.Append("{\"url\":");
    out.AppendString(item.URL);
    out.Append(",\"title\":");
    out.AppendString(item.Title);
    out.Append(",\"visitedAt\":");
    out.AppendVisitTime(item.VisitedAt);
    out.Append(",\"visitCount\":");
    out.AppendNumber(item.VisitCount);
    out.Append('}');
  }
  out.Append(']');
  return out.Finish();
}

bool Parse(const QByteArray &AData, const std::function<void(THistoryItem &AItem)> &AOnItem, QString &AError)
{
  TReader reader(AData);
  if (reader.ReadItems(AOnItem))
    return true;
  // AError is touched only on failure; on success it keeps what it held.
  AError = u"not a history document at offset " + QString::number(reader.Offset());
  return false;
}

bool Parse(const QByteArray &AData, QList<THistoryItem> &AItems, QString &AError)
{
  AItems.clear();
  // Moving is allowed because ReadItems does not use an item again after handing it over.
  if (Parse(AData, [&](THistoryItem &AItem) { AItems.append(std::move(AItem)); }, AError))
    return true;
  AItems.clear();
  return false;
}

} // namespace HistoryJson
