#pragma once
#include "favorites/FavoriteTypes.h"
#include "platform/uLocalMessenger.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TBrowserFrame;

// The main window's dealings with the other windows of the program and with outside programs:
// finding the window of a bank, handing it an address or starting a process for it, the messages
// the window answers, and where the results of the page-source scripts go.
class TBankWindows : public QObject {
  Q_OBJECT
public:
  TBankWindows(QWidget *AMainWindow, int ABank, QObject *AParent = nullptr);
  ~TBankWindows() override;

  // Opens the window's endpoint under its window class; false (logged) when the messenger cannot
  // be opened, and the window then stays unreachable for the others.
  bool Open(const QString &AWindowClass);
  // This window's identifier for the others; 0 while not open.
  quint64 WindowID() const { return FMessenger.Identifier(); }
  int Bank() const { return FBank; }
  TLocalMessenger &Messenger() { return FMessenger; }

  quint64 FindBankWindow(int ABank);
  void LaunchBankProcess(int ABank, const QString &AURL);
  void SendOpenURL(quint64 AWindow, const QString &AURL);
  void OpenFavorite(const QString &AURL, TFavoriteOpenMode AMode, int ABank);
  void OpenNewWindow(const QString &AURL);
  void SendTextToWindow(quint64 AWindow, const QString &AText);
  // Runs the source script in the active page; false without one. AHandler gets the page's HTML
  // once, or an empty text when the script failed, found no document or the tab closed first.
  bool RequestPageSource(std::function<void(const QString &AHTML)> AHandler);
  // The active page's source into the file the user picks.
  bool SavePageSource();

  // A minimised window is restored, otherwise shown; then it comes to the front.
  void ActivateMainWindow();

  // Set by the owner.
  std::function<TBrowserFrame *()> GetActiveBrowser;
  std::function<void(const QString &AURL)> CreateNewTab;
  // A new main window of this process with the address (the start pages when empty).
  std::function<void(const QString &AURL)> OpenWindow;
  // After a favorite of this bank has opened.
  std::function<void()> UpdateFavoriteStar;
  // Shows an error the window cannot recover from; a message box unless replaced.
  std::function<void(const QString &AMessage)> ShowError;
  // Starts a program detached from this process; Platform::StartDetachedProcess unless replaced.
  std::function<bool(const QString &AProgram, const QStringList &AArguments)> StartProcess;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  qint64 DoQueryBank(qint64 ABank) const;
  qint64 DoCopyData(quint64 ASender, quint32 AKind, const QString &AText);
  qint64 DoAppMessage(quint32 AMessage);
  void RestoreAndRaise();
  void DeliverToReceipts(const QString &AHTML);
  void SaveSource(const QString &AHTML);

  QWidget *FMainWindow;
  int FBank;
  TLocalMessenger FMessenger;
};
