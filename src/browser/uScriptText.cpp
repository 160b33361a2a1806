#include "browser/uScriptText.h"

namespace ScriptText {

QString Escape(const QString &AText)
{
  QString text = AText;
  text.replace(u'\\', QStringLiteral("\\\\"));
  text.replace(u'"', QStringLiteral("\\\""));
  text.remove(u'\r');
  text.replace(u'\n', QStringLiteral("\\n"));
  return text;
}

QString Quote(const QString &AText)
{
  // A real script string: quotes, backslashes and line breaks in a message cannot end it early
  // and turn the rest of the message into script.
  QString text = AText;
  text.replace(u'\\', QStringLiteral("\\\\"));
  text.replace(u'\'', QStringLiteral("\\'"));
  text.replace(u'\r', QStringLiteral("\\r"));
  text.replace(u'\n', QStringLiteral("\\n"));
  text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
  text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
  return u'\'' + text + u'\'';
}

} // namespace ScriptText
