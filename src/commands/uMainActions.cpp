/*
 * Creates the program's actions once, in the constructor, and keeps them in FAll in that order. An
 * action given a command code passes it to the ExecuteHotKey callback when triggered, so a menu
 * click runs the same command as the key table's entry. An action without a code does nothing
 * until its triggered signal is connected elsewhere. LiveShortcuts compares the actions with the
 * key table and returns those whose shortcut the table doesn't cover.
 */
#include "commands/uMainActions.h"

#include "commands/uHotKey.h"
#include "engine/uVirtualKey.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>

namespace {
// Lies outside the action values, which start at 0 because they index the name table. That is why
// Add takes the hot key as an int and converts it late.
constexpr int NoHotKey = -1;
}

TMainActions::TMainActions(QObject *AParent) : QObject(AParent)
{
  actShowMenu = Add("actShowMenu", acNone, QStringLiteral("ShowMenu"), "F10");
  actShowMenu->setToolTip(QStringLiteral("Přizpůsobit a ovládat Tarvo"));
  // F10 with Alt held belongs to the window manager.
  connect(actShowMenu, &QAction::triggered, this, [this]() {
    // Asks for the keys held at this moment, not those of the last event Qt handled. The test
    // applies to a mouse click too: with Alt down the menu doesn't open.
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) && ExecuteHotKey)
      ExecuteHotKey(hkaShowMenu);
  });
  actNewCard = Add("actNewCard", acMainMenu, QStringLiteral("Nová karta"), "Ctrl+T", hkaNewTab);
  // Two actions for one command, because Add gives an action a single shortcut; both send
  // hkaCloseTab.
  actCloseTab = Add("actCloseTab", acNone, QStringLiteral("Zavřít kartu"), "Ctrl+F4", hkaCloseTab);
  actCloseTab2 = Add("actCloseTab2", acNone, QStringLiteral("Zavřít kartu"), "Ctrl+W", hkaCloseTab);
  actNewWindow = Add("actNewWindow", acMainMenu, QStringLiteral("Nové okno"), "Ctrl+N", hkaNewWindow);
  actPrint = Add("actPrint", acMainMenu, QStringLiteral("Tisk..."), "Ctrl+P", hkaPrint);
  actPrintToPDF = Add("actPrintToPDF", acMainMenu, QStringLiteral("PrintToPDF"));
  actHistory = Add("actHistory", acMainMenu, QStringLiteral("Historie"), "Ctrl+H", hkaHistory);
  actDownloads = Add("actDownloads", acMainMenu, QStringLiteral("Stažené soubory"), "Ctrl+J", hkaDownloads);
  actSetup = Add("actSetup", acMainMenu, QStringLiteral("Nastavení"));
  actSetup->setToolTip(QStringLiteral("Nastavení aplikace Tarvo"));
  actSource = Add("actSource", acMainMenu, QStringLiteral("Zobrazit zdrojový kód stránky"), "Ctrl+U", hkaViewSource);
  actAppLog = Add("actAppLog", acAdminMenu, QStringLiteral("Log aplikace"));
  actAppExit = Add("actAppExit", acMainMenu, QStringLiteral("Ukončit Tarvo"), "Alt+F4", hkaCloseApp);
  actHelp = Add("actHelp", acFeedbackMenu, QStringLiteral("Help"), "F1", hkaHelp);
  actFeedback = Add("actFeedback", acFeedbackMenu, QStringLiteral("Váš názor"), "Ctrl+Shift+I", hkaFeedback);
  actNews = Add("actNews", acFeedbackMenu, QStringLiteral("Novinky a tipy"));
  actAbout = Add("actAbout", acFeedbackMenu, QStringLiteral("O aplikaci Tarvo"));
  actNextTab = Add("actNextTab", acNone, QStringLiteral("Další karta"), "Ctrl+Tab", hkaNextTab);
  actPrevTab = Add("actPrevTab", acNone, QStringLiteral("Předchozí karta"), "Ctrl+Shift+Tab", hkaPrevTab);
  // The toggle captions start from an assumed state, here a visible bar, so the text offers to
  // hide it. Whoever changes the state has to set the caption again.
  actToggleBookmarksBar = Add("actToggleBookmarksBar", acMainMenu, BookmarksBarCaption(true), "Ctrl+Shift+B",
                              hkaToggleBookmarksBar);
  actTranslate = Add("actTranslate", acMainMenu, QStringLiteral("Přeložit stránku"), "Ctrl+Shift+T", hkaTranslate);
  actToggleTitleBar = Add("actToggleTitleBar", acMainMenu, TitleBarCaption(true));
  actToggleStatusBar = Add("actToggleStatusBar", acMainMenu, StatusBarCaption(true));
  // False stands for tabs of equal width, so the first caption offers widths by title.
  actToggleTabWidth = Add("actToggleTabWidth", acMainMenu, TabWidthCaption(false));
  // No shortcut is shown although the key table has three rows for going back; the command code
  // still makes the menu item work.
  actPageGoBack = Add("actPageGoBack", acContextPageMenu, QStringLiteral("Zpět"), "", hkaGoBack);
  actPageGoForward = Add("actPageGoForward", acContextPageMenu, QStringLiteral("Vpřed"), "", hkaGoForward);
  actPageReload = Add("actPageReload", acContextPageMenu, QStringLiteral("Načíst znovu"), "F5", hkaReload);
  // Ctrl+X, C, V, A and S have no row in the key table, so the actions from here to actPageSaveAs
  // that use them are the ones LiveShortcuts is left with.
  actPageCut = Add("actPageCut", acContextPageMenu, QStringLiteral("Vyjmout"), "Ctrl+X");
  actPageCopy = Add("actPageCopy", acContextPageMenu, QStringLiteral("Kopírovat"), "Ctrl+C");
  actPagePaste = Add("actPagePaste", acContextPageMenu, QStringLiteral("Vložit"), "Ctrl+V");
  actPageSelectAll = Add("actPageSelectAll", acContextPageMenu, QStringLiteral("Vybrat vše"), "Ctrl+A");
  actPageSaveAs = Add("actPageSaveAs", acContextPageMenu, QStringLiteral("Uložit jako..."), "Ctrl+S");
  actPagePrint = Add("actPagePrint", acContextPageMenu, QStringLiteral("Tisk..."));
  actPagePrintSelected = Add("actPagePrintSelected", acContextPageMenu, QStringLiteral("Tisk výběru..."));
  actPageTranslate = Add("actPageTranslate", acContextPageMenu, QStringLiteral("Přeložit stránku"));
  actPageQRCode = Add("actPageQRCode", acContextPageMenu, QStringLiteral("Vytvořit QR kód pro tuto stránku"));
  actLinkNewCard = Add("actLinkNewCard", acContextLinkMenu, QStringLiteral("Otevřít odkaz na nové kartě"));
  actLinkNewWindow = Add("actLinkNewWindow", acContextLinkMenu, QStringLiteral("Otevřít odkaz v novém okně"));
  actLinkCopy = Add("actLinkCopy", acContextLinkMenu, QStringLiteral("Kopírovat adresu odkazu"));
  actLinkQRCode = Add("actLinkQRCode", acContextLinkMenu, QStringLiteral("Vytvořit QR kód pro tento odkaz"));
  actImageNewCard = Add("actImageNewCard", acContextImageMenu, QStringLiteral("Otevřít obrázek na nové kartě"));
  actImageSaveAs = Add("actImageSaveAs", acContextImageMenu, QStringLiteral("Uložit obrázek jako..."));
  actImageCopy = Add("actImageCopy", acContextImageMenu, QStringLiteral("Kopírovat obrázek"));
  actImageCopyLink = Add("actImageCopyLink", acContextImageMenu, QStringLiteral("Kopírovat adresu obrázku"));
  actImageQRCode = Add("actImageQRCode", acContextImageMenu, QStringLiteral("Vytvořit QR kód pro tento obrázek"));
  actSaveSource = Add("actSaveSource", acAdminMenu, QStringLiteral("Uložit zdrojový kód stránky"));
  actNewVerAvailable = Add("actNewVerAvailable", acNone, QStringLiteral("Nová verze"));
  actWarning = Add("actWarning", acNone, QStringLiteral("Chyby runtime"));
  actPluginInfo = Add("actPluginInfo", acNone, QStringLiteral("Aktualizace rozšíření"));
}

