/*
 * Turns a message into the bytes that travel through the local messenger and checks a received
 * header before its fields are used. Encode and DecodeHeader share one layout, so an offset
 * changed in one must change in the other. The payload text has its own matching pair,
 * CopyDataText and ReadCopyDataText.
 */
#include "platform/uMessengerFrame.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr char Magic[4] = {'T', 'R', 'V', 'M'};

template <typename T> void Put(char *ADest, T AValue) { qToLittleEndian(AValue, ADest); }
template <typename T> T Get(const char *ASource) { return qFromLittleEndian<T>(ASource); }

} // namespace

// Checks nothing itself: a payload on a type other than copy-data, or one above MaxPayload, is
// written here and refused by DecodeHeader.
QByteArray TMessengerFrame::Encode() const
{
  QByteArray data(HeaderSize + Payload.size(), '\0');
  char *p = data.data();
  std::memcpy(p, Magic, sizeof(Magic));
  p[4] = char(Version);
  p[5] = char(Type);
  p[6] = char(Flags);
  p[7] = 0;
  Put<quint32>(p + 8, Number);
  Put<quint32>(p + 12, quint32(Payload.size()));
  Put<qint64>(p + 16, WParam);
  Put<qint64>(p + 24, LParam);
  if (!Payload.isEmpty())
    std::memcpy(p + HeaderSize, Payload.constData(), size_t(Payload.size()));
  return data;
}

// AData must hold HeaderSize bytes. AFrame is written only after every check has passed; its
// payload is left empty for the caller to fill with APayloadLength bytes.
TFrameCheck TMessengerFrame::DecodeHeader(const char *AData, TMessengerFrame &AFrame,
                                          quint32 &APayloadLength)
{
  if (std::memcmp(AData, Magic, sizeof(Magic)) != 0)
    return TFrameCheck::fcBadMagic;
  if (quint8(AData[4]) != Version)
    return TFrameCheck::fcBadVersion;
  const quint8 type = quint8(AData[5]);
  if (type < mftQueryBank || type > mftReply)
    return TFrameCheck::fcBadType;
  const quint8 flags = quint8(AData[6]);
  // A bit besides mffNoReply refuses the frame: flags 0x03 leave 0x02 after the mask.
  if (flags & ~quint8(mffNoReply))
    return TFrameCheck::fcBadFlags;
  if (AData[7] != 0)
    return TFrameCheck::fcBadReserved;
  APayloadLength = Get<quint32>(AData + 12);
  // Tested here so that a caller can refuse the frame before making room for its payload.
  if (APayloadLength > MaxPayload)
    return TFrameCheck::fcPayloadTooLarge;
  if (APayloadLength > 0 && type != mftCopyData)
    return TFrameCheck::fcUnexpectedPayload;
  AFrame.Type = type;
  AFrame.Flags = flags;
  AFrame.Number = Get<quint32>(AData + 8);
  AFrame.WParam = Get<qint64>(AData + 16);
  AFrame.LParam = Get<qint64>(AData + 24);
  AFrame.Payload.clear();
  return TFrameCheck::fcOk;
}

QString TMessengerFrame::CheckText(TFrameCheck ACheck)
{
  switch (ACheck) {
  case TFrameCheck::fcOk:
    return QStringLiteral("ok");
  case TFrameCheck::fcBadMagic:
    return QStringLiteral("bad magic");
  case TFrameCheck::fcBadVersion:
    return QStringLiteral("unsupported version");
  case TFrameCheck::fcBadType:
    return QStringLiteral("unknown frame type");
  case TFrameCheck::fcBadFlags:
    return QStringLiteral("unknown flags");
  case TFrameCheck::fcBadReserved:
    return QStringLiteral("reserved byte not zero");
  case TFrameCheck::fcPayloadTooLarge:
    return QStringLiteral("payload too large");
  case TFrameCheck::fcUnexpectedPayload:
    return QStringLiteral("payload on a frame that takes none");
  }
  return {};
}

QByteArray TMessengerFrame::CopyDataText(const QString &AText)
{
  // The zero fill already supplies the terminator: "Hi" becomes 48 00 69 00 00 00.
  QByteArray data((AText.size() + 1) * 2, '\0');
  char *p = data.data();
  for (qsizetype i = 0; i < AText.size(); ++i)
    Put<quint16>(p + i * 2, AText.at(i).unicode());
  return data;
}

QString TMessengerFrame::ReadCopyDataText(const QByteArray &AData)
{
  // Rounds down: 7 bytes give 3 units.
  const qsizetype count = AData.size() / 2;
  QString text;
  text.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t c = Get<quint16>(AData.constData() + i * 2);
    if (c == 0)
      break;
    text.append(QChar(c));
  }
  return text;
}
