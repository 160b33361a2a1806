// tarvo-msg: speaks the program's local messenger from the command line
// (docs/messenger-protocol.md).
#include "platform/uLocalMessenger.h"
#include "platform/uTermination.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// These values are the tool's interface to scripts and are spelled out in UsageText, so both must
// change together.
enum TExitCode { ecOk = 0, ecNoWindow = 1, ecSilent = 2, ecDeclined = 3, ecUsage = 64 };

// Repeats the default of TTool::TimeoutMs and the number ranges checked below; keep them in step.
const char *UsageText =
    "usage: tarvo-msg [--timeout=MS] [--count=N] COMMAND ARGUMENTS\n"
    "  find BANK          print the identifier of a window of the bank\n"
    "  activate BANK      bring the bank's window to the front\n"
    "  open BANK URL      open URL in a new tab of the bank's window (copy-data kind 1)\n"
    "  new-window BANK [URL]\n"
    "                     have the bank's window open a new window of its own, with URL\n"
    "                     in it when given (copy-data kind 4)\n"
    "  source BANK        print the HTML of its active page as UTF-8 (copy-data kind 2)\n"
    "  receipts BANK      have it write the receipts exchange file (message $754A)\n"
    "  listen-receipts    stand in for the receipts application and print each\n"
    "                     notification it receives ($754B); ends after N with --count\n"
    "  query WINDOW BANK  send QueryBank for BANK to one window and print the answer\n"
    "  list               print every endpoint: identifier and class, most recently active first\n"
    "--timeout: how long source waits for the page, 10000 ms unless given\n"
    "BANK: a whole number from -2147483648 to 2147483647 (the program's banks are 0 and 1);\n"
    "WINDOW: an identifier from 1 to 18446744073709551615 as find and list print it\n"
    "exit codes: 0 done, 1 no such window, 2 the window did not answer or messaging failed,\n"
    "            3 the window declined (no active page, no new window), 64 wrong usage or a bad number\n";

// Goes to stderr, so that stdout carries nothing but the result a script reads.
void Error(const QString &AText) { std::fprintf(stderr, "tarvo-msg: %s\n", qPrintable(AText)); }

void Print(const QString &AText)
{
  // Written by length, so a zero character in a page does not cut the output short. The flush lets
  // a reader at the other end of a pipe see a notification as it comes.
  const QByteArray data = AText.toUtf8();
  std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
  std::fflush(stdout);
}

int Usage()
{
  std::fputs(UsageText, stderr);
  return ecUsage;
}

// A whole number in decimal with nothing around it, within [AMin, AMax]; says what was wrong.
template <typename T>
std::optional<T> Number(const QString &AText, T AMin, T AMax, const QString &AWhat)
{
  const QByteArray text = AText.toUtf8();
  T value{};
  const char *end = text.constData() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. "5x" stops before
  // the x and fails because last is not the end; a number too large for T comes back as an error.
  const auto [last, error] = std::from_chars(text.constData(), end, value);
  if (text.isEmpty() || error != std::errc() || last != end || value < AMin || value > AMax) {
    Error(AWhat + u" must be a whole number from " + QString::number(AMin) + u" to " + QString::number(AMax) +
          u": \"" + AText + u'"');
    return std::nullopt;
  }
  return value;
}

std::optional<int> Bank(const QString &AText)
{
  return Number<int>(AText, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), QStringLiteral("BANK"));
}

std::optional<quint64> Window(const QString &AText)
{
  // Starts at 1 because 0 stands for "no window" in FindWindow.
  return Number<quint64>(AText, 1, std::numeric_limits<quint64>::max(), QStringLiteral("WINDOW"));
}

class TTool {
public:
  int TimeoutMs = 10000;
  // 0 means no limit: listening goes on until the program is told to end.
  int Count = 0;

  int Run(const QStringList &AWords);

private:
  // The bank's window; 0 after reporting that none answers.
  quint64 FindWindow(int ABank);
  // Turns the delivery status into an exit code and reports a failure. It does not look at the
  // reply's Result, which the callers judge themselves.
  int Check(quint64 AWindow, const TMessengerReply &AReply);
  int Source(quint64 AWindow);
  int NewWindow(int ABank, const QString &AURL);
  int ListenReceipts();

