/*
 * Converts text to Windows-1250 through iconv, restarting after each character the code page
 * lacks.
 */
#include "platform/uCodePage.h"

#include <QList>

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace CodePage {

QByteArray ToWindows1250(const QString &AText)
{
  iconv_t converter =
      ::iconv_open("WINDOWS-1250", Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-32LE" : "UTF-32BE");
  if (converter == iconv_t(-1))
    throw std::runtime_error("iconv: no Windows-1250 conversion");
  // UTF-32 input: one unit per character, so an unmappable one is skipped whole.
  const QList<uint> characters = AText.toUcs4();
  QByteArray input(reinterpret_cast<const char *>(characters.constData()), characters.size() * 4);
  // This size also leaves a free byte for every "?" written below.
  QByteArray output(characters.size(), '\0'); // one byte per character, never more
  char *in = input.data();
  size_t inLeft = size_t(input.size());
  char *out = output.data();
  size_t outLeft = size_t(output.size());
  while (inLeft > 0) {
    if (::iconv(converter, &in, &inLeft, &out, &outLeft) != size_t(-1))
      break;
    // Only an unmappable character is recoverable. For "a漢b" the first call stops after "a" with 8
    // input bytes left, "?" replaces the next 4, and the second call converts "b".
    if (errno != EILSEQ || outLeft == 0) {
      ::iconv_close(converter);
      throw std::runtime_error("iconv: Windows-1250 conversion failed");
    }
    *out++ = '?';
    --outLeft;
    in += 4;
    inLeft -= 4;
  }
  ::iconv_close(converter);
  output.truncate(output.size() - qsizetype(outLeft));
  return output;
}

} // namespace CodePage
