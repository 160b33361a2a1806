/*
 * Runs the tarvo-msg tool and checks its exit code, output and error text, mostly against a window
 * that the test itself opens. The fixture's FWindow serves bank 1; its callbacks note in FReceived
 * what arrives, and member fields choose the answers, so a test sets those before it runs the
 * tool. The exit codes seen here are 0 for success, 1 when no window is found, 2 when an answer
 * does not come in time, 3 when the window declines and 64 for wrong arguments.
 */
#include "MessengerFixtures.h"

#include "platform/uLocalMessenger.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>


namespace {

// Waits for the tool to end and returns its exit code. The strings are replaced, not appended to,
// so one variable can serve several runs.
int RunTool(const QStringList &AArguments, QString *AOut = nullptr, QString *AErr = nullptr)
{
  TTool tool(AArguments);
  const int code = tool.Finish();
  if (AOut)
    *AOut = tool.Out;
  if (AErr)
    *AErr = tool.Err;
  return code;
}

class TarvoMsg : public ::testing::Test {
protected:
  TarvoMsg()
  {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function in a way a
    // constructor does not allow.
    EXPECT_TRUE(FWindow.Open(QStringLiteral("TfrmTarvo")));
    // A bank 1 window that records what it is told.
    FWindow.OnQueryBank = [this](qint64 ABank) { return ABank == 1 ? qint64(FWindow.Identifier()) : 0; };
    // The tool does not take this 0 for a refusal: activate still exits with 0.
    FWindow.OnActivate = [this]() -> qint64 {
      FReceived << QStringLiteral("activate");
      return 0;
    };
    FWindow.OnCopyData = [this](quint64 ASender, quint32 AKind, const QString &AText) -> qint64 {
      // AText is filled in last, so a percent sign in an address is not taken for a placeholder.
      FReceived << QStringLiteral("copy %1 %2").arg(AKind).arg(AText);
      FSender = ASender;
      // With a page set, the timer sends it from the event loop after this handler has returned 1.
      // Without one, FSourceAnswer decides: 0 declines, and 1 promises a page that does not
      // follow.
      if (AKind == cdkSourceRequest && FPageSource) {
        // The answer goes later, after this request has been answered.
        QTimer::singleShot(0, &FWindow, [this, ASender]() { FWindow.SendCopyData(ASender, cdkPageSource, *FPageSource); });
        return 1;
      }
      return AKind == cdkSourceRequest ? FSourceAnswer : 1;
    };
    FWindow.OnAppMessage = [this](quint32 AMessage, qint64, qint64) -> qint64 {
      FReceived << QStringLiteral("message %1").arg(AMessage, 0, 16);
      return FHasActivePage ? 1 : 0;
    };
  }

  TTestEnvironment FEnvironment;
  TLocalMessenger FWindow;
  QStringList FReceived;
  // Sender of the latest copy data, the endpoint a requested page goes back to.
  quint64 FSender = 0;
  std::optional<QString> FPageSource;
  qint64 FSourceAnswer = 1;
  bool FHasActivePage = true;
};

} // namespace

TEST_F(TarvoMsg, FindsActivatesAndOpensInTheBanksWindow)
{
  QString out;
  QString err;
  EXPECT_EQ(RunTool({QStringLiteral("find"), QStringLiteral("1")}, &out), 0);
  EXPECT_EQ(out, QString::number(FWindow.Identifier()) + u'\n');
  EXPECT_EQ(RunTool({QStringLiteral("find"), QStringLiteral("0")}, &out, &err), 1);
  EXPECT_TRUE(out.isEmpty());
  EXPECT_TRUE(err.contains(u"no window of bank 0")) << err.toStdString();

  EXPECT_EQ(RunTool({QStringLiteral("activate"), QStringLiteral("1")}), 0);
  EXPECT_EQ(RunTool({QStringLiteral("open"), QStringLiteral("1"), u"https://příklad.cz/a?b=č"_qs}), 0);
  // An empty address is passed on as an empty text, not refused as missing.
  EXPECT_EQ(RunTool({QStringLiteral("open"), QStringLiteral("1"), QString()}), 0);
  EXPECT_EQ(FReceived, QStringList({u"activate"_qs, u"copy 1 https://příklad.cz/a?b=č"_qs, u"copy 1 "_qs}));
  EXPECT_EQ(RunTool({QStringLiteral("activate"), QStringLiteral("0")}), 1);
}

