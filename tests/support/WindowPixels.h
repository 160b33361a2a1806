#pragma once
#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

// A window as the screen shows it when nothing composes windows: what it paints over a fully
// transparent image. Whatever stays translucent there comes out black on a bare X server.
QImage RenderOverTransparent(QWidget &AWindow);

// Up to AMax places ("x,y") in AArea whose alpha is below 255; empty when all are opaque.
QStringList TranslucentPixels(const QImage &AImage, const QRect &AArea, int AMax = 5);

// Pixels in AArea darker than mid grey: text drawn there, or a black box.
int DarkPixels(const QImage &AImage, const QRect &AArea);
