#pragma once
#include <QString>

// The icon font: every icon of the user interface is one character of it.
namespace IconFont {

inline constexpr const char16_t *FluentFamily = u"Segoe Fluent Icons";
inline constexpr const char16_t *MDL2Family = u"Segoe MDL2 Assets";
// Our own font, shipped next to the executable and used when neither system font is installed.
inline constexpr const char16_t *PrivateFontFile = u"TarvoIcons.ttf";

// Code points shared by the icon fonts (the MDL2 character set).
namespace Glyph {
inline constexpr char16_t Back = 0xE72B;
inline constexpr char16_t Forward = 0xE72A;
inline constexpr char16_t Reload = 0xE72C;
inline constexpr char16_t Stop = 0xE711; // also the close glyph
inline constexpr char16_t Lock = 0xE72E;
inline constexpr char16_t More = 0xE712;
inline constexpr char16_t Print = 0xE749;
inline constexpr char16_t Download = 0xE896;
inline constexpr char16_t Zoom = 0xE8A3;
inline constexpr char16_t ZoomIn = 0xE948;
inline constexpr char16_t ZoomOut = 0xE949;
inline constexpr char16_t Star = 0xE734;
inline constexpr char16_t FilledStar = 0xE735;
inline constexpr char16_t Info = 0xE946;
inline constexpr char16_t NewVersion = 0xE7B5;
inline constexpr char16_t Globe = 0xE774;
inline constexpr char16_t Puzzle = 0xEA86;
inline constexpr char16_t Key = 0xE8D7;
inline constexpr char16_t WarningMDL2 = 0xE7BA;
inline constexpr char16_t WarningFluent = 0xF736;
} // namespace Glyph

// Picks the font (system Fluent, system MDL2, else our private font from AFontFolder). With none
// it shows the error box and returns false; the caller ends the process with exit code 1.
bool CheckIconFont(const QString &AFontFolder);

QString IconFontName();
// The warning sign differs between the two system fonts.
char16_t WarningGlyph();
QString GlyphText(char16_t ACodePoint);

} // namespace IconFont
