#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>

// The one process-wide settings record, read once at start-up from the ".setup" XML file and
// written back whenever the user changes a setting and when the main window closes.

enum TPDFAction { paInternal, paExternal, paDownload };

// Colours as the settings file stores them: red in the low byte, then green, then blue.
using TColor = std::int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor RGBColor(int R, int G, int B) { return TColor(R | (G << 8) | (B << 16)); }

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

enum TCursorKind { crDefault, crHandPoint };

struct TStartPositionSetup {
  bool Maximized = true;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

struct TGeneralSetup {
  QString Searcher;
  QString SearchUri;
  QString DefaultTLD;
  TPDFAction PDFAction = paInternal;
  TStartPositionSetup StartPosition;
};

struct TDesignSetup {
  int FontSize = 0;
  int MenuItemHeight = 0;
  int MenuMargins = 0;
  TCursorKind Cursor = crDefault;
  bool TitleBarVisible = false;
  bool ChromeTabWidth = false;
  bool StatusBarVisible = false;
  bool BookmarksBarVisible = false;
  bool GroupTaskbarButtons = false;
  bool UseBankColors = false;
};

struct TSecuritySetup {
  bool SavePassword = false;
  bool AutoFillPassword = false;
  bool BlockMixedContent = false;
};

struct TFileNameSetup {
  QString Name;
  QString Ext;
};

// A string list kept sorted without regard to letter case, duplicates dropped.
class TSortedCaseInsensitiveList {
public:
  void Clear() { FItems.clear(); }
  // False when an equal entry (letter case ignored) is already there.
  bool Add(const QString &AValue);
  const QStringList &Items() const { return FItems; }
  qsizetype Count() const { return FItems.size(); }

private:
  QStringList FItems;
};

struct TSystemSetup {
  TFileNameSetup Protocol;
  TFileNameSetup Recorder;
  TSortedCaseInsensitiveList IgnoreCloseURL;
};

struct TLogSetup {
  bool UseLog = false;
  QString FileName;
};

struct TURLTextStyle {
  TColor Color = 0;
  TFontStyles Style = 0;
};

struct TURLSecurityStyle {
  TURLTextStyle Protocol;
  TURLTextStyle Domain;
  TURLTextStyle Path;
};

struct TURLSecurityStyles {
  TURLSecurityStyle Secure;
  TURLSecurityStyle Insecure;
  TURLSecurityStyle MixedContent;
  TURLSecurityStyle InsecureForm;
  TURLSecurityStyle CertError;
  TURLSecurityStyle Unknown;
};

struct TUserSetup {
  bool IsAdmin = false;
  TGeneralSetup General;
  TDesignSetup Design;
  TSecuritySetup Security;
  QStringList StartupURLs;
  TSystemSetup System;
  TLogSetup Log;
  TURLSecurityStyles URLSecurityStyles;
};

// The process-wide record.
TUserSetup &UserSetup();

// The settings file: RoamingDataFolder / <executable name>.setup.
QString SettingsFileName();

void SetDefaultSettings(TUserSetup &ASetup);
// Defaults, then the file. A file the XML reader rejects is kept beside it as "<name>.bad".
void LoadSettings(TUserSetup &ASetup, const QString &AFileName);
// Writes the whole record (temporary file renamed over the target). "startPosition" comes from
// APlacement, where the window is at the moment of saving, not from the record. Throws
// std::runtime_error when the file cannot be written.
void SaveSettings(const TUserSetup &ASetup, const TStartPositionSetup &APlacement, const QString &AFileName);
// The document SaveSettings writes, as bytes (BOM, CR LF).
QByteArray SettingsDocument(const TUserSetup &ASetup, const TStartPositionSetup &APlacement);

// The address, cut before "?" and then "#", contains an entry of IgnoreCloseURL (exact case).
bool IsIgnoredCloseURL(const TUserSetup &ASetup, const QString &AURL);

QString BoolToSettingText(bool AValue);
bool SettingTextToBool(const QString &AText);
QString ColorToSettingText(TColor AColor);
TColor SettingTextToColor(const QString &AText);
QString FontStyleToText(TFontStyles AStyle);
TFontStyles TextToFontStyle(const QString &AText);
bool IsValidFileName(const QString &AName);
