/*
 * Turns text into a black and white bitmap: Payload makes the bytes, libqrencode the grid of
 * modules, and Encode copies that grid inside the light border.
 */
#include "commands/uQRCode.h"

#include <qrencode.h>

#include <memory>

namespace QRCode {

QByteArray Payload(const QString &AText) { return QByteArray("\xEF\xBB\xBF") + AText.toUtf8(); }

QImage Encode(const QString &AText)
{
  const QByteArray data = Payload(AText);
  // Version and level as the encoder chooses: the smallest symbol at the lowest correction level.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                        QR_ECLEVEL_L),
      &QRcode_free);
  if (!code)
    return {};
  // The smallest symbol has 21 modules a side, so its image is 21 + 2 * 4 = 29 pixels wide.
  const int side = code->width + 2 * QuietZone;
  QImage image(side, side, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  image.fill(0);
  // Only the lowest bit of a module's byte tells dark from light.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1)
        image.setPixel(x + QuietZone, y + QuietZone, 1);
  return image;
}

} // namespace QRCode
