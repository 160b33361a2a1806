/*
 * Holds the two favorites trees and a log of the changes made to them. Each change operation edits
 * the tree, appends a TChange that names items by identifier, and notifies the observers. Save
 * reads the file into a second manager, replays the log over it in order, writes that result and
 * clears the log. The merged trees are then dropped: this manager takes over new identifiers from
 * them, but sees the other bank's items only after another Load.
 */
#include "favorites/uFavoritesManager.h"

#include "app/uCommon.h"
#include "app/uLogger.h"
#include "app/uSharedFile.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace {

// Depth-first in display order: an item, its children, then its next sibling.
template <typename TVisit>
bool Walk(const TFavoriteItemList &AItems, TVisit AVisit)
{
  // A true from AVisit ends the whole walk. AVisit is copied at each level, so visitors must
  // collect results through references.
  for (const auto &item : AItems) {
    if (AVisit(*item) || Walk(item->Children, AVisit))
      return true;
  }
  return false;
}

// Compares addresses, searching this level before going deeper. The returned list can be changed
// in place.
TFavoriteItemList *FindListHolding(TFavoriteItemList &AItems, const TFavoriteItem *AItem)
{
  for (const auto &item : AItems) {
    if (item.get() == AItem)
      return &AItems;
  }
  for (const auto &item : AItems) {
    if (TFavoriteItemList *found = FindListHolding(item->Children, AItem))
      return found;
  }
  return nullptr;
}

// Counts ARoot as inside itself, which lets the move checks reject a folder as its own target too.
bool Contains(const TFavoriteItem &ARoot, const TFavoriteItem *AItem)
{
  return &ARoot == AItem ||
         Walk(ARoot.Children, [AItem](const TFavoriteItem &AVisited) { return &AVisited == AItem; });
}

// A null parent passes, since it stands for no folder at all.
void CheckParent(const TFavoriteItem *AParent, const char *AMessage)
{
  if (AParent && !AParent->IsFolder())
    throw std::invalid_argument(AMessage);
}

// Takes AItem out of AList without freeing it; AIndex gets where it was.
std::unique_ptr<TFavoriteItem> Detach(TFavoriteItemList &AList, const TFavoriteItem *AItem, int &AIndex)
{
  // AItem must be in AList: the position found is dereferenced unchecked. Callers get the list
  // from FindOwnerList.
  const auto position = std::find_if(AList.begin(), AList.end(), [AItem](const auto &A) { return A.get() == AItem; });
  AIndex = int(position - AList.begin());
  // Moved out before the erase, which would otherwise free the item and its subtree.
  std::unique_ptr<TFavoriteItem> taken = std::move(*position);
  AList.erase(position);
  return taken;
}

} // namespace

TFavoritesManager::TFavoritesManager(const QString &AFileName) : FFileName(AFileName) {}

TFavoriteItemList &TFavoritesManager::AreaItems(TFavoritesArea AArea)
{
  return AArea == TFavoritesArea::faBar ? FBarItems : FListItems;
}

void TFavoritesManager::Load()
{
  // Frees every item, so pointers obtained earlier are dead after this; changes not yet saved are
  // dropped as well.
  FBarItems.clear();
  FListItems.clear();
  FChanges.clear();
  QString error;
  // A file that doesn't exist yet is a normal first start and isn't logged.
  if (!FStore.Load(FFileName, FBarItems, FListItems, &error) && QFile::exists(FFileName))
    LogLine(u"FAVORITES | LOAD | FAILED | " + FFileName + u" | " + error);
  // Numbering continues after the highest identifier loaded, so the next addition can't repeat
  // one.
  FLastID = HighestID();
  Notify();
}

int TFavoritesManager::HighestID() const
{
  int highest = 0;
  const auto visit = [&highest](const TFavoriteItem &AItem) {
    highest = std::max(highest, AItem.ID);
    // False keeps the walk going through the whole tree.
    return false;
  };
  Walk(FBarItems, visit);
  Walk(FListItems, visit);
  return highest;
}

