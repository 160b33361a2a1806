#pragma once
#include "favorites/FavoriteTypes.h"

#include <QByteArray>
#include <QString>

// Reads the favorites file "Bookmarks" and makes its bytes: XML, UTF-8 with a byte-order mark, CR LF.
class TFavoritesXmlStore {
public:
  // Fills the two lists (emptied first) from the file. False when the file is missing, cannot be
  // read or holds no favorites document (then the lists stay empty); AError says why when the
  // file exists.
  bool Load(const QString &AFileName, TFavoriteItemList &ABarItems, TFavoriteItemList &AListItems,
            QString *AError = nullptr);
  // The same for a file's bytes: false, with AError, when they hold no favorites document.
  bool Parse(QByteArray AData, TFavoriteItemList &ABarItems, TFavoriteItemList &AListItems,
             QString *AError = nullptr);

  // The file's bytes for the two trees.
  static QByteArray Document(const TFavoriteItemList &ABarItems, const TFavoriteItemList &AListItems);

private:
  int FMaxID = 0; // highest identifier seen during the current load
};
