/*
 * Collects an XML document line by line in one string and encodes it as UTF-8 when the bytes are
 * asked for. FOpen is a stack of the open element names: Open pushes, Close pops, and its size
 * sets the indent of the next line. Each Close therefore needs an Open before it.
 */
#include "app/uXmlWriter.h"

namespace {

enum class TPlace { Text, Attribute };

QString Escaped(const QString &AValue, TPlace APlace)
{
  QString result;
  result.reserve(AValue.size());
  for (QChar c : AValue) {
    const char16_t code = c.unicode();
    switch (code) {
    case u'&': result += u"&amp;"; break;
    case u'<': result += u"&lt;"; break;
    case u'>': result += u"&gt;"; break;
    case u'"': result += u"&quot;"; break;
    // AttributeList puts values in double quotes, so an apostrophe can stay as it is there.
    case u'\'': result += APlace == TPlace::Text ? QStringLiteral("&apos;") : QStringLiteral("'"); break;
    // A reader turns a literal CR into LF everywhere, and TAB and LF into blanks in attributes.
    case u'\r': result += u"&#13;"; break;
    case u'\t':
    case u'\n':
      if (APlace == TPlace::Attribute)
        result += code == u'\t' ? QStringLiteral("&#9;") : QStringLiteral("&#10;");
      else
        result += c;
      break;
    // Not characters XML 1.0 can hold, not even as a reference.
    case 0xFFFE:
    case 0xFFFF: break;
    default:
      // The remaining control characters are dropped. Surrogates pass one by one and so stay
      // paired.
      if (code >= 0x20)
        result += c;
    }
  }
  return result;
}

} // namespace

QString TXmlWriter::EscapedText(const QString &AText) { return Escaped(AText, TPlace::Text); }

QString TXmlWriter::EscapedAttribute(const QString &AValue) { return Escaped(AValue, TPlace::Attribute); }

void TXmlWriter::Declaration() { Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")); }

void TXmlWriter::Comment(const QString &AText) { Line(u"<!--" + AText + u"-->"); }

void TXmlWriter::Open(const QString &AName, const TAttributes &AAttributes)
{
  Line(u'<' + AName + AttributeList(AAttributes) + u'>');
  // Pushed after its own line is written, and popped in Close before the end tag, so both tags get
  // the same indent: 2 blanks for a child of the root, 4 for that child's children.
  FOpen.push_back(AName);
}

void TXmlWriter::Close()
{
  const QString name = FOpen.takeLast();
  Line(u"</" + name + u'>');
}

void TXmlWriter::Empty(const QString &AName, const TAttributes &AAttributes)
{
  Line(u'<' + AName + AttributeList(AAttributes) + u"/>");
}

void TXmlWriter::TextElement(const QString &AName, const QString &AText)
{
  if (AText.isEmpty())
    Empty(AName);
  else
    Line(u'<' + AName + u'>' + EscapedText(AText) + u"</" + AName + u'>');
}

QByteArray TXmlWriter::Bytes(bool AEndLastLine) const
{
  // The mark is there even for an empty document, which gets no line end.
  QByteArray result("\xEF\xBB\xBF");
  result += FText.toUtf8();
  if (AEndLastLine && !FText.isEmpty())
    result += "\r\n";
  return result;
}

void TXmlWriter::Line(const QString &AText)
{
  // The break goes before a new line, not after it, which leaves the end of the last line for
  // Bytes to decide.
  if (!FText.isEmpty())
    FText += u"\r\n";
  FText += QString(FOpen.size() * 2, u' ') + AText;
}

QString TXmlWriter::AttributeList(const TAttributes &AAttributes)
{
  QString result;
  // Each attribute brings its own leading blank, so an empty list adds nothing to the tag.
  for (const auto &[name, value] : AAttributes)
    result += u' ' + name + u"=\"" + EscapedAttribute(value) + u'"';
  return result;
}
