#pragma once
#include <QDialog>
#include <QImage>

// The window with the QR code of an address: 220 by 220 pixels, the code drawn at the largest
// whole-number scale that fits, centred, every module sharp.
class TfrmQRCode : public QDialog {
  Q_OBJECT
public:
  static constexpr int AreaSize = 220;

  TfrmQRCode(QWidget *AParent, const QImage &ABitmap);

  const QImage &Bitmap() const { return QRCodeBitmap; }
  // Where a bitmap of ABitmap pixels goes in an area of AArea: scaled by the whole number that
  // fits both ways, centred.
  static QRect TargetRect(const QSize &AArea, const QSize &ABitmap);

protected:
  void paintEvent(QPaintEvent *AEvent) override;

private:
  QImage QRCodeBitmap;
};
