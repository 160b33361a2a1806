/*
 * Turns a JSON value into text by its type, keeping "has no text form" (nullopt) apart from "is
 * empty" (an empty string).
 */
#include "app/uJsonText.h"

#include <QLocale>

std::optional<QString> JsonValueText(const QJsonValue &AValue)
{
  switch (AValue.type()) {
  case QJsonValue::String:
    return AValue.toString();
  case QJsonValue::Double:
    return QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
  case QJsonValue::Bool:
    return AValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  case QJsonValue::Object:
  case QJsonValue::Array:
    return std::nullopt;
  default:
    return QString();
  }
}
