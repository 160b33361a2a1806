/*
 * Reads the server's JSON settings into plain members and picks the runtime faults that fit a
 * version. Load checks types as it goes and stops at the first mismatch, so after false the
 * members may be partly filled and are not to be used. It appends to its lists, so every load
 * needs a fresh object.
 */
#include "uMakerConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// A member that must be text when present.
bool ReadText(const QJsonObject &AObject, const char *AKey, QString &AValue, QString &AError)
{
  const QJsonValue value = AObject.value(QLatin1String(AKey));
  // An absent member leaves AValue as it was. A null is present without being a string, so it is
  // refused below.
  if (value.isUndefined())
    return true;
  if (!value.isString()) {
    AError = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(AKey));
    return false;
  }
  AValue = value.toString();
  return true;
}
} // namespace

bool TMakerConfig::Load(const QString &AFileName, QString &AError)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AError = AFileName + u": " + file.errorString();
    return false;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
  // Catches broken JSON as well as valid JSON with another root, such as an array; in the second
  // case there is no parse error and the fixed text is used.
  if (!document.isObject()) {
    AError =
        AFileName + u": " + (parseError.error ? parseError.errorString() : QStringLiteral("not an object"));
    return false;
  }
  const QJsonObject root = document.object();
  if (!ReadText(root, "currentVersion", CurrentVersion, AError))
    return false;

  const QJsonValue runtimeErrors = root.value(QStringLiteral("runtimeErrors"));
  // Absence is allowed: toArray then gives an empty array and the loop does not run.
  if (!runtimeErrors.isUndefined() && !runtimeErrors.isArray()) {
    AError = QStringLiteral("\"runtimeErrors\" is not an array");
    return false;
  }
  for (const QJsonValue &value : runtimeErrors.toArray()) {
    if (!value.isObject()) {
      AError = QStringLiteral("a runtime error that is not an object");
      return false;
    }
    const QJsonObject item = value.toObject();
    TRuntimeError error;
    if (!ReadText(item, "runtime", error.Runtime, AError) || !ReadText(item, "title", error.Title, AError) ||
        !ReadText(item, "description", error.Description, AError) ||
        !ReadText(item, "solution", error.Solution, AError))
      return false;
    RuntimeErrors.append(error);
  }

  const QJsonValue plugins = root.value(QStringLiteral("plugins"));
  // An empty array still counts as present, so HasPlugins can be true while Plugins is empty.
  HasPlugins = !plugins.isUndefined();
  if (HasPlugins && !plugins.isArray()) {
    AError = QStringLiteral("\"plugins\" is not an array");
    return false;
  }
  for (const QJsonValue &value : plugins.toArray()) {
    if (!value.isObject()) {
      AError = QStringLiteral("a plugin that is not an object");
      return false;
    }
    const QJsonObject item = value.toObject();
    TOfferedPlugin plugin;
    if (!ReadText(item, "pluginID", plugin.PluginID, AError) ||
        !ReadText(item, "pluginName", plugin.PluginName, AError) ||
        !ReadText(item, "displayName", plugin.DisplayName, AError) ||
        !ReadText(item, "author", plugin.Author, AError) ||
        !ReadText(item, "description", plugin.Description, AError) ||
        !ReadText(item, "version", plugin.Version, AError) ||
        !ReadText(item, "package", plugin.Package, AError))
      return false;
    // ReadText lets a missing member pass as an empty text, so the two required ones are tested
    // here; the others may stay empty.
    if (plugin.PluginID.isEmpty() || plugin.Package.isEmpty()) {
      AError = QStringLiteral("a plugin without \"pluginID\" or \"package\"");
      return false;
    }
    Plugins.append(plugin);
  }
  return true;
}

QList<TRuntimeError> TMakerConfig::RuntimeErrorsFor(const QString &ARuntimeVersion) const
{
  QList<TRuntimeError> result;
  // For "102.0.7" the prefixes "102.0." and "" match and "102.1." does not. The closing dot
  // matters, since "102.0" would match "102.05" too. The order of the file is kept.
  for (const TRuntimeError &error : RuntimeErrors)
    if (ARuntimeVersion.startsWith(error.Runtime))
      result.append(error);
  return result;
}
