/*
 * Checks how a TMessengerFrame turns into bytes and back. Encode writes a header of HeaderSize
 * bytes with the payload behind it; DecodeHeader reads the header and gives the payload's length,
 * and the caller takes the payload from the bytes that follow. The malformed headers are patched
 * from one good frame at the offsets that the layout test pins. The last two tests cover the text
 * payload, written by CopyDataText and read by ReadCopyDataText.
 */
#include "platform/uMessengerFrame.h"

#include <gtest/gtest.h>

TEST(MessengerFrame, CarriesEveryFieldThroughEncodeAndDecode)
{
  // The numbers would show a lost half or sign: 0x123456789ABC needs more than 32 bits, -1 and -9
  // are negative, and the last LParam is the largest qint64.
  const TMessengerFrame frames[] = {
      {mftQueryBank, 0, 0, -1, 0, {}},
      {mftCopyData, 0, cdkFieldValues, qint64(0x123456789ABCLL), 0, TMessengerFrame::CopyDataText(u"{\"a\":1}"_qs)},
      {mftMessage, mffNoReply, WM_PAGE_SOURCE_READY, 7, -9, {}},
      {mftReply, 0, 0, 0, std::numeric_limits<qint64>::max(), {}},
  };
  for (const TMessengerFrame &frame : frames) {
    const QByteArray data = frame.Encode();
    // DecodeHeader gets a pointer without a length, so the size has to be right before it reads.
    ASSERT_EQ(data.size(), TMessengerFrame::HeaderSize + frame.Payload.size());
    TMessengerFrame decoded;
    quint32 payloadLength = 0;
    ASSERT_EQ(TMessengerFrame::DecodeHeader(data.constData(), decoded, payloadLength), TFrameCheck::fcOk);
    EXPECT_EQ(decoded.Type, frame.Type);
    EXPECT_EQ(decoded.Flags, frame.Flags);
    EXPECT_EQ(decoded.Number, frame.Number);
    EXPECT_EQ(decoded.WParam, frame.WParam);
    EXPECT_EQ(decoded.LParam, frame.LParam);
    EXPECT_EQ(payloadLength, quint32(frame.Payload.size()));
    EXPECT_EQ(data.mid(TMessengerFrame::HeaderSize), frame.Payload);
  }
}

TEST(MessengerFrame, HeaderLayoutIsLittleEndianAsDocumented)
{
  // Offsets: magic 0, version 4, type 5, flags 6, reserved 7, Number 8, payload length 12, WParam
  // 16, LParam 24, payload 32. The low byte comes first, so 0x0102 starts with 02 01 and -2 is fe
  // followed by seven ff.
  const QByteArray data = TMessengerFrame{mftCopyData, 0, 2, 0x0102, -2, QByteArray(4, 'x')}.Encode();
  const QByteArray expected = QByteArray::fromHex("5452564d" "01" "03" "00" "00" "02000000" "04000000"
                                                  "0201000000000000" "feffffffffffffff") +
                              QByteArray(4, 'x');
  EXPECT_EQ(data.toHex(), expected.toHex());
}

TEST(MessengerFrame, RejectsMalformedHeaders)
{
  const QByteArray good = TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}.Encode();
  auto patched = [&good](int AOffset, const QByteArray &ABytes) {
    QByteArray data = good;
    data.replace(AOffset, ABytes.size(), ABytes);
    return data;
  };
  // The oversized length is 0x04000001, 64 MiB plus one byte. That case also changes the type to
  // mftCopyData, because mftActivate refuses even a payload of 2 bytes as unexpected.
  const struct {
    const char *Name;
    QByteArray Data;
    TFrameCheck Expected;
  } cases[] = {
      {"magic", patched(0, "XRVM"), TFrameCheck::fcBadMagic},
      {"version", patched(4, QByteArray(1, 2)), TFrameCheck::fcBadVersion},
      {"type 0", patched(5, QByteArray(1, 0)), TFrameCheck::fcBadType},
      {"type 6", patched(5, QByteArray(1, 6)), TFrameCheck::fcBadType},
      {"flags", patched(6, QByteArray(1, 2)), TFrameCheck::fcBadFlags},
      {"reserved", patched(7, QByteArray(1, 1)), TFrameCheck::fcBadReserved},
      {"payload on activate", patched(12, QByteArray::fromHex("02000000")), TFrameCheck::fcUnexpectedPayload},
      {"payload over the limit",
       patched(5, QByteArray(1, mftCopyData)).replace(12, 4, QByteArray::fromHex("01000004")),
       TFrameCheck::fcPayloadTooLarge},
  };
  for (const auto &c : cases) {
    TMessengerFrame frame;
    quint32 payloadLength = 0;
    EXPECT_EQ(TMessengerFrame::DecodeHeader(c.Data.constData(), frame, payloadLength), c.Expected) << c.Name;
  }
}

TEST(MessengerFrame, CopyDataTextIsUtf16WithATerminatingZero)
{
  const QByteArray data = TMessengerFrame::CopyDataText(u"Kůň"_qs);
  EXPECT_EQ(data.toHex(), QByteArray("4b006f0148010000"));
  // An empty text is still one zero character of two bytes, not empty data.
  EXPECT_EQ(TMessengerFrame::CopyDataText(QString()), QByteArray(2, '\0'));
}

TEST(MessengerFrame, CopyDataTextIsReadUpToItsZeroAndNeverBeyondItsData)
{
  const struct {
    QByteArray Data;
    QString Expected;
  } cases[] = {
      {TMessengerFrame::CopyDataText(u"https://příklad.cz/"_qs), u"https://příklad.cz/"_qs},
      {QByteArray::fromHex("41004200"), u"AB"_qs},             // no terminator: the data ends it
      {QByteArray::fromHex("410000004300"), u"A"_qs},          // text ends at its zero
      {QByteArray::fromHex("4100420043"), u"AB"_qs},           // an odd last byte is no character
      {QByteArray(), QString()},
      {QByteArray::fromHex("00"), QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TMessengerFrame::ReadCopyDataText(c.Data), c.Expected) << c.Data.toHex().constData();
}
