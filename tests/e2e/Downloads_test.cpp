// Downloads against a local fixture site: the ISTP protocol road (print page kept in its tab, the
// document saved, shown from disk in a new tab, the producing tab closed), ordinary downloads in
// the download folder and on edge://downloads/, a connection dropped mid-body, and the history
// page.

#include "app/uAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/ProgramLog.h"
#include "support/ProgramRunner.h"
#include "support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>

#include <sys/stat.h>

namespace {

const QString Exe = QStringLiteral(TARVO_EXE);
const QString Msg = QStringLiteral(TARVO_BINARY_DIR "/tarvo-msg");

#define REQUIRE_DISPLAY()                                                                                   \
  if (!TProgramRunner::HasDisplay())                                                                        \
  GTEST_SKIP() << "needs an X display (run under xvfb-run)"

// A one-page PDF the viewer can show.
const std::string PdfBytes = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                             "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                             "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                             "trailer<</Root 1 0 R>>\n%%EOF\n";

const char *const Html = "text/html; charset=utf-8";

// The messenger's output, or nothing when it failed or did not end (what it said then goes to
// AError).
std::optional<QString> RunMsg(const QStringList &AArguments, QString *AError = nullptr)
{
  QProcess process;
  process.start(Msg, AArguments);
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    if (AError)
      *AError = QStringLiteral("no end in 20 s");
    return std::nullopt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    if (AError)
      *AError = QStringLiteral("exit code %1: ").arg(process.exitCode()) +
                QString::fromUtf8(process.readAllStandardError());
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The active page's HTML.
QString PageSource() { return RunMsg({QStringLiteral("source"), QStringLiteral("0")}).value_or(QString()); }

bool WaitUntil(const std::function<bool()> &ACondition, int ATimeoutMs = 60000)
{
  const QDeadlineTimer deadline(ATimeoutMs);
  while (!ACondition()) {
    if (deadline.hasExpired())
      return false;
    QThread::msleep(200);
  }
  return true;
}

// An answer whose body stops after a part of the announced length: the connection drops.
void DropMidBody(httplib::Response &AResponse, const std::string &AContentDisposition)
{
  AResponse.set_header("Content-Disposition", AContentDisposition);
  AResponse.set_content_provider(100000, "application/octet-stream",
                                 [](size_t AOffset, size_t, httplib::DataSink &ASink) {
                                   if (AOffset > 0)
                                     return false;
                                   const std::string part(2000, 'x');
                                   ASink.write(part.data(), part.size());
                                   return true;
                                 });
}

class Downloads : public ::testing::Test {
protected:
  Downloads()
  {
    const QString runtime = FEnvironment.Root() + u"/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    FEnvironment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // No server info: the maker's address answers nothing.
    FEnvironment.Set("TARVO_MAKER_URL", "http://127.0.0.1:9/Tarvo/");
    httplib::Server &server = FServer.Server();
    server.Get("/istp.html", [](const httplib::Request &, httplib::Response &AResponse) {
      // As after the user's click on "print", once the page is there.
      AResponse.set_content("<!DOCTYPE html><title>ISTP</title><p>ISTP</p><script>"
                            "window.addEventListener('load', function () { setTimeout(function () {"
                            " window.open('/InspectionProtocolPrintPdf.aspx?id=5'); }, 300); });</script>",
                            Html);
    });
    server.Get("/InspectionProtocolPrintPdf.aspx", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content("<!DOCTYPE html><title>Tisk</title><p>Tisk protokolu</p><script>"
                            "window.addEventListener('load', function () {"
                            " setTimeout(function () { location = '/doc'; }, 300);"
                            " setTimeout(function () { window.close(); }, 800); });</script>",
                            Html);
    });
    server.Get("/doc", [this](const httplib::Request &, httplib::Response &AResponse) {
      CountRequest(QStringLiteral("/doc"));
      AResponse.set_header("Content-Disposition", "attachment; filename=\"Protokol_CZ-123456.pdf\"");
      AResponse.set_content(PdfBytes, "application/pdf");
    });
    server.Get("/a.zip", [](const httplib::Request &, httplib::Response &AResponse) {
      AResponse.set_content("PK-zip-bytes", "application/zip");
    });
    server.Get("/weird", [this](const httplib::Request &, httplib::Response &AResponse) {
      CountRequest(QStringLiteral("/weird"));
      AResponse.set_header("Content-Disposition", "attachment; filename*=UTF-8''%3Cb%3E%26%22x.txt");
      AResponse.set_content("weird", "application/octet-stream");
    });
    server.Get("/broken.zip", [this](const httplib::Request &, httplib::Response &AResponse) {
      CountRequest(QStringLiteral("/broken.zip"));
      DropMidBody(AResponse, "attachment; filename=\"broken.zip\"");
    });
    server.Get("/broken-doc", [](const httplib::Request &, httplib::Response &AResponse) {
      DropMidBody(AResponse, "attachment; filename=\"Protokol_CZ-999.pdf\"");
    });
    server.Get("/page", [](const httplib::Request &ARequest, httplib::Response &AResponse) {
      const std::string title = ARequest.get_param_value("t");
      AResponse.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><title>" + title + "</title><p>" + title, Html);
    });
    FServer.Start();

    TUserSetup setup;
    SetDefaultSettings(setup);
    setup.Log.UseLog = true;
    WriteFileBytes(FEnvironment.ConfigHome() + u"/Dorvex/Tarvo/tarvo.setup",
                   SettingsDocument(setup, TStartPositionSetup{}));
  }

  void CountRequest(const QString &APath)
  {
    const QMutexLocker guard(&FLock);
    FRequests << APath;
  }
  int Requests(const QString &APath)
  {
    const QMutexLocker guard(&FLock);
    return int(FRequests.count(APath));
  }

  void Start(const QString &APath)
  {
    FTarvo.Start({u"--url=" + FServer.URL(APath)});
    ASSERT_NE(FTarvo.WaitForWindow(QStringLiteral("TfrmTarvo")), 0u) << FTarvo.Output().toStdString();
  }
  QStringList Log() { return LogMessages(ProgramLogFile(FEnvironment.ProgramData(), FTarvo.Pid())); }
  bool LogHas(const QString &ALine) { return Log().contains(ALine); }
  QString DownloadFolder() const { return FEnvironment.Home() + u"/Downloads"; }
  // Opens the address in the window through the messenger, as outside programs do. A window whose
  // main thread is busy for longer than the messenger's question of 150 ms does not answer it, and
  // nothing is sent: the address goes once the window answers.
  void Open(const QString &AURL)
  {
    QString error;
    const bool sent = WaitUntil([&]() {
      error.clear();
      return RunMsg({QStringLiteral("open"), QStringLiteral("0"), AURL}, &error).has_value() ||
             !error.startsWith(u"exit code 1:");
    });
    EXPECT_TRUE(sent && error.isEmpty()) << "not taken: " << AURL.toStdString() << ": " << error.toStdString();
  }
  QString DownloadsPage()
  {
    Open(QStringLiteral("tarvo://downloads"));
    QString source;
    EXPECT_TRUE(WaitUntil([&]() { return (source = PageSource()).contains(u"Stažené soubory"); }, 30000))
        << source.toStdString() << '\n'
        << Log().join(u'\n').toStdString();
    return source;
  }

  TTestEnvironment FEnvironment;
  TLocalHttpServer FServer;
  TProgramRunner FTarvo{Exe};
  QMutex FLock;
  QStringList FRequests;
};

// The frame of the PAGE_READY block that reports AURL.
QString FrameOf(const QStringList &ALog, const QString &AURL)
{
  const qsizetype at = ALog.indexOf(u"STARTUP | PAGE_READY | URL=" + AURL);
  return at > 0 && ALog[at - 1].startsWith(u"STARTUP | PAGE_READY | FRAME=") ? ALog[at - 1] : QString();
}

} // namespace

