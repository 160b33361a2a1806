#include "favorites/uFavoritesXmlStore.h"

#include "app/uSharedFile.h"

#include <QXmlStreamReader>

#include <functional>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray LineEnd("\r\n");

QByteArray Escaped(const QString &AValue)
{
  QString text = AValue;
  text.replace(u'&', QLatin1String("&amp;"))
      .replace(u'<', QLatin1String("&lt;"))
      .replace(u'>', QLatin1String("&gt;"))
      .replace(u'"', QLatin1String("&quot;"));
  return text.toUtf8();
}

void AppendAttribute(QByteArray &AOut, const char *AName, const QString &AValue)
{
  AOut.append(' ').append(AName).append("=\"").append(Escaped(AValue)).append('"');
}

void AppendItem(QByteArray &AOut, const TFavoriteItem &AItem, int ADepth)
{
  const QByteArray indent(ADepth * 2, ' ');
  AOut.append(LineEnd).append(indent).append("<item");
  AppendAttribute(AOut, "id", QString::number(AItem.ID));
  AppendAttribute(AOut, "type", AItem.IsFolder() ? QStringLiteral("folder") : QStringLiteral("link"));
  AppendAttribute(AOut, "title", AItem.Title);
  if (AItem.IsLink()) {
    AppendAttribute(AOut, "url", AItem.URL);
    AppendAttribute(AOut, "bank", QString::number(AItem.Bank));
  }
  if (AItem.Children.empty()) {
    AOut.append("/>");
    return;
  }
  AOut.append('>');
  for (const auto &child : AItem.Children)
    AppendItem(AOut, *child, ADepth + 1);
  AOut.append(LineEnd).append(indent).append("</item>");
}

void AppendArea(QByteArray &AOut, const char *AID, const QString &ATitle, const TFavoriteItemList &AItems)
{
  AOut.append(LineEnd).append("  <area");
  AppendAttribute(AOut, "id", QString::fromLatin1(AID));
  AppendAttribute(AOut, "title", ATitle);
  if (AItems.empty()) {
    AOut.append("/>");
    return;
  }
  AOut.append('>');
  for (const auto &item : AItems)
    AppendItem(AOut, *item, 2);
  AOut.append(LineEnd).append("  </area>");
}

// Levels of items a file may nest (top-level items are level 1): the reader recurses once a level.
constexpr int MaxItemLevels = 64;

// Reads child elements of the current element; those for which AAccept is true are handed to
// ARead, the others skipped.
template <typename TAccept, typename TRead>
void ReadChildren(QXmlStreamReader &AXml, TAccept AAccept, TRead ARead)
{
  while (AXml.readNextStartElement()) {
    if (AAccept(AXml.name()))
      ARead();
    else
      AXml.skipCurrentElement();
  }
}

} // namespace

QByteArray TFavoritesXmlStore::Document(const TFavoriteItemList &ABarItems, const TFavoriteItemList &AListItems)
{
  QByteArray out = Utf8Bom;
  out.append(R"(<?xml version="1.0" encoding="utf-8"?>)");
  out.append(LineEnd).append(R"(<favorites version="1.0">)");
  AppendArea(out, "bar", QStringLiteral("Oblíbené"), ABarItems);
  AppendArea(out, "list", QStringLiteral("Další oblíbené"), AListItems);
  out.append(LineEnd).append("</favorites>");
  return out;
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
  // Only the five predefined entities are decoded; a character reference stays as written.
  AData.replace("&#", "&amp;#");

  std::function<std::unique_ptr<TFavoriteItem>(QXmlStreamReader &, int)> readItem;
  readItem = [this, &readItem](QXmlStreamReader &AXml, int ALevel) {
    auto item = std::make_unique<TFavoriteItem>();
    const QXmlStreamAttributes attributes = AXml.attributes();
    bool numeric = false;
    const int id = attributes.value(QLatin1String("id")).toInt(&numeric);
    item->ID = numeric && id != 0 ? id : FMaxID + 1;
    FMaxID = std::max(FMaxID, item->ID);
    if (attributes.value(QLatin1String("type")).compare(u"folder", Qt::CaseInsensitive) == 0)
      item->ItemType = TFavoriteItemType::fitFolder;
    item->Title = attributes.value(QLatin1String("title")).toString();
    if (item->IsFolder()) {
      ReadChildren(
          AXml, [](QStringView AName) { return AName.compare(u"item", Qt::CaseInsensitive) == 0; },
          [&]() {
            if (ALevel < MaxItemLevels)
              item->Children.push_back(readItem(AXml, ALevel + 1));
            else
              AXml.raiseError(QStringLiteral("folders nested deeper than %1 levels").arg(MaxItemLevels));
          });
    } else {
      item->URL = attributes.value(QLatin1String("url")).toString();
      item->Bank = quint8(attributes.value(QLatin1String("bank")).toInt()); // only the low 8 bits count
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