TEST_F(TarvoMsg, SourcePrintsThePageAsUtf8)
{
  FPageSource = u"<html><body>Žluťoučký kůň – ďábelské ódy</body></html>"_qs;
  QString out;
  EXPECT_EQ(RunTool({QStringLiteral("source"), QStringLiteral("1")}, &out), 0);
  // The page comes out as it is, without the line end that find puts after its number.
  EXPECT_EQ(out, *FPageSource);
  EXPECT_EQ(FReceived, QStringList{u"copy 2 "_qs});
  EXPECT_NE(FSender, 0u) << "the request names the tool's own endpoint for the answer";
  EXPECT_NE(FSender, FWindow.Identifier());
}

TEST_F(TarvoMsg, SourceFailsClearlyWithoutAnAnswer)
{
  QString err;
  // A window that says no ends the tool with 3; one that says yes but sends nothing ends it with 2
  // once the 300 ms are over.
  FSourceAnswer = 0;
  EXPECT_EQ(RunTool({QStringLiteral("source"), QStringLiteral("1")}, nullptr, &err), 3);
  EXPECT_TRUE(err.contains(u"no active page")) << err.toStdString();

  FSourceAnswer = 1; // says yes, never sends
  EXPECT_EQ(RunTool({QStringLiteral("--timeout=300"), QStringLiteral("source"), QStringLiteral("1")}, nullptr, &err), 2);
  EXPECT_TRUE(err.contains(u"no page source within 300 ms")) << err.toStdString();
}

TEST_F(TarvoMsg, ReceiptsAsksForTheExchangeFile)
{
  EXPECT_EQ(RunTool({QStringLiteral("receipts"), QStringLiteral("1")}), 0);
  // The request still reaches the window, as the two entries below show; only the answer changes,
  // from 1 to 0.
  FHasActivePage = false;
  EXPECT_EQ(RunTool({QStringLiteral("receipts"), QStringLiteral("1")}), 3);
  EXPECT_EQ(FReceived, QStringList({u"message 754a"_qs, u"message 754a"_qs}));
}

TEST_F(TarvoMsg, ListenReceiptsStandsInForTheReceiptsApplication)
{
  // The tool runs beside the test and ends after two messages, so both have to be posted before
  // Finish waits for it.
  TTool listener({QStringLiteral("--count=2"), QStringLiteral("listen-receipts")});
  const QDeadlineTimer deadline(20000);
  quint64 receipts = 0;
  while ((receipts = FWindow.FindWindow(QString::fromUtf16(ReceiptsWindowClass))) == 0 && !deadline.hasExpired())
    QThread::msleep(20);
  ASSERT_NE(receipts, 0u);
  EXPECT_EQ(FWindow.FindBankWindow(0), 0u) << "the stand-in serves no bank";
  EXPECT_EQ(FWindow.PostAppMessage(receipts, WM_PAGE_SOURCE_READY, 0, 0), TSendStatus::ssOk);
  EXPECT_EQ(FWindow.PostAppMessage(receipts, WM_PAGE_SOURCE_READY, 2, 3), TSendStatus::ssOk);
  EXPECT_EQ(listener.Finish(), 0);
  EXPECT_EQ(listener.Out, u"0x754B wParam=0 lParam=0\n0x754B wParam=2 lParam=3\n"_qs);
  EXPECT_EQ(FWindow.FindWindow(QString::fromUtf16(ReceiptsWindowClass)), 0u) << "its endpoint goes with it";
}

