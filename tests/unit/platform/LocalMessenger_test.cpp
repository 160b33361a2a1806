/*
 * Exercises the messenger over real Unix sockets: where its folder lies, how endpoint files are
 * named and ordered, and how requests travel and fail. The test's thread usually sends, while the
 * peers run on threads of their own, in child processes or as hand-made sockets that never answer.
 * A peer thread records what it was told in its log, and the test compares that log with the
 * replies it got. An endpoint opened on the test's own thread answers just while that thread runs
 * its event loop or waits inside a send, so such tests must keep serving events.
 */
#include "MessengerFixtures.h"

#include "platform/uLocalMessenger.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Uses lstat, so a link reports its own mode and not that of its target. A path that cannot be
// read gives 0, which no existing file has because its type bits are set.
mode_t ModeOf(const QString &APath)
{
  struct stat info{};
  if (::lstat(QFile::encodeName(APath).constData(), &info) != 0)
    return 0;
  return info.st_mode;
}

// The messenger's log lines while it lives.
class TLogCapture {
public:
  // Qt takes a plain function as handler, with no room for an object, so the lines go to a static
  // list. It is emptied here to keep an earlier capture's lines out of this one.
  TLogCapture() : FPrevious(qInstallMessageHandler(&TLogCapture::Handle)) { Lines().clear(); }
  ~TLogCapture() { qInstallMessageHandler(FPrevious); }
  static QStringList &Lines()
  {
    static QStringList lines;
    return lines;
  }

private:
  static void Handle(QtMsgType, const QMessageLogContext &AContext, const QString &AText)
  {
    // The category may be null, so it is tested first. Messages of other categories are dropped,
    // not passed on to the previous handler.
    if (AContext.category && QByteArray(AContext.category) == "tarvo.debug")
      Lines() << AText;
  }
  QtMessageHandler FPrevious;
};

// How often the notifiers of an object's own (its listening socket's) woke it up.
class TSocketWakeups : public QObject {
public:
  // A filter on the application sees events before their receivers do, so the notifiers can be
  // counted without access to the owner's private parts.
  explicit TSocketWakeups(const QObject *AOwner) : FOwner(AOwner) { qApp->installEventFilter(this); }
  ~TSocketWakeups() override { qApp->removeEventFilter(this); }
  int Count() const { return FCount; }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override
  {
    // Socket activity is delivered to the notifier object, so its parent tells whose socket woke
    // the loop. The test's own timers and other sockets do not count.
    if (AEvent->type() == QEvent::SockAct && AWatched->parent() == FOwner)
      ++FCount;
    // Returning false lets the event go on to the notifier; true would swallow it and the
    // messenger would never try to accept.
    return false;
  }

private:
  const QObject *FOwner;
  int FCount = 0;
};

// The process's descriptor table filled up, as a process that leaks them ends up.
class TDescriptorsExhausted {
public:
  // Lowers the limit first, then duplicates stderr until the system refuses. From then on a call
  // that needs a new descriptor, accept included, fails in this process.
  TDescriptorsExhausted()
  {
    ::getrlimit(RLIMIT_NOFILE, &FSaved);
    rlimit low = FSaved;
    // A limit of 1048576 becomes 1024, which keeps the filling loop short; one of 256 stays 256.
    // The hard limit is left alone, so the destructor can raise the soft one again.
    low.rlim_cur = std::min<rlim_t>(FSaved.rlim_cur, 1024);
    ::setrlimit(RLIMIT_NOFILE, &low);
    for (int handle; (handle = ::dup(STDERR_FILENO)) >= 0;)
      FTaken << handle;
  }
  ~TDescriptorsExhausted()
  {
    for (const int handle : FTaken)
      ::close(handle);
    ::setrlimit(RLIMIT_NOFILE, &FSaved);
  }

private:
  rlimit FSaved{};
  QList<int> FTaken;
};

// Every test gets its own runtime folder.
class LocalMessenger : public ::testing::Test {
protected:
  // Reads FEnvironment, which works because that member is declared, and so constructed, before
  // FRuntimeDir. Swapping the two declarations would read an object not yet built.
  LocalMessenger() : FRuntimeDir(FEnvironment.RuntimeDir()) {}
  QString RuntimeDir() const { return FRuntimeDir; }
  QString Folder() const { return RuntimeDir() + u"/dorvex-tarvo"; }
  // A socket file under the name an endpoint of that class and identifier would have.
  QString EndpointPath(const QString &AClass, quint64 AIdentifier) const
  {
    return Folder() + u'/' + MessengerFolder::FileName(AClass, AIdentifier);
  }
  // Puts AEndpoint first in the enumeration, as its window's activation does.
  static void MakeMostRecent(const QString &APath)
  {
    // A minute ahead of now, so the endpoint also stays in front of those opened shortly
    // afterwards.
    const struct timespec later = {::time(nullptr) + 60, 0};
    const struct timespec times[2] = {later, later};
    ::utimensat(AT_FDCWD, QFile::encodeName(APath).constData(), times, AT_SYMLINK_NOFOLLOW);
  }