// The action is a child of this object and is destroyed with it. AName becomes the object name, by
// which the action can be found.
QAction *TMainActions::Add(const char *AName, TActionCategory ACategory, const QString &ACaption,
                           const char *AShortcut, int AHotKey)
{
  auto *action = new QAction(ACaption, this);
  action->setObjectName(QString::fromLatin1(AName));
  // The category occupies the action's data slot, and Category reads it back from there. Storing
  // anything else in it would change the action's category.
  action->setData(int(ACategory));
  // An empty text gives an empty key sequence, which means no shortcut.
  action->setShortcut(QKeySequence(QString::fromLatin1(AShortcut)));
  // The window's own actions: a live shortcut works wherever the window has the focus.
  action->setShortcutContext(Qt::WindowShortcut);
  if (AHotKey != NoHotKey)
    connect(action, &QAction::triggered, this, [this, AHotKey]() {
      // The callback is looked up at the moment of the click, so it may be assigned after the
      // constructor has run; until then the action does nothing.
      if (ExecuteHotKey)
        ExecuteHotKey(THotKeyAction(AHotKey));
    });
  FAll << action;
  return action;
}

// Meant for actions made by Add: one without data would read as category value 0. The pointer must
// not be null.
TActionCategory TMainActions::Category(const QAction *AAction) { return TActionCategory(AAction->data().toInt()); }

