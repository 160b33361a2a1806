/*
 * Builds the HTML of the program's internal pages: downloads, history, about and system. Build
 * picks a page by the host of the address; the page function gathers its data at that moment and
 * hands markup to Document, which makes a whole HTML document with the style inside it. The
 * download and history stores are only read here: the buttons post messages through
 * chrome.webview, and the change itself is made by whoever receives them. Plain text is escaped at
 * the place where it enters markup, while the results of the row, badge, button and link helpers
 * are already markup and are inserted unchanged.
 */
#include "internalpages/uInternalPages.h"

#include "app/AppConst.h"
#include "app/uAppParams.h"
#include "app/uFolders.h"
#include "downloads/uDownloadList.h"
#include "engine/uWebEnvironment.h"
#include "history/uHistoryManager.h"
#include "platform/uPlatform.h"

#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>

namespace {

// The maker's pages' look, for pages that cannot load the maker's style sheet.
const char *const PageStyle = R"css(
:root { --accent: #0b57d0; --accent-soft: #e8f0fe; --bg: #f3f6fb; --surface: #fff; --border: #dde3ec;
  --text: #1f2328; --muted: #5f6b7a; --danger: #c5221f; --danger-soft: #fce8e6; --ok: #137333;
  --ok-soft: #e6f4ea; --warning: #b06000; --warning-soft: #fef7e0; --radius: 12px;
  --shadow: 0 1px 2px rgba(16,24,40,.06), 0 1px 3px rgba(16,24,40,.08);
  --font: "Segoe UI Variable Text", "Segoe UI", "Noto Sans", Cantarell, "DejaVu Sans", system-ui, sans-serif; }
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body { font-family: var(--font); font-size: 14px; line-height: 1.5; color: var(--text); background: var(--bg); }
h1, h2 { margin: 0; font-weight: 600; line-height: 1.3; } h1 { font-size: 22px; } h2 { font-size: 16px; }
a { color: var(--accent); text-decoration: none; } a:hover { text-decoration: underline; }
.muted { color: var(--muted); } .hidden { display: none !important; }
.page { max-width: 880px; margin: 0 auto; padding: 32px 24px 48px; }
.page-header { display: flex; align-items: center; gap: 14px; margin-bottom: 24px; }
.page-header .grow { flex: 1; } .page-header p { color: var(--muted); }
.logo { display: inline-flex; align-items: center; justify-content: center; flex: none; width: 40px; height: 40px;
  border-radius: 11px; background: linear-gradient(135deg, #1a73e8, #0b57d0 60%, #0842a0); color: #fff;
  font-weight: 700; font-size: 20px; box-shadow: 0 2px 6px rgba(11,87,208,.35); }
.card { background: var(--surface); border: 1px solid var(--border); border-radius: var(--radius);
  box-shadow: var(--shadow); padding: 8px 22px; margin-bottom: 16px; }
.row { display: flex; align-items: center; justify-content: space-between; gap: 16px; padding: 12px 0; }
.card .row + .row { border-top: 1px solid var(--border); }
.row .label { display: flex; flex-direction: column; min-width: 0; flex: 1; }
.row .label .name { font-weight: 600; overflow-wrap: anywhere; }
.row .label .hint { color: var(--muted); font-size: 12.5px; overflow-wrap: anywhere; }
.row .actions { display: flex; gap: 8px; flex: none; }
.row .time { color: var(--muted); font-size: 12.5px; flex: none; width: 110px; }
.badge { display: inline-block; padding: 1px 8px; border-radius: 999px; background: var(--accent-soft);
  color: var(--accent); font-size: 12px; font-weight: 600; }
.badge.danger { background: var(--danger-soft); color: var(--danger); }
.badge.ok { background: var(--ok-soft); color: var(--ok); }
.badge.warning { background: var(--warning-soft); color: var(--warning); }
.bar { height: 4px; border-radius: 2px; background: var(--border); margin-top: 6px; overflow: hidden; }
.bar > div { height: 100%; background: var(--accent); }
button { font: inherit; font-weight: 600; display: inline-flex; align-items: center; gap: 6px; padding: 5px 14px;
  border-radius: 999px; border: 1px solid var(--border); background: var(--surface); color: var(--accent);
  cursor: pointer; white-space: nowrap; }
button:hover { background: var(--accent-soft); }
button.danger { color: var(--danger); } button.danger:hover { background: var(--danger-soft); }
input[type=search] { font: inherit; width: 100%; padding: 8px 14px; border: 1px solid var(--border);
  border-radius: 999px; background: var(--surface); margin-bottom: 16px; }
.empty { color: var(--muted); padding: 16px 0; }
dl { display: grid; grid-template-columns: 220px 1fr; gap: 8px 16px; margin: 12px 0; }
dt { color: var(--muted); } dd { margin: 0; overflow-wrap: anywhere; }
)css";

// Buttons carry what they act on in data attributes; the program carries it out.
const char *const DownloadsScript = R"js(
document.addEventListener('click', function (e) {
  var b = e.target.closest('button[data-action]');
  if (!b || !window.chrome || !chrome.webview) return;
  chrome.webview.postMessage({type: 'downloadAction', action: b.dataset.action, id: Number(b.dataset.id)});
});
)js";

