#pragma once
#include "favorites/FavoriteTypes.h"
#include "favorites/uFavoritesXmlStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

using TFavoritesChangedEvent = std::function<void()>;

// Owns the two favorites trees (the bar and the list area), hands out identifiers and makes
// every change, telling the observers after each one. It never saves by itself: whoever
// changes the trees calls Save when done.
//
// The checks of the change operations throw std::invalid_argument ("Link must have URL",
// "Parent must be folder", "UpdateLink called on non-link", "Target parent must be folder",
// "Cannot move an item into itself"); the trees are unchanged then.
class TFavoritesManager {
public:
  explicit TFavoritesManager(const QString &AFileName);

  // Replaces both trees by the file's. A file that holds no favorites document leaves them
  // empty, is logged and is kept as "<name>.bad" by the next Save.
  void Load();
  // Writes the trees to the file, which the other bank shares: under a lock the file is read
  // again and this process's changes since its last load or save (additions, edits, moves and
  // removals, by identifier) are laid over what it holds. An addition whose identifier the
  // other bank has used meanwhile gets a new one, here too. A file that cannot be read, or holds
  // no favorites and cannot be kept as "<name>.bad", is left as it is. False, logged, when the
  // file was not written; the changes then wait for the next Save.
  bool Save();

  const TFavoriteItemList &GetBarItems() const { return FBarItems; }
  const TFavoriteItemList &GetListItems() const { return FListItems; }
  QString FileName() const { return FFileName; }

  bool IsFavorite(const QString &AURL) const { return FindByURL(AURL) != nullptr; }
  TFavoriteItem *FindByID(int AID) const;
  // The first link whose address equals AURL with only A-Z folded.
  TFavoriteItem *FindByURL(const QString &AURL) const;

  TFavoriteItem *AddLink(const QString &ATitle, const QString &AURL, quint8 ABank, TFavoritesArea AArea,
                         TFavoriteItem *AParent = nullptr);
  TFavoriteItem *AddFolder(const QString &ATitle, TFavoritesArea AArea, TFavoriteItem *AParent = nullptr);
  void RemoveItem(TFavoriteItem *AItem);
  void RenameItem(TFavoriteItem *AItem, const QString &ANewTitle);
  void UpdateLink(TFavoriteItem *AItem, const QString &ANewURL, quint8 ABank);
  // Within one list ANewIndex is the gap, counted before the move, that the item goes into.
  void MoveItem(TFavoriteItem *AItem, TFavoriteItem *ANewParent, int ANewIndex);

  // One callback per observer object; registering the same observer again changes nothing.
  void RegisterObserver(const void *AObserver, TFavoritesChangedEvent ACallback);
  void UnregisterObserver(const void *AObserver);

private:
  struct TObserver {
    const void *Owner;
    TFavoritesChangedEvent Callback;
  };

  enum class TChangeKind { ckAdded, ckRemoved, ckRenamed, ckLinkUpdated, ckMoved };
  // One change made here, kept until it has been saved.
  struct TChange {
    TChangeKind Kind;
    int ID;
    // Added: the folder it went into, 0 for the top level of Area. Moved: the folder it went
    // into, 0 when it stayed in its list.
    int ParentID = 0;
    int AfterID = 0; // moved: the sibling it follows, 0 when it is first
    int Index = 0;   // moved: its place, for when that sibling is gone
    TFavoritesArea Area = TFavoritesArea::faBar;
    TFavoriteItemType ItemType = TFavoriteItemType::fitLink;
    QString Title{};
    QString URL{};
    quint8 Bank = 0;
  };

  TFavoriteItemList &AreaItems(TFavoritesArea AArea);
  // The list that holds AItem, bar tree first; nullptr when it is in neither tree.
  TFavoriteItemList *FindOwnerList(const TFavoriteItem *AItem);
  void AppendNew(std::unique_ptr<TFavoriteItem> AItem, TFavoritesArea AArea, TFavoriteItem *AParent);
  void Notify();
  int HighestID() const;
  // Makes a change of another manager over these trees; ANewIDs maps the identifiers of that
  // manager's additions to the ones they got here.
  void Replay(const TChange &AChange, QHash<int, int> &ANewIDs);

  QString FFileName;
  TFavoritesXmlStore FStore;
  int FLastID = 0;
  TFavoriteItemList FBarItems;
  TFavoriteItemList FListItems;
  QList<TObserver> FObservers;
  QList<TChange> FChanges; // since the last load or save
};
