/*
 * Shows a finished QR bitmap in a fixed-size modal dialog; paintEvent asks TargetRect for its
 * place on each repaint.
 */
#include "commands/uQRCodeForm.h"

#include <QPainter>

TfrmQRCode::TfrmQRCode(QWidget *AParent, const QImage &ABitmap) : QDialog(AParent), QRCodeBitmap(ABitmap)
{
  setObjectName(QStringLiteral("frmQRCode"));
  setWindowTitle(QStringLiteral("Naskenujte QR kód"));
  setFixedSize(AreaSize, AreaSize);
  setModal(true);
}

QRect TfrmQRCode::TargetRect(const QSize &AArea, const QSize &ABitmap)
{
  if (ABitmap.isEmpty())
    return {};
  // A 33 pixel bitmap in 220 gets scale 220 / 33 = 6, so 198 pixels, from 11 to (198 + 220) / 2 -
  // 1 = 208. The widest symbol, 177 + 8 = 185, still fits at scale 1.
  const int scale = qMin(AArea.width() / ABitmap.width(), AArea.height() / ABitmap.height());
  const int width = scale * ABitmap.width();
  const int height = scale * ABitmap.height();
  const int left = (AArea.width() - width) / 2;
  const int top = (AArea.height() - height) / 2;
  return QRect(QPoint(left, top), QPoint((width + AArea.width()) / 2 - 1, (height + AArea.height()) / 2 - 1));
}

void TfrmQRCode::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(TargetRect(size(), QRCodeBitmap.size()), QRCodeBitmap);
}
