#pragma once
#include <QString>
#include <QStringList>

// Web origins the user chose something for ("https://host[:port]", scheme and host lower-cased,
// the default port left out): a text file of one origin per line (UTF-8), the user's alone. Read
// when made, written whole at every change (temporary file and rename); a file that cannot be read
// is an empty list, and lines that are not origins are ignored.
class TOriginList {
public:
  explicit TOriginList(const QString &AFileName);

  // The origin of AURL; empty when the address has no host or its scheme is neither http nor https.
  static QString OriginOf(const QString &AURL);

  bool Contains(const QString &AOrigin) const { return FOrigins.contains(AOrigin); }
  // False when the file could not be written (the origin stays listed for this run).
  bool Add(const QString &AOrigin);
  bool Remove(const QString &AOrigin);
  const QStringList &Origins() const { return FOrigins; }

private:
  bool Save() const;

  QString FFileName;
  QStringList FOrigins;
};
