#pragma once
#include <QHash>
#include <QString>

// A page the server fills in: "{{name}}" marks are replaced by ready HTML fragments.
class TPageTemplate {
public:
  // False when the file cannot be read.
  bool Load(const QString &AFileName);
  // Marks without a value are left empty.
  QString Render(const QHash<QString, QString> &AValues) const;

private:
  QString FText;
};