  TLocalMessenger FMessenger;
};

quint64 TTool::FindWindow(int ABank)
{
  const quint64 window = FMessenger.FindBankWindow(ABank);
  if (window == 0)
    Error(u"no window of bank " + QString::number(ABank) + u" answers");
  return window;
}

int TTool::Check(quint64 AWindow, const TMessengerReply &AReply)
{
  if (AReply.Ok())
    return ecOk;
  Error(u"window " + QString::number(AWindow) + u": " + MessengerClient::StatusText(AReply.Status));
  return AReply.Status == TSendStatus::ssNoEndpoint ? ecNoWindow : ecSilent;
}

int TTool::Source(quint64 AWindow)
{
  QString error;
  // The page does not come with the reply but as a message of its own, so the tool needs an
  // endpoint to receive it.
  if (!FMessenger.Open(QStringLiteral("TarvoMsg"), &error)) {
    Error(error);
    return ecSilent;
  }
  QEventLoop loop;
  std::optional<QString> html;
  // Set before the request goes out, so a page that arrives while the request is still being sent
  // is not lost.
  FMessenger.OnCopyData = [&](quint64 ASender, quint32 AKind, const QString &AText) -> qint64 {
    // Takes only a page source from the window that was asked; anything else is answered with 0
    // and the wait goes on.
    if (ASender != AWindow || AKind != cdkPageSource)
      return 0;
    html = AText;
    loop.quit();
    return 1;
  };
  const TMessengerReply reply = FMessenger.SendCopyData(AWindow, cdkSourceRequest, QString());
  if (const int code = Check(AWindow, reply); code != ecOk)
    return code;
  // The request was delivered, but the window answered 0, so no page will follow and waiting would
  // be pointless.
  if (reply.Result == 0) {
    Error(QStringLiteral("the window has no active page"));
    return ecDeclined;
  }
  QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
  // The page may already be here, and its quit() had no effect on a loop not yet running; exec()
  // would then wait out the whole time limit.
  if (!html)
    loop.exec();
  // The loop ends through the page or the timer; the missing text tells that it was the timer.
  if (!html) {
    Error(u"no page source within " + QString::number(TimeoutMs) + u" ms");
    return ecSilent;
  }
  Print(*html);
  return ecOk;
}

int TTool::NewWindow(int ABank, const QString &AURL)
{
  const QString window = u"the window of bank " + QString::number(ABank);
  switch (FMessenger.RequestNewWindow(ABank, AURL)) {
  case TNewWindowStatus::nwsSent:
    return ecOk;
  case TNewWindowStatus::nwsNoEndpoint:
    Error(u"no window of bank " + QString::number(ABank) + u" answers");
    return ecNoWindow;
  case TNewWindowStatus::nwsNoAnswer:
    Error(window + u" did not take the request in time");
    return ecSilent;
  case TNewWindowStatus::nwsRefused:
    // Leaves the switch for the common ending below, so the function returns a code on every path.
    break;
  }
  Error(window + u" declined to open a new window");
  return ecDeclined;
}

int TTool::ListenReceipts()
{
  QString error;
  // Opens under the receipts application's class name, the one by which it is being stood in for.
  if (!FMessenger.Open(QString::fromUtf16(ReceiptsWindowClass), &error)) {
    Error(error);
    return ecSilent;
  }
  int received = 0;
  FMessenger.OnAppMessage = [this, &received](quint32 AMessage, qint64 AWParam, qint64 ALParam) -> qint64 {
    // Message number in upper-case hex, the parameters in decimal, one notification a line, such
    // as one starting with 0x754B.
    Print(QStringLiteral("0x%1 wParam=%2 lParam=%3\n")
              .arg(QString::number(AMessage, 16).toUpper())
              .arg(AWParam)
              .arg(ALParam));
    // With a count of 2 the second notification ends the loop. With 0 the first test fails and
    // nothing is counted.
    if (Count > 0 && ++received >= Count)
      QCoreApplication::quit();
    return 0;
  };
  // Ends the event loop instead of the process, so the function returns normally with code 0 and
  // the messenger is destroyed in order.
  Platform::InstallTerminationHandler([]() { QCoreApplication::quit(); });
  // Sent to stderr to keep stdout for notifications. It comes after Open has succeeded, so a
  // caller can wait for this line before sending.
  Error(u"listening as " + FMessenger.ClassName() + u" (" + QString::number(FMessenger.Identifier()) + u")");
  QCoreApplication::exec();
  return ecOk;
}

