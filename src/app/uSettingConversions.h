#pragma once
#include <QString>

#include <cstdint>

// The value encodings of the settings file: Booleans, integers, colours, font styles and the
// check of a bare file name.

// Colours as the settings file stores them: red in the low byte, then green, then blue.
using TColor = std::int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor RGBColor(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

QString BoolToSettingText(bool AValue);
bool SettingTextToBool(const QString &AText);
// Decimal, or hexadecimal after "$" / "0x"; false when the text is neither.
bool ParseSettingInt(const QString &AText, qint32 &AValue);
QString ColorToSettingText(TColor AColor);
TColor SettingTextToColor(const QString &AText);
QString FontStyleToText(TFontStyles AStyle);
TFontStyles TextToFontStyle(const QString &AText);
bool IsValidFileName(const QString &AName);
