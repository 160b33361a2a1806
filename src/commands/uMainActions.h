#pragma once
#include "browser/uHotKeyAction.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QKeySequence;

// Where an action is offered.
enum TActionCategory {
  acNone,
  acMainMenu,
  acAdminMenu,
  acFeedbackMenu,
  acContextPageMenu,
  acContextLinkMenu,
  acContextImageMenu
};

// The main window's action list: every command the main menu, the context menus, the address-row
// buttons and the keyboard share, with its caption, shortcut and category. Actions that are a
// keyboard command hand it to ExecuteHotKey; the owner connects the others. Every action carries
// its shortcut, so that menus show it; only those the key table does not hold are live shortcuts
// of the window (LiveShortcuts), the table's keys stay with the keyboard dispatcher.
class TMainActions : public QObject {
  Q_OBJECT
public:
  explicit TMainActions(QObject *AParent = nullptr);

  // Carries out a keyboard command; set by the owner.
  std::function<void(THotKeyAction AAction)> ExecuteHotKey;

  static TActionCategory Category(const QAction *AAction);
  // Every action, in the order of the list.
  QList<QAction *> All() const { return FAll; }
  // The actions whose shortcut the key table does not hold.
  QList<QAction *> LiveShortcuts() const;
  // True when the key table maps the key combination to a command.
  static bool InKeyTable(const QKeySequence &AShortcut);

  // The captions of the view toggles: the next choice for the state now.
  static QString BookmarksBarCaption(bool AVisible);
  static QString TitleBarCaption(bool ATabsInTitleBar);
  static QString StatusBarCaption(bool AVisible);
  static QString TabWidthCaption(bool ASizeByTitle);

  QAction *actShowMenu;
  QAction *actNewCard;
  QAction *actCloseTab;
  QAction *actCloseTab2;
  QAction *actNewWindow;
  QAction *actPrint;
  QAction *actPrintToPDF;
  QAction *actHistory;
  QAction *actDownloads;
  QAction *actSetup;
  QAction *actSource;
  QAction *actAppLog;
  QAction *actAppExit;
  QAction *actHelp;
  QAction *actFeedback;
  QAction *actNews;
  QAction *actAbout;
  QAction *actNextTab;
  QAction *actPrevTab;
  QAction *actToggleBookmarksBar;
  QAction *actTranslate;
  QAction *actToggleTitleBar;
  QAction *actToggleStatusBar;
  QAction *actToggleTabWidth;
  QAction *actPageGoBack;
  QAction *actPageGoForward;
  QAction *actPageReload;
  QAction *actPageCut;
  QAction *actPageCopy;
  QAction *actPagePaste;
  QAction *actPageSelectAll;
  QAction *actPageSaveAs;
  QAction *actPagePrint;
  QAction *actPagePrintSelected;
  QAction *actPageTranslate;
  QAction *actPageQRCode;
  QAction *actLinkNewCard;
  QAction *actLinkNewWindow;
  QAction *actLinkCopy;
  QAction *actLinkQRCode;
  QAction *actImageNewCard;
  QAction *actImageSaveAs;
  QAction *actImageCopy;
  QAction *actImageCopyLink;
  QAction *actImageQRCode;
  QAction *actSaveSource;
  QAction *actNewVerAvailable;
  QAction *actWarning;
  QAction *actPluginInfo;

private:
  QAction *Add(const char *AName, TActionCategory ACategory, const QString &ACaption, const char *AShortcut = "",
               int AHotKey = -1);

  QList<QAction *> FAll;
};
