#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// PNG data as the cache takes it from pages and users.
namespace FaviconPng {

// True when the data begins with the 8-byte PNG signature.
bool HasSignature(const QByteArray &ABytes);
// The picture at its own size as a 32-bit image with straight alpha; a null image and the reader's
// message in AError when the data cannot be decoded.
QImage Decode(const QByteArray &ABytes, QString &AError);

} // namespace FaviconPng
