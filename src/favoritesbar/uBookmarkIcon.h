#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// A picture the user chose as a favorite's icon, made into the image list's square format.
namespace BookmarkIcon {

// The picture in AFileName, decoded as its extension says (".png", ".jpg"/".jpeg", ".gif",
// anything else as a bitmap); a null image when it cannot be read.
QImage LoadPicture(const QString &AFileName);

// APicture on a transparent ASize x ASize canvas, scaled down to fit (never up) and centred,
// encoded as PNG; empty for a null picture.
QByteArray ToIconPng(const QImage &APicture, int ASize);

} // namespace BookmarkIcon
