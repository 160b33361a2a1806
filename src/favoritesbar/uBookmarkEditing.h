#pragma once
#include "favoritesbar/uBookmarkForm.h"

class QPoint;
class QWidget;
class TFaviconCache;
class TFavoritesManager;

// The two ways the bookmark dialog is used and what its result does to the favorites. The
// favorite is looked up again by its identifier after the dialog: it may have gone meanwhile.
// Nothing of AOwner is touched after the dialog; it may be gone by then.
namespace BookmarkEditing {

// Save: a new favorite goes to the end of the bar area, an existing link gets the address, bank
// and name of AData; remove: the favorite goes. Both save the favorites, false when the file was
// not written. The other results change nothing (true).
bool ApplyResult(TFavoritesManager &AManager, const TBookmarkQuickData &AData, quint16 AResult);

// The quick dialog for a page at AAnchor: its favorite when it has one, else a new one named
// ATitle in bank 0.
quint16 EditPageBookmark(QWidget *AOwner, TFavoritesManager &AManager, TFaviconCache *AFaviconCache,
                         const QString &AURL, const QString &ATitle, const QPoint &AAnchor);

// The dialog for the favorite AID at APosition.
quint16 EditFavorite(QWidget *AOwner, TFavoritesManager &AManager, TFaviconCache *AFaviconCache, int AID,
                     const QPoint &APosition);

} // namespace BookmarkEditing