bool TMainActions::InKeyTable(const QKeySequence &AShortcut)
{
  if (AShortcut.isEmpty())
    return false;
  // Only the first key combination counts; a sequence of two would be judged by its first. Ctrl+T
  // becomes key 0x54 with modifier bits 4 and is found as hkaNewTab, while Ctrl+S has no row.
  const QKeyCombination combination = AShortcut[0];
  const int virtualKey = VirtualKey::FromQtKey(combination.key());
  // Needed as a place for the answer only; whether a row exists is what matters, and without one
  // the variable is never set. A virtual key of 0 means there is no code, and the lookup is
  // skipped.
  THotKeyAction action;
  return virtualKey != 0 &&
         HotKey::FindHotKey(virtualKey, VirtualKey::ModifierBits(combination.keyboardModifiers()), action);
}

// Worked out anew at each call, in the order of creation. The shortcuts left out belong to the key
// table, whose lookup already leads to their command, so having them live as well could bring two
// handlers to one key press.
QList<QAction *> TMainActions::LiveShortcuts() const
{
  QList<QAction *> live;
  for (QAction *action : FAll)
    if (!action->shortcut().isEmpty() && !InKeyTable(action->shortcut()))
      live << action;
  return live;
}

// The caption names what a click will do, not the present state: a visible bar gives the text for
// hiding it.
QString TMainActions::BookmarksBarCaption(bool AVisible)
{
  return AVisible ? QStringLiteral("Skrýt lištu záložek") : QStringLiteral("Zobrazit lištu záložek");
}

// The argument is the reverse of what the caption speaks of. Tabs in the title bar mean there is
// no separate title strip, so true offers to show one.
QString TMainActions::TitleBarCaption(bool ATabsInTitleBar)
{
  return ATabsInTitleBar ? QStringLiteral("Zobrazit titulkový pruh") : QStringLiteral("Skrýt titulkový pruh");
}

QString TMainActions::StatusBarCaption(bool AVisible)
{
  return AVisible ? QStringLiteral("Skrýt stavový řádek") : QStringLiteral("Zobrazit stavový řádek");
}

// True means the widths follow the titles now, so the caption offers equal widths.
QString TMainActions::TabWidthCaption(bool ASizeByTitle)
{
  return ASizeByTitle ? QStringLiteral("Šířky záložek stejné") : QStringLiteral("Šířky záložek podle nadpisu");
}
