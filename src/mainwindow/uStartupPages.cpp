/*
 * Opens a starting window's pages one at a time through signals. Begin asks for the first tab, and
 * each PageReady call after that leads to OpenNext on a later turn of the event loop. When the
 * list is used up, finished is emitted instead of openTab: with two pages this happens on the
 * third OpenNext.
 */
#include "mainwindow/uStartupPages.h"

#include "app/uLogger.h"

#include <QTimer>

TStartupPages::TStartupPages(QObject *AParent) : QObject(AParent) {}

void TStartupPages::Begin(const QString &AStartURL, const QStringList &APages)
{
  if (!AStartURL.isEmpty()) {
    Q_EMIT openTab(AStartURL);
    return;
  }
  FURLs = APages;
  FIndex = 0;
  if (FURLs.isEmpty()) {
    Q_EMIT openTab(QStringLiteral("about:blank"));
    return;
  }
  FLoading = true;
  OpenNext();
}

void TStartupPages::OpenNext()
{
  Q_EMIT aboutToOpen();
  LogFmt("STARTUP | INDEX/COUNT | %d/%d", FIndex, int(FURLs.size()));
  if (FIndex >= FURLs.size()) {
    FLoading = false;
    LogLine(QStringLiteral("STARTUP | NEXT_URL | NO NEXT URL - SUCCESS"));
    Q_EMIT finished();
    return;
  }
  const QString url = FURLs.at(FIndex);
  LogLine(u"STARTUP | NEXT_URL | " + url);
  ++FIndex;
  Q_EMIT openTab(url);
}

void TStartupPages::PageReady(TBrowserFrame *AFrame, const QString &AURL)
{
  LogFmt("STARTUP | PAGE_READY | FRAME=%p", static_cast<void *>(AFrame));
  LogLine(u"STARTUP | PAGE_READY | URL=" + AURL);
  LogFmt("STARTUP | PAGE_READY | INDEX=%d", FIndex);
  LogLine(u"STARTUP | PAGE_READY | BROWSER=" +
          QStringLiteral("%1").arg(quintptr(AFrame), 8, 16, QLatin1Char('0')).toUpper());
  LogFmt("STARTUP | PAGE_READY | FStartupLoading=%d", FLoading ? 1 : 0);
  // The next tab is made after the engine's completion callback has returned.
  if (FLoading)
    QTimer::singleShot(0, this, [this]() {
      // Checked again because Stop may have been called while the timer was pending.
      if (FLoading)
        OpenNext();
    });
}
