// Renders the program's SVG icon into the PNG sizes of the hicolor icon theme:
//   tarvo-render-icon <icon.svg> <out folder> <icon name> <size>...
// writes <out folder>/<N>x<N>/apps/<icon name>.png for each size.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char **argv)
{
  if (argc < 5) {
    std::fputs("usage: tarvo-render-icon <icon.svg> <out folder> <icon name> <size>...\n", stderr);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "tarvo-render-icon: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString outFolder = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
    if (!ok || size <= 0) {
      std::fprintf(stderr, "tarvo-render-icon: bad size %s\n", argv[i]);
      return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outFolder).arg(size);
    const QString file = folder + u'/' + name + u".png";
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "tarvo-render-icon: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
