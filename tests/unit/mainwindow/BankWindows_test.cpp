/*
 * Windows of different banks talk to each other through a messenger, and these tests play both
 * ends. TWindow is a bank window whose launches, tabs, windows and errors are recorded in lists,
 * while the other end is a call from a second thread, an endpoint thread or the tool. A request
 * for page source runs in two steps: the message is acknowledged and a script is queued in the
 * fake browser, then the test supplies the script's result, which goes to the requester, the
 * receipts file or a save dialog. The window's thread has to keep serving events while a sender
 * waits, or no answer can come.
 */
#include "support/LogCapture.h"
#include "unit/platform/MessengerFixtures.h"

#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "mainwindow/uBankWindows.h"
#include "mainwindow/uPageSource.h"
#include "platform/uPlatform.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>
#include <gtest/gtest.h>

#include <future>

namespace {

// Runs AWork on a thread of its own while this thread serves its events: a sender in another
// process, as far as the window on this thread can tell.
template <typename F> auto FromOtherThread(F AWork)
{
  // The launch policy is needed: a deferred task would never report ready and the loop would not
  // end. Waiting with get() alone would block this thread, which has to answer the very message
  // the worker is sending.
  auto result = std::async(std::launch::async, AWork);
  while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return result.get();
}

// The result the engine gives for the source script of AHTML.
QString ScriptResult(const QString &AHTML)
{
  // The excluded characters are those that JavaScript's encodeURIComponent leaves alone, and the
  // quotes are those of a JSON string. "<p>" becomes "%3Cp%3E" with the quotes around it.
  return u'"' + QString::fromLatin1(QUrl::toPercentEncoding(AHTML, "!'()*~")) + u'"';
}

// A main window of a bank with (optionally) one tab on the fake engine; what it launches and
// opens is written down instead of done.
struct TWindow {
  explicit TWindow(int ABank, bool AWithTab = true) : Bank(&Widget, ABank)
  {
    // The callbacks are set before Open, so that a message arriving afterwards already finds them.
    Bank.StartProcess = [this](const QString &AProgram, const QStringList &AArguments) {
      Programs << AProgram;
      Launches << AArguments;
      return true;
    };
    Bank.CreateNewTab = [this](const QString &AURL) { NewTabs << AURL; };
    Bank.OpenWindow = [this](const QString &AURL) { NewWindows << AURL; };
    Bank.UpdateFavoriteStar = [this]() { ++StarUpdates; };
    Bank.ShowError = [this](const QString &AMessage) { Errors << AMessage; };
    // Null until OpenTab has run, which is how a window without a tab looks to the code under
    // test.
    Bank.GetActiveBrowser = [this]() { return Frame.get(); };
    EXPECT_TRUE(Bank.Open(QStringLiteral("TfrmTarvo")));
    // A window that is not shown does not answer a bank query, so it has to be visible for the
    // messaging tests.
    Widget.show();
    if (AWithTab)
      OpenTab();
  }
  // The active tab, on a fake engine that has loaded a page.
  void OpenTab()
  {
    auto browser = std::make_unique<TFakeWebBrowser>();
    // The raw pointer is taken before the move, because the frame owns the engine from then on. A
    // second OpenTab destroys the old frame with its engine and points Fake at the new one.
    Fake = browser.get();
    Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    Frame->StartBrowser();
    Fake->CompleteCreation();
    Fake->SimulateNavigation(QStringLiteral("https://www.stanice.example.cz/a?b=c"));
    // Cleared so that the first source script a test causes has index 0.
    Fake->ResultScripts.clear(); // the tab's own look at the page
  }
  // The page answers the source script number AIndex.
  void Answer(int AIndex, const QString &AResult) { Fake->ResultScripts.at(AIndex).Handler(0, AResult); }
  quint64 ID() const { return Bank.WindowID(); }

