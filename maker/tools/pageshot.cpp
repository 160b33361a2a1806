// Loads one page in the web engine, optionally runs a script in it, and then saves a PNG of it
// and/or prints what an expression evaluates to. Used for the screenshots in docs/ and by the
// page tests.
//   tarvo-pageshot URL [OUT.png] [--size 1280x860] [--script FILE] [--eval FILE] [--wait MS]
// --eval: the file's expression is evaluated every 100 ms until it gives something other than
// null; that value is printed to stdout (texts as they are, anything else as JSON).
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

namespace {

enum TExitCode { ecOk = 0, ecFailed = 1, ecBadOptions = 2, ecNoResult = 3 };
constexpr int EvalIntervalMs = 100;
constexpr int EvalLimitMs = 60000;

bool ReadText(const QString &AFileName, QString &AText)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "tarvo-pageshot: cannot read %s\n", qUtf8Printable(AFileName));
    return false;
  }
  AText = QString::fromUtf8(file.readAll());
  return true;
}

} // namespace

int main(int argc, char **argv)
{
  QApplication application(argc, argv);
  QCommandLineParser parser;
  parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("Page to load."));
  parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG file to write."),
                               QStringLiteral("[out]"));
  const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size."), QStringLiteral("WxH"),
                                QStringLiteral("1280x860"));
  const QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Script run after loading."),
                                  QStringLiteral("file"));
  const QCommandLineOption eval(QStringLiteral("eval"), QStringLiteral("Expression whose value is printed."),
                                QStringLiteral("file"));
  const QCommandLineOption wait(QStringLiteral("wait"), QStringLiteral("Pause before the shot, ms."),
                                QStringLiteral("ms"), QStringLiteral("1500"));
  parser.addOptions({size, script, eval, wait});
  parser.addHelpOption();
  parser.process(application);
  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty() || positional.size() > 2 || (positional.size() == 1 && !parser.isSet(eval)))
    parser.showHelp(ecBadOptions);

  QString code, expression;
  if ((parser.isSet(script) && !ReadText(parser.value(script), code)) ||
      (parser.isSet(eval) && !ReadText(parser.value(eval), expression)))
    return ecBadOptions;
  const QString output = positional.value(1);

  const QStringList dimensions = parser.value(size).split(u'x');
  QWebEngineView view;
  view.resize(dimensions.value(0).toInt(), dimensions.value(1).toInt());
  view.show();

  auto finish = [&]() { application.exit(output.isEmpty() || view.grab().save(output) ? ecOk : ecFailed); };
  QTimer poll;
  poll.setInterval(EvalIntervalMs);
  QObject::connect(&poll, &QTimer::timeout, &view, [&]() {
    view.page()->runJavaScript(expression, [&](const QVariant &AValue) {
      if (!poll.isActive() || !AValue.isValid() || AValue.isNull())
        return;
      poll.stop();
      const QByteArray text = AValue.typeId() == QMetaType::QString
                                  ? AValue.toString().toUtf8()
                                  : QJsonDocument::fromVariant(AValue).toJson(QJsonDocument::Compact);
      std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
      std::fflush(stdout);
      finish();
    });
  });
  QTimer::singleShot(EvalLimitMs, &view, [&]() {
    std::fprintf(stderr, "tarvo-pageshot: no result in time\n");
    application.exit(ecNoResult);
  });

  bool loaded = false;
  QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool AOk) {
    if (loaded)
      return;
    loaded = true;
    if (!AOk) {
      std::fprintf(stderr, "tarvo-pageshot: the page did not load\n");
      application.exit(ecFailed);
      return;
    }
    if (!code.isEmpty())
      view.page()->runJavaScript(code);
    if (expression.isEmpty())
      QTimer::singleShot(parser.value(wait).toInt(), &view, finish);
    else
      poll.start();
  });
  view.load(QUrl(positional.first()));
  return application.exec();
}
