#pragma once
#include <QObject>
#include <QPointer>

#include <list>
#include <memory>

class QPrinter;
class QWebEnginePage;
class QWebEngineView;

// Pages whose printing is still under way when their tab closes. The engine writes into a page
// that is deleted while it prints (a crash, and the PDF the user asked for is lost), so such a
// page and its view stay, hidden, until the engine reports the end of the print.
class TPrintJobKeeper : public QObject {
public:
  TPrintJobKeeper() = default;
  // Waits for the prints still under way: the profile goes after this.
  ~TPrintJobKeeper() override;

  // Takes the view, the page and the printer. AToPdf: printToPdf runs; AToPrinter: the view
  // prints into APrinter.
  void Keep(QWebEngineView *AView, QWebEnginePage *APage, std::unique_ptr<QPrinter> APrinter, bool AToPdf,
            bool AToPrinter);
  int Count() const { return int(FJobs.size()); }
  // Runs the event loop until every print has ended or AMilliseconds have passed.
  void WaitForAll(int AMilliseconds);

private:
  struct TJob {
    TJob();
    ~TJob();
    QPointer<QWebEngineView> View;
    QPointer<QWebEnginePage> Page;
    std::unique_ptr<QPrinter> Printer;
    bool ToPdf = false;
    bool ToPrinter = false;
  };
  void Finished(TJob *AJob);

  std::list<TJob> FJobs;
};
