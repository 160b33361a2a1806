/*
 * Turns the bar and list trees of favorites into XML and reads them back. Writing descends from
 * Document through one area element for each tree to a recursive item writer. Reading goes from
 * Load, which fetches the bytes, to Parse, which first rewrites character references, then streams
 * through the elements and builds the trees recursively. Parse fills local lists and hands them
 * over only after the whole document was read without a fault. FMaxID is reset for each load and
 * supplies identifiers to items that bring none of their own.
 */
#include "favorites/uFavoritesXmlStore.h"

#include "app/uSharedFile.h"
#include "app/uXmlWriter.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace {

TXmlWriter::TAttributes ItemAttributes(const TFavoriteItem &AItem)
{
  TXmlWriter::TAttributes attributes{
      {QStringLiteral("id"), QString::number(AItem.ID)},
      {QStringLiteral("type"), AItem.IsFolder() ? QStringLiteral("folder") : QStringLiteral("link")},
      {QStringLiteral("title"), AItem.Title}};
  // A folder carries neither address nor bank, and Parse does not look for them on one.
  if (AItem.IsLink())
    attributes.append({{QStringLiteral("url"), AItem.URL}, {QStringLiteral("bank"), QString::number(AItem.Bank)}});
  return attributes;
}

void WriteItem(TXmlWriter &AXml, const TFavoriteItem &AItem)
{
  // An empty folder is written as an empty element just like a link; the type attribute tells them
  // apart on reading.
  if (AItem.Children.empty()) {
    AXml.Empty(QStringLiteral("item"), ItemAttributes(AItem));
    return;
  }
  AXml.Open(QStringLiteral("item"), ItemAttributes(AItem));
  for (const auto &child : AItem.Children)
    WriteItem(AXml, *child);
  AXml.Close();
}

void WriteArea(TXmlWriter &AXml, const QString &AID, const QString &ATitle, const TFavoriteItemList &AItems)
{
  const TXmlWriter::TAttributes attributes{{QStringLiteral("id"), AID}, {QStringLiteral("title"), ATitle}};
  if (AItems.empty()) {
    AXml.Empty(QStringLiteral("area"), attributes);
    return;
  }
  AXml.Open(QStringLiteral("area"), attributes);
  for (const auto &item : AItems)
    WriteItem(AXml, *item);
  AXml.Close();
}

// Only the five predefined entities are decoded; a character reference stays as written, except
// those the writer makes of TAB, LF and CR, which would otherwise not survive in an attribute.
QByteArray WithLiteralReferences(const QByteArray &AData)
{
  static const QByteArray Decoded[] = {"&#9;", "&#10;", "&#13;"};
  QByteArray result;
  result.reserve(AData.size());
  qsizetype from = 0;
  // Each "&#" that does not begin one of the kept references gets its ampersand escaped: "&#65;"
  // becomes "&amp;#65;", which the reader turns back into the text "&#65;". "&#10;" passes
  // unchanged and is decoded to LF. The semicolon is part of the comparison, so "&#90;" is not
  // taken for "&#9;".
  for (qsizetype at = AData.indexOf("&#"); at >= 0; at = AData.indexOf("&#", at + 2)) {
    result += AData.mid(from, at - from);
    from = at;
    const QByteArrayView rest = QByteArrayView(AData).sliced(at);
    if (std::none_of(std::begin(Decoded), std::end(Decoded), [&](const QByteArray &A) { return rest.startsWith(A); })) {
      result += "&amp;";
      from = at + 1;
    }
  }
  result += AData.mid(from);
  return result;
}

// Levels of items a file may nest (top-level items are level 1): the reader recurses once a level.
constexpr int MaxItemLevels = 64;

// Reads child elements of the current element; those for which AAccept is true are handed to
// ARead, the others skipped.
template <typename TAccept, typename TRead>
void ReadChildren(QXmlStreamReader &AXml, TAccept AAccept, TRead ARead)
{
  // The loop ends at the end tag of the current element, so ARead must consume its element up to
  // and including its own end tag. Stopping earlier would make the loop take that tag for the
  // parent's end.
  while (AXml.readNextStartElement()) {
    if (AAccept(AXml.name()))
      ARead();
    else
      AXml.skipCurrentElement();
  }
}

} // namespace

// Both areas are written even when their lists are empty.
QByteArray TFavoritesXmlStore::Document(const TFavoriteItemList &ABarItems, const TFavoriteItemList &AListItems)
{
  TXmlWriter xml;
  xml.Declaration();
  xml.Open(QStringLiteral("favorites"), {{QStringLiteral("version"), QStringLiteral("1.0")}});
  WriteArea(xml, QStringLiteral("bar"), QStringLiteral("Oblíbené"), ABarItems);
  WriteArea(xml, QStringLiteral("list"), QStringLiteral("Další oblíbené"), AListItems);
  xml.Close();
  return xml.Bytes(false);
}