  TTestEnvironment FEnvironment;
  QString FRuntimeDir;
};

} // namespace

TEST_F(LocalMessenger, FolderIsPrivateUnderTheRuntimeFolder)
{
  // The text is filled in on failure and printed with the failed expectation.
  QString error;
  EXPECT_EQ(MessengerFolder::Path(&error), Folder()) << error.toStdString();
  // The mask keeps the permission, set-id and sticky bits and drops the file type: 040700 becomes
  // 0700.
  EXPECT_EQ(ModeOf(Folder()) & 07777, mode_t(0700));

  // Found too wide (made by hand): closed again.
  ::chmod(QFile::encodeName(Folder()).constData(), 0755);
  EXPECT_EQ(MessengerFolder::Path(), Folder());
  EXPECT_EQ(ModeOf(Folder()) & 07777, mode_t(0700));
}

TEST_F(LocalMessenger, FolderFallsBackToAPerUserTemporaryFolder)
{
  QTemporaryDir temp;
  FEnvironment.Set("TMPDIR", QFile::encodeName(temp.path()));
  // The user's number keeps users apart in a shared temporary folder: user 1000 gets a name ending
  // in "-1000".
  const QString expected = temp.path() + u"/dorvex-tarvo-" + QString::number(::getuid());
  FEnvironment.Set("XDG_CACHE_HOME", "");
  // An empty value and a relative path both count as having no runtime folder. The second round
  // finds the folder made by the first and must accept it.
  for (const char *runtime : {"", "relative/run"}) {
    FEnvironment.Set("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(MessengerFolder::Path(), expected) << runtime;
    EXPECT_EQ(ModeOf(expected) & 07777, mode_t(0700));
  }
}

// When the per-user name in the temporary folder is already taken by something unsuitable, the
// folder moves to the user's cache, and it must stay there even after the name is free again.
TEST_F(LocalMessenger, TemporaryFolderTakenFirstGivesWayToOneInTheUsersCache)
{
  FEnvironment.Set("XDG_RUNTIME_DIR", "");
  FEnvironment.Set("XDG_CACHE_HOME", "");
  const QString cache = FEnvironment.Home() + u"/.cache/dorvex-tarvo";
  // Another user's folder stands in as one open to all (a test may run as root) or as a link.
  const struct {
    const char *Name;
    std::function<void(const QString &APath, const QString &AElsewhere)> Make;
  } takers[] = {
      {"open to all",
       [](const QString &APath, const QString &) {
         // The mode given at creation is cut by the umask, 0777 to 0755 with a umask of 022, so a
         // separate chmod is needed to open the folder to all.
         QDir().mkdir(APath);
         ::chmod(QFile::encodeName(APath).constData(), 0777);
       }},
      {"a link", [](const QString &APath, const QString &AElsewhere) { QFile::link(AElsewhere, APath); }},
      {"a file", [](const QString &APath, const QString &) { WriteFileBytes(APath, "x"); }},
  };
  for (const auto &taker : takers) {
    SCOPED_TRACE(taker.Name);
    QTemporaryDir temp;
    QTemporaryDir elsewhere;
    FEnvironment.Set("TMPDIR", QFile::encodeName(temp.path()));
    const QString shared = temp.path() + u"/dorvex-tarvo-" + QString::number(::getuid());
    // Taken before the link is made, to show later that nothing changed the link's target through
    // it.
    const mode_t elsewhereMode = ModeOf(elsewhere.path());
    taker.Make(shared, elsewhere.path());
    // For the link this is the mode of the link itself, since ModeOf does not follow it.
    const mode_t sharedMode = ModeOf(shared);
    QString error;
    EXPECT_EQ(MessengerFolder::Path(&error), cache) << error.toStdString();
    EXPECT_EQ(ModeOf(cache) & 07777, mode_t(0700));
    EXPECT_EQ(ModeOf(shared), sharedMode) << "the other user's folder stays as it is";
    EXPECT_EQ(ModeOf(elsewhere.path()), elsewhereMode);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());

    // The shared name free again: the processes of the user still meet in the cache, the program
    // and the tool alike.
    QFile::remove(shared);
    // The remove above deletes the file or the link, this one the folder. Whichever does not fit
    // the current taker fails without effect.
    QDir().rmdir(shared);
    TLocalMessenger window;
    ASSERT_TRUE(window.Open(QStringLiteral("TfrmTarvo"), &error)) << error.toStdString();
    // A bank is found by a window answering with its own identifier, so the tool's search for bank
    // 1 ends here and other banks get 0.
    window.OnQueryBank = [&window](qint64 ABank) { return ABank == 1 ? qint64(window.Identifier()) : 0; };
    EXPECT_EQ(window.EndpointPath(), cache + u'/' + MessengerFolder::FileName(u"TfrmTarvo"_qs, window.Identifier()));
    TTool tool({QStringLiteral("find"), QStringLiteral("1")});
    // Finish() runs this thread's event loop, and that is what lets the window answer the tool. A
    // plain blocking wait would leave the tool without a reply.
    EXPECT_EQ(tool.Finish(), 0) << tool.Err.toStdString();
    EXPECT_EQ(tool.Out, QString::number(window.Identifier()) + u'\n');
    EXPECT_FALSE(QFileInfo::exists(shared));
    window.Close();
    // The next taker must start with no cache folder, so that the fallback has to make it afresh.
    QDir(cache).removeRecursively();
  }
}

