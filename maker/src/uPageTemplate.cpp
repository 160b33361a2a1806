/*
 * Keeps a page's text and fills its marks in one left-to-right pass, so "{{...}}" inside an
 * inserted value is not replaced in turn.
 */
#include "uPageTemplate.h"

#include <QFile>
#include <QRegularExpression>

bool TPageTemplate::Load(const QString &AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  FText = QString::fromUtf8(file.readAll());
  return true;
}

QString TPageTemplate::Render(const QHash<QString, QString> &AValues) const
{
  static const QRegularExpression mark(QStringLiteral(R"(\{\{([A-Za-z0-9_]+)\}\})"));
  QString out;
  qsizetype last = 0;
  for (auto it = mark.globalMatch(FText); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    // For "a{{x}}b" this copies "a"; "b" is left for the append after the loop.
    out += QStringView(FText).mid(last, match.capturedStart() - last);
    out += AValues.value(match.captured(1));
    last = match.capturedEnd();
  }
  out += QStringView(FText).mid(last);
  return out;
}
