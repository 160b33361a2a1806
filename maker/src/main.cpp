// tarvo-maker: the maker's web server for the browser's internal pages, its start-up request and
// its plugin packages. The first line on stdout names the address it serves.
#include "uMakerServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

// The program's exit status. ecCannotServe covers both a failed Bind and a Run that returns false;
// ecBadOptions is for values that ReadOptions turns down.
enum TExitCode { ecOk = 0, ecCannotServe = 1, ecBadOptions = 2 };

// Fills AOptions from the command line; on an unfit value it returns false with the reason on
// stderr. AOptions must arrive with its defaults set, because Port and BindAddress supply the
// defaults of their own options before they are overwritten.
bool ReadOptions(const QCoreApplication &AApplication, TMakerOptions &AOptions)
{
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Serves the internal pages, the server-info endpoint and the "
                     "plugin packages under /Tarvo/."));
  parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("Port to listen on; 0 picks a free one."), QStringLiteral("N"),
                                QString::number(AOptions.Port));
  const QCommandLineOption bind(QStringLiteral("bind"), QStringLiteral("Address to listen on."),
                                QStringLiteral("address"), AOptions.BindAddress);
  const QCommandLineOption root(QStringLiteral("root"),
                                QStringLiteral("Content folder served under /Tarvo/."),
                                QStringLiteral("folder"), QStringLiteral(TARVO_MAKER_DEFAULT_ROOT));
  const QCommandLineOption config(QStringLiteral("config"),
                                  QStringLiteral("Configuration: current version, runtime errors, plugins."),
                                  QStringLiteral("file"), QStringLiteral(TARVO_MAKER_DEFAULT_CONFIG));
  const QCommandLineOption packages(QStringLiteral("packages"),
                                    QStringLiteral("Built plugin packages, served under /Tarvo/packages/ "
                                                   "before the content folder's own."),
                                    QStringLiteral("folder"), QStringLiteral(TARVO_MAKER_DEFAULT_PACKAGES));
  const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder for the feedback users send."),
                                QStringLiteral("folder"), QStringLiteral(TARVO_MAKER_DEFAULT_DATA));
  const QCommandLineOption cert(
      QStringLiteral("cert"), QStringLiteral("TLS certificate (PEM); serves HTTPS."), QStringLiteral("file"));
  const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("TLS private key (PEM)."),
                               QStringLiteral("file"));
  parser.addOptions({port, bind, root, packages, config, data, cert, key});
  // process ends the program itself on --help and on an unknown option, so the checks below only
  // see a command line that parsed.
  parser.process(AApplication);

  bool portOk = false;
  AOptions.Port = parser.value(port).toInt(&portOk);
  // toInt turns text such as "80a" into 0, which is a valid choice here, so portOk has to be
  // tested as well as the range.
  if (!portOk || AOptions.Port < 0 || AOptions.Port > 65535) {
    std::fprintf(stderr, "tarvo-maker: --port needs a number from 0 to 65535\n");
    return false;
  }
  // True when exactly one of the two is given; both or neither pass.
  if (parser.isSet(cert) != parser.isSet(key)) {
    std::fprintf(stderr, "tarvo-maker: --cert and --key go together\n");
    return false;
  }
  AOptions.BindAddress = parser.value(bind);
  // Relative folders are resolved against the current directory here, once, so the server works
  // with absolute paths from then on.
  AOptions.ContentFolder = QDir(parser.value(root)).absolutePath();
  AOptions.PackagesFolder = QDir(parser.value(packages)).absolutePath();
  AOptions.ConfigFile = QDir::current().absoluteFilePath(parser.value(config));
  AOptions.DataFolder = QDir(parser.value(data)).absolutePath();
  AOptions.CertFile = parser.value(cert);
  AOptions.KeyFile = parser.value(key);
  return true;
}

} // namespace

int main(int argc, char **argv)
{
  // Comes first because ReadOptions takes the command-line arguments from the application object.
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("tarvo-maker"));
  TMakerOptions options;
  if (!ReadOptions(application, options))
    return ecBadOptions;

  // SIGINT and SIGTERM are taken by one thread that stops the server, so requests in progress
  // finish and files being written are completed. Blocked before the server starts its threads.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TMakerServer server(options);
  QString error;
  if (!server.Bind(error)) {
    std::fprintf(stderr, "tarvo-maker: %s\n", qUtf8Printable(error));
    return ecCannotServe;
  }
  // Started only after Bind succeeded, so a failed start returns without a thread that still
  // refers to server. sigwait relies on the signals being blocked, and a new thread inherits the
  // mask set above. A signal that came during Bind stays pending until it is taken here.
  std::thread([&server, stopSignals]() {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
  }).detach();

  // Printed after Bind, so with --port 0 the line names the port really taken. The flush matters
  // when stdout is a pipe: the line would otherwise stay in the buffer while Run blocks.
  std::printf("tarvo-maker: serving %s\n", qUtf8Printable(server.BaseURL()));
  std::fflush(stdout);
  return server.Run() ? ecOk : ecCannotServe;
}
