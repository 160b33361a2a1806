#pragma once
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Downloads addresses for the favicon cache on one worker thread of its own, which runs the
// requests side by side, and hands every answer that is a PNG, decoded at its own size, to the
// thread that created the fetcher. Other answers and failures end silently. The worker starts with
// the first request. Destroying the fetcher aborts the requests in flight and joins the worker;
// nothing is handed over after that.
class TFaviconFetcher {
public:
  using TFetchedEvent = std::function<void(const QString &AURL, const QImage &ABitmap)>;

  // ATimeoutMs limits each request as a whole.
  TFaviconFetcher(TFetchedEvent AOnFetched, int ATimeoutMs);
  ~TFaviconFetcher();
  TFaviconFetcher(const TFaviconFetcher &) = delete;
  TFaviconFetcher &operator=(const TFaviconFetcher &) = delete;

  // Queues a GET for the address (surrounding blanks ignored); the result carries AURL as given.
  void Fetch(const QString &AURL);
  // Requests queued and not yet ended.
  int Pending() const { return FPending; }

private:
  class TWorker;

  TFetchedEvent FOnFetched;
  int FTimeoutMs;
  std::atomic<int> FPending{0};
  QObject FReceiver; // results reach the creating thread through it
  std::unique_ptr<QThread> FThread;
  TWorker *FWorker = nullptr; // lives on FThread
};
