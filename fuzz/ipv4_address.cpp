// The IPv4 check on any text: what it accepts is four numbers 0-255 and maybe a port 1-65535.
#include "FuzzApplication.h"

#include "address/uAddressText.h"

#include <QStringList>

namespace {
// A decimal number of at most AMax without sign or spaces.
bool IsNumber(const QString &AText, uint AMax)
{
  bool ok = false;
  const uint value = AText.toUInt(&ok);
  return ok && !AText.isEmpty() && AText.front().isDigit() && value <= AMax;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString text = QString::fromUtf8(FuzzApplication::Bytes(data, size));
  if (!AddressText::IsIPv4Address(text))
    return 0;
  const QStringList hostAndPort = text.split(u':');
  FuzzApplication::Expect(hostAndPort.size() <= 2, "one port at most");
  if (hostAndPort.size() == 2)
    FuzzApplication::Expect(IsNumber(hostAndPort[1], 65535) && hostAndPort[1].toUInt() >= 1, "port 1-65535");
  const QStringList parts = hostAndPort[0].split(u'.');
  FuzzApplication::Expect(parts.size() == 4, "four numbers");
  for (const QString &part : parts)
    FuzzApplication::Expect(IsNumber(part, 255), "each number 0-255");
  return 0;
}