// Filters and deletes on the page itself, without asking for a new one. The filter compares the
// trimmed, lowercased input with each row's data-text, so that attribute has to be lowercase
// already. A delete or clear posts its message and removes the rows at once, without waiting for
// an answer; outside a web view nothing is posted and the rows stay. The last filterRows call sets
// the "nothing found" line for the first display, which also covers an empty history. The ids
// search, history, nothing and clearAll must exist in the page.
const char *const HistoryScript = R"js(
var search = document.getElementById('search');
function filterRows() {
  var text = search.value.trim().toLowerCase(), shown = 0;
  document.querySelectorAll('#history .row').forEach(function (row) {
    var match = !text || row.dataset.text.indexOf(text) >= 0;
    row.classList.toggle('hidden', !match);
    if (match) shown++;
  });
  document.getElementById('nothing').classList.toggle('hidden', shown > 0);
}
search.addEventListener('input', filterRows);
document.addEventListener('click', function (e) {
  var b = e.target.closest('button[data-delete]');
  if (b && window.chrome && chrome.webview) {
    var row = b.closest('.row');
    chrome.webview.postMessage({type: 'historyDelete', url: row.dataset.url});
    row.remove();
    filterRows();
  }
});
document.getElementById('clearAll').addEventListener('click', function () {
  if (!confirm('Smazat celou historii?') || !window.chrome || !chrome.webview) return;
  chrome.webview.postMessage({type: 'historyClear'});
  document.querySelectorAll('#history .row').forEach(function (row) { row.remove(); });
  filterRows();
});
filterRows();
)js";

// Replaces the angle brackets, the ampersand and the double quote by entities. The single quote is
// left alone, so attributes that hold escaped text must be written in double quotes. Apply it once
// per text: a second pass would escape the ampersands of the first and show the entities to the
// user.
QString Escaped(const QString &AText) { return AText.toHtmlEscaped(); }

// Only ATitle is escaped; ABody, AScript and AHead go in as they are, so the caller has to pass
// finished markup or code. AScript must not contain a closing script tag, which would end it
// early. The script stands after the body's content, so it can look up elements directly without
// waiting for the page to load.
QString Document(const QString &ATitle, const QString &ABody, const QString &AScript = QString(),
                 const QString &AHead = QString())
{
  return u"<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + Escaped(ATitle) +
         u"</title>\n" + AHead + u"<style>" + QString::fromUtf8(PageStyle) + u"</style>\n</head>\n<body>\n" +
         u"<div class=\"page\">\n" + ABody + u"</div>\n" +
         (AScript.isEmpty() ? QString() : u"<script>" + AScript + u"</script>\n") + u"</body>\n</html>\n";
}

