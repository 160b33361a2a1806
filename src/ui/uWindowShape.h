#pragma once
#include <QRegion>

// The rounded outline the popups, their shadows and the rounded buttons are clipped to: the
// rectangle from (ALeft, ATop) up to, but not including, (ARight, ABottom), its corners cut by an
// ellipse AEllipseWidth × AEllipseHeight across.
QRegion RoundRectRegion(int ALeft, int ATop, int ARight, int ABottom, int AEllipseWidth, int AEllipseHeight);