  // Declared before Bank, which receives its address in the constructor, and so destroyed after
  // it.
  QWidget Widget;
  TBankWindows Bank;
  std::unique_ptr<TBrowserFrame> Frame;
  TFakeWebBrowser *Fake = nullptr;
  QStringList Programs;
  QList<QStringList> Launches;
  QStringList NewTabs;
  QStringList NewWindows;
  int StarUpdates = 0;
  QStringList Errors;
};

// The receipts application asks the window for the page source; the page answers AResult.
void ReceiptsAsk(TWindow &AWindow, const QString &AResult)
{
  // Copied first, so the other thread works with a plain number and does not touch the window
  // object.
  const quint64 id = AWindow.ID();
  // The 1 only says that the request was accepted. The source follows later, when the script has
  // been answered.
  ASSERT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendAppMessage(id, WM_PAGE_SOURCE_REQUEST, 0, 0).Result; }),
            1);
  // The newest script is the one just requested, so a test can call this helper more than once.
  AWindow.Answer(int(AWindow.Fake->ResultScripts.size()) - 1, AResult);
}

class BankWindows : public ::testing::Test {
protected:
  BankWindows()
  {
    // Moves the receipts file below the test's own folder, where ReceiptsFile looks for it.
    FEnvironment.Set("TARVO_PROGRAMY_ROOT", QFile::encodeName(FEnvironment.Root() + u"/c"));
    SetDefaultSettings(UserSetup());
  }
  QString ReceiptsFile() const { return FEnvironment.Root() + u"/c/Programy/Web.txt"; }

  TTestEnvironment FEnvironment;
  TLogCapture FLog{FEnvironment.Root()};
};

} // namespace

TEST_F(BankWindows, OtherBanksStartAProcessNewWindowsStayInThisOne)
{
  // The window serves bank 1, so bank 0 has to be launched as a process. No tab is needed for
  // that.
  TWindow window(1, false);
  window.Bank.LaunchBankProcess(0, QStringLiteral("https://a/b?c=d e'"));
  window.Bank.LaunchBankProcess(0, QString());
  // The address is trimmed, and one of blanks alone still opens a window, with an empty address.
  window.Bank.OpenNewWindow(QStringLiteral(" https://x/ "));
  window.Bank.OpenNewWindow(QStringLiteral("   "));
  // The address is one argument as it is: no quotes added, none of its own lost.
  const QList<QStringList> expected = {{u"BANK:0"_qs, u"--url=https://a/b?c=d e'"_qs}, {u"BANK:0"_qs}};
  EXPECT_EQ(window.Launches, expected);
  EXPECT_EQ(window.Programs, QStringList(2, Platform::ExecutablePath()));
  EXPECT_EQ(window.NewWindows, QStringList({u"https://x/"_qs, QString()}));
}

TEST_F(BankWindows, FavoriteOfTheOtherBankGoesToItsWindowInANewTab)
{
  // Plays the window of bank 1 and records what it receives, in order.
  TEndpointThread bank1(QStringLiteral("TfrmTarvo"), BankAnswer(1));
  TWindow window(0);
  // The mode asks for a new window, but for another bank it makes no difference: the address is
  // sent to that bank's window as cdkOpenURL.
  window.Bank.OpenFavorite(QStringLiteral("https://emise.example/x"), TFavoriteOpenMode::fomNewWindow, 1);
  // Three messages are expected: the query that finds the window, the activation that raises it,
  // and the address. The indexes below rely on this order.
  ASSERT_TRUE(bank1.Log.WaitFor(3));
  const QList<TReceived> items = bank1.Log.Items();
  EXPECT_EQ(items.at(0).What, u"QueryBank");
  EXPECT_EQ(items.at(0).WParam, 1);
  EXPECT_EQ(items.at(1).What, u"Activate");
  EXPECT_EQ(items.at(2).What, u"CopyData");
  EXPECT_EQ(items.at(2).Number, quint32(cdkOpenURL));
  EXPECT_EQ(items.at(2).Text, u"https://emise.example/x"_qs);
  EXPECT_EQ(items.at(2).Sender, window.ID());
  EXPECT_TRUE(window.Launches.isEmpty()) << "no process starts";
  EXPECT_TRUE(window.NewTabs.isEmpty());
  EXPECT_TRUE(window.Fake->Navigations.isEmpty()) << "the own tab stays where it was";
}

