/*
 * Opens the bookmark dialog for a page or a known favorite and carries its result over to the
 * favorites manager. Both entry points fill a TBookmarkQuickData and pass it to RunDialog, which
 * waits for the dialog, calls ApplyResult and shows a toast when saving failed. The dialog works
 * on copied values, so no item pointer is held while it is open.
 */
#include "favoritesbar/uBookmarkEditing.h"

#include "favorites/uFavoritesManager.h"
#include "platform/uPlatform.h"
#include "ui/uToast.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace BookmarkEditing {

namespace {

TBookmarkQuickData DataOf(const TFavoriteItem &AItem)
{
  TBookmarkQuickData data;
  data.ID = AItem.ID;
  data.Title = AItem.Title;
  data.URL = AItem.URL;
  data.Bank = AItem.Bank;
  data.IsNew = false;
  return data;
}

quint16 RunDialog(QWidget *AOwner, TFavoritesManager &AManager, TFaviconCache *AFaviconCache,
                  TBookmarkQuickData &AData, const QPoint &APosition)
{
  QPointer<QWidget> owner(AOwner);
  const quint16 result = TfrmBookmark::Execute(AOwner, AData, APosition, AFaviconCache);
  // The result is applied even when the owner has gone; only the toast needs the owner.
  if (!ApplyResult(AManager, AData, result) && owner)
    TToastHelper::ShowToast(owner->window(), QStringLiteral("Oblíbené položky se nepodařilo uložit"), ttError);
  return result;
}

} // namespace

bool ApplyResult(TFavoritesManager &AManager, const TBookmarkQuickData &AData, quint16 AResult)
{
  if (AResult != brSave && AResult != brRemove)
    return true;
  TFavoriteItem *item = AData.IsNew ? nullptr : AManager.FindByID(AData.ID);
  try {
    if (AResult == brSave && AData.IsNew) {
      AManager.AddLink(AData.Title, AData.URL, AData.Bank, TFavoritesArea::faBar);
    } else if (AResult == brSave && item && item->IsLink()) {
      // If the address is rejected with an exception, the rename is skipped as well.
      AManager.UpdateLink(item, AData.URL, AData.Bank);
      AManager.RenameItem(item, AData.Title);
    } else if (AResult == brRemove && item) {
      AManager.RemoveItem(item);
    }
  } catch (const std::invalid_argument &error) {
    // A rejected value is only logged: the save below still runs and alone decides the return
    // value, as it also does when the favorite is no longer found.
    Platform::DebugOutput(u"Bookmark not applied: " + QString::fromUtf8(error.what()));
  }
  return AManager.Save();
}

quint16 EditPageBookmark(QWidget *AOwner, TFavoritesManager &AManager, TFaviconCache *AFaviconCache,
                         const QString &AURL, const QString &ATitle, const QPoint &AAnchor)
{
  TBookmarkQuickData data;
  if (const TFavoriteItem *found = AManager.FindByURL(AURL)) {
    data = DataOf(*found);
  } else {
    data.Title = ATitle;
    data.URL = AURL;
    data.IsNew = true;
  }
  return RunDialog(AOwner, AManager, AFaviconCache, data, AAnchor);
}

quint16 EditFavorite(QWidget *AOwner, TFavoritesManager &AManager, TFaviconCache *AFaviconCache, int AID,
                     const QPoint &APosition)
{
  const TFavoriteItem *item = AManager.FindByID(AID);
  // An unknown identifier opens no dialog.
  if (!item)
    return brNone;
  TBookmarkQuickData data = DataOf(*item);
  return RunDialog(AOwner, AManager, AFaviconCache, data, APosition);
}

} // namespace BookmarkEditing