TEST_F(Downloads, ProtocolOfAPrintPageIsShownFromDiskInANewTabAndItsTabCloses)
{
  REQUIRE_DISPLAY();
  Start(QStringLiteral("/istp.html"));
  const QString readyFile = QStringLiteral("STARTUP | PAGE_READY | URL=file://");
  QString fileURL;
  ASSERT_TRUE(WaitUntil([&]() {
    for (const QString &line : Log())
      if (line.startsWith(readyFile))
        fileURL = line.mid(line.indexOf(u"URL=") + 4);
    return !fileURL.isEmpty();
  })) << Log().join(u'\n').toStdString() << FTarvo.Output().toStdString();

  const QStringList log = Log();
  const QString istp = FServer.URL(QStringLiteral("/istp.html"));
  const QString print = FServer.URL(QStringLiteral("/InspectionProtocolPrintPdf.aspx?id=5"));
  // The print page loaded in the ISTP page's own tab; the document came in another.
  ASSERT_FALSE(FrameOf(log, print).isEmpty()) << log.join(u'\n').toStdString();
  EXPECT_EQ(FrameOf(log, print), FrameOf(log, istp));
  EXPECT_NE(FrameOf(log, fileURL), FrameOf(log, print));
  EXPECT_LT(log.indexOf(u"STARTUP | PAGE_READY | URL=" + print), log.indexOf(u"STARTUP | PAGE_READY | URL=" + fileURL));

  // The address is the file's own (fromLocalFile), and the file holds what was served.
  const QString file = QUrl(fileURL).toLocalFile();
  EXPECT_EQ(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded), fileURL);
  EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("Protokol_CZ-123456.pdf"));
  EXPECT_EQ(QFileInfo(file).absolutePath(), FEnvironment.DataHome() + u"/Dorvex/Tarvo/Documents");
  EXPECT_EQ(ReadFileBytes(file).toStdString(), PdfBytes);

  // The viewer shows it: no second download, no tab after tab; the window stays. A file tab that
  // turned into a download again would show no document.
  EXPECT_TRUE(WaitUntil([&]() { return PageSource().contains(u"application/pdf"); })) << PageSource().toStdString();
  EXPECT_EQ(Log().filter(readyFile).size(), 1) << Log().join(u'\n').toStdString();
  EXPECT_EQ(Requests(QStringLiteral("/doc")), 1);
  EXPECT_FALSE(FTarvo.MainWindows().isEmpty());
  EXPECT_TRUE(Log().contains(u"DOWNLOAD | DOCUMENT | " + file)) << Log().join(u'\n').toStdString();
  EXPECT_TRUE(FTarvo.Terminate());
}