TEST_F(BankWindows, FavoriteOfTheOtherBankStartsItsProcessWhenNoWindowAnswers)
{
  // A window of the same class exists but answers for bank 0 only, so the search for bank 1 has to
  // end without a match.
  TEndpointThread bank0Only(QStringLiteral("TfrmTarvo"), BankAnswer(0));
  TWindow window(0);
  window.Bank.OpenFavorite(QStringLiteral("https://emise.example/x"), TFavoriteOpenMode::fomCurrent, 1);
  EXPECT_EQ(window.Launches, (QList<QStringList>{{u"BANK:1"_qs, u"--url=https://emise.example/x"_qs}}));
  EXPECT_EQ(window.StarUpdates, 0);
}

TEST_F(BankWindows, FavoriteOfTheOwnBankOpensAsItsModeSays)
{
  const QString url = QStringLiteral("https://own.example/");
  // The second row is the special one: the current tab is asked for but none exists, so the
  // address opens in a new tab.
  const struct {
    TFavoriteOpenMode Mode;
    bool WithTab;
    bool Navigates;
    bool NewTab;
    bool NewWindow;
  } cases[] = {
      {TFavoriteOpenMode::fomCurrent, true, true, false, false},
      {TFavoriteOpenMode::fomCurrent, false, false, true, false},
      {TFavoriteOpenMode::fomNewTab, true, false, true, false},
      {TFavoriteOpenMode::fomNewWindow, true, false, false, true},
  };
  for (const auto &c : cases) {
    TWindow window(1, c.WithTab);
    window.Bank.OpenFavorite(url, c.Mode, 1);
    const int mode = int(c.Mode);
    // Without a tab Fake is null and there are no navigations to look at.
    if (c.WithTab) {
      EXPECT_EQ(window.Fake->Navigations.contains(url), c.Navigates) << mode;
    }
    EXPECT_EQ(window.NewTabs, c.NewTab ? QStringList{url} : QStringList()) << mode;
    // A new window of the own bank is one of this process, so it serves this bank.
    EXPECT_EQ(window.NewWindows, c.NewWindow ? QStringList{url} : QStringList()) << mode;
    EXPECT_TRUE(window.Launches.isEmpty()) << mode;
    EXPECT_EQ(window.StarUpdates, 1) << mode;
  }
}

TEST_F(BankWindows, QueryBankIsAnsweredOnlyForTheOwnBank)
{
  TWindow window(0, false);
  const quint64 id = window.ID();
  window.Widget.hide();
  EXPECT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendQueryBank(id, 0).Result; }), 0) << "not shown";
  window.Widget.show();
  EXPECT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendQueryBank(id, 1).Result; }), 0);
  // A match is answered with the window's own identifier, which is also what FindBankWindow
  // returns. Zero means no match.
  EXPECT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendQueryBank(id, 0).Result; }), qint64(id));
  EXPECT_EQ(FromOtherThread([]() { return TLocalMessenger().FindBankWindow(0); }), id);
  EXPECT_EQ(FromOtherThread([]() { return TLocalMessenger().FindBankWindow(1); }), 0u);
}

TEST_F(BankWindows, OpenURLWithoutTextOnlyRaisesTheWindow)
{
  TWindow window(0, false);
  const quint64 id = window.ID();
  // Returns the receiver's answer to a copied text. Everything is captured by value because the
  // inner call runs on another thread.
  auto send = [id](quint32 AKind, const QString &AText) {
    return FromOtherThread([=]() { return TLocalMessenger().SendCopyData(id, AKind, AText).Result; });
  };
  window.Widget.showMinimized();
  ASSERT_TRUE(window.Widget.isMinimized());
  EXPECT_EQ(send(cdkOpenURL, QString()), 1);
  EXPECT_FALSE(window.Widget.isMinimized());
  EXPECT_TRUE(window.NewTabs.isEmpty());

  // Taken as it is, without address rules.
  EXPECT_EQ(send(cdkOpenURL, u"příklad.cz/a b"_qs), 1);
  EXPECT_EQ(window.NewTabs, QStringList{u"příklad.cz/a b"_qs});
  // Other kinds are acknowledged with 1 as well, but neither is taken for an address, so the tab
  // count stays at 1.
  EXPECT_EQ(send(7, u"x"_qs), 1);
  EXPECT_EQ(send(cdkPageSource, u"<p>"_qs), 1);
  EXPECT_EQ(window.NewTabs.size(), 1);

  window.Widget.showMinimized();
  EXPECT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendActivate(id).Status; }), TSendStatus::ssOk);
  EXPECT_FALSE(window.Widget.isMinimized());
  EXPECT_TRUE(window.Widget.isVisible());
}

