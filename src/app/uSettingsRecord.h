#pragma once
#include "app/uSettingConversions.h"
#include "app/uSortedCaseInsensitiveList.h"

#include <QString>
#include <QStringList>

// The one process-wide settings record. It is read once at start-up from the ".setup" XML file
// and written back whenever the user changes a setting and when the main window closes.

enum TPDFAction { paInternal, paExternal, paDownload };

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
  bool IsAdminStored = false; // the file has "isAdmin"; it is written back only then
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
// The address, cut before "?" and then "#", contains an entry of IgnoreCloseURL (exact case).
bool IsIgnoredCloseURL(const TUserSetup &ASetup, const QString &AURL);
// The file name (without folder) begins and ends as an inspection protocol's or a defect record's
// (letter case ignored; an empty part matches anything).
bool IsISTPDocumentName(const TUserSetup &ASetup, const QString &AFileName);