TEST_F(Downloads, OrdinaryDownloadsLandInTheDownloadFolderUnderFreeNamesAndAreListedEscaped)
{
  REQUIRE_DISPLAY();
  Start(QStringLiteral("/page?t=Start"));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"STARTUP | PAGE_READY | URL=" + FServer.URL(QStringLiteral("/page?t=Start"))); }));
  const QString first = DownloadFolder() + u"/a.zip";
  const QString second = DownloadFolder() + u"/a (1).zip";
  const QString weird = DownloadFolder() + u"/<b>&\"x.txt";
  Open(FServer.URL(QStringLiteral("/a.zip")));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"DOWNLOAD | COMPLETED | " + first); })) << Log().join(u'\n').toStdString();
  Open(FServer.URL(QStringLiteral("/a.zip")));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"DOWNLOAD | COMPLETED | " + second); })) << Log().join(u'\n').toStdString();
  Open(FServer.URL(QStringLiteral("/weird")));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"DOWNLOAD | COMPLETED | " + weird); }))
      << Log().join(u'\n').toStdString() << Requests(QStringLiteral("/weird"));
  EXPECT_EQ(ReadFileBytes(first), QByteArray("PK-zip-bytes"));
  EXPECT_EQ(ReadFileBytes(second), QByteArray("PK-zip-bytes"));
  EXPECT_EQ(ReadFileBytes(weird), QByteArray("weird"));
  // Ordinary downloads close no tab and open none from disk.
  EXPECT_TRUE(Log().filter(QStringLiteral("PAGE_READY | URL=file:")).isEmpty());

  const QString page = DownloadsPage();
  EXPECT_TRUE(page.contains(u"a (1).zip")) << page.toStdString();
  EXPECT_TRUE(page.contains(u"&lt;b&gt;&amp;")) << page.toStdString();
  EXPECT_FALSE(page.contains(u"<b>&")) << page.toStdString();
  EXPECT_TRUE(FTarvo.Terminate());
}

