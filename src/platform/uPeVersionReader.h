#pragma once
#include <QByteArray>
#include <QString>

// Reads the "FileVersion" text of a Windows executable's version resource, for the receipts
// application whose version decides the launch mode. Every offset of the file is checked against
// the file's size before it is read, and files above a size limit are not read at all: a
// truncated or hostile file gives an error, never a read outside the data.
class TPeVersionReader {
public:
  // Larger files are refused unread.
  static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

  struct TResult {
    bool Found = false;
    QString FileVersion; // when found
    QString Error;       // why not, for the log
  };

  // The file's version text; the first string table (any language) that has one.
  static TResult ReadFileVersion(const QString &AFileName);
  // The same from the file's bytes.
  static TResult FileVersionFromImage(const QByteArray &AImage);
};
