#include "history/uHistoryJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace HistoryJson {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

void AppendString(QByteArray &AOut, const QString &AText)
{
  static const char Hex[] = "0123456789ABCDEF";
  AOut.append('"');
  for (const QChar ch : AText) {
    const char16_t code = ch.unicode();
    switch (code) {
    case u'"': AOut.append("\\\""); break;
    case u'\\': AOut.append("\\\\"); break;
    case 8: AOut.append("\\b"); break;
    case 9: AOut.append("\\t"); break;
    case 10: AOut.append("\\n"); break;
    case 12: AOut.append("\\f"); break;
    case 13: AOut.append("\\r"); break;
    default:
      if (code < 32 || code >= 128) {
        const char escape[] = {'\\', 'u', Hex[(code >> 12) & 0xF], Hex[(code >> 8) & 0xF],
                               Hex[(code >> 4) & 0xF], Hex[code & 0xF]};
        AOut.append(escape, sizeof escape);
      } else {
        AOut.append(char(code));
      }
    }
  }
  AOut.append('"');
}

// "yyyy-mm-ddThh:nn:ss.zzzZ": the local clock time with a Z after it, as the file has always held it.
void AppendVisitTime(QByteArray &AOut, const QDateTime &ATime)
{
  const QDate date = ATime.date();
  const QTime time = ATime.time();
  char text[32];
  const int length = std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02d:%02d:%02d.%03dZ\"", date.year(),
                                   date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
  AOut.append(text, length);
}

