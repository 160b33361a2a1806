#pragma once
#include <QByteArray>
#include <QString>

struct TStartPositionSetup;
struct TUserSetup;

// Writes the whole record (temporary file renamed over the target). "startPosition" comes from
// APlacement, where the window is at the moment of saving, not from the record. Throws
// std::runtime_error when the file cannot be written.
void SaveSettings(const TUserSetup &ASetup, const TStartPositionSetup &APlacement, const QString &AFileName);
// The document SaveSettings writes, as bytes (BOM, CR LF).
QByteArray SettingsDocument(const TUserSetup &ASetup, const TStartPositionSetup &APlacement);
