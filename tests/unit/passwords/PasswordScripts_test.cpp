#include "passwords/uPasswordScripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// The arguments the fill script hands to the page script, read back as the script engine reads
// its JSON literal.
QJsonArray FillArguments(const QString &AScript)
{
  const QString prefix = QStringLiteral(".apply(null, ");
  const qsizetype start = AScript.indexOf(prefix);
  if (start < 0 || !AScript.endsWith(u");"))
    return {};
  const QString literal = AScript.mid(start + prefix.size(), AScript.size() - start - prefix.size() - 2);
  return QJsonDocument::fromJson(literal.toUtf8()).array();
}

// A user name or password is page input: whatever it holds must arrive as that one text.
TEST(PasswordScripts, FillScriptCarriesEveryTextUnchanged)
{
  const QStringList texts = {QStringLiteral("plain"),
                             QStringLiteral("quote\" and ' and \\ backslash"),
                             QStringLiteral("line\nbreak\r\tand \u2028 separators \u2029"),
                             QStringLiteral("</script><script>alert(1)</script>"),
                             QStringLiteral("\"); window.stolen = true; (\""),
                             QStringLiteral("čeština žluťoučký kůň"),
                             QString()};
  for (const auto fillScript : {PasswordScripts::FillScript, PasswordScripts::ChosenFillScript})
    for (const QString &text : texts) {
      SCOPED_TRACE(text.toStdString());
      const QString script = fillScript(QStringLiteral("https://bank.example"), text, text);
      const QJsonArray arguments = FillArguments(script);
      ASSERT_EQ(arguments.size(), 3);
      EXPECT_EQ(arguments[0].toString(), QStringLiteral("https://bank.example"));
      EXPECT_EQ(arguments[1].toString(), text);
      EXPECT_EQ(arguments[2].toString(), text);
      // Nothing but the one call: no line of its own for a text to end the statement on.
      EXPECT_FALSE(script.contains(u'\n'));
    }
}

TEST(PasswordScripts, PageScriptIsBuiltIn)
{
  const QString script = PasswordScripts::PageScript();
  EXPECT_TRUE(script.contains(QStringLiteral("tarvoProgram.post('submit'")));
  EXPECT_TRUE(script.contains(QStringLiteral("tarvoPasswords")));
}

} // namespace
