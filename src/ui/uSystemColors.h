#pragma once
#include <QColor>

// The desktop colours the controls were designed with, fixed so that they look the same under
// every desktop theme.
namespace SystemColor {
inline const QColor WindowText(0, 0, 0);
inline const QColor ButtonFace(240, 240, 240);
inline const QColor GrayText(109, 109, 109);
inline const QColor InactiveCaption(191, 205, 219);
inline const QColor Silver(192, 192, 192);
inline const QColor Hover(240, 240, 240); // rows and buttons under the mouse ($F0F0F0)
inline const QColor Line(221, 221, 221);  // separators ($DDDDDD)
} // namespace SystemColor