int TTool::Run(const QStringList &AWords)
{
  if (AWords.isEmpty())
    return Usage();
  const QString command = AWords.first();
  const qsizetype arguments = AWords.size() - 1;
  if (command == u"list" && arguments == 0) {
    for (const TEndpointFile &endpoint : FMessenger.Peers())
      Print(QString::number(endpoint.Identifier) + u' ' + endpoint.ClassName + u'\n');
    return ecOk;
  }
  if (command == u"listen-receipts" && arguments == 0)
    return ListenReceipts();
  if (command == u"query" && arguments == 2) {
    // Both words are parsed before either is tested, so two bad numbers are both reported in one
    // run.
    const std::optional<quint64> window = Window(AWords.at(1));
    const std::optional<int> bank = Bank(AWords.at(2));
    if (!window || !bank)
      return ecUsage;
    const TMessengerReply reply = FMessenger.SendQueryBank(*window, *bank);
    if (const int code = Check(*window, reply); code != ecOk)
      return code;
    Print(QString::number(reply.Result) + u'\n');
    return ecOk;
  }

  if (command == u"new-window" && (arguments == 1 || arguments == 2)) {
    const std::optional<int> bank = Bank(AWords.at(1));
    // Does not go through FindWindow, since RequestNewWindow takes the bank itself. A missing URL
    // is passed on as an empty text.
    return bank ? NewWindow(*bank, arguments == 2 ? AWords.at(2) : QString()) : ecUsage;
  }

  // The first four commands take one argument, and open takes two. A known command with the wrong
  // number of words also ends in the usage text, so the at() calls below stay within the list.
  const bool known = (command == u"find" || command == u"activate" || command == u"source" ||
                      command == u"receipts") ? arguments == 1
                                               : command == u"open" && arguments == 2;
  if (!known)
    return Usage();
  const std::optional<int> bank = Bank(AWords.at(1));
  if (!bank)
    return ecUsage;
  const quint64 window = FindWindow(*bank);
  if (window == 0)
    return ecNoWindow;
  if (command == u"find") {
    Print(QString::number(window) + u'\n');
    return ecOk;
  }
  if (command == u"source")
    return Source(window);
  if (command == u"activate")
    return Check(window, FMessenger.SendActivate(window));
  if (command == u"open")
    return Check(window, FMessenger.SendCopyData(window, cdkOpenURL, AWords.at(2)));
  // receipts
  const TMessengerReply reply = FMessenger.SendAppMessage(window, WM_PAGE_SOURCE_REQUEST, 0, 0);
  if (const int code = Check(window, reply); code != ecOk)
    return code;
  // As with source, a delivered request answered with 0 was declined, which gets its own exit
  // code.
  if (reply.Result == 0) {
    Error(QStringLiteral("the window has no active page"));
    return ecDeclined;
  }
  return ecOk;
}

} // namespace

int main(int argc, char **argv)
{
  // Must exist before arguments() is asked and before the messenger and event loops are used.
  QCoreApplication application(argc, argv);
  TTool tool;
  QStringList words;
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  for (const QString &argument : arguments) {
    // Options may stand anywhere among the words, and a repeated one overrides the earlier. An
    // unknown option is kept as a word and so leads to the usage text or a bad-number message in
    // place of a number.
    if (argument.startsWith(u"--timeout=") || argument.startsWith(u"--count=")) {
      const QString option = argument.section(u'=', 0, 0);
      // For "--timeout=500" the option is 9 characters long, so the value starts at 10 and is
      // "500". The option's name also serves as the subject of the error message.
      const std::optional<int> value =
          Number<int>(argument.mid(option.size() + 1), 0, std::numeric_limits<int>::max(), option);
      if (!value)
        return ecUsage;
      (option == u"--timeout" ? tool.TimeoutMs : tool.Count) = *value;
    } else {
      words << argument;
    }
  }
  return tool.Run(words);
}
