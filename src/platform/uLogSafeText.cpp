/*
 * Replaces characters that could break up or disturb a log line with visible escapes, leaving
 * backslashes as they are, so the result cannot be reliably turned back.
 */
#include "platform/uLogSafeText.h"

namespace {

bool NeedsEscape(QChar ACharacter)
{
  switch (ACharacter.category()) {
  case QChar::Other_Control:
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph:
    return true;
  default:
    return false;
  }
}

QString Escape(QChar ACharacter)
{
  switch (ACharacter.unicode()) {
  case u'\r':
    return QStringLiteral("\\r");
  case u'\n':
    return QStringLiteral("\\n");
  case u'\t':
    return QStringLiteral("\\t");
  default:
    break;
  }
  const ushort code = ACharacter.unicode();
  const QString digits = QString::number(code, 16).toUpper();
  return code < 0x100 ? u"\\x" + digits.rightJustified(2, u'0') : u"\\u" + digits.rightJustified(4, u'0');
}

} // namespace

QString LogSafeText(const QString &AText)
{
  // Text with nothing to escape is returned as it is, without building a new string.
  qsizetype first = 0;
  while (first < AText.size() && !NeedsEscape(AText[first]))
    ++first;
  if (first == AText.size())
    return AText;
  QString result = AText.left(first);
  for (qsizetype i = first; i < AText.size(); ++i)
    result += NeedsEscape(AText[i]) ? Escape(AText[i]) : QString(AText[i]);
  return result;
}