TEST_F(TarvoMsg, SilentOrMissingPeersEndInErrors)
{
  FWindow.Close();
  const QString folder = MessengerFolder::Path();
  // A listening socket under the file name of window 99 that gives no answer. Asking it ends with
  // 2, while window 98, which has no socket at all, ends with 1.
  const int hung = RawSocket::ListenOnly(folder + u'/' + MessengerFolder::FileName(u"TfrmTarvo"_qs, 99));
  ASSERT_GE(hung, 0);
  QString err;
  EXPECT_EQ(RunTool({QStringLiteral("find"), QStringLiteral("1")}, nullptr, &err), 1);
  EXPECT_EQ(RunTool({QStringLiteral("query"), QStringLiteral("99"), QStringLiteral("1")}, nullptr, &err), 2);
  EXPECT_TRUE(err.contains(u"window 99: no answer in time")) << err.toStdString();
  EXPECT_EQ(RunTool({QStringLiteral("query"), QStringLiteral("98"), QStringLiteral("1")}, nullptr, &err), 1);
  EXPECT_TRUE(err.contains(u"window 98: no such window")) << err.toStdString();
  ::close(hung);

  const QStringList usages[] = {{},
                                {u"find"_qs},
                                {u"find"_qs, u"x"_qs},
                                {u"open"_qs, u"1"_qs},
                                {u"frobnicate"_qs, u"1"_qs},
                                {u"--timeout=soon"_qs, u"find"_qs, u"1"_qs}};
  for (const QStringList &usage : usages)
    EXPECT_NE(RunTool(usage), 0) << usage.join(u' ').toStdString();
  EXPECT_EQ(RunTool({u"frobnicate"_qs}, nullptr, &err), 64);
  EXPECT_TRUE(err.startsWith(u"usage: tarvo-msg")) << err.toStdString();
}

TEST_F(TarvoMsg, NewWindowAsksTheBanksWindowForANewWindow)
{
  QString err;
  // A window that does not open new windows declines.
  EXPECT_EQ(RunTool({u"new-window"_qs, u"1"_qs}, nullptr, &err), 3);
  EXPECT_EQ(err, u"tarvo-msg: the window of bank 1 declined to open a new window\n"_qs);

  QStringList opened;
  bool accept = true;
  FWindow.OnNewWindowRequest = [&](const QString &AURL) {
    opened << AURL;
    return accept;
  };
  // Without an address the window is asked with an empty one. Wrong argument counts and the bank
  // past 32 bits are usage errors, and bank 0 has no window, so only the first two cases add to
  // opened.
  const struct {
    QStringList Arguments;
    int Code;
  } cases[] = {
      {{u"new-window"_qs, u"1"_qs, u"https://příklad.cz/a?b=č"_qs}, 0},
      {{u"new-window"_qs, u"1"_qs}, 0},
      {{u"new-window"_qs, u"0"_qs, u"https://a.cz/"_qs}, 1},
      {{u"new-window"_qs, u"4294967297"_qs}, 64},
      {{u"new-window"_qs}, 64},
      {{u"new-window"_qs, u"1"_qs, u"https://a.cz/"_qs, u"navíc"_qs}, 64},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RunTool(c.Arguments), c.Code) << c.Arguments.join(u' ').toStdString();
  EXPECT_EQ(opened, QStringList({u"https://příklad.cz/a?b=č"_qs, QString()}));

  accept = false;
  EXPECT_EQ(RunTool({u"new-window"_qs, u"1"_qs, u"https://a.cz/"_qs}, nullptr, &err), 3);
  EXPECT_EQ(err, u"tarvo-msg: the window of bank 1 declined to open a new window\n"_qs);
  // These requests have a callback of their own and do not pass through copy data or app messages.
  EXPECT_TRUE(FReceived.isEmpty()) << FReceived.join(u", ").toStdString();
}

