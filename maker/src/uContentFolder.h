#pragma once
#include <QString>

// The folder whose files the server hands out. Every asked-for path is checked to stay inside
// it, symbolic links included; hidden files and page templates are never served as they are.
class TContentFolder {
public:
  enum class TKind {
    File,      // FileName is a regular file inside the folder
    Directory, // a folder asked for without its closing "/"
    BadPath,   // "..", ".", empty segments, backslashes or NUL: a malformed request
    Forbidden, // resolves outside the folder (a link pointing elsewhere)
    NotFound,
  };
  struct TLookup {
    TKind Kind = TKind::NotFound;
    QString FileName;
  };

  explicit TContentFolder(const QString &ARoot);

  QString Root() const { return FRoot; }
  // ARelPath: the decoded path below the base, "/"-separated, without a leading "/".
  // A path ending in "/" (or empty) means the folder's "index.html".
  TLookup Lookup(const QString &ARelPath) const;

  static bool IsTemplate(const QString &AFileName) { return AFileName.endsWith(u".tpl.html"); }
  static QByteArray ContentType(const QString &AFileName);
  // A relative path as it goes into an address: each segment percent-encoded.
  static QString EncodePath(const QString &ARelPath);

private:
  QString FRoot; // canonical
};