bool TFavoritesXmlStore::Load(const QString &AFileName, TFavoriteItemList &ABarItems,
                              TFavoriteItemList &AListItems, QString *AError)
{
  QByteArray data;
  QString error;
  if (ReadWholeFile(AFileName, data, error) == TFileReadResult::frrRead)
    return Parse(data, ABarItems, AListItems, AError);
  FMaxID = 0;
  ABarItems.clear();
  AListItems.clear();
  if (AError)
    *AError = error;
  return false;
}

bool TFavoritesXmlStore::Parse(QByteArray AData, TFavoriteItemList &ABarItems, TFavoriteItemList &AListItems,
                               QString *AError)
{
  FMaxID = 0;
  ABarItems.clear();
  AListItems.clear();
  AData = WithLiteralReferences(AData);

  // Declared before it is assigned so that the lambda can call itself through the captured
  // reference.
  std::function<std::unique_ptr<TFavoriteItem>(QXmlStreamReader &, int)> readItem;
  readItem = [this, &readItem](QXmlStreamReader &AXml, int ALevel) {
    auto item = std::make_unique<TFavoriteItem>();
    const QXmlStreamAttributes attributes = AXml.attributes();
    bool numeric = false;
    const int id = attributes.value(QLatin1String("id")).toInt(&numeric);
    // A missing, unreadable or zero identifier is replaced by one above the highest seen so far:
    // after an item with 5, the next one without an identifier gets 6. A folder takes its
    // identifier before its children are read.
    item->ID = numeric && id != 0 ? id : FMaxID + 1;
    FMaxID = std::max(FMaxID, item->ID);
    if (attributes.value(QLatin1String("type")).compare(u"folder", Qt::CaseInsensitive) == 0)
      item->ItemType = TFavoriteItemType::fitFolder;
    item->Title = attributes.value(QLatin1String("title")).toString();
    if (item->IsFolder()) {
      ReadChildren(
          AXml, [](QStringView AName) { return AName.compare(u"item", Qt::CaseInsensitive) == 0; },
          [&]() {
            // An item at level 64 is still read, but an item inside it raises an error. That ends
            // the enclosing loops too, and Parse then fails as a whole.
            if (ALevel < MaxItemLevels)
              item->Children.push_back(readItem(AXml, ALevel + 1));
            else
              AXml.raiseError(QStringLiteral("folders nested deeper than %1 levels").arg(MaxItemLevels));
          });
    } else {
      item->URL = attributes.value(QLatin1String("url")).toString();
      // Text that is no number gives bank 0, and 257 gives 1.
      item->Bank = quint8(attributes.value(QLatin1String("bank")).toInt()); // only the low 8 bits count
      // Moves past the link's end tag, as the loop in ReadChildren needs.
      AXml.skipCurrentElement();
    }
    return item;
  };

  TFavoriteItemList bar, list;
  QXmlStreamReader xml(AData);
  const bool isFavorites = xml.readNextStartElement() && xml.name() == u"favorites";
  if (isFavorites) {
    ReadChildren(
        xml, [](QStringView AName) { return AName == u"area"; },
        [&]() {
          const QStringView id = xml.attributes().value(QLatin1String("id"));
          // An area with another identifier is skipped without an error; areas that repeat an
          // identifier add to the same list.
          TFavoriteItemList *target = id.compare(u"bar", Qt::CaseInsensitive) == 0    ? &bar
                                      : id.compare(u"list", Qt::CaseInsensitive) == 0 ? &list
                                                                                      : nullptr;
          if (!target) {
            xml.skipCurrentElement();
            return;
          }
          ReadChildren(
              xml, [](QStringView AName) { return AName == u"item"; },
              [&]() { target->push_back(readItem(xml, 1)); });
        });
  }
  // Read to the end, so that a fault anywhere in the file counts.
  while (!xml.atEnd() && !xml.hasError())
    xml.readNext();
  // Checked before the root name, so a malformed file reports its XML error with the line rather
  // than the general message.
  if (xml.hasError()) {
    if (AError)
      *AError = xml.errorString() + u" at line " + QString::number(xml.lineNumber());
    return false;
  }
  if (!isFavorites) {
    if (AError)
      *AError = QStringLiteral("not a favorites document");
    return false;
  }
  ABarItems = std::move(bar);
  AListItems = std::move(list);
  return true;
}