TEST_F(BankWindows, SourceRequestIsAnsweredToTheRequester)
{
  TWindow window(0);
  const QString html = u"<html><body>Příliš žluťoučký kůň – „ódy“</body></html>"_qs;
  TTool tool({QStringLiteral("source"), QStringLiteral("0")});
  // The script must have reached the page before it can be answered, since Answer takes an
  // existing index.
  ASSERT_TRUE(WaitUntil([&window]() { return !window.Fake->ResultScripts.isEmpty(); }, 10000));
  EXPECT_EQ(window.Fake->ResultScripts.first().Script, QString::fromUtf16(PageSource::SourceScript));
  window.Answer(0, ScriptResult(html));
  EXPECT_EQ(tool.Finish(), 0) << tool.Err.toStdString();
  EXPECT_EQ(tool.Out, html);

  // Two requesters in quick succession each get their own answer, whichever the page gives first.
  window.Fake->ResultScripts.clear();
  TTool first({QStringLiteral("source"), QStringLiteral("0")});
  // Waiting here before the second tool starts fixes the order: script 0 belongs to the first
  // requester and script 1 to the second.
  ASSERT_TRUE(WaitUntil([&window]() { return window.Fake->ResultScripts.size() == 1; }, 10000));
  TTool second({QStringLiteral("source"), QStringLiteral("0")});
  ASSERT_TRUE(WaitUntil([&window]() { return window.Fake->ResultScripts.size() == 2; }, 10000));
  // Answered in reverse. If answers were matched to requesters by arrival, the two texts would be
  // swapped.
  window.Answer(1, ScriptResult(u"<p>druhý</p>"_qs));
  window.Answer(0, ScriptResult(u"<p>první</p>"_qs));
  EXPECT_EQ(first.Finish(), 0) << first.Err.toStdString();
  EXPECT_EQ(second.Finish(), 0) << second.Err.toStdString();
  EXPECT_EQ(first.Out, u"<p>první</p>"_qs);
  EXPECT_EQ(second.Out, u"<p>druhý</p>"_qs);

  TWindow empty(0, false);
  window.Bank.Messenger().Close(); // only the window without a tab answers bank 0 now
  TTool declined({QStringLiteral("source"), QStringLiteral("0")});
  // A window without a tab declines, and the tool reports that by an exit code of its own, 3, not
  // by empty output with 0.
  EXPECT_EQ(declined.Finish(), 3);
}

TEST_F(BankWindows, ARequestWhoseTabClosesGetsNothingAndNobodyElsesSource)
{
  TWindow window(0);
  // The short timeout limits the wait for an answer that will not come.
  TTool orphan({QStringLiteral("--timeout=3000"), QStringLiteral("source"), QStringLiteral("0")});
  ASSERT_TRUE(WaitUntil([&window]() { return window.Fake->ResultScripts.size() == 1; }, 10000));
  // The tab goes with the script under way; the next tab's page answers the next requester.
  window.OpenTab();
  TTool next({QStringLiteral("source"), QStringLiteral("0")});
  // The count starts again with the new engine, so this single script is the second requester's
  // and not the orphan's.
  ASSERT_TRUE(WaitUntil([&window]() { return window.Fake->ResultScripts.size() == 1; }, 10000));
  window.Answer(0, ScriptResult(u"<p>další</p>"_qs));
  EXPECT_EQ(next.Finish(), 0) << next.Err.toStdString();
  EXPECT_EQ(next.Out, u"<p>další</p>"_qs);
  EXPECT_EQ(orphan.Finish(), 2) << orphan.Err.toStdString();
  EXPECT_TRUE(orphan.Out.isEmpty()) << orphan.Out.toStdString();
}

