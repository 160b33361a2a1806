// The yardstick for the start-up and memory benchmarks: the least a Qt WebEngine window needs to
// show a page. A persistent profile in the folder given, one view, the page given; when the page has
// loaded it prints the wall-clock time (milliseconds since the epoch) and ends. With a tab count the
// page opens in that many tabs of one window, the time is printed when all have loaded, and the
// window stays until it is ended (the memory benchmark measures it meanwhile).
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
#include <memory>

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
  const bool tabbed = argc == 4;
  const int tabs = tabbed ? std::atoi(argv[3]) : 1;
  if (tabs < 1) {
    std::fprintf(stderr, "%s: the tab count must be at least 1\n", argv[0]);
    return 2;
  }
  QWebEngineProfile profile(QStringLiteral("Bare"));
  profile.setPersistentStoragePath(folder + u"/storage");
  profile.setCachePath(folder + u"/cache");
  // Without a tab count the view is the window, as the start-up benchmark has always measured it.
  std::unique_ptr<QWidget> window;
  QList<QWebEnginePage *> pages;
  for (int i = 0; i < tabs; ++i) {
    auto *view = new QWebEngineView;
    auto *page = new QWebEnginePage(&profile, view);
    view->setPage(page);
    pages << page;
    if (!tabbed) {
      window.reset(view);
      break;
    }
    if (!window)
      window = std::make_unique<QTabWidget>();
    static_cast<QTabWidget *>(window.get())->addTab(view, QStringLiteral("Page"));
  }
  int loaded = 0;
  for (QWebEnginePage *page : std::as_const(pages))
    QObject::connect(page, &QWebEnginePage::loadFinished, &application, [&loaded, tabs, tabbed](bool AOk) {
      if (AOk && ++loaded < tabs)
        return;
      std::printf("%lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), AOk ? "ok" : "failed");
      std::fflush(stdout);
      if (!tabbed || !AOk)
        QCoreApplication::exit(AOk ? 0 : 1);
    });
  window->resize(1024, 700);
  window->show();
  for (QWebEnginePage *page : std::as_const(pages))
    page->load(url);
  const int result = application.exec();
  // The pages go before their profile.
  window.reset();
  return result;
}
