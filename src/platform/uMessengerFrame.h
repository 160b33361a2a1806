#pragma once
#include <QByteArray>
#include <QString>

// One message between endpoints of the local messenger (docs/messenger-protocol.md): a fixed
// 32-byte header in little-endian order, followed by the payload. Only copy-data carries a payload.
enum TMessengerFrameType : quint8 {
  mftQueryBank = 1, // WParam: the bank; answered with a window identifier or 0
  mftActivate = 2,  // bring the window to the front
  mftCopyData = 3,  // Number: the kind (dwData); WParam: the sender's identifier; payload: UTF-16LE text
  mftMessage = 4,   // Number: the message number; WParam, LParam as the message carries them
  mftReply = 5      // LParam: the result of the request
};

enum TMessengerFrameFlag : quint8 {
  mffNoReply = 0x01 // posted: the receiver answers nothing
};

enum class TFrameCheck {
  fcOk,
  fcBadMagic,
  fcBadVersion,
  fcBadType,
  fcBadFlags,
  fcBadReserved,
  fcPayloadTooLarge,
  fcUnexpectedPayload
};

struct TMessengerFrame {
  static constexpr int HeaderSize = 32;
  static constexpr quint8 Version = 1;
  // Page sources are the largest texts that travel; anything bigger is refused.
  static constexpr quint32 MaxPayload = 64u * 1024 * 1024;

  quint8 Type = mftReply;
  quint8 Flags = 0;
  quint32 Number = 0;
  qint64 WParam = 0;
  qint64 LParam = 0;
  QByteArray Payload;

  QByteArray Encode() const;
  // Reads a header (HeaderSize bytes) into AFrame; APayloadLength is what has to follow it.
  static TFrameCheck DecodeHeader(const char *AData, TMessengerFrame &AFrame, quint32 &APayloadLength);
  static QString CheckText(TFrameCheck ACheck);

  // Copy-data text: UTF-16LE with a terminating zero character, (length + 1) * 2 bytes.
  static QByteArray CopyDataText(const QString &AText);
  // The text up to its terminating zero, never beyond the data (an odd last byte is ignored).
  static QString ReadCopyDataText(const QByteArray &AData);
};

// What the program's windows and the receipts application say to each other.
enum TCopyDataKind : quint32 {
  cdkOpenURL = 1,       // an address to open in a new tab
  cdkSourceRequest = 2, // send the active page's source to the sender
  cdkPageSource = 3,    // a page's HTML
  cdkNewWindow = 4,     // open a new window of the receiver's bank, with the address when there is one
  cdkFieldValues = 12   // form field values as JSON, for a plugin panel
};
inline constexpr quint32 WM_PAGE_SOURCE_REQUEST = 0x754A; // receipts application -> main window
inline constexpr quint32 WM_PAGE_SOURCE_READY = 0x754B;   // main window -> receipts application
// The receipts application's main window class.
inline constexpr const char16_t *ReceiptsWindowClass = u"TfrmVRXMain";