// The title and hint are plain text and are escaped here; AExtra is markup, such as a button, and
// lands at the right end because the block before it takes the free width.
QString Header(const QString &ATitle, const QString &AHint, const QString &AExtra = QString())
{
  return u"<header class=\"page-header\"><span class=\"logo\">T</span><div class=\"grow\"><h1>" + Escaped(ATitle) +
         u"</h1><p>" + Escaped(AHint) + u"</p></div>" + AExtra + u"</header>\n";
}

// A failed download leaves the switch and gets the final return, which also answers for a value
// outside the four named states, so there is always a badge.
QString Badge(const TDownloadEntry &AEntry)
{
  switch (AEntry.State) {
  case desInProgress:
    return QStringLiteral("<span class=\"badge\">Stahuje se</span>");
  case desCompleted:
    return QStringLiteral("<span class=\"badge ok\">Dokončeno</span>");
  case desCancelled:
    return QStringLiteral("<span class=\"badge warning\">Zrušeno</span>");
  case desFailed:
    break;
  }
  return QStringLiteral("<span class=\"badge danger\">Selhalo</span>");
}

// Nothing is escaped here, so the action and the text must be fixed strings without special
// characters. The action and id come back in the message that DownloadsScript posts, so an action
// name changed here must also change in the receiver.
QString Button(const QString &AAction, int AID, const QString &AText, bool ADanger = false)
{
  // One arg call with four strings fills all the places in a single pass, so a percent sign inside
  // a value is not taken for another placeholder.
  return QStringLiteral("<button%1 data-action=\"%2\" data-id=\"%3\">%4</button>")
      .arg(ADanger ? QStringLiteral(" class=\"danger\"") : QString(), AAction, QString::number(AID), AText);
}

// Makes one row of the downloads card. The state decides three things separately: the badge,
// whether there is a progress bar, and which buttons are offered.
QString DownloadRow(const TDownloadEntry &AEntry)
{
  QString progress = TDownloadList::TransferText(AEntry);
  // The reason is joined as plain text; the whole of progress is escaped once, when the row is put
  // together.
  if (AEntry.State == desFailed && !AEntry.Reason.isEmpty())
    progress += u" – " + AEntry.Reason;
  // Stays empty unless the download is running and its total size is above zero, which also keeps
  // the division from dividing by zero. The percentage is a whole number rounded down and held
  // within 0 to 100: 50 of 200 bytes gives 25, 999 of 1000 gives 99, and 1500 of 1000 would give
  // 150 but is drawn as 100.
  QString bar;
  if (AEntry.State == desInProgress && AEntry.TotalBytes > 0)
    bar = QStringLiteral("<div class=\"bar\"><div style=\"width:%1%\"></div></div>")
              .arg(qBound(qint64(0), AEntry.ReceivedBytes * 100 / AEntry.TotalBytes, qint64(100)));
  QString actions;
  switch (AEntry.State) {
  case desInProgress:
    actions = Button(QStringLiteral("cancel"), AEntry.ID, QStringLiteral("Zrušit"), true);
    break;
  case desCompleted:
    actions = Button(QStringLiteral("open"), AEntry.ID, QStringLiteral("Otevřít")) +
              Button(QStringLiteral("folder"), AEntry.ID, QStringLiteral("Zobrazit ve složce"));
    break;
  // Failed and cancelled downloads share one choice, to try again.
  case desFailed:
  case desCancelled:
    actions = Button(QStringLiteral("retry"), AEntry.ID, QStringLiteral("Zkusit znovu"));
    break;
  }
  // Only the last part of the file's path is shown, so "docs/a.pdf" appears as "a.pdf". The bar
  // and the actions are markup already and must not be escaped.
  return u"<div class=\"row\" data-id=\"" + QString::number(AEntry.ID) + u"\"><div class=\"label\"><span class=\"name\">" +
         Escaped(QFileInfo(AEntry.FileName).fileName()) + u"</span> <span class=\"hint\">" + Escaped(AEntry.URL) +
         u"</span><span class=\"hint\">" + Badge(AEntry) + u" " + Escaped(progress) + u"</span>" + bar +
         u"</div><div class=\"actions\">" + actions + u"</div></div>\n";
}