// The form the program writes, read without the general parser.
bool ParseCanonicalTime(QStringView AText, QDateTime &ATime)
{
  static const char Pattern[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (AText.size() != 24)
    return false;
  int digits[17];
  int count = 0;
  for (int i = 0; i < 24; ++i) {
    const char16_t ch = AText[i].unicode();
    if (Pattern[i] == 'd') {
      if (ch < u'0' || ch > u'9')
        return false;
      digits[count++] = ch - u'0';
    } else if (ch != char16_t(Pattern[i])) {
      return false;
    }
  }
  const auto number = [&](int AFirst, int ALength) {
    int value = 0;
    for (int i = AFirst; i < AFirst + ALength; ++i)
      value = value * 10 + digits[i];
    return value;
  };
  const QDate date(number(0, 4), number(4, 2), number(6, 2));
  const QTime time(number(8, 2), number(10, 2), number(12, 2), number(14, 3));
  if (!date.isValid() || !time.isValid())
    return false;
  ATime = QDateTime(date, time, Qt::UTC);
  return true;
}

// An ISO 8601 time; one with a zone is brought to UTC, which leaves the file's "Z" times as
// they are, so the clock time comes back unchanged.
bool ParseVisitTime(const QString &AText, QDateTime &ATime)
{
  if (ParseCanonicalTime(AText, ATime))
    return true;
  const QDateTime parsed = QDateTime::fromString(AText, Qt::ISODateWithMs);
  if (!parsed.isValid())
    return false;
  const QDateTime utc = parsed.toUTC();
  ATime = QDateTime(utc.date(), utc.time(), Qt::UTC);
  return true;
}

// A strict JSON reader for the one shape of the file; members other than the four are skipped.
class TReader {
public:
  explicit TReader(const QByteArray &AData) : FBegin(AData.constData()), FPos(FBegin), FEnd(FBegin + AData.size())
  {
    if (AData.startsWith(Utf8Bom))
      FPos += Utf8Bom.size();
  }

  bool ReadItems(QList<THistoryItem> &AItems)
  {
    if (!Take('['))
      return false;
    if (!Take(']')) {
      do {
        THistoryItem item;
        if (!ReadItem(item))
          return false;
        AItems.append(item);
      } while (Take(','));
      if (!Take(']'))
        return false;
    }
    SkipSpace();
    return FPos == FEnd;
  }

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
    SkipSpace();
    if (FPos < FEnd && *FPos == AChar) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool ReadItem(THistoryItem &AItem)
  {
    if (!Take('{'))
      return false;
    unsigned seen = 0;
    QString visitedAt;
    do {
      QString name;
      if (!ReadString(name) || !Take(':'))
        return false;
      const TMember member = name == u"url"          ? TMember::mUrl
                             : name == u"title"      ? TMember::mTitle
                             : name == u"visitedAt"  ? TMember::mVisitedAt
                             : name == u"visitCount" ? TMember::mVisitCount
                                                     : TMember::mOther;
      bool ok = false;
      switch (member) {
      case TMember::mUrl: ok = ReadString(AItem.URL); break;
      case TMember::mTitle: ok = ReadString(AItem.Title); break;
      case TMember::mVisitedAt: ok = ReadString(visitedAt); break;
      case TMember::mVisitCount: ok = ReadCount(AItem.VisitCount); break;
      case TMember::mOther: ok = SkipValue(0); break;
      }
      if (!ok)
        return false;
      seen |= 1u << int(member);
    } while (Take(','));
    const unsigned required = 0xFu;
    return Take('}') && (seen & required) == required && ParseVisitTime(visitedAt, AItem.VisitedAt);
  }

  bool ReadString(QString &AText)
  {
    if (!Take('"'))
      return false;
    AText.clear();
    const char *run = FPos;
    while (FPos < FEnd) {
      const unsigned char ch = static_cast<unsigned char>(*FPos);
      if (ch == '"') {
        AText += QString::fromUtf8(run, FPos - run);
        ++FPos;
        return true;
      }
      if (ch < 0x20)
        return false;
      if (ch != '\\') {
        ++FPos;
        continue;
      }
      AText += QString::fromUtf8(run, FPos - run);
      if (++FPos == FEnd)
        return false;
      switch (*FPos++) {
      case '"': AText += u'"'; break;
      case '\\': AText += u'\\'; break;
      case '/': AText += u'/'; break;
      case 'b': AText += u'\b'; break;
      case 'f': AText += u'\f'; break;
      case 'n': AText += u'\n'; break;
      case 'r': AText += u'\r'; break;
      case 't': AText += u'\t'; break;
      case 'u': {
        unsigned code = 0;
        if (FEnd - FPos < 4 || std::from_chars(FPos, FPos + 4, code, 16).ptr != FPos + 4)
          return false;
        FPos += 4;
        AText += QChar(char16_t(code)); // surrogate halves pair up as they come
        break;
      }
      default:
        return false;
      }
      run = FPos;
    }
    return false;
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
    return std::from_chars(start, FPos, AValue).ptr == FPos;
  }

  bool ReadCount(int &ACount)
  {
    double value = 0;
    if (!ReadNumber(value) || value != std::trunc(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
      return false;
    ACount = int(value);
    return true;
  }

  bool SkipValue(int ADepth)
  {
    constexpr int MaxDepth = 64;
    SkipSpace();
    if (FPos == FEnd || ADepth > MaxDepth)
      return false;
    QString text;
    double number = 0;
    switch (*FPos) {
    case '"': return ReadString(text);
    case '{':
    case '[': {
      const bool object = *FPos++ == '{';
      const char close = object ? '}' : ']';
      if (Take(close))
        return true;
      do {
        if (object && (!ReadString(text) || !Take(':')))
          return false;
        if (!SkipValue(ADepth + 1))
          return false;
      } while (Take(','));
      return Take(close);
    }
    default:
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

QByteArray Document(const QList<THistoryItem> &AItems)
{
  QByteArray out;
  out.reserve(AItems.size() * 160 + 16);
  out.append(Utf8Bom);
  out.append('[');
  for (qsizetype i = 0; i < AItems.size(); ++i) {
    const THistoryItem &item = AItems[i];
    if (i > 0)
      out.append(',');
    out.append("{\"url\":");
    AppendString(out, item.URL);
    out.append(",\"title\":");
    AppendString(out, item.Title);
    out.append(",\"visitedAt\":");
    AppendVisitTime(out, item.VisitedAt);
    out.append(",\"visitCount\":");
    out.append(QByteArray::number(item.VisitCount));
    out.append('}');
  }
  out.append(']');
  return out;
}

bool Parse(const QByteArray &AData, QList<THistoryItem> &AItems, QString &AError)
{
  AItems.clear();
  TReader reader(AData);
  if (reader.ReadItems(AItems))
    return true;
  AError = u"not a history document at offset " + QString::number(reader.Offset());
  AItems.clear();
  return false;
}

} // namespace HistoryJson