TEST_F(BankWindows, ReceiptsRequestWritesWindows1250AndNotifiesTheReceiptsApplication)
{
  TEndpointThread receipts(QString::fromUtf16(ReceiptsWindowClass));
  TWindow window(0);
  const quint64 id = window.ID();
  QDir().mkpath(QFileInfo(ReceiptsFile()).path());
  // The old content is longer than the new, so bytes left over from it would show in the
  // comparison.
  WriteFileBytes(ReceiptsFile(), QByteArray(100, 'o'));

  EXPECT_EQ(FromOtherThread([id]() { return TLocalMessenger().SendAppMessage(id, WM_PAGE_SOURCE_REQUEST, 0, 0).Result; }),
            1);
  ASSERT_EQ(window.Fake->ResultScripts.size(), 1);
  const QString result = ScriptResult(u"<p>Řeřicha – čaj</p>\r\n"_qs);
  window.Answer(0, result);

  // One byte for each character: Ř is d8, ř is f8, the dash is 96 and č is e8. In UTF-8 each of
  // these would take two or three bytes.
  EXPECT_EQ(ReadFileBytes(ReceiptsFile()).toHex(),
            QByteArray::fromHex("3c703ed865f869636861209620e8616a3c2f703e0d0a").toHex());
  EXPECT_FALSE(QFileInfo::exists(ReceiptsFile() + u".tmp"));
  ASSERT_TRUE(receipts.Log.WaitFor(1));
  EXPECT_EQ(receipts.Log.Items().first().What, u"Message");
  EXPECT_EQ(receipts.Log.Items().first().Number, WM_PAGE_SOURCE_READY);
  // The logged size is that of the raw script result, with its quotes and percent codes, not that
  // of the decoded page.
  EXPECT_TRUE(FLog.Lines().contains(u"EXE_JSCRIPT | GET_SOURCE | HTML SIZE = " + QString::number(result.size())));

  TWindow noTab(0, false);
  const quint64 noTabID = noTab.ID();
  // Without a tab there is no page to ask, so the request is refused at once with 0.
  EXPECT_EQ(FromOtherThread([noTabID]() {
              return TLocalMessenger().SendAppMessage(noTabID, WM_PAGE_SOURCE_REQUEST, 0, 0).Result;
            }),
            0);
}

TEST_F(BankWindows, ReceiptsFileWithoutTheReceiptsApplicationIsOnlyWritten)
{
  TWindow window(0);
  ReceiptsAsk(window, ScriptResult(u"<b>ok</b>"_qs));
  EXPECT_EQ(ReadFileBytes(ReceiptsFile()), QByteArray("<b>ok</b>"));
  // A missing receipts application is a normal case: the file is written and neither the log nor
  // the user hears of a failure.
  EXPECT_FALSE(FLog.Lines().contains(u"APP_MSG | POSTMESSAGE | FAILED"_qs));
  EXPECT_TRUE(window.Errors.isEmpty());
}

TEST_F(BankWindows, ReceiptsFileThatCannotBeMovedIsReportedAndNotAnnounced)
{
  TEndpointThread receipts(QString::fromUtf16(ReceiptsWindowClass));
  TWindow window(0);
  // Puts a folder that is not empty where the file should go, so the temporary file can be written
  // but not moved into place.
  QDir().mkpath(ReceiptsFile() + u"/taken");
  ReceiptsAsk(window, ScriptResult(u"<b>x</b>"_qs));
  EXPECT_TRUE(FLog.Lines().contains(u"APP_MSG | MOVE_FILE_EX | FAILED"_qs));
  EXPECT_EQ(window.Errors.size(), 1);
  EXPECT_FALSE(QFileInfo::exists(ReceiptsFile() + u".tmp"));
  // A message of our own behind it shows whether anything went before.
  window.Bank.Messenger().PostAppMessage(receipts.Identifier(), 1, 0, 0);
  ASSERT_TRUE(receipts.Log.WaitFor(1));
  EXPECT_EQ(receipts.Log.Items().first().Number, 1u);
}