QString WebLink(const QString &AURL, const QString &AText)
{
  // Only web addresses become links; anything else is shown as text.
  const bool web = AURL.startsWith(u"http://", Qt::CaseInsensitive) || AURL.startsWith(u"https://", Qt::CaseInsensitive);
  // Both branches return escaped markup, so the caller inserts the result without escaping it
  // again.
  return web ? u"<a href=\"" + Escaped(AURL) + u"\">" + Escaped(AText) + u"</a>" : Escaped(AText);
}

// Turns name and value pairs into a definition list in the order given. Both halves are escaped,
// so a value cannot carry markup such as a link.
QString Facts(const QList<QPair<QString, QString>> &AFacts)
{
  QString list = QStringLiteral("<dl>");
  for (const auto &fact : AFacts)
    list += u"<dt>" + Escaped(fact.first) + u"</dt><dd>" + Escaped(fact.second) + u"</dd>";
  return list + u"</dl>";
}

} // namespace

// Either pointer may be null; its page then shows an empty list. A store that is given must still
// exist whenever Build runs, because the pages read it anew each time.
TInternalPages::TInternalPages(const TDownloadList *ADownloads, const THistoryManager *AHistory)
    : FDownloads(ADownloads), FHistory(AHistory)
{
}

// Only the host is looked at: the scheme, path and query make no difference. For an unknown or
// empty host it returns false before touching APage, so the caller's value stays as it was.
bool TInternalPages::Build(const QString &AURL, TInternalPage &APage) const
{
  const QString host = QUrl(AURL).host().toLower();
  QString html;
  if (host == u"downloads")
    html = DownloadsPage();
  else if (host == u"history")
    html = HistoryPage();
  else if (host == u"about")
    html = AboutPage();
  else if (host == u"system")
    html = SystemPage();
  else
    return false;
  APage.MimeType = "text/html";
  // The bytes must be UTF-8, because Document declares that charset in the page head.
  APage.Body = html.toUtf8();
  return true;
}

QString TInternalPages::DownloadsPage() const
{
  QString rows;
  // Becomes true if at least one entry is still in progress. Each refresh builds the page again,
  // so the first build without a running download leaves the refresh tag out and the reloading
  // ends by itself.
  bool active = false;
  if (FDownloads)
    for (const TDownloadEntry &entry : FDownloads->Entries()) {
      rows += DownloadRow(entry);
      active = active || entry.State == desInProgress;
    }
  // Covers both a list without entries and a missing list.
  if (rows.isEmpty())
    rows = QStringLiteral("<div class=\"empty\">Zatím jste nic nestáhli.</div>\n");
  const QString folder = FDownloads ? FDownloads->Folder() : QString();
  // While something downloads the page follows it.
  const QString refresh = active ? QStringLiteral("<meta http-equiv=\"refresh\" content=\"1\">\n") : QString();
  return Document(QStringLiteral("Stažené soubory"),
                  Header(QStringLiteral("Stažené soubory"), u"Soubory se ukládají do složky " + folder) +
                      u"<div class=\"card\" id=\"downloads\">\n" + rows + u"</div>\n",
                  QString::fromUtf8(DownloadsScript), refresh);
}

