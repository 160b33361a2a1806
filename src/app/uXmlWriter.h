#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writes an XML document one node a line: UTF-8 with a byte-order mark, CR LF between lines, two
// blanks of indent for each open element. Element names and comments are the caller's own and
// are written as given; text and attribute values may come from users or pages and are written so
// that any of them reads back: characters XML cannot carry at all are left out, those it would
// change on reading are written as character references.
class TXmlWriter {
public:
  using TAttributes = QList<QPair<QString, QString>>;

  void Declaration();
  void Comment(const QString &AText);
  void Open(const QString &AName, const TAttributes &AAttributes = {});
  void Close();
  // An element without children: an empty-element tag.
  void Empty(const QString &AName, const TAttributes &AAttributes = {});
  // An element with text on one line; an empty-element tag when the text is empty.
  void TextElement(const QString &AName, const QString &AText);

  // The document so far; AEndLastLine puts a CR LF after the last line as well.
  QByteArray Bytes(bool AEndLastLine) const;

  static QString EscapedText(const QString &AText);
  static QString EscapedAttribute(const QString &AValue);

private:
  void Line(const QString &AText);
  static QString AttributeList(const TAttributes &AAttributes);

  QString FText;
  QStringList FOpen;
};
