// Renders one page with the web engine and saves it as PNG, for the screenshots in docs/.
//   tarvo-pageshot URL OUT.png [--size 1280x860] [--script FILE] [--wait MS]
// The script runs once the page has loaded, for example to fill the page as the browser does.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char **argv)
{
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Page to render."));
  parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG file to write."));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1280x860"));
  const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Script run after loading."),
                                  QStringLiteral("file"));
  const QCommandLineOption wait(QStringLiteral("wait"), QStringLiteral("Pause before the shot, ms."),
                                QStringLiteral("ms"), QStringLiteral("1500"));
  parser.addOptions({size, script, wait});
  parser.addHelpOption();
  parser.process(application);
  if (parser.positionalArguments().size() != 2)
    parser.showHelp(2);

  const QStringList dimensions = parser.value(size).split(u'x');
  QWebEngineView view;
  view.resize(dimensions.value(0).toInt(), dimensions.value(1).toInt());
  view.show();

  QString code;
  if (parser.isSet(script)) {
    QFile file(parser.value(script));
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "tarvo-pageshot: cannot read %s\n", qUtf8Printable(file.fileName()));
      return 2;
    }
    code = QString::fromUtf8(file.readAll());
  }
  const QString output = parser.positionalArguments().at(1);
  QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool AOk) {
    if (!AOk) {
      std::fprintf(stderr, "tarvo-pageshot: the page did not load\n");
      application.exit(1);
      return;
    }
    if (!code.isEmpty())
      view.page()->runJavaScript(code);
    QTimer::singleShot(parser.value(wait).toInt(), &view, [&]() {
      application.exit(view.grab().save(output) ? 0 : 1);
    });
  });
  view.load(QUrl(parser.positionalArguments().at(0)));
  return application.exec();
}