bool TFavoritesManager::Save()
{
  // What the file holds, with this process's changes laid over it.
  TFavoritesManager merged(FFileName);
  // Set by parse and read by document, which merges only when the file's trees were really read.
  bool fileRead = false;
  QHash<int, int> newIDs;
  const auto parse = [&](const QByteArray &AData, QString &AError) {
    fileRead = merged.FStore.Parse(AData, merged.FBarItems, merged.FListItems, &AError);
    return fileRead;
  };
  const auto document = [&]() {
    // Without a file to go by, ours are the only trees there are.
    if (!fileRead)
      return TFavoritesXmlStore::Document(FBarItems, FListItems);
    // Starting above both sides keeps a replacement identifier clear of the file's items and of
    // our later additions. With 7 here and 9 in the file, an addition numbered 7 that clashes
    // becomes 10.
    merged.FLastID = std::max(FLastID, merged.HighestID());
    // The order matters: a later change may refer to an item that an earlier one added. The log
    // entries this creates in merged vanish with it.
    for (const TChange &change : std::as_const(FChanges))
      merged.Replay(change, newIDs);
    return TFavoritesXmlStore::Document(merged.FBarItems, merged.FListItems);
  };
  const auto write = [&](QIODevice &AOut) {
    const QByteArray data = document();
    return AOut.write(data) == data.size();
  };
  // Leaves before anything is cleared, so the next Save replays the same changes.
  if (!SaveSharedFile(FFileName, QStringLiteral("FAVORITES"), parse, write))
    return false;
  FChanges.clear();
  FLastID = std::max(FLastID, merged.FLastID);
  // The log is empty by now, so no recorded change still carries an old identifier. Observers are
  // told because identifiers they keep may have changed.
  if (!newIDs.isEmpty()) {
    const auto renumber = [&newIDs](TFavoriteItem &AItem) {
      AItem.ID = newIDs.value(AItem.ID, AItem.ID);
      return false;
    };
    Walk(FBarItems, renumber);
    Walk(FListItems, renumber);
    Notify();
  }
  return true;
}

void TFavoritesManager::Replay(const TChange &AChange, QHash<int, int> &ANewIDs)
{
  // Translates identifiers of additions that were renumbered earlier in this replay; 0 finds
  // nothing.
  const auto find = [&](int AID) { return AID != 0 ? FindByID(ANewIDs.value(AID, AID)) : nullptr; };
  // An addition isn't looked up, because its identifier may belong to an unrelated item of the
  // other bank.
  TFavoriteItem *item = AChange.Kind == TChangeKind::ckAdded ? nullptr : find(AChange.ID);
  switch (AChange.Kind) {
  case TChangeKind::ckAdded: {
    TFavoriteItem *parent = find(AChange.ParentID);
    auto added = std::make_unique<TFavoriteItem>();
    // Ours unless the other bank has given it to an item of its own meanwhile.
    added->ID = FindByID(AChange.ID) ? ++FLastID : AChange.ID;
    if (added->ID != AChange.ID)
      ANewIDs.insert(AChange.ID, added->ID);
    added->ItemType = AChange.ItemType;
    added->Title = AChange.Title;
    added->URL = AChange.URL;
    added->Bank = AChange.Bank;
    // A folder removed meanwhile leaves the new item at the top of its area.
    TFavoriteItemList &target = parent && parent->IsFolder() ? parent->Children : AreaItems(AChange.Area);
    target.push_back(std::move(added));
    break;
  }
  // Items the other bank has removed meanwhile are skipped, here and in the cases below.
  case TChangeKind::ckRemoved:
    if (item)
      RemoveItem(item);
    break;
  case TChangeKind::ckRenamed:
    if (item)
      RenameItem(item, AChange.Title);
    break;
  case TChangeKind::ckLinkUpdated:
    // The type check keeps UpdateLink from throwing in the middle of a save.
    if (item && item->IsLink())
      UpdateLink(item, AChange.URL, AChange.Bank);
    break;
  case TChangeKind::ckMoved: {
    TFavoriteItem *parent = find(AChange.ParentID);
    // A target folder that is gone, or now lies inside the item, leaves the item where it is.
    if (!item || (AChange.ParentID != 0 && (!parent || !parent->IsFolder() || Contains(*item, parent))))
      break;
    // Must come before Detach, after which the item is in no list. Without a parent the target is
    // whichever list holds the item in the file.
    TFavoriteItemList &target = parent ? parent->Children : *FindOwnerList(item);
    int oldIndex = 0;
    std::unique_ptr<TFavoriteItem> taken = Detach(*FindOwnerList(item), item, oldIndex);
    const TFavoriteItem *after = find(AChange.AfterID);
    const auto position =
        std::find_if(target.begin(), target.end(), [after](const auto &A) { return A.get() == after; });
    // Positions refer to the list without the item. In A, B, C, following B gives 2, between B and
    // C; if that sibling isn't in this list, a recorded place of 5 is clamped to 3, the end.
    const int index = AChange.AfterID == 0    ? 0
                      : position != target.end() ? int(position - target.begin()) + 1
                                                 : std::clamp(AChange.Index, 0, int(target.size()));
    target.insert(target.begin() + index, std::move(taken));
    break;
  }
  }
}

