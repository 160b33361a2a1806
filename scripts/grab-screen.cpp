// Saves what the X screen shows: the root window's pixels as the server composes them, so a
// window that comes out black without a compositing manager is black here too (a grab of the
// widgets themselves would hide that). Used by scripts/screenshot-without-compositor.sh:
//   grab-screen OUT.png [X Y WIDTH HEIGHT]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication app(argc, argv);
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: grab-screen OUT.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  const QStringList args = app.arguments();
  int rect[4] = {0, 0, -1, -1};
  for (int i = 0; i < argc - 2; ++i)
    rect[i] = args.at(i + 2).toInt();
  const QPixmap grab = QGuiApplication::primaryScreen()->grabWindow(0, rect[0], rect[1], rect[2], rect[3]);
  if (grab.isNull() || !grab.save(args.at(1))) {
    std::fprintf(stderr, "grab-screen: cannot grab or save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
