#pragma once
#include <QList>
#include <QString>

class TFaviconCache;
class THistoryManager;

enum TOmniboxSuggestionKind { osHistory, osURL, osCommand, osSearch };

// One row of the omnibox's list.
struct TOmniboxSuggestion {
  TOmniboxSuggestionKind Kind = osHistory;
  QString Text;        // handed to the accept event when the row is chosen
  QString Title;       // dark part of the row
  QString Description; // grey part, after "– "
  QString URL;         // whose favicon the row shows
  int IconIndex = -1;  // into the favicon image list; negative: no icon
};

// At most this many history rows, best first.
inline constexpr int MaxHistorySuggestions = 10;

// Rows of kind osHistory and osURL show the page's icon.
bool ShowsFavicon(const TOmniboxSuggestion &ASuggestion);

// The cache's icon for the address, from memory or from its disk files; without one, the default
// page icon. Nothing is downloaded. -1 without a cache.
int SuggestionIconIndex(TFaviconCache *ACache, const QString &AURL);

// The visited pages whose address contains the text; none for an empty text.
QList<TOmniboxSuggestion> BuildHistorySuggestions(const THistoryManager *AHistory, TFaviconCache *ACache,
                                                  const QString &AText);
// The internal pages whose address contains the text (letter case counts).
QList<TOmniboxSuggestion> BuildCommandSuggestions(const QString &AText);
// The history rows, then the command rows.
QList<TOmniboxSuggestion> BuildSuggestions(const THistoryManager *AHistory, TFaviconCache *ACache,
                                           const QString &AText);
