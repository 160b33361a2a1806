/*
 * Turns the typed text into the rows of the omnibox list. BuildSuggestions joins the history
 * matches and the matching internal addresses; each history row gets its icon index while it is
 * built, and command rows carry none. Nothing is kept between calls except the fixed list of
 * commands, so a changed text means building the rows again.
 */
#include "omnibox/uOmniboxSuggestions.h"

#include "favicons/uFaviconCache.h"
#include "history/uHistoryManager.h"

// osCommand and osSearch fall through to false; a new kind has no icon until it is named here.
bool ShowsFavicon(const TOmniboxSuggestion &ASuggestion)
{
  return ASuggestion.Kind == osHistory || ASuggestion.Kind == osURL;
}

int SuggestionIconIndex(TFaviconCache *ACache, const QString &AURL)
{
  if (!ACache)
    return -1;
  // Only icons the engine delivered and the cache kept: typing must not make the program itself
  // ask the visited pages (local files among them) for anything.
  ACache->PreloadFromDisk({AURL});
  // Looked up after the preload, so that an icon held only on disk can be found. Index 0 is a real
  // icon; only a negative index falls back to the default page icon.
  const int index = ACache->GetIconIndex(AURL);
  return index >= 0 ? index : ACache->DefaultPageIconIndex();
}

QList<TOmniboxSuggestion> BuildHistorySuggestions(const THistoryManager *AHistory, TFaviconCache *ACache,
                                                  const QString &AText)
{
  QList<TOmniboxSuggestion> rows;
  if (!AHistory || AText.isEmpty())
    return rows;
  // The values follow the field order of TOmniboxSuggestion: the address fills Text, Description
  // and URL, so choosing the row hands on the address while the title is only displayed.
  for (const THistoryItem &item : AHistory->FindByPrefix(AText, MaxHistorySuggestions))
    rows << TOmniboxSuggestion{osHistory, item.URL, item.Title,
                               item.URL,  item.URL, SuggestionIconIndex(ACache, item.URL)};
  return rows;
}

QList<TOmniboxSuggestion> BuildCommandSuggestions(const QString &AText)
{
  static const QStringList commands = {QStringLiteral("tarvo://settings"), QStringLiteral("tarvo://help"),
                                       QStringLiteral("tarvo://history"), QStringLiteral("tarvo://downloads"),
                                       QStringLiteral("tarvo://plugins")};
  QList<TOmniboxSuggestion> rows;
  // Needed because every string contains the empty string: without this check an empty edit would
  // list all the commands.
  if (AText.isEmpty())
    return rows;
  for (const QString &command : commands)
    if (command.contains(AText, Qt::CaseSensitive))
      rows << TOmniboxSuggestion{osCommand, command, command, QStringLiteral("Interní příkaz"),
                                 QString(), -1};
  return rows;
}

QList<TOmniboxSuggestion> BuildSuggestions(const THistoryManager *AHistory, TFaviconCache *ACache,
                                           const QString &AText)
{
  // MaxHistorySuggestions limits the history part alone, so 10 history rows and 5 commands can
  // make 15 rows.
  return BuildHistorySuggestions(AHistory, ACache, AText) + BuildCommandSuggestions(AText);
}
