// The yardstick for the start-up and memory benchmarks: the least a Qt WebEngine window needs to
// show a page. A persistent profile in the folder given, one view, the page given; when the page has
// loaded it prints the wall-clock time (milliseconds since the epoch) and ends. With a tab count the
// page opens in that many tabs of one window, as the program opens its start pages: each tab in
// front, the next once the one before has loaded. The time is printed when the last has loaded and
// the window stays until it is ended (the memory benchmark measures it meanwhile).
//
//   bench_bare_window PROFILE_FOLDER URL [TABS]

#include <QApplication>
#include <QDateTime>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

void PrintLoaded(bool AOk)
{
  std::printf("%lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), AOk ? "ok" : "failed");
  std::fflush(stdout);
}

QWebEnginePage *NewView(QWebEngineProfile &AProfile, QWebEngineView *&AView)
{
  AView = new QWebEngineView;
  auto *page = new QWebEnginePage(&AProfile, AView);
  AView->setPage(page);
  return page;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s PROFILE_FOLDER URL [TABS]\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QUrl url(QString::fromLocal8Bit(argv[2]));
  const int tabs = argc == 4 ? std::atoi(argv[3]) : 0;
  if (argc == 4 && tabs < 1) {
    std::fprintf(stderr, "%s: the tab count must be at least 1\n", argv[0]);
    return 2;
  }
  QWebEngineProfile profile(QStringLiteral("Bare"));
  profile.setPersistentStoragePath(folder + u"/storage");
  profile.setCachePath(folder + u"/cache");

  if (tabs == 0) {
    // The view is the window, as the start-up benchmark has always measured it.
    QWebEngineView *view = nullptr;
    QWebEnginePage *page = NewView(profile, view);
    QObject::connect(page, &QWebEnginePage::loadFinished, &application, [](bool AOk) {
      PrintLoaded(AOk);
      QCoreApplication::exit(AOk ? 0 : 1);
    });
    view->resize(1024, 700);
    view->show();
    page->load(url);
    const int result = application.exec();
    delete view; // before the profile
    return result;
  }

  auto *window = new QTabWidget;
  std::function<void()> openTab = [&]() {
    QWebEngineView *view = nullptr;
    QWebEnginePage *page = NewView(profile, view);
    window->setCurrentIndex(window->addTab(view, QStringLiteral("Page")));
    QObject::connect(page, &QWebEnginePage::loadFinished, &application, [&](bool AOk) {
      if (!AOk) {
        PrintLoaded(false);
        QCoreApplication::exit(1);
      } else if (window->count() < tabs) {
        openTab();
      } else {
        PrintLoaded(true);
      }
    });
    page->load(url);
  };
  window->resize(1024, 700);
  window->show();
  openTab();
  const int result = application.exec();
  delete window; // before the profile
  return result;
}
