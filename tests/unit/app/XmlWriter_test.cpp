/*
 * Checks how TXmlWriter escapes and lays out a document. Escaping is compared with literal
 * strings, then whole documents are read back through QXmlStreamReader, so the writer is held to
 * what a parser returns as well as to what it emits. The last test pins the exact bytes, including
 * byte order mark, indentation and line ends.
 */
#include "app/uXmlWriter.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// What a reader gets back of a value: the characters XML cannot hold at all are gone.
QString Readable(const QString &AValue)
{
  // Works on UTF-16 units, so both halves of a surrogate pair pass and characters beyond U+FFFF
  // survive.
  QString result;
  for (QChar c : AValue)
    if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && c.unicode() != 0xFFFE &&
        c.unicode() != 0xFFFF)
      result += c;
  return result;
}

// The attribute "v" and the text of the root element of a document holding AValue in both.
QPair<QString, QString> ReadBack(const QString &AValue)
{
  TXmlWriter writer;
  writer.Declaration();
  writer.Open(QStringLiteral("root"), {{QStringLiteral("v"), AValue}});
  writer.TextElement(QStringLiteral("t"), AValue);
  writer.Close();
  QXmlStreamReader reader(writer.Bytes(true));
  QString attribute, text;
  // readElementText() moves the reader to the end tag of "t". A parse error also ends the loop,
  // which is why hasError() is checked afterwards.
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (reader.name() == u"root")
      attribute = reader.attributes().value(QStringLiteral("v")).toString();
    else
      text = reader.readElementText();
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return {attribute, text};
}

} // namespace

TEST(XmlWriter, EscapesForTextAndAttributes)
{
  struct TCase {
    QString Value;
    QString Text;
    QString Attribute;
  };
  // A parser turns a raw tab or line feed in an attribute into a blank, and a raw carriage return
  // in text into a line feed, so those are written as character references: "a\r\nb\r" as text
  // becomes "a&#13;\nb&#13;". The explicit length 8 is needed because that string contains U+0000,
  // which would otherwise end it.
  const TCase cases[] = {
      {QStringLiteral("a&b<c>d"), QStringLiteral("a&amp;b&lt;c&gt;d"), QStringLiteral("a&amp;b&lt;c&gt;d")},
      {QStringLiteral("\"q\" 'a'"), QStringLiteral("&quot;q&quot; &apos;a&apos;"), QStringLiteral("&quot;q&quot; 'a'")},
      {QStringLiteral("a\tb\nc"), QStringLiteral("a\tb\nc"), QStringLiteral("a&#9;b&#10;c")},
      {QStringLiteral("a\r\nb\r"), QStringLiteral("a&#13;\nb&#13;"), QStringLiteral("a&#13;&#10;b&#13;")},
      {QString::fromUtf16(u"\u0001x\u0000y\u001Fz\u000B\u000C", 8), QStringLiteral("xyz"), QStringLiteral("xyz")},
      {QString::fromUtf16(u"x\uFFFEy\uFFFFz"), QStringLiteral("xyz"), QStringLiteral("xyz")},
      {QString::fromUtf16(u"Čeština \U0001F600 \u007F\u0085\uFFFD"), QString::fromUtf16(u"Čeština \U0001F600 \u007F\u0085\uFFFD"),
       QString::fromUtf16(u"Čeština \U0001F600 \u007F\u0085\uFFFD")},
      {QString(), QString(), QString()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Value.toStdString());
    EXPECT_EQ(TXmlWriter::EscapedText(c.Value), c.Text);
    EXPECT_EQ(TXmlWriter::EscapedAttribute(c.Value), c.Attribute);
  }
}

TEST(XmlWriter, EveryCharacterAReaderCanHoldReadsBackInTextAndAttributes)
{
  // All 32 codes below 0x20 in one string; after reading back, tab, line feed and carriage return
  // must be left.
  QString everyControl;
  for (char16_t code = 0; code < 0x20; ++code)
    everyControl += QChar(code);
  const QString values[] = {
      everyControl,
      QString::fromUtf16(u"title\u0001 with\ttab\nand\r\nline ends\r"),
      QStringLiteral("  leading and trailing blanks  "),
      QString::fromUtf16(u"<!-- not a comment --> &amp; &#9; ]]> \uFFFE\uFFFF"),
      QStringLiteral("\n\n\t"),
  };
  for (const QString &value : values) {
    SCOPED_TRACE(value.toStdString());
    const auto [attribute, text] = ReadBack(value);
    EXPECT_EQ(attribute, Readable(value));
    EXPECT_EQ(text, Readable(value));
  }
}

TEST(XmlWriter, OneNodeALineIndentedByTheOpenElements)
{
  TXmlWriter writer;
  writer.Declaration();
  writer.Comment(QStringLiteral(" note "));
  writer.Open(QStringLiteral("a"), {{QStringLiteral("x"), QStringLiteral("1")}, {QStringLiteral("y"), QString()}});
  writer.Open(QStringLiteral("b"));
  writer.Empty(QStringLiteral("c"), {{QStringLiteral("z"), QStringLiteral("<")}});
  writer.TextElement(QStringLiteral("d"), QString());
  writer.TextElement(QStringLiteral("e"), QStringLiteral("&"));
  writer.Close();
  writer.Close();
  // Two blanks per open element. An element with empty text collapses to "<d/>", while an empty
  // attribute value is still written.
  const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                          "<!-- note -->\r\n"
                          "<a x=\"1\" y=\"\">\r\n"
                          "  <b>\r\n"
                          "    <c z=\"&lt;\"/>\r\n"
                          "    <d/>\r\n"
                          "    <e>&amp;</e>\r\n"
                          "  </b>\r\n"
                          "</a>";
  // The flag only decides whether a final line end follows the root element; the byte order mark
  // is there either way.
  EXPECT_EQ(writer.Bytes(false), "\xEF\xBB\xBF" + body);
  EXPECT_EQ(writer.Bytes(true), "\xEF\xBB\xBF" + body + "\r\n");
}
