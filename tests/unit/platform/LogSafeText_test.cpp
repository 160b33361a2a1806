/*
 * Checks that text bound for the log cannot break out of its line: LogSafeText is compared with a
 * table of expected escapes, then a message sent through Platform::DebugOutput is caught to show
 * that it is escaped too.
 */
#include "platform/uLogSafeText.h"
#include "platform/uPlatform.h"

#include <QtGlobal>
#include <gtest/gtest.h>

TEST(LogSafeText, ControlCharactersAndLineBreaksBecomeEscapes)
{
  struct TCase {
    QString In;
    const char *Out;
  };
  // Readable text stays as it is, accents and emoji included. Line breaks and tabs get short
  // escapes, other control characters two hex digits, and the Unicode separators four.
  const TCase cases[] = {
      {QStringLiteral("plain text | with fields"), "plain text | with fields"},
      {QStringLiteral("Příliš žluťoučký kůň € 😀"), "Příliš žluťoučký kůň € 😀"},
      {QStringLiteral("a\r\n2025-01-01 00:00:00.000 | FAKE"), "a\\r\\n2025-01-01 00:00:00.000 | FAKE"},
      {QStringLiteral("\n"), "\\n"},
      {QStringLiteral("a\rb"), "a\\rb"},
      {QStringLiteral("tab\tend"), "tab\\tend"},
      {QStringLiteral("esc \x1B[2J"), "esc \\x1B[2J"},
      {QString(QChar(0)) + u"nul", "\\x00nul"},
      {QStringLiteral("del \x7F"), "del \\x7F"},
      {QString(QChar(0x85)) + u"next line", "\\x85next line"},
      {QString(QChar(0x2028)) + u"line " + QChar(0x2029) + u"paragraph", "\\u2028line \\u2029paragraph"},
      {QString(), ""},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(LogSafeText(c.In), QString::fromUtf8(c.Out)) << c.Out;
}

namespace {
QStringList GMessages;
void Capture(QtMsgType, const QMessageLogContext &, const QString &AMessage) { GMessages << AMessage; }
} // namespace

TEST(LogSafeText, DebugOutputIsOneLine)
{
  // The previous handler is put back before the checks, so a failing one cannot leave Capture
  // installed.
  const QtMessageHandler previous = qInstallMessageHandler(Capture);
  Platform::DebugOutput(QStringLiteral("Favicon skipped – not PNG, URL=https://x.example/\nFAKE LINE"));
  qInstallMessageHandler(previous);
  // Stops the test here if nothing was caught, since the next line reads the first message.
  ASSERT_EQ(GMessages.size(), 1);
  EXPECT_EQ(GMessages[0], QStringLiteral("Favicon skipped – not PNG, URL=https://x.example/\\nFAKE LINE"));
}
