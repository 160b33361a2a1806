// The messenger's frame header and copy-data text on any bytes; an accepted header encodes back
// to the same bytes.
#include "FuzzApplication.h"

#include "platform/uMessengerFrame.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes = FuzzApplication::Bytes(data, size);
  if (size >= size_t(TMessengerFrame::HeaderSize)) {
    TMessengerFrame frame;
    quint32 payloadLength = 0;
    if (TMessengerFrame::DecodeHeader(bytes.constData(), frame, payloadLength) == TFrameCheck::fcOk) {
      FuzzApplication::Expect(payloadLength <= TMessengerFrame::MaxPayload, "payload within its limit");
      // Large declared payloads are only allocated, which tells nothing.
      if (payloadLength > 65536)
        return 0;
      frame.Payload = QByteArray(qsizetype(payloadLength), '\0');
      FuzzApplication::Expect(frame.Encode().left(TMessengerFrame::HeaderSize) ==
                                  bytes.left(TMessengerFrame::HeaderSize),
                              "an accepted header encodes to the same bytes");
    }
  }
  const QString text = TMessengerFrame::ReadCopyDataText(bytes);
  FuzzApplication::Expect(text.size() <= qsizetype(size / 2), "copy-data text within the data");
  return 0;
}
