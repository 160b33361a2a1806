/*
 * Ties one window to the shared download list and history. Signals from the list lead to toasts
 * and page reloads, while messages from internal pages arrive through the handlers ConnectFrame
 * puts on a frame and end as calls on the list or the history. A known download command reloads
 * the page at once, and a retry also leaves a second reload waiting for the list to change.
 * Window, button, list and popup are held through QPointer, so each reads as null once destroyed.
 */
#include "mainwindow/uWindowDownloads.h"

#include "browser/uBrowserFrame.h"
#include "downloads/uDownloadList.h"
#include "downloads/uDownloadProgressRing.h"
#include "downloads/uDownloadsMenu.h"
#include "history/uHistoryManager.h"
#include "ui/uToast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>

TWindowDownloads::TWindowDownloads(QWidget *AWindow, QAbstractButton *AButton, TDownloadList *AList,
                                   THistoryManager *AHistory, std::function<void()> AOpenDownloadsPage)
    : QObject(AWindow), FWindow(AWindow), FButton(AButton), FList(AList), FHistory(AHistory),
      FOpenDownloadsPage(std::move(AOpenDownloadsPage))
{
  if (!FList)
    return;
  FRing = new TDownloadProgressRing(AButton, AList);
  connect(AList, &TDownloadList::Finished, this, &TWindowDownloads::DownloadFinished);
  connect(AList, &TDownloadList::Changed, this, [this]() {
    // With 5 entries at the retry, a change that finds 4 keeps the page waiting, and one that
    // finds 5 or more reloads it. Clearing FRetryPage limits this to one reload per retry.
    if (FRetryPage && FList->Entries().size() >= FEntriesBeforeRetry) {
      FRetryPage->Reload();
      FRetryPage = nullptr;
    }
  });
}

TWindowDownloads::~TWindowDownloads()
{
  if (FPopup)
    FPopup->close();
}

TfrmDownloadsMenu *TWindowDownloads::Popup() const { return FPopup; }

void TWindowDownloads::TogglePopup()
{
  if (FPopup) {
    FPopup->close();
    return;
  }
  if (!FList || !FButton)
    return;
  FPopup = TfrmBaseMenu::Create<TfrmDownloadsMenu>(FWindow, FList.data(), FButton.data(), FOpenDownloadsPage);
  FPopup->ShowBelow(FButton);
}

void TWindowDownloads::DownloadFinished(int AID, bool ACompleted)
{
  // The window in use tells; with none of ours in use (another program's), every window does.
  const QWidget *active = QApplication::activeWindow();
  // The comparison is between top-level windows, so a separate dialog in front counts as another
  // window and holds the toast back.
  if (!FWindow || !FList || (active && active->window() != FWindow->window()))
    return;
  const TDownloadEntry *entry = FList->Find(AID);
  if (!entry)
    return;
  const QString name = QFileInfo(entry->FileName).fileName();
  // An ending that is neither completed nor desFailed shows no toast.
  if (ACompleted)
    TToastHelper::ShowToast(FWindow, u"Staženo: " + name, ttInfo, 3000);
  else if (entry->State == desFailed)
    TToastHelper::ShowToast(FWindow, u"Stahování se nezdařilo: " + name, ttError, 3000);
}

void TWindowDownloads::ConnectFrame(TBrowserFrame *AFrame)
{
  AFrame->SetWebMessageHandler(QStringLiteral("downloadAction"), wmoInternalPages,
                               [this, AFrame](const QJsonObject &message, const QString &) {
                                 // A missing id, or one sent as text such as "7", becomes 0
                                 // through toInt.
                                 DownloadAction(AFrame, message.value(QStringLiteral("action")).toString(),
                                                message.value(QStringLiteral("id")).toInt());
                               });
  AFrame->SetWebMessageHandler(QStringLiteral("historyDelete"), wmoInternalPages,
                               [this](const QJsonObject &message, const QString &) {
                                 const QString url = message.value(QStringLiteral("url")).toString();
                                 if (FHistory && !url.isEmpty())
                                   FHistory->Delete(url);
                               });
  AFrame->SetWebMessageHandler(QStringLiteral("historyClear"), wmoInternalPages,
                               [this](const QJsonObject &, const QString &) {
                                 if (FHistory)
                                   FHistory->DeleteAll();
                               });
}

void TWindowDownloads::DownloadAction(TBrowserFrame *AFrame, const QString &AAction, int AID)
{
  if (!FList)
    return;
  if (AAction == u"open")
    FList->Open(AID);
  else if (AAction == u"folder")
    FList->ShowInFolder(AID);
  else if (AAction == u"cancel")
    FList->Cancel(AID);
  else if (AAction == u"retry") {
    // Page and count are stored before Retry, so a change the list reports during that call is
    // already measured against them.
    FRetryPage = AFrame;
    FEntriesBeforeRetry = FList->Entries().size();
    FList->Retry(AID);
  } else {
    // An unknown action has changed nothing, so the page is not reloaded.
    return;
  }
  // The page shows the list as it is now.
  AFrame->Reload();
}
