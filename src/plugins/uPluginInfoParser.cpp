/*
 * Turns the JSON text of a plugin's description into a filled TPlugin record. Parse checks the
 * document first, then takes the members one after another through Text and Integer, which both
 * rely on ValueText to reject a value without a text form. Such faults leave as TPluginError and
 * end the parse, whereas ReadIcon catches what DecodeIcon throws and lets the plugin go on without
 * a picture.
 */
#include "plugins/uPluginInfoParser.h"

#include "app/SegoeFonts.h"
#include "app/uJsonText.h"
#include "app/uLogger.h"
#include "favicons/uFaviconCache.h"
#include "plugins/uPlugin.h"
#include "plugins/uPluginError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace PluginInfoParser {

namespace {

// A value as text (JsonValueText); AName tells the member that cannot be read as one.
QString ValueText(const QJsonValue &AValue, const QString &AName)
{
  const std::optional<QString> text = JsonValueText(AValue);
  if (!text)
    throw TPluginError(u"Value '" + AName + u"' cannot be read as text");
  return *text;
}

QString Text(const QJsonObject &AObject, const QString &AName) { return ValueText(AObject.value(AName), AName); }

// A member's text as a decimal integer; AFallback when it is not one, 0 when absent.
qint32 Integer(const QJsonObject &AObject, const QString &AName, qint32 AFallback)
{
  // Absent and unusable differ: for showWidth, a missing member gives 0 (the window's default),
  // "350" gives 350, and "wide" or a number beyond 32 bits gives the fallback 400.
  if (!AObject.contains(AName))
    return 0;
  bool ok = false;
  const qint32 value = Text(AObject, AName).toInt(&ok, 10);
  return ok ? value : AFallback;
}

// The part after the last "." (all of it without one).
QString ShortName(const QString &AID) { return AID.mid(AID.lastIndexOf(u'.') + 1); }

QImage DecodeIcon(const QString &ABase64)
{
  // Strict decoding, because the default mode skips foreign characters and would turn a damaged
  // text into other bytes. Characters outside Latin-1 become "?", which is refused as well.
  const auto decoded = QByteArray::fromBase64Encoding(ABase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    throw TPluginError(QStringLiteral("the icon is no Base64 text"));
  QImage image;
  if (!image.loadFromData(*decoded, "PNG"))
    throw TPluginError(QStringLiteral("the icon is no PNG image"));
  return image.convertToFormat(QImage::Format_ARGB32);
}

void ReadIcon(const QJsonObject &AObject, TPlugin &APlugin)
{
  // Read outside the try below, so an icon value without a text form still fails the whole plugin.
  const QString icon = Text(AObject, QStringLiteral("icon"));
  if (icon.isEmpty()) {
    APlugin.Icon = DefaultIcon();
    return;
  }
  try {
    APlugin.Icon = DecodeIcon(icon);
  } catch (const TPluginError &error) {
    LogLine(u"PLUGIN | ICON LOAD FAILED | " + error.Message());
    // A null image, not the default one, which is kept for plugins that name no icon. It also
    // replaces a picture the record held before.
    APlugin.Icon = QImage();
  }
}

} // namespace

QImage DefaultIcon()
{
  // The renderer takes coverage from brightness, so the glyph is drawn white and then made black.
  QImage icon = TFaviconCache::RenderGlyph(IconFont::Glyph::Puzzle, IconFont::IconFontName(), 20, 24, Qt::white);
  // Keeps each pixel's alpha and zeroes its colour: white at alpha 128 becomes black at alpha 128.
  // Black has the same value in straight and premultiplied formats. The cast needs an image of 32
  // bits per pixel.
  for (int y = 0; y < icon.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(icon.scanLine(y));
    for (int x = 0; x < icon.width(); ++x)
      line[x] = qRgba(0, 0, 0, qAlpha(line[x]));
  }
  return icon;
}

void Parse(const QString &AText, TPlugin &APlugin)
{
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(AText.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    LogLine(QStringLiteral("PLUGIN | PARSER JSON | Invalid JSON"));
    // Cut to 100 characters so that a long text does not flood the log.
    LogLine(u"PLUGIN | Invalid JSON | " + AText.left(100));
    throw TPluginError(QStringLiteral("Invalid JSON"));
  }
  // An array at the top, such as [], parses without error but has no members to read.
  if (!document.isObject())
    throw TPluginError(QStringLiteral("Invalid JSON"));
  const QJsonObject object = document.object();
  TPluginInfo &info = APlugin.VersionInfo;

  info.PluginID = Text(object, QStringLiteral("id"));
  if (info.PluginID.isEmpty()) {
    LogLine(QStringLiteral("PLUGIN | PARSER JSON | Missing Plugin ID"));
    throw TPluginError(QStringLiteral("Missing Plugin ID"));
  }
  // "a.b.notes" gives "notes"; an identifier without a dot is its own name.
  info.PluginName = ShortName(info.PluginID);
  info.DisplayName = Text(object, QStringLiteral("name"));
  info.InstalledVersion = Text(object, QStringLiteral("version"));
  if (info.InstalledVersion.isEmpty()) {
    LogLine(QStringLiteral("PLUGIN | PARSER JSON | Missing Plugin Version"));
    throw TPluginError(QStringLiteral("Missing Plugin Version"));
  }
  info.Author = Text(object, QStringLiteral("author"));
  info.Description = Text(object, QStringLiteral("description"));
  info.APIVersion = Integer(object, QStringLiteral("apiVersion"), 0);
  info.LinkDescription = Text(object, QStringLiteral("link"));
  APlugin.ShowWidth = Integer(object, QStringLiteral("showWidth"), 400);

  const QJsonValue capabilities = object.value(QStringLiteral("capabilities"));
  // Undefined means that the key is missing; a JSON null passes here and is reported as no array.
  if (capabilities.isUndefined())
    throw TPluginError(QStringLiteral("Value 'capabilities' not found"));
  if (!capabilities.isArray())
    throw TPluginError(QStringLiteral("Value 'capabilities' is not an array"));
  // Emptied first, so that parsing into a used record does not add to its old list. An empty array
  // is accepted.
  APlugin.Capabilities.clear();
  const QJsonArray items = capabilities.toArray();
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString name = ValueText(items.at(i), QStringLiteral("capabilities"));
    APlugin.Capabilities << name;
    LogLine(u"PLUGIN | CAPABILITY | " + name);
  }
  ReadIcon(object, APlugin);
}

} // namespace PluginInfoParser
