#include "ui/uToolTipText.h"

namespace ToolTipText {

QString Plain(const QString &AText)
{
  // Escaped inside a paragraph that keeps the line breaks: always markup, so never read as such.
  return u"<p style='white-space:pre'>" + AText.toHtmlEscaped() + u"</p>";
}

} // namespace ToolTipText