TEST_F(BankWindows, ResultsWithoutSourceOrTargetAreOnlyLogged)
{
  TWindow window(0);
  ReceiptsAsk(window, QString());
  EXPECT_FALSE(QFileInfo::exists(ReceiptsFile()));
  // No window has this identifier, so the text goes nowhere and only the log mentions it.
  window.Bank.SendTextToWindow(12345, QStringLiteral("x"));
  // A script that failed answers "null": no file.
  ReceiptsAsk(window, QStringLiteral("null"));
  EXPECT_FALSE(QFileInfo::exists(ReceiptsFile()));
  const QStringList lines = FLog.Lines();
  // Two entries, one for the empty result and one for "null". Both are caught before a size is
  // logged or a file written.
  EXPECT_EQ(lines.count(u"EXE_JSCRIPT | GET_SOURCE | EMPTY HTML"_qs), 2);
  EXPECT_TRUE(lines.filter(u"EXE_JSCRIPT | GET_SOURCE | HTML SIZE"_qs).isEmpty());
  EXPECT_TRUE(lines.contains(u"COPY_DATA | INVALID HWND: 12345"_qs));
}

TEST_F(BankWindows, SavedSourceGoesWhereTheDialogSays)
{
  TWindow window(0);
  const QString chosen = FEnvironment.Root() + u"/saved/page.htm";
  QDir().mkpath(QFileInfo(chosen).path());
  QString proposed;
  QString message;
  // Answers the save dialog, then the message naming the file.
  QTimer driver;
  // A modal dialog runs its own event loop and holds up the test's code, so a timer firing inside
  // that loop has to operate it. The same handler answers both dialogs, telling them apart by
  // type.
  QObject::connect(&driver, &QTimer::timeout, [&]() {
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
      proposed = QFileInfo(dialog->selectedFiles().value(0)).baseName();
      EXPECT_EQ(dialog->windowTitle(), u"Uložit zdrojový kód"_qs);
      EXPECT_EQ(dialog->selectedNameFilter(), u"Webová stránka (*.html)"_qs);
      // Typed, as the user does: the folder, then the name.
      dialog->setDirectory(QFileInfo(chosen).path());
      dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(chosen).fileName());
      // The second filter is the text one, so the typed page.htm is saved as page.txt.
      dialog->selectNameFilter(dialog->nameFilters().at(1));
      static_cast<QDialog *>(dialog)->accept(); // QFileDialog's own, through the public slot
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
      message = box->text();
      box->accept();
    }
  });
  // Started before the source is requested, because after a dialog opens nothing here runs until
  // it closes.
  driver.start(50);
  ASSERT_TRUE(window.Bank.SavePageSource());
  window.Answer(0, ScriptResult(u"<p>Čeština</p>"_qs));
  driver.stop();

  const QString saved = FEnvironment.Root() + u"/saved/page.txt";
  EXPECT_EQ(proposed, u"Source_stanice_example_cz_a_b_c"_qs);
  EXPECT_EQ(message, u"Zdrojový kód byl uložen do souboru\n"_qs + saved) << message.toStdString();
  // The file begins with the UTF-8 byte order mark and the added charset line. The literal is
  // split after \x8C because the following "e" would otherwise be read as part of the hex escape.
  EXPECT_EQ(ReadFileBytes(saved), QByteArray("\xEF\xBB\xBF<meta charset=\"utf-8\">\r\n<p>\xC4\x8C" "e\xC5\xA1tina</p>"));
}

TEST_F(BankWindows, ASecondLaunchsWindowOpensInThisProcess)
{
  TWindow window(1, false);
  const auto request = [](int ABank, const QString &AURL) {
    return FromOtherThread([=]() { return TLocalMessenger().RequestNewWindow(ABank, AURL); });
  };
  EXPECT_EQ(request(1, QStringLiteral("https://stk.example/ř?a=b c")), TNewWindowStatus::nwsSent);
  EXPECT_EQ(request(1, QString()), TNewWindowStatus::nwsSent);
  // No window of bank 0 is open, which is a different status from a window that is found and
  // refuses.
  EXPECT_EQ(request(0, QStringLiteral("https://x/")), TNewWindowStatus::nwsNoEndpoint) << "not this bank";
  EXPECT_EQ(window.NewWindows, QStringList({u"https://stk.example/ř?a=b c"_qs, QString()}));
  EXPECT_TRUE(window.Launches.isEmpty());
  // A window that cannot open others says no, and the launch does not count on it.
  window.Bank.OpenWindow = nullptr;
  EXPECT_EQ(request(1, QStringLiteral("https://x/")), TNewWindowStatus::nwsRefused);
}
