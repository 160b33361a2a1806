#include "browser/uDownloadStateChangedHandler.h"

#include "app/uAppSettings.h"
#include "app/uLogger.h"
#include "engine/uWebDownload.h"
#include "platform/uPlatform.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <memory>

TDownloadStateChangedHandler::TDownloadStateChangedHandler(TBrowserFrame *AOwner, bool ADocument)
    : FOwner(AOwner), FWindow(AOwner->window()), FProcessDownload(AOwner->OnProcessDownload),
      FOpenTab(AOwner->OnOpenTab), FDocument(ADocument)
{
}

void TDownloadStateChangedHandler::Subscribe(TBrowserFrame *AOwner, TWebDownload *ADownload, bool ADocument)
{
  auto handler = std::make_shared<TDownloadStateChangedHandler>(AOwner, ADocument);
  ADownload->AddStateListener([handler](TWebDownload *download) { handler->Invoke(download); });
}

bool TDownloadStateChangedHandler::MayOpenWithDesktop(const QString &AFileName)
{
  const QFileInfo file(AFileName);
  return file.suffix().compare(u"pdf", Qt::CaseInsensitive) == 0 && file.isFile() && !file.isExecutable();
}

void TDownloadStateChangedHandler::Invoke(TWebDownload *ADownload)
{
  if (FEnded || ADownload->State() == wdsInProgress)
    return;
  FEnded = true;
  if (FDocument)
    DocumentEnded(ADownload);
  else
    OtherDownloadEnded();
}

void TDownloadStateChangedHandler::OtherDownloadEnded()
{
  TBrowserFrame *frame = FOwner;
  if (!frame)
    return;
  frame->FProtocolDwnlActive = false;
  // A page outside the ignore list asked to close while the download ran: now it may.
  if (frame->FCloseRequested && !IsIgnoredCloseURL(UserSetup(), frame->FLastURL))
    frame->QueueCloseRequest();
}

void TDownloadStateChangedHandler::DocumentEnded(TWebDownload *ADownload)
{
  TBrowserFrame *frame = FOwner;
  const QString path = ADownload->ResultFilePath();
  if (ADownload->State() != wdsCompleted || !QFileInfo(path).isFile()) {
    // A partial or older file of that name is no protocol: nothing goes on, the tab stays.
    LogLine(u"DOWNLOAD | DOCUMENT INTERRUPTED | " + path + u" | " + ADownload->InterruptReason());
    if (frame) {
      frame->FProtocolDwnlActive = false;
      frame->FISTPDocument = false;
      if (frame->FPendingProtocolFile.compare(QFileInfo(path).fileName(), Qt::CaseInsensitive) == 0)
        frame->FPendingProtocolFile.clear();
    }
    return;
  }
  if (frame && QFileInfo(path).fileName().compare(frame->FPendingProtocolFile, Qt::CaseInsensitive) != 0) {
    // An earlier document of the tab, overtaken by a later one.
    if (MayOpenWithDesktop(path))
      Platform::OpenFileWithDesktop(path);
    else
      LogLine(u"DOWNLOAD | NOT OPENED | " + path);
    return;
  }
  if (frame)
    frame->FProtocolDwnlActive = false;
  ShowDocument(path);
  if (!frame)
    return;
  frame->FPendingProtocolFile.clear();
  if (frame->FISTPDocument)
    frame->FCloseRequested = true;
  if (frame->FCloseRequested) {
    frame->FISTPDocument = false;
    frame->QueueCloseRequest();
  }
}

void TDownloadStateChangedHandler::ShowDocument(const QString &AFileName)
{
  // The tab's events reach its window; without the window there is nobody to show it.
  if (!FWindow)
    return;
  QString output = AFileName;
  if (FProcessDownload)
    FProcessDownload(FOwner, AFileName, output);
  if (FOpenTab)
    FOpenTab(QUrl::fromLocalFile(output).toString(QUrl::FullyEncoded));
}