// A link in place of the folder inside the runtime folder is an error, with no move to another
// place: the path comes back empty and opening an endpoint fails too.
TEST_F(LocalMessenger, FolderThatIsALinkIsRefused)
{
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), Folder()));
  QString error;
  EXPECT_TRUE(MessengerFolder::Path(&error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  TLocalMessenger messenger;
  EXPECT_FALSE(messenger.Open(QStringLiteral("TfrmTarvo"), &error));
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing goes through the link";
}

TEST_F(LocalMessenger, EndpointNamesCarryClassAndIdentifier)
{
  // The largest identifier is 2^64 - 1. A leading zero is refused because "042" and "42" would
  // name the same endpoint twice, and 0 because it stands for no window. Class names hold neither
  // a hyphen nor a dot. ClassName and Identifier are compared for the valid names alone.
  const struct {
    const char *Name;
    bool Valid;
    const char *ClassName;
    quint64 Identifier;
  } cases[] = {
      {"TfrmTarvo-42.sock", true, "TfrmTarvo", 42},
      {"TfrmVRXMain-18446744073709551615.sock", true, "TfrmVRXMain", 18446744073709551615ull},
      {"TfrmTarvo-042.sock", false, "", 0},
      {"TfrmTarvo-0.sock", false, "", 0},
      {"TfrmTarvo--4.sock", false, "", 0},
      {"Tfrm.Tarvo-4.sock", false, "", 0},
      {"-4.sock", false, "", 0},
      {"TfrmTarvo-4.sock.new", false, "", 0},
      {"TfrmTarvo-4", false, "", 0},
  };
  for (const auto &c : cases) {
    TEndpointFile endpoint;
    EXPECT_EQ(MessengerFolder::ParseFileName(QString::fromUtf8(c.Name), endpoint), c.Valid) << c.Name;
    if (c.Valid) {
      EXPECT_EQ(endpoint.ClassName, QString::fromUtf8(c.ClassName));
      EXPECT_EQ(endpoint.Identifier, c.Identifier);
      // Building the name from the parsed parts must give back the same text, so the two functions
      // stay in step.
      EXPECT_EQ(MessengerFolder::FileName(endpoint.ClassName, endpoint.Identifier), QString::fromUtf8(c.Name));
    }
  }
}

TEST_F(LocalMessenger, EndpointsGoNewestFirstAndByNameOnTheSameTime)
{
  // The file at 1000 s and 501 ns is the newest, one nanosecond ahead of three that share 500 ns
  // and are ordered by name. The one at 999 s comes last although its nanoseconds are the highest,
  // so seconds must be compared first.
  const struct {
    const char *Name;
    time_t Seconds;
    long Nanoseconds;
  } files[] = {
      {"TfrmTarvo-9.sock", 1000, 500},     {"TarvoMsg-4.sock", 999, 999999999},
      {"TfrmTarvo-10.sock", 1000, 500},    {"TfrmKelmar-20.sock", 1000, 500},
      {"TfrmVRXMain-3.sock", 1000, 501},
  };
  QDir().mkpath(Folder());
  QList<int> handles;
  for (const auto &file : files) {
    const QString path = Folder() + u'/' + QString::fromUtf8(file.Name);
    // The sockets keep listening until the list has been checked, so these files are endpoints of
    // a living process and not stale ones.
    handles << RawSocket::ListenOnly(path);
    const struct timespec times[2] = {{file.Seconds, file.Nanoseconds}, {file.Seconds, file.Nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  QStringList order;
  for (const TEndpointFile &endpoint : MessengerFolder::List())
    order << MessengerFolder::FileName(endpoint.ClassName, endpoint.Identifier);
  // Names compare character by character: "10" before "9".
  EXPECT_EQ(order, QStringList({u"TfrmVRXMain-3.sock"_qs, u"TfrmKelmar-20.sock"_qs, u"TfrmTarvo-10.sock"_qs,
                                u"TfrmTarvo-9.sock"_qs, u"TarvoMsg-4.sock"_qs}));
  for (const int handle : handles)
    ::close(handle);
}

TEST_F(LocalMessenger, EndpointIsASocketOnlyItsUserReaches)
{
  TLocalMessenger messenger;
  QString error;
  ASSERT_TRUE(messenger.Open(QStringLiteral("TfrmTarvo"), &error)) << error.toStdString();
  EXPECT_NE(messenger.Identifier(), 0u);
  EXPECT_EQ(messenger.EndpointPath(), EndpointPath(QStringLiteral("TfrmTarvo"), messenger.Identifier()));
  // Kept whole, because the socket test below needs the type bits that the permission check masks
  // away.
  const mode_t mode = ModeOf(messenger.EndpointPath());
  EXPECT_TRUE(S_ISSOCK(mode));
  EXPECT_EQ(mode & 07777, mode_t(0600));
  EXPECT_EQ(ModeOf(Folder()) & 07777, mode_t(0700));
  // Qt lists sockets under System, so without that flag the folder would look empty. Hidden also
  // brings out any dot file left beside the endpoint.
  EXPECT_EQ(QDir(Folder()).entryList(QDir::System | QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(messenger.EndpointPath()).fileName()});

  // Noted before closing, so the test can still look for the file afterwards.
  const QString path = messenger.EndpointPath();
  messenger.Close();
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(messenger.Identifier(), 0u);

  // The hyphen separates class and identifier in the file name, so a class name with one in it
  // cannot be used.
  EXPECT_FALSE(messenger.Open(QStringLiteral("Bad-Name"), &error));
}

TEST_F(LocalMessenger, FindBankWindowAsksEveryPeerForItsBank)
{
  // The constructor returns once the endpoint is set up, so the searches below cannot run ahead of
  // their peers.
  TEndpointThread bank0(QStringLiteral("TfrmTarvo"), BankAnswer(0));
  TEndpointThread bank1(QStringLiteral("TfrmKelmar"), BankAnswer(1));
  // Claims a window that does not exist: not taken for an answer.
  TEndpointThread liar(QStringLiteral("TfrmTarvo"), [](const TReceived &, TLocalMessenger &) -> qint64 { return 999; });
  TEndpointThread tool(QStringLiteral("TarvoMsg"));
  // Being first in the order, the liar is asked before the true owner, and the search has to go on
  // past its false answer.
  MakeMostRecent(liar.Path());

  TLocalMessenger messenger;
  EXPECT_EQ(messenger.FindBankWindow(1), bank1.Identifier());
  EXPECT_EQ(messenger.FindBankWindow(0), bank0.Identifier());
  // Each peer is asked and none claims bank 7, so the result is 0.
  EXPECT_EQ(messenger.FindBankWindow(7), 0u);
  for (const TReceived &item : liar.Log.Items())
    EXPECT_EQ(item.What, u"QueryBank");

  // A window of the asked bank is not its own answer.
  ASSERT_TRUE(messenger.Open(QStringLiteral("TfrmTarvo")));
  // Answers for whatever bank is asked, 1 included, so the search below would return this window
  // if it did not leave itself out.
  messenger.OnQueryBank = [&messenger](qint64) { return qint64(messenger.Identifier()); };
  EXPECT_EQ(messenger.FindBankWindow(1), bank1.Identifier());
  // Sent to itself, a message is handled at once.
  EXPECT_EQ(messenger.SendQueryBank(messenger.Identifier(), 3).Result, qint64(messenger.Identifier()));
}

TEST_F(LocalMessenger, CarriesActivateCopyDataAndMessagesBothWays)
{
  // The answers differ by kind of request, so a reply that belongs to another request would show
  // up as a wrong result.
  TEndpointThread window(QStringLiteral("TfrmTarvo"), [](const TReceived &AItem, TLocalMessenger &) -> qint64 {
    if (AItem.What == u"Activate")
      return 5;
    if (AItem.What == u"CopyData")
      return AItem.Number == cdkSourceRequest ? 0 : 1;
    return AItem.Number == WM_PAGE_SOURCE_REQUEST ? 1 : 0;
  });
  TLocalMessenger sender;
  ASSERT_TRUE(sender.Open(QStringLiteral("TarvoMsg")));
  // Far larger than a usual read from a socket, so it arrives in pieces. The closing mark shows
  // that the end was not cut off.
  const QString longText = QString(200000, u'ž') + u"<konec>";

  EXPECT_EQ(sender.SendActivate(window.Identifier()).Result, 5);
  const struct {
    quint32 Kind;
    QString Text;
    qint64 Result;
  } copies[] = {
      {cdkOpenURL, u"https://příklad.cz/cesta?q=ů"_qs, 1},
      {cdkOpenURL, QString(), 1},
      {cdkSourceRequest, QString(), 0},
      {cdkPageSource, longText, 1},
      {cdkFieldValues, u"{\"jméno\":\"Řehoř\"}"_qs, 1},
  };
  for (const auto &copy : copies) {
    const TMessengerReply reply = sender.SendCopyData(window.Identifier(), copy.Kind, copy.Text);
    EXPECT_EQ(reply.Status, TSendStatus::ssOk);
    EXPECT_EQ(reply.Result, copy.Result);
  }
  EXPECT_EQ(sender.SendAppMessage(window.Identifier(), WM_PAGE_SOURCE_REQUEST, 0, 0).Result, 1);
  // Posting gives back a status but no result from the handler.
  EXPECT_EQ(sender.PostAppMessage(window.Identifier(), WM_PAGE_SOURCE_READY, 3, -4), TSendStatus::ssOk);
  // One activation, five copies and two messages make eight. The posted one may still be on its
  // way when the call returns, hence the wait.
  ASSERT_TRUE(window.Log.WaitFor(8));

  const QList<TReceived> items = window.Log.Items();
  EXPECT_EQ(items.at(0).What, u"Activate");
  // Item 0 is the activation, so copy i is found at 1 + i.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(items.at(1 + i).What, u"CopyData");
    EXPECT_EQ(items.at(1 + i).Sender, sender.Identifier());
    EXPECT_EQ(items.at(1 + i).Number, copies[i].Kind);
    EXPECT_EQ(items.at(1 + i).Text, copies[i].Text);
  }
  EXPECT_EQ(items.at(6).Number, WM_PAGE_SOURCE_REQUEST);
  EXPECT_EQ(items.at(7).Number, WM_PAGE_SOURCE_READY);
  EXPECT_EQ(items.at(7).WParam, 3);
  // A negative value shows that the sign survives the encoding.
  EXPECT_EQ(items.at(7).LParam, -4);
}

// Three exchanges are nested here. The window sends a URL, the peer sends a page back and then
// asks for bank 0, and the peer's final answer is what that query returned. The window handles
// both inner requests while still inside SendCopyData; if it just blocked, the two would wait for
// each other until a timeout.
TEST_F(LocalMessenger, AWaitingSenderAnswersTheRequestsOfItsPeer)
{
  // The peer asks the sender back before it answers: the sender must serve while it waits.
  TEndpointThread peer(QStringLiteral("TfrmKelmar"), [](const TReceived &AItem, TLocalMessenger &AMessenger) -> qint64 {
    if (AItem.What != u"CopyData")
      return 0;
    const TMessengerReply page = AMessenger.SendCopyData(AItem.Sender, cdkPageSource, u"<p>zpět</p>"_qs);
    if (!page.Ok())
      return -1;
    // Passing the query's result on as the answer lets the test's thread see that the inner
    // question was answered.
    return AMessenger.SendQueryBank(AItem.Sender, 0).Result;
  });
  TLocalMessenger window;
  ASSERT_TRUE(window.Open(QStringLiteral("TfrmTarvo")));
  window.OnQueryBank = [&window](qint64 ABank) { return ABank == 0 ? qint64(window.Identifier()) : 0; };
  QStringList received;
  window.OnCopyData = [&received](quint64, quint32 AKind, const QString &AText) -> qint64 {
    received << QString::number(AKind) + u' ' + AText;
    return 1;
  };

  const TMessengerReply reply = window.SendCopyData(peer.Identifier(), cdkOpenURL, u"https://a.cz/"_qs);
  EXPECT_EQ(reply.Status, TSendStatus::ssOk);
  EXPECT_EQ(reply.Result, qint64(window.Identifier())) << "the peer's own question got its answer";
  // Kind and text together show that the page came in once, as cdkPageSource, during the outer
  // call.
  EXPECT_EQ(received, QStringList{u"3 <p>zpět</p>"_qs});
}

TEST_F(LocalMessenger, TwoWindowsAskingEachOtherAtOnceBothGetAnswers)
{
  // Each window looks for the other's bank and hands it a page too big for the socket's buffer,
  // both at the same moment, a few times over.
  constexpr int Rounds = 5;
  // 1 << 20 is 1048576 characters, so a send cannot finish until the other side reads, and both
  // sides are sending at the same time.
  const QString page = QString(1 << 20, u'č');
  // Counts the arrivals of both threads over the whole test and is never reset, so each meeting
  // waits for a higher total.
  std::atomic<int> arrived{0};
  // Each thread writes its own side. Of the other side it reads just the bank, which is set before
  // the threads start; the rest is compared after both have ended.
  struct TSide {
    int Bank = 0;
    quint64 Identifier = 0;
    QList<quint64> Found;
    QList<TSendStatus> Sent;
    int PagesReceived = 0;
  };
  TSide sides[2];
  sides[1].Bank = 1;
  std::atomic<int> opened{0};

  // Runs on each thread with a messenger of its own, since a messenger is served by the event loop
  // of the thread that uses it. An early return leaves opened below 2, which the test checks.
  auto run = [&](TSide &AOwn, const TSide &AOther) {
    TLocalMessenger messenger;
    if (!messenger.Open(QStringLiteral("TfrmTarvo")))
      return;
    AOwn.Identifier = messenger.Identifier();
    messenger.OnQueryBank = [&](qint64 ABank) { return ABank == AOwn.Bank ? qint64(messenger.Identifier()) : 0; };
    messenger.OnCopyData = [&](quint64, quint32, const QString &AText) -> qint64 {
      // A page counts only when it arrived whole and unchanged.
      AOwn.PagesReceived += AText == page ? 1 : 0;
      return 1;
    };
    // Waiting for the other side serves this endpoint, as a window's event loop does.
    auto meet = [&arrived](int ACount) {
      ++arrived;
      // The deadline keeps one side from waiting for ever when the other failed to open or gave
      // up.
      const QDeadlineTimer deadline(20000);
      while (arrived < ACount && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    ++opened;
    meet(2);
    for (int round = 1; round <= Rounds; ++round) {
      // Both threads arrive once per meeting: the first brings the total to 2, round 1 to 4 and
      // round 5 to 12.
      meet(2 + 2 * round);
      // A bank query waits only 150 ms; on a loaded machine one may come too late, so a few tries.
      // Two windows that cannot answer while they ask miss every one of them.
      quint64 found = 0;
      for (int attempt = 0; attempt < 3 && !found; ++attempt)
        found = messenger.FindBankWindow(AOther.Bank);
      AOwn.Found << found;
      AOwn.Sent << messenger.SendCopyData(found, cdkPageSource, page).Status;
    }
    // The last meeting waits for 2 * 5 + 4 = 14. It keeps the side that finishes first alive and
    // serving until the other has sent its last page.
    meet(2 * Rounds + 4);
  };
  // QThread::create copies its arguments, so the sides are wrapped as references; otherwise the
  // results would land in copies.
  std::unique_ptr<QThread> first(QThread::create(run, std::ref(sides[0]), std::cref(sides[1])));
  std::unique_ptr<QThread> second(QThread::create(run, std::ref(sides[1]), std::cref(sides[0])));
  first->start();
  second->start();
  ASSERT_TRUE(first->wait(60000));
  ASSERT_TRUE(second->wait(60000));
  ASSERT_EQ(opened, 2);

  for (int side = 0; side < 2; ++side) {
    const TSide &own = sides[side];
    const TSide &other = sides[1 - side];
    EXPECT_EQ(own.Found, QList<quint64>(Rounds, other.Identifier)) << "bank " << own.Bank;
    EXPECT_EQ(own.Sent, QList<TSendStatus>(Rounds, TSendStatus::ssOk)) << "bank " << own.Bank;
    EXPECT_EQ(own.PagesReceived, Rounds) << "bank " << own.Bank;
  }
}

TEST_F(LocalMessenger, FailingAcceptWaitsBeforeTryingAgainAndLogsOnce)
{
  TLocalMessenger window;
  ASSERT_TRUE(window.Open(QStringLiteral("TfrmTarvo")));
  window.OnActivate = []() -> qint64 { return 7; };
  // The request waits in the queue before the descriptors run out: the client needs none later.
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = RawSocket::Address(window.EndpointPath());
  ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
  const QByteArray request = TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}.Encode();
  ASSERT_EQ(::send(client, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());

  // Capture and counter are set up before the descriptors run out, so the first failed accept is
  // already seen.
  TLogCapture log;
  TSocketWakeups wakeups(&window);
  {
    // Lives for this block only: its destructor gives the descriptors back before the request is
    // expected to be answered.
    const TDescriptorsExhausted exhausted;
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // About four tries a second; a socket left readable would wake the loop thousands of times.
  EXPECT_GE(wakeups.Count(), 1);
  // One second at four tries gives about 4; the limit of 8 leaves room for a loaded machine.
  EXPECT_LE(wakeups.Count(), 8);
  EXPECT_EQ(log.Lines().filter(u"MESSENGER | ACCEPT FAILED"_qs).size(), 1) << log.Lines().join(u'\n').toStdString();

  // With descriptors to spare again, the waiting request is answered.
  const QDeadlineTimer deadline(5000);
  pollfd item{client, POLLIN, 0};
  // The window lives on this same thread, so the poll must not block: it looks, then lets the
  // event loop accept and answer. A blocking read here would wait for a reply that nobody could
  // send.
  while (::poll(&item, 1, 0) == 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  char answer[TMessengerFrame::HeaderSize];
  // MSG_WAITALL holds out for the whole header even if it comes in parts.
  ASSERT_EQ(::recv(client, answer, sizeof(answer), MSG_WAITALL), ssize_t(sizeof(answer)));
  ::close(client);
  TMessengerFrame reply;
  quint32 payloadLength = 0;
  ASSERT_EQ(TMessengerFrame::DecodeHeader(answer, reply, payloadLength), TFrameCheck::fcOk);
  // The handler's 7 travels back in LParam.
  EXPECT_EQ(reply.LParam, 7);
}

TEST_F(LocalMessenger, NewWindowRequestGoesToTheBanksWindowWithItsAnswer)
{
  // Bank 1 opens windows unless told an address it refuses; bank 2 is too busy to take requests.
  TEndpointThread bank1(QStringLiteral("TfrmKelmar"), [](const TReceived &AItem, TLocalMessenger &AMessenger) -> qint64 {
    if (AItem.What == u"QueryBank")
      return AItem.WParam == 1 ? qint64(AMessenger.Identifier()) : 0;
    return AItem.What == u"NewWindow" && AItem.Text != u"https://odmítnuto.cz/" ? 1 : 0;
  });
  TEndpointThread bank2(QStringLiteral("TfrmTarvo"), [](const TReceived &AItem, TLocalMessenger &AMessenger) -> qint64 {
    if (AItem.What == u"QueryBank")
      return AItem.WParam == 2 ? qint64(AMessenger.Identifier()) : 0;
    // Bank queries are answered at once, but a new-window request sleeps 1000 ms, well beyond the
    // 300 ms the launcher waits, so it ends as no answer and not as a missing endpoint.
    QThread::msleep(1000);
    return 1;
  });
  // The first two are accepted, an empty address included. The third is turned down by the
  // handler, and nobody claims bank 7. The busy bank comes last because its thread sleeps on after
  // the launcher has given up.
  const struct {
    int Bank;
    QString URL;
    TNewWindowStatus Status;
  } cases[] = {
      {1, u"https://příklad.cz/cesta?q=ž"_qs, TNewWindowStatus::nwsSent},
      {1, QString(), TNewWindowStatus::nwsSent},
      {1, u"https://odmítnuto.cz/"_qs, TNewWindowStatus::nwsRefused},
      {7, u"https://a.cz/"_qs, TNewWindowStatus::nwsNoEndpoint},
      {2, u"https://a.cz/"_qs, TNewWindowStatus::nwsNoAnswer},
  };
  TLocalMessenger launcher; // a new process of the bank, before it has a window of its own
  for (const auto &c : cases)
    EXPECT_EQ(launcher.RequestNewWindow(c.Bank, c.URL, 300), c.Status) << c.Bank << ' ' << c.URL.toStdString();

  // Bank 1 is also queried during the searches, so those entries are left out. What remains is its
  // own three requests, in the order sent.
  QStringList requests;
  for (const TReceived &item : bank1.Log.Items())
    if (item.What != u"QueryBank")
      requests << item.What + u' ' + item.Text;
  EXPECT_EQ(requests, QStringList({u"NewWindow https://příklad.cz/cesta?q=ž"_qs, u"NewWindow "_qs,
                                   u"NewWindow https://odmítnuto.cz/"_qs}))
      << "the request reaches its own handler, not the copy-data one";
}

TEST_F(LocalMessenger, HungPeerIsSkippedAfterTheQueryTimeout)
{
  TEndpointThread bank1(QStringLiteral("TfrmTarvo"), BankAnswer(1));
  const QString hungPath = EndpointPath(QStringLiteral("TfrmTarvo"), 77);
  // Connecting to it works, but no reply ever comes, which is what sets a hung peer apart from an
  // ended one.
  const int hung = RawSocket::ListenOnly(hungPath);
  ASSERT_GE(hung, 0);
  MakeMostRecent(hungPath); // asked first

  TLocalMessenger messenger;
  // Makes sure the hung peer really comes first, or the search below might find bank 1 without
  // meeting it.
  ASSERT_EQ(messenger.Peers().first().Identifier, 77u);
  // The peer still listens, so the status is a timeout and not a missing endpoint.
  EXPECT_EQ(messenger.SendQueryBank(77, 1).Status, TSendStatus::ssTimeout);
  EXPECT_EQ(messenger.FindBankWindow(1), bank1.Identifier());
  EXPECT_TRUE(QFileInfo::exists(hungPath)) << "a hung peer is alive: its endpoint stays";
  EXPECT_TRUE(messenger.IsWindow(77));
  ::close(hung);
}

TEST_F(LocalMessenger, StaleEndpointsOfEndedProcessesAreRemoved)
{
  TEndpointThread bank1(QStringLiteral("TfrmTarvo"), BankAnswer(1));
  QDir().mkpath(Folder());
  const QString staleA = EndpointPath(QStringLiteral("TfrmTarvo"), 11);
  const QString staleB = EndpointPath(QStringLiteral("TfrmVRXMain"), 12);
  RawSocket::MakeStale(staleA);
  RawSocket::MakeStale(staleB);
  MakeMostRecent(staleA);

  // Not opened yet on purpose: opening clears stale files, and the checks below want to see the
  // single calls do it.
  TLocalMessenger messenger;
  // Asking about one identifier is enough to find the dead socket and remove its file.
  EXPECT_FALSE(messenger.IsWindow(12));
  EXPECT_FALSE(QFileInfo::exists(staleB));
  EXPECT_EQ(messenger.FindWindow(QStringLiteral("TfrmVRXMain")), 0u);
  // The stale file is first in the order, so the search meets it, removes it and carries on to
  // bank 1.
  EXPECT_EQ(messenger.FindBankWindow(1), bank1.Identifier());
  EXPECT_FALSE(QFileInfo::exists(staleA));
  EXPECT_EQ(messenger.SendActivate(11).Status, TSendStatus::ssNoEndpoint);

  // Opening an endpoint clears what crashed processes left.
  RawSocket::MakeStale(staleA);
  ASSERT_TRUE(messenger.Open(QStringLiteral("TfrmTarvo")));
  EXPECT_FALSE(QFileInfo::exists(staleA));
  // The clearing must tell living endpoints from dead ones and leave this one in place.
  EXPECT_TRUE(QFileInfo::exists(bank1.Path()));
}

TEST_F(LocalMessenger, MalformedFramesAreDroppedUnanswered)
{
  TEndpointThread window(QStringLiteral("TfrmTarvo"), [](const TReceived &, TLocalMessenger &) -> qint64 { return 1; });
  // A valid frame that the damaged ones are measured against; it is sent unchanged at the end.
  const QByteArray good = TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}.Encode();
  QByteArray badMagic = good;
  badMagic[0] = 'X';
  QByteArray reply = TMessengerFrame{mftReply, 0, 0, 0, 1, {}}.Encode();
  QByteArray payloadOnQuery = TMessengerFrame{mftQueryBank, 0, 0, 1, 0, {}}.Encode();
  // The payload length starts at byte 12. Setting it to 2 matches the two bytes appended below, so
  // the frame is consistent and wrong only in that a query carries a payload.
  payloadOnQuery[12] = 2;
  payloadOnQuery.append("xx");
  QByteArray huge = TMessengerFrame{mftCopyData, 0, 1, 0, 0, {}}.Encode();
  // Fills the four length bytes, which claims 4294967295 bytes of payload. The endpoint must
  // refuse on the header alone and not wait for them or make room for them.
  huge.replace(12, 4, QByteArray::fromHex("ffffffff"));
  QByteArray cut = TMessengerFrame{mftCopyData, 0, 1, 0, 0, TMessengerFrame::CopyDataText(u"abc"_qs)}.Encode();
  // The header still announces the full payload, but its last three bytes never come.
  cut.chop(3);
  const struct {
    const char *Name;
    QByteArray Data;
  } cases[] = {
      {"bad magic", badMagic},
      {"a reply as request", reply},
      {"payload on QueryBank", payloadOnQuery},
      {"payload over the limit", huge},
      {"cut payload", cut},
      {"half a header", good.left(10)},
  };
  // The sending side is shut after the data, so for the cut frames the endpoint sees the end of
  // the input and does not wait for the rest. An empty result means it closed without a word.
  for (const auto &c : cases)
    EXPECT_TRUE(RawSocket::Exchange(window.Path(), c.Data, true).isEmpty()) << c.Name;
  EXPECT_TRUE(window.Log.Items().isEmpty());

  // The endpoint goes on answering well-formed requests.
  const QByteArray answer = RawSocket::Exchange(window.Path(), good);
  // The answer to an activation is a bare header with no payload.
  ASSERT_EQ(answer.size(), TMessengerFrame::HeaderSize);
  TMessengerFrame frame;
  quint32 payloadLength = 0;
  ASSERT_EQ(TMessengerFrame::DecodeHeader(answer.constData(), frame, payloadLength), TFrameCheck::fcOk);
  EXPECT_EQ(frame.Type, mftReply);
  EXPECT_EQ(frame.LParam, 1);
}

TEST_F(LocalMessenger, PeersOfAnotherUserAreRefusedBothWays)
{
  // Changing to another user takes root rights, so an ordinary run skips the test instead of
  // failing it.
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t nobody = 65534;
  TEndpointThread window(QStringLiteral("TfrmTarvo"), [](const TReceived &, TLocalMessenger &) -> qint64 { return 1; });
  // Let the other user reach the socket: only the credentials check stands in its way.
  for (const QString &path : {FEnvironment.Root(), RuntimeDir(), Folder()})
    ::chmod(QFile::encodeName(path).constData(), 0711);
  ::chmod(QFile::encodeName(window.Path()).constData(), 0666);

  // The children make only system calls: everything they need is prepared before the fork.
  const QByteArray request = TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}.Encode();
  const sockaddr_un windowAddress = RawSocket::Address(window.Path());
  const pid_t child = ::fork();
  // The child leaves through _exit, which skips the exit handlers and destructors of the test
  // process it was copied from. Exit code 0 means no answer came, 1 that one did, and 10 that the
  // user could not be changed.
  if (child == 0) {
    char answer[64];
    // The group goes first: once the user is changed, the right to change the group is gone.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(10);
    ::_exit(RawSocket::Exchange(windowAddress, request.constData(), size_t(request.size()), answer,
                                sizeof(answer), false) == 0
                ? 0
                : 1);
  }
  int status = 0;
  // Blocking is fine here, as the window answers from its own thread.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer";
  // The request was dropped before any handler saw it.
  EXPECT_TRUE(window.Log.Items().isEmpty());

  // And a listener of another user gets nothing from us.
  const QString shared = FEnvironment.Root() + u"/shared";
  // The other user must be able to create a socket file in this folder, hence the open mode set
  // next.
  QDir().mkpath(shared);
  ::chmod(QFile::encodeName(shared).constData(), 0777);
  const QString foreign = shared + u"/TfrmTarvo-5.sock";
  const sockaddr_un foreignAddress = RawSocket::Address(foreign);
  const pid_t listener = ::fork();
  if (listener == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
      ::_exit(10);
    // The listener stays up for five seconds, longer than the exchange may take, and is killed
    // once the test is done with it.
    const int handle = RawSocket::ListenOnly(foreignAddress);
    ::sleep(5);
    ::close(handle);
    ::_exit(0);
  }
  const QDeadlineTimer deadline(5000);
  // The child runs on its own time, so the test waits for its socket file to appear before
  // connecting.
  while (!QFileInfo::exists(foreign) && !deadline.hasExpired())
    QThread::msleep(10);
  // The path is given directly, so no search of the messenger's folder is involved. A rejection,
  // not a timeout, shows that the sender checked whose listener it had reached.
  EXPECT_EQ(MessengerClient::Exchange(foreign, TMessengerFrame{mftActivate, 0, 0, 0, 0, {}}, 1000).Status, TSendStatus::ssRejected);
  ::kill(listener, SIGKILL);
  ::waitpid(listener, &status, 0);
}
