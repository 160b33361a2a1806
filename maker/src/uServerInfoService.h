#pragma once
#include "uContentFolder.h"

#include <QByteArray>
#include <QString>

// Answers the program's start-up request (POST "GetServerInfo.php") from the configuration: the
// current version, a runtime-error link when a known fault concerns the caller's runtime, and
// the offered plugins with the SHA-256 of the package files this server hands out.
class TServerInfoService {
public:
  struct TAnswer {
    int Status = 200;
    QByteArray Body; // JSON
  };

  TServerInfoService(const QString &AConfigFile, const TContentFolder &AContent);

  // ABaseURL: the address the caller used, "http(s)://host/Tarvo/".
  TAnswer Answer(const QByteArray &ABody, const QString &ABaseURL) const;

  static constexpr qsizetype MaxRequestSize = 16 * 1024;

private:
  QString FConfigFile;
  const TContentFolder &FContent;
};
