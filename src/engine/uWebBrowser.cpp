#include "engine/uWebBrowser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

QString ScriptResultJson(const QVariant &AValue)
{
  if (!AValue.isValid() || AValue.isNull())
    return QStringLiteral("null");
  // A one-element array is the writer's way to a lone value: "[value]" without its brackets.
  const QByteArray array =
      QJsonDocument(QJsonArray{QJsonValue::fromVariant(AValue)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}
