#pragma once
#include "browser/uBrowserFrame.h"

#include <QPointer>
#include <QString>

class TWebDownload;

// Follows one download a tab cares about: an ISTP document (processed by the plugins, shown in
// a new tab, the tab closed), or any other download that started while the tab waited for a
// protocol (only to end the waiting). Downloads outlive their tab, so the tab is held weakly: a
// document whose tab was closed meanwhile is still processed and shown while its window exists.
class TDownloadStateChangedHandler {
public:
  TDownloadStateChangedHandler(TBrowserFrame *AOwner, bool ADocument);

  // A new handler listens to ADownload for as long as the download exists.
  static void Subscribe(TBrowserFrame *AOwner, TWebDownload *ADownload, bool ADocument);

  void Invoke(TWebDownload *ADownload);

  // Only a PDF that is not a program goes to the desktop's viewer.
  static bool MayOpenWithDesktop(const QString &AFileName);

private:
  void DocumentEnded(TWebDownload *ADownload);
  void OtherDownloadEnded();
  void ShowDocument(const QString &AFileName);

  QPointer<TBrowserFrame> FOwner;
  // The tab's window and its events, for a document whose tab is gone.
  QPointer<QWidget> FWindow;
  TBrowserProcessDownload FProcessDownload;
  TStringEvent FOpenTab;
  bool FDocument;
  bool FEnded = false;
};