TEST_F(Downloads, AConnectionDroppedMidBodyIsNoDocumentAndTheListShowsTheFailure)
{
  REQUIRE_DISPLAY();
  Start(QStringLiteral("/page?t=Start"));
  const QString start = FServer.URL(QStringLiteral("/page?t=Start"));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"STARTUP | PAGE_READY | URL=" + start); }));
  // A document whose transfer breaks: nothing processed, nothing opened, the tab stays.
  Open(FServer.URL(QStringLiteral("/broken-doc")));
  ASSERT_TRUE(WaitUntil([&]() { return !Log().filter(QStringLiteral("DOWNLOAD | DOCUMENT INTERRUPTED |")).isEmpty(); }))
      << Log().join(u'\n').toStdString();
  // An ordinary one: listed as failed.
  Open(FServer.URL(QStringLiteral("/broken.zip")));
  ASSERT_TRUE(WaitUntil([&]() { return !Log().filter(u"DOWNLOAD | INTERRUPTED | " + DownloadFolder() + u"/broken.zip").isEmpty(); }))
      << Log().join(u'\n').toStdString();
  // Asked for after both failures were handled, the list's page shows once whatever they set off
  // has run.
  const QString page = DownloadsPage();
  const QStringList log = Log();
  EXPECT_TRUE(log.filter(QStringLiteral("PAGE_READY | URL=file:")).isEmpty()) << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.filter(QStringLiteral("PLUGIN | DOWNLOAD")).isEmpty());
  EXPECT_FALSE(FTarvo.MainWindows().isEmpty());
  EXPECT_TRUE(page.contains(u"broken.zip")) << page.toStdString();
  EXPECT_TRUE(page.contains(u"Selhalo")) << page.toStdString();
  EXPECT_TRUE(page.contains(u"data-action=\"retry\"")) << page.toStdString();
  EXPECT_TRUE(FTarvo.Terminate());
}

TEST_F(Downloads, HistoryPageListsTheVisitsNewestFirstEscaped)
{
  REQUIRE_DISPLAY();
  Start(QStringLiteral("/page?t=Alfa"));
  ASSERT_TRUE(WaitUntil([&]() { return LogHas(u"STARTUP | PAGE_READY | URL=" + FServer.URL(QStringLiteral("/page?t=Alfa"))); }));
  Open(FServer.URL(QStringLiteral("/page?t=Beta%3Cscript%3E")));
  ASSERT_TRUE(WaitUntil([&]() { return PageSource().contains(u"Beta"); }));
  Open(QStringLiteral("tarvo://history"));
  QString page;
  ASSERT_TRUE(WaitUntil([&]() { return (page = PageSource()).contains(u"id=\"history\"") && page.contains(u"Alfa"); }, 30000))
      << page.toStdString();
  EXPECT_LT(page.indexOf(u"Beta"), page.indexOf(u"Alfa")) << "newest first";
  EXPECT_FALSE(page.contains(u"Beta<script>")) << page.toStdString();

  // Typing into its search field is the GUI test's (gui_downloads_test).
  EXPECT_TRUE(FTarvo.Terminate());
}