TFavoriteItem *TFavoritesManager::FindByID(int AID) const
{
  TFavoriteItem *result = nullptr;
  const auto match = [&](TFavoriteItem &AItem) {
    if (AItem.ID == AID)
      result = &AItem;
    return result != nullptr;
  };
  // The list area is searched only when the bar has no match.
  Walk(FBarItems, match) || Walk(FListItems, match);
  return result;
}

TFavoriteItem *TFavoritesManager::FindByURL(const QString &AURL) const
{
  TFavoriteItem *result = nullptr;
  const auto match = [&](TFavoriteItem &AItem) {
    if (AItem.IsLink() && AsciiLowerCase(AItem.URL) == AsciiLowerCase(AURL))
      result = &AItem;
    return result != nullptr;
  };
  Walk(FBarItems, match) || Walk(FListItems, match);
  return result;
}

void TFavoritesManager::AppendNew(std::unique_ptr<TFavoriteItem> AItem, TFavoritesArea AArea,
                                  TFavoriteItem *AParent)
{
  // FLastID isn't lowered by removals, so an identifier is not handed out twice between loads.
  AItem->ID = ++FLastID;
  // Copies the values, as the item may be edited or freed before the next Save. With a parent,
  // AArea matters only in a replay that no longer finds that folder.
  FChanges.append({.Kind = TChangeKind::ckAdded,
                   .ID = AItem->ID,
                   .ParentID = AParent ? AParent->ID : 0,
                   .Area = AArea,
                   .ItemType = AItem->ItemType,
                   .Title = AItem->Title,
                   .URL = AItem->URL,
                   .Bank = AItem->Bank});
  TFavoriteItemList &target = AParent ? AParent->Children : AreaItems(AArea);
  target.push_back(std::move(AItem));
  Notify();
}

TFavoriteItem *TFavoritesManager::AddLink(const QString &ATitle, const QString &AURL, quint8 ABank,
                                          TFavoritesArea AArea, TFavoriteItem *AParent)
{
  if (AURL.isEmpty())
    throw std::invalid_argument("Link must have URL");
  CheckParent(AParent, "Parent must be folder");
  auto item = std::make_unique<TFavoriteItem>();
  item->Title = ATitle;
  item->URL = AURL;
  item->Bank = ABank;
  // Taken before ownership moves on. The item stays at its address while the lists grow, so the
  // pointer holds until the item is removed or the trees are reloaded.
  TFavoriteItem *result = item.get();
  AppendNew(std::move(item), AArea, AParent);
  return result;
}

TFavoriteItem *TFavoritesManager::AddFolder(const QString &ATitle, TFavoritesArea AArea, TFavoriteItem *AParent)
{
  CheckParent(AParent, "Parent must be folder");
  auto item = std::make_unique<TFavoriteItem>();
  item->ItemType = TFavoriteItemType::fitFolder;
  item->Title = ATitle;
  TFavoriteItem *result = item.get();
  AppendNew(std::move(item), AArea, AParent);
  return result;
}

TFavoriteItemList *TFavoritesManager::FindOwnerList(const TFavoriteItem *AItem)
{
  if (!AItem)
    return nullptr;
  if (TFavoriteItemList *found = FindListHolding(FBarItems, AItem))
    return found;
  return FindListHolding(FListItems, AItem);
}

