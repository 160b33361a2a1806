#include "favorites/uFavoritesManager.h"

#include "app/uCommon.h"
#include "app/uLogger.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace {

// Depth-first in display order: an item, its children, then its next sibling.
template <typename TVisit>
bool Walk(const TFavoriteItemList &AItems, TVisit AVisit)
{
  for (const auto &item : AItems) {
    if (AVisit(*item) || Walk(item->Children, AVisit))
      return true;
  }
  return false;
}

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

bool Contains(const TFavoriteItem &ARoot, const TFavoriteItem *AItem)
{
  return &ARoot == AItem ||
         Walk(ARoot.Children, [AItem](const TFavoriteItem &AVisited) { return &AVisited == AItem; });
}

void CheckParent(const TFavoriteItem *AParent, const char *AMessage)
{
  if (AParent && !AParent->IsFolder())
    throw std::invalid_argument(AMessage);
}

} // namespace

TFavoritesManager::TFavoritesManager(const QString &AFileName) : FFileName(AFileName) {}

TFavoriteItemList &TFavoritesManager::AreaItems(TFavoritesArea AArea)
{
  return AArea == TFavoritesArea::faBar ? FBarItems : FListItems;
}

void TFavoritesManager::Load()
{
  FBarItems.clear();
  FListItems.clear();
  QString error;
  if (!FStore.Load(FFileName, FBarItems, FListItems, &error) && QFile::exists(FFileName)) {
    LogLine(u"FAVORITES | LOAD | FAILED | " + FFileName + u" | " + error);
    FKeepBadFile = true;
  }
  FLastID = 0;
  const auto highest = [this](const TFavoriteItem &AItem) {
    FLastID = std::max(FLastID, AItem.ID);
    return false;
  };
  Walk(FBarItems, highest);
  Walk(FListItems, highest);
  Notify();
}

bool TFavoritesManager::Save()
{
  if (FKeepBadFile) {
    KeepBadFile(FFileName, QStringLiteral("FAVORITES"));
    FKeepBadFile = false;
  }
  QString error;
  if (FStore.Save(FFileName, FBarItems, FListItems, &error))
    return true;
  LogLine(u"FAVORITES | SAVE | FAILED | " + FFileName + u" | " + error);
  return false;
}

TFavoriteItem *TFavoritesManager::FindByID(int AID) const
{
  TFavoriteItem *result = nullptr;
  const auto match = [&](TFavoriteItem &AItem) {
    if (AItem.ID == AID)
      result = &AItem;
    return result != nullptr;
  };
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
  AItem->ID = ++FLastID;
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
  if (TFavoriteItemList *owner = FindOwnerList(AItem))
    owner->erase(std::find_if(owner->begin(), owner->end(), [AItem](const auto &A) { return A.get() == AItem; }));
  Notify();
}

void TFavoritesManager::RenameItem(TFavoriteItem *AItem, const QString &ANewTitle)
{
  AItem->Title = ANewTitle;
  Notify();
}

void TFavoritesManager::UpdateLink(TFavoriteItem *AItem, const QString &ANewURL, quint8 ABank)
{
  if (!AItem->IsLink())
    throw std::invalid_argument("UpdateLink called on non-link");
  if (ANewURL.isEmpty())
    throw std::invalid_argument("Link must have URL");
  AItem->URL = ANewURL;
  AItem->Bank = ABank;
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
  TFavoriteItemList &target = ANewParent ? ANewParent->Children : *source;
  const int newIndex = std::clamp(ANewIndex, 0, int(target.size()));
  const auto position =
      std::find_if(source->begin(), source->end(), [AItem](const auto &A) { return A.get() == AItem; });
  const int oldIndex = int(position - source->begin());
  std::unique_ptr<TFavoriteItem> taken = std::move(*position);
  source->erase(position);
  // The gap is counted before the move, so within one list a later gap moves one place down.
  const int insertAt = &target == source && oldIndex < newIndex ? newIndex - 1 : newIndex;
  target.insert(target.begin() + insertAt, std::move(taken));
  Notify();
}

void TFavoritesManager::RegisterObserver(const void *AObserver, TFavoritesChangedEvent ACallback)
{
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
  for (const TObserver &observer : observers)
    observer.Callback();
}
