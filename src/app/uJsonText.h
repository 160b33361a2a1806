#pragma once
#include <QJsonValue>
#include <QString>

#include <optional>

// A JSON value read as text, the way the maker's answers and the plugins' descriptions are read:
// strings as they are, numbers by their shortest digits, Booleans as "true"/"false", null and
// absent as empty. An object or an array is no text: std::nullopt.
std::optional<QString> JsonValueText(const QJsonValue &AValue);