void TFavoritesManager::RemoveItem(TFavoriteItem *AItem)
{
  if (TFavoriteItemList *owner = FindOwnerList(AItem)) {
    // Recorded while AItem is still alive. One entry covers the subtree, since replaying it drops
    // the folder with whatever the file has inside.
    FChanges.append({.Kind = TChangeKind::ckRemoved, .ID = AItem->ID});
    int index = 0;
    // The returned owner is discarded, which frees the item; AItem must not be used afterwards.
    Detach(*owner, AItem, index);
  }
  Notify();
}

void TFavoritesManager::RenameItem(TFavoriteItem *AItem, const QString &ANewTitle)
{
  AItem->Title = ANewTitle;
  FChanges.append({.Kind = TChangeKind::ckRenamed, .ID = AItem->ID, .Title = ANewTitle});
  Notify();
}

void TFavoritesManager::UpdateLink(TFavoriteItem *AItem, const QString &ANewURL, quint8 ABank)
{
  // Both checks come before the first assignment, so a throw leaves neither the link nor the log
  // half changed.
  if (!AItem->IsLink())
    throw std::invalid_argument("UpdateLink called on non-link");
  if (ANewURL.isEmpty())
    throw std::invalid_argument("Link must have URL");
  AItem->URL = ANewURL;
  AItem->Bank = ABank;
  FChanges.append({.Kind = TChangeKind::ckLinkUpdated, .ID = AItem->ID, .URL = ANewURL, .Bank = ABank});
  Notify();
}

void TFavoritesManager::MoveItem(TFavoriteItem *AItem, TFavoriteItem *ANewParent, int ANewIndex)
{
  TFavoriteItemList *source = FindOwnerList(AItem);
  if (!source)
    return;
  CheckParent(ANewParent, "Target parent must be folder");
  // A folder moved into its own subtree would own itself and leave both trees.
  if (ANewParent && Contains(*AItem, ANewParent))
    throw std::invalid_argument("Cannot move an item into itself");
  // A null parent means the list the item is already in, not the top level of an area.
  TFavoriteItemList &target = ANewParent ? ANewParent->Children : *source;
  // The upper limit is the size itself, the gap after the last item.
  const int newIndex = std::clamp(ANewIndex, 0, int(target.size()));
  int oldIndex = 0;
  std::unique_ptr<TFavoriteItem> taken = Detach(*source, AItem, oldIndex);
  // The gap is counted before the move, so within one list a later gap moves one place down.
  const int insertAt = &target == source && oldIndex < newIndex ? newIndex - 1 : newIndex;
  // In A, B, C, D, moving A to gap 3 inserts at 2 and gives B, C, A, D; moving D to gap 1 needs no
  // shift and gives A, D, B, C.
  target.insert(target.begin() + insertAt, std::move(taken));
  // The preceding sibling is recorded besides the index because the other bank may have shifted
  // positions in the file. AItem is still valid, as only its ownership moved.
  FChanges.append({.Kind = TChangeKind::ckMoved,
                   .ID = AItem->ID,
                   .ParentID = ANewParent ? ANewParent->ID : 0,
                   .AfterID = insertAt > 0 ? target[insertAt - 1]->ID : 0,
                   .Index = insertAt});
  Notify();
}

void TFavoritesManager::RegisterObserver(const void *AObserver, TFavoritesChangedEvent ACallback)
{
  // The observer pointer serves as an identity and is not dereferenced.
  const bool known = std::any_of(FObservers.cbegin(), FObservers.cend(),
                                 [AObserver](const TObserver &A) { return A.Owner == AObserver; });
  if (!known)
    FObservers.append({AObserver, std::move(ACallback)});
}

void TFavoritesManager::UnregisterObserver(const void *AObserver)
{
  FObservers.removeIf([AObserver](const TObserver &A) { return A.Owner == AObserver; });
}

void TFavoritesManager::Notify()
{
  // A callback may register or unregister observers.
  const QList<TObserver> observers = FObservers;
  // Runs over the copy, so an observer removed during the round is still called in it, and one
  // added waits for the next.
  for (const TObserver &observer : observers)
    observer.Callback();
}
