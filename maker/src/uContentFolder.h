#pragma once
#include <QString>

// The folder whose files the server hands out, with other folders laid over some of its
// subfolders (the built plugin packages over "packages"). Every asked-for path is checked to stay
// inside the folder that serves it, symbolic links included; hidden files and page templates are
// never served as they are.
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

  // AFolder answers for the paths below ASubfolder (one segment) before the content folder does;
  // what it lacks is looked up in the content folder. A folder that does not exist is ignored.
  void Mount(const QString &ASubfolder, const QString &AFolder);

  QString Root() const { return FRoot; }
  // ARelPath: the decoded path below the base, "/"-separated, without a leading "/".
  // A path ending in "/" (or empty) means the folder's "index.html".
  TLookup Lookup(const QString &ARelPath) const;

  static bool IsTemplate(const QString &AFileName) { return AFileName.endsWith(u".tpl.html"); }
  static QByteArray ContentType(const QString &AFileName);
  // A relative path as it goes into an address: each segment percent-encoded.
  static QString EncodePath(const QString &ARelPath);

private:
  // The lookup of checked path segments in one folder (canonical).
  static TLookup LookupIn(const QString &ARoot, const QStringList &ASegments, bool AWantsFolder);

  QString FRoot; // canonical
  QString FMountPoint;
  QString FMountRoot; // canonical
};
