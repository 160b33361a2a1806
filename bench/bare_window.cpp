// The yardstick for the start-up benchmark: the least a Qt WebEngine window needs to show a page.
// A persistent profile in the folder given, one view, the page given; when the page has loaded it
// prints the wall-clock time (milliseconds since the epoch) and ends.
//
//   bench_bare_window PROFILE_FOLDER URL

#include <QApplication>
#include <QDateTime>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROFILE_FOLDER URL\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QWebEngineProfile profile(QStringLiteral("Bare"));
  profile.setPersistentStoragePath(folder + u"/storage");
  profile.setCachePath(folder + u"/cache");
  QWebEngineView view;
  auto *page = new QWebEnginePage(&profile, &view);
  view.setPage(page);
  QObject::connect(page, &QWebEnginePage::loadFinished, &application, [](bool AOk) {
    std::printf("%lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), AOk ? "ok" : "failed");
    std::fflush(stdout);
    QCoreApplication::exit(AOk ? 0 : 1);
  });
  view.resize(1024, 700);
  view.show();
  page->load(QUrl(QString::fromLocal8Bit(argv[2])));
  return application.exec();
}