TEST_F(TarvoMsg, NumbersOutOfRangeAreRefusedNotTruncated)
{
  const QString window = QString::number(FWindow.Identifier());
  const QString bankRange = u"BANK must be a whole number from -2147483648 to 2147483647: "_qs;
  const QString windowRange = u"WINDOW must be a whole number from 1 to 18446744073709551615: "_qs;
  // Most values lie just past a range or have a form that common number readers accept, such as a
  // leading blank or plus sign. Cut to 32 bits, 4294967297 would be 1 and find FWindow, and a
  // timeout of 4294967296 would be 0. 18446744073709551616 is 2^64, which would become 0 in 64
  // bits. The error quotes the argument just as it was given.
  const struct {
    QStringList Arguments;
    int Code;
    QString Error;
  } cases[] = {
      // 2^32 + 1 must not become bank 1.
      {{u"find"_qs, u"4294967297"_qs}, 64, bankRange + u"\"4294967297\""_qs},
      {{u"activate"_qs, u"-2147483649"_qs}, 64, bankRange + u"\"-2147483649\""_qs},
      {{u"open"_qs, u"1x"_qs, u"https://a.cz/"_qs}, 64, bankRange + u"\"1x\""_qs},
      {{u"source"_qs, u" 1"_qs}, 64, bankRange + u"\" 1\""_qs},
      {{u"receipts"_qs, u"+1"_qs}, 64, bankRange + u"\"+1\""_qs},
      {{u"find"_qs, QString()}, 64, bankRange + u"\"\""_qs},
      {{u"query"_qs, window, u"4294967297"_qs}, 64, bankRange + u"\"4294967297\""_qs},
      {{u"query"_qs, u"0"_qs, u"1"_qs}, 64, windowRange + u"\"0\""_qs},
      {{u"query"_qs, u"18446744073709551616"_qs, u"1"_qs}, 64, windowRange + u"\"18446744073709551616\""_qs},
      {{u"query"_qs, u"-" + window, u"1"_qs}, 64, windowRange + u"\"-" + window + u'"'},
      {{u"--timeout=4294967296"_qs, u"source"_qs, u"1"_qs}, 64,
       u"--timeout must be a whole number from 0 to 2147483647: \"4294967296\""_qs},
      {{u"--count=1.5"_qs, u"listen-receipts"_qs}, 64, u"--count must be a whole number from 0 to 2147483647: \"1.5\""_qs},
      // The ends of the ranges are numbers like any other.
      {{u"query"_qs, u"18446744073709551615"_qs, u"1"_qs}, 1, u"window 18446744073709551615: no such window"_qs},
      {{u"find"_qs, u"-2147483648"_qs}, 1, u"no window of bank -2147483648 answers"_qs},
  };
  for (const auto &c : cases) {
    QString err;
    EXPECT_EQ(RunTool(c.Arguments, nullptr, &err), c.Code) << c.Arguments.join(u' ').toStdString();
    EXPECT_EQ(err, u"tarvo-msg: " + c.Error + u'\n') << c.Arguments.join(u' ').toStdString();
  }
  // Bank queries leave no entry in FReceived, so this speaks for the commands that send something
  // to the window, such as activate and open.
  EXPECT_TRUE(FReceived.isEmpty()) << FReceived.join(u", ").toStdString();
}

TEST_F(TarvoMsg, QueryAnswersWithTheWindowOnlyForItsBank)
{
  QString out;
  const QString window = QString::number(FWindow.Identifier());
  EXPECT_EQ(RunTool({QStringLiteral("query"), window, QStringLiteral("1")}, &out), 0);
  EXPECT_EQ(out, window + u'\n');
  // A window that serves another bank answers 0, and query prints that as a valid answer with exit
  // code 0, whereas find exits with 1 when no window serves the bank.
  EXPECT_EQ(RunTool({QStringLiteral("query"), window, QStringLiteral("0")}, &out), 0);
  EXPECT_EQ(out, u"0\n"_qs);
  EXPECT_EQ(RunTool({QStringLiteral("list")}, &out), 0);
  EXPECT_EQ(out, window + u" TfrmTarvo\n");
}
