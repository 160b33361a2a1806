/*
 * Connects one bank's main window with the program's other windows and with outside programs. The
 * constructor hangs handlers on FMessenger; an incoming message ends in an activation, a new tab,
 * a new window or a run of the page-source script. The owner supplies the callbacks for tabs and
 * windows, and each is tested before use because it may be unset. Page source arrives
 * asynchronously: RequestPageSource returns at once, and its handler later passes the HTML to a
 * file, to the asking window or to the receipts file.
 */
#include "mainwindow/uBankWindows.h"

#include "app/AppConst.h"
#include "app/uLogger.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "mainwindow/uPageSource.h"
#include "platform/uPlatform.h"

#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include <memory>
#include <utility>

namespace {

// The address as one argument; the process gets it as it is, no shell in between.
QString URLArgument(const QString &AURL) { return u"--url=" + AURL; }

} // namespace

TBankWindows::TBankWindows(QWidget *AMainWindow, int ABank, QObject *AParent)
    : QObject(AParent), FMainWindow(AMainWindow), FBank(ABank)
{
  // ShowError and StartProcess get working defaults here, so an owner that replaces neither still
  // has both.
  ShowError = [this](const QString &AMessage) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(AppConst::AppTitle), AMessage, QMessageBox::Ok,
                    FMainWindow);
    // Plain text keeps angle brackets in an error message from being taken for rich-text markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  StartProcess = [](const QString &AProgram, const QStringList &AArguments) {
    return Platform::StartDetachedProcess(AProgram, AArguments);
  };
  FMessenger.OnQueryBank = [this](qint64 ABank) { return DoQueryBank(ABank); };
  FMessenger.OnActivate = [this]() -> qint64 {
    ActivateMainWindow();
    return 0;
  };
  FMessenger.OnCopyData = [this](quint64 ASender, quint32 AKind, const QString &AText) {
    return DoCopyData(ASender, AKind, AText);
  };
  FMessenger.OnAppMessage = [this](quint32 AMessage, qint64, qint64) { return DoAppMessage(AMessage); };
  // Another launch for this bank hands its window over instead of opening the profile again.
  FMessenger.OnNewWindowRequest = [this](const QString &AURL) {
    // Without the owner's callback the request is refused, and nothing is logged.
    if (!OpenWindow)
      return false;
    LogLine(u"APP_MSG | NEW_WINDOW | " + AURL);
    OpenWindow(AURL);
    return true;
  };
  // The window that became active is the first the others ask.
  if (FMainWindow)
    FMainWindow->installEventFilter(this);
}

TBankWindows::~TBankWindows() = default;

bool TBankWindows::Open(const QString &AWindowClass)
{
  QString error;
  if (FMessenger.Open(AWindowClass, &error))
    return true;
  LogLine(u"APP_MSG | MESSENGER | OPEN FAILED | " + error);
  return false;
}

bool TBankWindows::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  // The event is only noted, not consumed: it goes on to the base class in either case.
  if (AWatched == FMainWindow && AEvent->type() == QEvent::WindowActivate)
    FMessenger.MarkActive();
  return QObject::eventFilter(AWatched, AEvent);
}

quint64 TBankWindows::FindBankWindow(int ABank) { return FMessenger.FindBankWindow(ABank); }

void TBankWindows::LaunchBankProcess(int ABank, const QString &AURL)
{
  // For bank 1 the first argument is "BANK:1"; the "--url=" argument is left out when there is no
  // address.
  QStringList arguments{u"BANK:" + QString::number(ABank)};
  if (!AURL.isEmpty())
    arguments << URLArgument(AURL);
  StartProcess(Platform::ExecutablePath(), arguments);
}

void TBankWindows::SendOpenURL(quint64 AWindow, const QString &AURL)
{
  FMessenger.SendCopyData(AWindow, cdkOpenURL, AURL);
}

void TBankWindows::OpenFavorite(const QString &AURL, TFavoriteOpenMode AMode, int ABank)
{
  if (ABank != FBank) {
    // The other bank's window takes it in a new tab, whatever the mode.
    if (const quint64 window = FindBankWindow(ABank)) {
      FMessenger.SendActivate(window);
      SendOpenURL(window, AURL);
    } else {
      LaunchBankProcess(ABank, AURL);
    }
    return;
  }
  switch (AMode) {
  case TFavoriteOpenMode::fomCurrent:
    // With no active tab to navigate, the favorite opens in a new one.
    if (TBrowserFrame *frame = GetActiveBrowser ? GetActiveBrowser() : nullptr)
      frame->Navigate(AURL);
    else if (CreateNewTab)
      CreateNewTab(AURL);
    break;
  case TFavoriteOpenMode::fomNewTab:
    if (CreateNewTab)
      CreateNewTab(AURL);
    break;
  case TFavoriteOpenMode::fomNewWindow:
    OpenNewWindow(AURL);
    break;
  }
  if (UpdateFavoriteStar)
    UpdateFavoriteStar();
}

void TBankWindows::OpenNewWindow(const QString &AURL)
{
  // A window of this process: another process could not share the bank's profile.
  if (OpenWindow)
    OpenWindow(AURL.trimmed());
}

void TBankWindows::SendTextToWindow(quint64 AWindow, const QString &AText)
{
  // The window asking may have closed while the page's script ran, so its identifier is checked
  // again before the text goes out.
  if (FMessenger.IsWindow(AWindow))
    FMessenger.SendCopyData(AWindow, cdkPageSource, AText);
  else
    LogLine(u"COPY_DATA | INVALID HWND: " + QString::number(AWindow));
}

