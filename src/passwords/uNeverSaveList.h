#pragma once
#include <QString>
#include <QStringList>

// The origins for which the user chose "Nikdy pro tento web": a text file of one origin per line
// (UTF-8), one file per bank. Read when made, written whole at every change (temporary file and
// rename); a file that cannot be read is an empty list.
class TNeverSaveList {
public:
  explicit TNeverSaveList(const QString &AFileName);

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
