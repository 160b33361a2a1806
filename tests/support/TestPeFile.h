#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// Builds small Windows executables with a version resource, as the receipts application's
// program file looks to the version reader.
struct TTestPeFile {
  QString FileVersion;                           // null: no FileVersion string
  QString Language = QStringLiteral("040504E2"); // the string table's key
  bool Pe32Plus = false;                         // 64-bit optional header
  bool VarFileInfoFirst = false;                 // the translation block before the strings
  bool WithResources = true;                     // false: no resource section at all
  QStringList OtherStrings = {QStringLiteral("CompanyName"), QStringLiteral("VRX")}; // name, value pairs

  QByteArray Build() const;
};
