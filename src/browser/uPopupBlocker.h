#pragma once
#include "app/uOriginList.h"

#include <QString>

// Which pages may open a new window without the user's click or key: the state inspection system,
// the maker's pages and the sites the user allowed in this bank ("Povolit pro tento web").
class TPopupBlocker {
public:
  // AFileName: the bank's list of allowed sites.
  explicit TPopupBlocker(const QString &AFileName);

  bool Allows(const QString &APageURL) const;
  // False when the site's choice could not be kept on disk (it holds for this run).
  bool AllowSite(const QString &APageURL);
  // The list file of bank ABank in AFolder.
  static QString ListFileName(const QString &AFolder, int ABank);

private:
  TOriginList FAllowed;
};
