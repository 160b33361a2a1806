/*
 * Holds views, pages and printers until their prints end. Keep records a job and listens for the
 * two end signals; each clears its flag, and Finished removes the job once both are clear. Removal
 * runs from the event loop, which is why WaitForAll has to spin one.
 */
#include "engine/uPrintJobKeeper.h"

#include "app/uLogger.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

// Time for a PDF of a long page when the program closes right after asking for it.
constexpr int ShutdownWaitMs = 30000;

// Defined here, where QPrinter is a complete type, as the unique_ptr needs it to delete the
// printer.
TPrintJobKeeper::TJob::TJob() = default;
TPrintJobKeeper::TJob::~TJob() = default;

TPrintJobKeeper::~TPrintJobKeeper()
{
  WaitForAll(ShutdownWaitMs);
  if (!FJobs.empty()) {
    // Deleting them now would crash the engine; they go with the process.
    LogLine(QStringLiteral("PRINT | %1 print(s) still under way at exit").arg(FJobs.size()));
    // Without the release, destroying the list would delete printers that may still be in use.
    for (TJob &job : FJobs)
      (void)job.Printer.release();
  }
}

void TPrintJobKeeper::Keep(QWebEngineView *AView, QWebEnginePage *APage, std::unique_ptr<QPrinter> APrinter,
                           bool AToPdf, bool AToPrinter)
{
  AView->hide();
  AView->setParent(nullptr);
  TJob &job = FJobs.emplace_back();
  job.View = AView;
  job.Page = APage;
  job.Printer = std::move(APrinter);
  job.ToPdf = AToPdf;
  job.ToPrinter = AToPrinter;
  // The callbacks keep the job's address, which std::list leaves valid while other jobs come and
  // go.
  TJob *entry = &job;
  connect(APage, &QWebEnginePage::pdfPrintingFinished, this, [this, entry]() {
    entry->ToPdf = false;
    Finished(entry);
  });
  connect(AView, &QWebEngineView::printFinished, this, [this, entry]() {
    entry->ToPrinter = false;
    Finished(entry);
  });
}

void TPrintJobKeeper::Finished(TJob *AJob)
{
  if (AJob->ToPdf || AJob->ToPrinter)
    return;
  // Not from inside the engine's own signal.
  QTimer::singleShot(0, this, [this, AJob]() {
    for (auto it = FJobs.begin(); it != FJobs.end(); ++it)
      if (&*it == AJob) {
        delete it->View.data();
        delete it->Page.data();
        FJobs.erase(it);
        return;
      }
  });
}

void TPrintJobKeeper::WaitForAll(int AMilliseconds)
{
  if (FJobs.empty())
    return;
  const QDeadlineTimer deadline(AMilliseconds);
  QEventLoop loop;
  QTimer check;
  // The locals captured by reference outlive the callback's use, as exec returns before they go.
  connect(&check, &QTimer::timeout, &loop, [&]() {
    if (FJobs.empty() || deadline.hasExpired())
      loop.quit();
  });
  check.start(20);
  loop.exec();
}