bool TBankWindows::RequestPageSource(std::function<void(const QString &AHTML)> AHandler)
{
  // A false return means AHandler is dropped without being called, so a caller must not wait for
  // it.
  TBrowserFrame *frame = GetActiveBrowser ? GetActiveBrowser() : nullptr;
  if (!frame || !frame->Browser())
    return false;
  // Answered once: by the page, or with nothing when its tab goes first (and with it the script).
  auto answer = std::make_shared<std::function<void(const QString &)>>(std::move(AHandler));
  // Both routes below share one stored handler through the shared pointer. std::exchange empties
  // it before the call, so whichever route comes second finds nothing to call.
  const auto reply = [answer](const QString &AHTML) {
    if (const auto handler = std::exchange(*answer, nullptr))
      handler(AHTML);
  };
  // Connected before the script starts, so a tab destroyed while it runs still gives an answer, an
  // empty one.
  connect(frame, &QObject::destroyed, this, [reply]() { reply(QString()); });
  frame->Browser()->ExecuteScriptWithResult(QString::fromUtf16(PageSource::SourceScript),
                                            [reply](int, const QString &result) { reply(PageSource::HTMLOf(result)); });
  return true;
}

bool TBankWindows::SavePageSource()
{
  return RequestPageSource([this](const QString &AHTML) {
    // An empty text stands for a failed script or a closed tab, and then the user is not asked for
    // a file.
    if (!AHTML.isEmpty())
      SaveSource(AHTML);
  });
}

void TBankWindows::DeliverToReceipts(const QString &AHTML)
{
  // Handlers are tried in order, so a file error gets its own log text and the general handler
  // takes the rest. Both return, so the receipts window gets no message about a file that was not
  // written.
  try {
    PageSource::WriteReceiptsFile(AHTML);
  } catch (const PageSource::TReplaceFileError &error) {
    LogLine(error.MoveFailed() ? QStringLiteral("APP_MSG | MOVE_FILE_EX | FAILED")
                               : QStringLiteral("APP_MSG | WRITE_FILE | FAILED"));
    ShowError(QString::fromStdString(error.what()));
    return;
  } catch (const std::exception &error) {
    // The conversion to the receipts application's code page failed; its old file stays.
    LogLine(u"APP_MSG | CONVERT | FAILED | " + QString::fromLocal8Bit(error.what()));
    ShowError(QString::fromLocal8Bit(error.what()));
    return;
  }
  // Posted after the file has been written, since the message itself carries no text. Without a
  // receipts window the file is simply left there, and nothing is logged.
  const quint64 receipts = FMessenger.FindWindow(QString::fromUtf16(ReceiptsWindowClass));
  if (receipts && FMessenger.PostAppMessage(receipts, WM_PAGE_SOURCE_READY, 0, 0) != TSendStatus::ssOk)
    LogLine(QStringLiteral("APP_MSG | POSTMESSAGE | FAILED"));
}

void TBankWindows::SaveSource(const QString &AHTML)
{
  const TBrowserFrame *frame = GetActiveBrowser ? GetActiveBrowser() : nullptr;
  const QString proposed = frame ? PageSource::MakeSourceFileName(frame->CurrentURL()) : QString();
  try {
    PageSource::SavePageSource(FMainWindow, AHTML, proposed);
  } catch (const PageSource::TReplaceFileError &error) {
    LogLine(error.MoveFailed() ? QStringLiteral("ADMIN | MOVE_FILE_EX | FAILED")
                               : QStringLiteral("ADMIN | WRITE_FILE | FAILED"));
    ShowError(QString::fromStdString(error.what()));
  }
}

void TBankWindows::RestoreAndRaise()
{
  if (!FMainWindow)
    return;
  // Only the minimised bit is cleared, so a window that was maximised before comes back maximised.
  if (FMainWindow->isMinimized())
    FMainWindow->setWindowState(FMainWindow->windowState() & ~Qt::WindowMinimized);
  FMainWindow->raise();
  FMainWindow->activateWindow();
}

void TBankWindows::ActivateMainWindow()
{
  // A minimised window is left to RestoreAndRaise, which clears that state itself.
  if (FMainWindow && !FMainWindow->isMinimized())
    FMainWindow->show();
  RestoreAndRaise();
}

qint64 TBankWindows::DoQueryBank(qint64 ABank) const
{
  // A window that is not shown is passed over, as the others would skip an invisible one.
  if (ABank != FBank || !FMainWindow || !FMainWindow->isVisible())
    return 0;
  return qint64(WindowID());
}

qint64 TBankWindows::DoCopyData(quint64 ASender, quint32 AKind, const QString &AText)
{
  switch (AKind) {
  case cdkOpenURL:
    // The window comes to the front even when the text is empty and no tab is opened.
    RestoreAndRaise();
    // Taken as it is: the sender has resolved the address already.
    if (!AText.isEmpty() && CreateNewTab)
      CreateNewTab(AText);
    return 1;
  // The value returned tells only whether the script was started. The HTML follows later as a
  // separate cdkPageSource message to ASender; an empty result sends nothing.
  case cdkSourceRequest:
    // Each requester gets its own page's source, whatever the others asked meanwhile.
    return RequestPageSource([this, ASender](const QString &AHTML) {
             if (!AHTML.isEmpty())
               SendTextToWindow(ASender, AHTML);
           })
               ? 1
               : 0;
  default:
    return 1;
  }
}

qint64 TBankWindows::DoAppMessage(quint32 AMessage)
{
  if (AMessage != WM_PAGE_SOURCE_REQUEST)
    return 0;
  // The answer goes to the receipts file, not back to a sender: the message handler in the
  // constructor drops the message's other two values.
  return RequestPageSource([this](const QString &AHTML) {
           if (!AHTML.isEmpty())
             DeliverToReceipts(AHTML);
         })
             ? 1
             : 0;
}
