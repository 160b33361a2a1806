#pragma once
#include <QString>

class THistoryManager;
class TDownloadList;
struct TInternalPage;

// The program's own "edge:" pages: edge://downloads/ (the download list), edge://history/ (the
// visits, newest first, filtered as the user types), edge://about/ (program, engine, toolkit,
// folders, bank) and edge://system/ (the machine facts the log writes). They look like the
// maker's pages; every text from outside (names, addresses, titles) is HTML-escaped. Their
// buttons post messages (downloadAction, historyDelete, historyClear) that the window carries
// out. The stores are lent and must outlive this object.
class TInternalPages {
public:
  TInternalPages(const TDownloadList *ADownloads, const THistoryManager *AHistory);

  // The page for AURL; false for an address that is none of the four.
  bool Build(const QString &AURL, TInternalPage &APage) const;

  QString DownloadsPage() const;
  QString HistoryPage() const;
  static QString AboutPage();
  static QString SystemPage();

private:
  const TDownloadList *FDownloads;
  const THistoryManager *FHistory;
};
