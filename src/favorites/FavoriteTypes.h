#pragma once
#include <QString>

#include <memory>
#include <vector>

enum class TFavoriteItemType { fitFolder, fitLink };

enum class TFavoritesArea { faBar, faList };

// How a click on a favorite opens it.
enum class TFavoriteOpenMode { fomCurrent, fomNewTab, fomNewWindow };

class TFavoriteItem;
// A list that owns its items; freeing an item frees its subtree.
using TFavoriteItemList = std::vector<std::unique_ptr<TFavoriteItem>>;

// One node of a favorites tree: a folder or a link.
class TFavoriteItem {
public:
  int ID = 0; // 0: not yet assigned
  TFavoriteItemType ItemType = TFavoriteItemType::fitLink;
  QString Title;
  QString URL;    // always empty for a folder
  quint8 Bank = 0; // the bank in which a link opens
  TFavoriteItemList Children;

  bool IsFolder() const { return ItemType == TFavoriteItemType::fitFolder; }
  bool IsLink() const { return ItemType == TFavoriteItemType::fitLink; }
};
