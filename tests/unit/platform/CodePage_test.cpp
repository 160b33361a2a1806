#include "platform/uCodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, Windows1250HasTheCzechLettersAndPunctuation)
{
  const struct {
    QString Text;
    QByteArray Expected;
  } cases[] = {
      {u"Příliš žluťoučký kůň úpěl ďábelské ódy – „€“"_qs,
       QByteArray::fromHex("50f8ed6c699a209e6c759d6f75e86bfd206bf9f220fa70ec6c20efe162656c736be920f3647920962084"
                           "8093")},
      {u"ŘŠŽ\r\n<p>"_qs, QByteArray::fromHex("d88a8e0d0a3c703e")},
      {QString(), QByteArray()},
      // What the code page lacks becomes one "?" per character, a surrogate pair included.
      {u"a漢b😀c"_qs, QByteArrayLiteral("a?b?c")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CodePage::ToWindows1250(c.Text).toHex(), c.Expected.toHex()) << c.Text.toStdString();
}
