#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;
class TBrowserFrame;
class TImageDownloader;
class TMainActions;

// What the page commands need of their window.
struct TCommandHost {
  QWidget *Window = nullptr; // parent of dialogs, toasts and message boxes
  std::function<TBrowserFrame *()> GetActiveBrowser;
  std::function<QString()> BrowserURL; // the link or image of the last context menu
  std::function<void()> CloseMenus;    // the main menu and the context menu
  std::function<void()> CloseContextMenu;
  std::function<void(const QString &AURL)> CreateNewTab;
  std::function<void(const QString &AURL)> OpenNewWindow;
  std::function<void(const QString &AVirtualURL, const QString &ASuffix)> OpenInternalPage;
};

// The commands of the action list that act on the active page or on the address of the last
// context menu: clipboard, printing, saving, QR codes, link and image commands, and the internal
// pages. It connects itself to the actions; the window carries out the keyboard commands and the
// view toggles. Main thread.
class TPageCommands : public QObject {
  Q_OBJECT
public:
  TPageCommands(TMainActions &AActions, TCommandHost AHost, QObject *AParent = nullptr);
  ~TPageCommands() override;

  // The page scripts of the clipboard and print-selection commands.
  static QString PasteScript(const QString &AText);
  static QString SelectionPrintScript();
  static QString SelectionPrintCleanupScript();

  // The dialogs, replaceable by tests: a save dialog (empty: cancelled) and a plain message.
  std::function<QString(const QString &ATitle, const QString &AFileName, const QString &AFilter)> GetSaveFileName;
  std::function<void(const QString &AText)> ShowMessage;

  void Copy();
  void Cut();
  void Paste();
  void SelectAll();
  void PrintToPDF();
  // The selection alone, or the whole page without one.
  void PrintSelection();
  void ShowQRCode(const QString &AText);
  void SaveImage(const QString &AURL);
  void CopyImage(const QString &AURL);
  void CopyText(const QString &AText, const QString &AToast);

private:
  void Connect(TMainActions &AActions);
  TBrowserFrame *ActivePage() const;
  void Toast(const QString &AText) const;

  TCommandHost FHost;
  TImageDownloader *FImages;
};
