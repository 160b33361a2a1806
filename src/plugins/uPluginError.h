#pragma once
#include <QString>

#include <stdexcept>

// A plugin file that cannot be loaded for a reason its loader passes on (an unreadable
// plugin-info JSON, for example); the message is the reason as the log shows it.
class TPluginError : public std::runtime_error {
public:
  explicit TPluginError(const QString &AMessage) : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  QString Message() const { return FMessage; }

private:
  QString FMessage;
};