QString TInternalPages::HistoryPage() const
{
  // The list is this function's own, so sorting it leaves the store in its order of first visit.
  QList<THistoryItem> items = FHistory ? FHistory->GetAll() : QList<THistoryItem>();
  // Newest first. The sort is stable, so items with the same time keep the order the store gave
  // them.
  std::stable_sort(items.begin(), items.end(),
                   [](const THistoryItem &A, const THistoryItem &B) { return A.VisitedAt > B.VisitedAt; });
  const QLocale czech(QLocale::Czech);
  QString rows;
  for (const THistoryItem &item : std::as_const(items)) {
    // An item without a title shows its address as the name, and then the address also stands
    // twice in the search text.
    const QString title = item.Title.isEmpty() ? item.URL : item.Title;
    // data-url holds the exact address that HistoryScript sends back on delete; the browser undoes
    // the escaping when the script reads it. data-text is the title and address in lowercase,
    // joined by a space: a title "Počasí Brno" is stored as "počasí brno" plus the address, so
    // typing " BRNO " finds it. Lowercasing follows Czech rules whatever the system language is.
    rows += u"<div class=\"row\" data-url=\"" + Escaped(item.URL) + u"\" data-text=\"" +
            Escaped(czech.toLower(title + u' ' + item.URL)) + u"\"><span class=\"time\">" +
            Escaped(czech.toString(item.VisitedAt, QStringLiteral("d. M. yyyy H:mm"))) +
            u"</span><div class=\"label\"><span class=\"name\">" + WebLink(item.URL, title) +
            u"</span><span class=\"hint\">" + Escaped(item.URL) +
            u"</span></div><div class=\"actions\"><button class=\"danger\" data-delete title=\"Odstranit z historie\">"
            u"Odstranit</button></div></div>\n";
  }
  const QString clearAll = QStringLiteral("<button class=\"danger\" id=\"clearAll\">Smazat vše</button>");
  return Document(QStringLiteral("Historie"),
                  Header(QStringLiteral("Historie"), QStringLiteral("Navštívené stránky, nejnovější nahoře"), clearAll) +
                      u"<input type=\"search\" id=\"search\" placeholder=\"Hledat v historii\" autofocus>\n"
                      u"<div class=\"card\" id=\"history\">\n" +
                      rows + u"<div class=\"empty hidden\" id=\"nothing\">Nic nenalezeno.</div>\n</div>\n",
                  QString::fromUtf8(HistoryScript));
}

// Needs neither store: the values come from the build constants, the web runtime, Qt and the
// folder functions. The profile folder shown is the one of this process's bank, the same number as
// in the program card.
QString TInternalPages::AboutPage()
{
  const AppConst::TBuildVersion version = AppConst::BuildVersion();
  const QList<QPair<QString, QString>> program = {
      {QStringLiteral("Program"), QString::fromUtf16(AppConst::AppTitle)},
      {QStringLiteral("Verze"), QStringLiteral("%1.%2.%3").arg(version.Major).arg(version.Minor).arg(version.Release)},
      {QStringLiteral("Jádro prohlížeče"), TWebEnvironment::RuntimeVersion()},
      {QStringLiteral("Knihovna Qt"), QString::fromLatin1(qVersion())},
      {QStringLiteral("Paměťový prostor"), QString::number(AppParams::Bank())},
  };
  const QList<QPair<QString, QString>> folders = {
      {QStringLiteral("Nastavení a historie"), Folders::RoamingDataFolder()},
      {QStringLiteral("Profil prohlížeče"), Folders::BankProfileFolder(AppParams::Bank())},
      {QStringLiteral("Sdílená data"), Folders::SharedDataFolder()},
      {QStringLiteral("Pluginy"), Folders::PluginsFolder()},
      {QStringLiteral("Protokoly (log)"), Folders::LogsFolder()},
  };
  return Document(QStringLiteral("O aplikaci"),
                  Header(QStringLiteral("O aplikaci"), QStringLiteral("Verze programu, jádra a složky")) +
                      u"<div class=\"card\"><h2>Program</h2>" + Facts(program) + u"</div>\n" +
                      u"<div class=\"card\"><h2>Složky</h2>" + Facts(folders) + u"</div>\n");
}

QString TInternalPages::SystemPage()
{
  // Several addresses are joined into one value, separated by commas; with none, the value is
  // simply blank.
  const QStringList addresses = Platform::LocalIPv4Addresses();
  const QList<QPair<QString, QString>> facts = {
      {QStringLiteral("Process ID"), QString::number(Platform::CurrentProcessId())},
      {QStringLiteral("Název PC"), Platform::ComputerName()},
      {QStringLiteral("Verze OS"), Platform::OSDescription()},
      {QStringLiteral("Local IP"), addresses.join(QStringLiteral(", "))},
  };
  return Document(QStringLiteral("Systém"), Header(QStringLiteral("Systém"), QStringLiteral("Údaje o počítači")) +
                                                u"<div class=\"card\">" + Facts(facts) + u"</div>\n");
}
