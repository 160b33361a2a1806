#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// QR codes of addresses (ISO/IEC 18004, through libqrencode).
namespace QRCode {

inline constexpr int QuietZone = 4; // light modules around the symbol

// What the symbol holds: the text in UTF-8 after a byte-order mark, so that readers take it as
// UTF-8 and not as Latin-1.
QByteArray Payload(const QString &AText);
// One pixel per module, black for dark and white for light ones, with the quiet zone; a null
// image when the text does not fit a symbol.
QImage Encode(const QString &AText);

} // namespace QRCode
