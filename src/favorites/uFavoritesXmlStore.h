#pragma once
#include "favorites/FavoriteTypes.h"

#include <QByteArray>
#include <QString>

// Reads and writes the favorites file "Bookmarks": XML, UTF-8 with a byte-order mark, CR LF.
class TFavoritesXmlStore {
public:
  // Fills the two lists (emptied first) from the file. False when the file is missing or holds
  // no favorites document (then the lists stay empty); AError says why when the file exists.
  bool Load(const QString &AFileName, TFavoriteItemList &ABarItems, TFavoriteItemList &AListItems,
            QString *AError = nullptr);
  // Replaces the file by the two trees (temporary file renamed over the target). False, with
  // AError, when it could not be written.
  bool Save(const QString &AFileName, const TFavoriteItemList &ABarItems, const TFavoriteItemList &AListItems,
            QString *AError = nullptr);

  // The file's bytes for the two trees.
  static QByteArray Document(const TFavoriteItemList &ABarItems, const TFavoriteItemList &AListItems);

private:
  int FMaxID = 0; // highest identifier seen during the current load
};
