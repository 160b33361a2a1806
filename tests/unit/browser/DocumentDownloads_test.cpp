// The tab's ISTP documents on the fake engine: which downloads it takes, what happens when they
// end, and the mended faults (interrupted transfers, addresses of names with '#', no tab chain).

#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "fake/uFakeWebDownload.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts a real TBrowserFrame on the fake engine and records what the tab asks of its surroundings:
// the files handed over for processing, the addresses to open in new tabs and the number of close
// requests. A test plays the engine through Fake and then compares these records.
class DocumentDownloads : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetDefaultSettings(UserSetup());
    auto browser = std::make_unique<TFakeWebBrowser>();
    // The pointer has to be taken before the move below: the frame owns the browser from then on.
    Fake = browser.get();
    Frame = std::make_unique<TBrowserFrame>(nullptr, std::move(browser));
    // Plays the plugin. The output is overwritten only when a test has set PluginOutput; otherwise
    // the tab's own value stands and the downloaded file itself is shown.
    Frame->OnProcessDownload = [this](TBrowserFrame *, const QString &input, QString &output) {
      Processed << input;
      if (!PluginOutput.isEmpty())
        output = PluginOutput;
    };
    Frame->OnOpenTab = [this](const QString &url) { Opened << url; };
    Frame->OnCloseRequest = [this](TBrowserFrame *) { ++CloseRequests; };
    // The creation is finished by hand on the fake, after the callbacks are in place, so no event
    // of the engine can come before its listener.
    Frame->StartBrowser();
    Fake->CompleteCreation();
  }

  // A file of the download, as the engine leaves it.
  QString File(const QString &AName) { return Write(Folder.filePath(AName)); }
  // Returns the path it was given, so that a call can stand where a file name is expected. It
  // creates no folders: the target folder must exist.
  static QString Write(const QString &APath)
  {
    QFile file(APath);
    file.open(QIODevice::WriteOnly);
    file.write("%PDF-1.4");
    return APath;
  }
  // A document's download as the engine proposes it, written where the tab sends it.
  TFakeWebDownload *Document(const QString &AName)
  {
    // The proposed path lies in Folder, but the tab may redirect the download. The content is
    // therefore written to ResultFilePath(), read only after the tab has answered.
    TFakeWebDownload *download = Fake->SimulateDownloadStarting(Folder.filePath(AName), nullptr,
                                                                QStringLiteral("https://istp.test/doc"));
    Write(download->ResultFilePath());
    return download;
  }

  // The queued close requests run.
  static void RunQueued() { QCoreApplication::processEvents(); }

  // Declared before Frame, so it is ready before SetUp touches the user settings and is still
  // there when the frame is destroyed.
  TTestEnvironment Environment;
  QTemporaryDir Folder;
  // Owned by Frame and valid just as long as it.
  TFakeWebBrowser *Fake = nullptr;
  std::unique_ptr<TBrowserFrame> Frame;
  QStringList Processed;
  QStringList Opened;
  QString PluginOutput;
  int CloseRequests = 0;
};

// The beginning and the end of the name both count: "Protocol" with a c fails on one letter, and
// "Protokol_CZ-1.pdf.exe" fails because the last extension decides.
TEST_F(DocumentDownloads, OnlyDocumentNamesAreTakenLetterCaseIgnored)
{
  struct TCase {
    const char *Name;
    bool Document;
  };
  for (const TCase &item : {TCase{"Protokol_CZ-123456.pdf", true}, TCase{"protokol_cz-1.PDF", true},
                            TCase{"ZZ_CZ-9.pdf", true}, TCase{"Protocol_CZ-1.pdf", false}, TCase{"a.zip", false},
                            TCase{"Protokol_CZ-1.pdf.exe", false}}) {
    // Fresh for each case, so a true left by the case before cannot pass for an answer.
    bool handled = false;
    Fake->SimulateDownloadStarting(Folder.filePath(QString::fromLatin1(item.Name)), &handled,
                                   QStringLiteral("https://istp.test/doc"));
    EXPECT_EQ(handled, item.Document) << item.Name;
  }
}

TEST_F(DocumentDownloads, ADocumentGoesToTheProgramsFolderUnderAFreeNameWhereverTheEngineWouldPutIt)
{
  // The engine's path comes from the server or the page: it may lead anywhere.
  const QString folder = Folders::DocumentsFolder();
  QDir().mkpath(folder);
  // This file takes the name on the disk, so the third case below must get " (1)" even though no
  // download of that name is running.
  Write(folder + u"/ZZ_CZ-2.pdf");
  struct TCase {
    QString EnginePath;
    QString Expected;
  };
  // The order matters: the second case meets a name taken by the first, whose download never ends
  // here. In the last case each backslash becomes an underscore while the dots stay, so the name
  // cannot lead out of the folder.
  const QList<TCase> cases = {
      {QStringLiteral("/etc/cron.d/Protokol_CZ-1.pdf"), folder + u"/Protokol_CZ-1.pdf"},
      // The same name while the first is still under way.
      {Folder.filePath(QStringLiteral("Protokol_CZ-1.pdf")), folder + u"/Protokol_CZ-1 (1).pdf"},
      {Folder.filePath(QStringLiteral("ZZ_CZ-2.pdf")), folder + u"/ZZ_CZ-2 (1).pdf"},
      {Folder.filePath(QStringLiteral("Protokol_CZ-\\..\\x.pdf")), folder + u"/Protokol_CZ-_.._x.pdf"},
  };
  for (const TCase &item : cases) {
    bool handled = false;
    const TFakeWebDownload *download =
        Fake->SimulateDownloadStarting(item.EnginePath, &handled, QStringLiteral("https://istp.test/doc"));
    EXPECT_TRUE(handled) << item.EnginePath.toStdString();
    EXPECT_EQ(download->ResultFilePath(), item.Expected) << item.EnginePath.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/cron.d/Protokol_CZ-1.pdf")));
}

TEST_F(DocumentDownloads, ACompletedDocumentIsProcessedShownFromItsFileAddressAndItsTabCloses)
{
  // In an address '#' starts the fragment, '?' the query and '%' an escape, so this name breaks if
  // it is pasted into a file address without encoding.
  TFakeWebDownload *download = Document(QStringLiteral("Protokol_CZ-1 #2%3?.pdf"));
  const QString path = download->ResultFilePath();
  EXPECT_EQ(path, Folders::DocumentsFolder() + u"/Protokol_CZ-1 #2%3?.pdf");
  EXPECT_TRUE(Frame->ProtocolDownloadActive());
  EXPECT_TRUE(Frame->ISTPDocument());
  // Half of the bytes have arrived: progress alone must not show anything.
  download->SetProgress(4, 8);
  EXPECT_TRUE(Opened.isEmpty());
  download->SetState(wdsCompleted);
  EXPECT_EQ(Processed, QStringList{path});
  ASSERT_EQ(Opened.size(), 1);
  // Encoded, the name ends in "%232%253%3F.pdf": '#' became %23, '%' became %25 and '?' became
  // %3F. Reading the address back in the next check must give the path unchanged.
  EXPECT_EQ(Opened.first(), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
  EXPECT_EQ(QUrl(Opened.first()).toLocalFile(), path) << "'#', '%' and '?' stay part of the name";
  EXPECT_FALSE(Frame->ProtocolDownloadActive());
  EXPECT_EQ(CloseRequests, 0) << "the close waits until the engine's handler has returned";
  RunQueued();
  EXPECT_EQ(CloseRequests, 1);
}

TEST_F(DocumentDownloads, ThePluginsFileIsShown)
{
  // Set before the completion, because the callback reads it at that moment. The download has
  // another name, so the address can only come from the plugin's answer.
  PluginOutput = Folder.filePath(QStringLiteral("copy #1.pdf"));
  Document(QStringLiteral("ZZ_CZ-5.pdf"))->SetState(wdsCompleted);
  EXPECT_EQ(Opened, QStringList{QUrl::fromLocalFile(PluginOutput).toString(QUrl::FullyEncoded)});
}

TEST_F(DocumentDownloads, AnInterruptedDocumentIsNeitherProcessedNorShownAndTheTabStays)
{
  // What the transfer left lies there: still no protocol.
  Document(QStringLiteral("Protokol_CZ-7.pdf"))->SetState(wdsInterrupted, QStringLiteral("network"));
  // Without this a close request still in the queue would go unnoticed and the zero below would
  // prove nothing.
  RunQueued();
  EXPECT_TRUE(Processed.isEmpty());
  EXPECT_TRUE(Opened.isEmpty());
  EXPECT_EQ(CloseRequests, 0);
  EXPECT_FALSE(Frame->ProtocolDownloadActive()) << "no waiting for a document that never comes";
  // A page that closes itself (in a tab a page opened) now closes at once.
  Frame->SetOpenedByPage();
  Fake->SimulateNavigation(QStringLiteral("https://istp.test/other"));
  Fake->SimulateWindowClose();
  // No RunQueued() before this check: the close is passed on directly, not through the queue.
  EXPECT_EQ(CloseRequests, 1);
}

TEST_F(DocumentDownloads, DownloadsOfAFileOrOfTheDocumentTabNeverMakeANewDocument)
{
  // Starts as true, so the false below has to come from the tab's answer.
  bool handled = true;
  // The name fits a document, but the download comes from a file address.
  Fake->SimulateDownloadStarting(Folder.filePath(QStringLiteral("Protokol_CZ-1.pdf")), &handled,
                                 QStringLiteral("file:///home/u/Downloads/Protokol_CZ-1.pdf"));
  EXPECT_FALSE(handled);
  // Now the tab itself shows a local file. The next download comes from the web under a fitting
  // name and is still refused.
  Fake->SimulateNavigation(QStringLiteral("file:///home/u/Downloads/Protokol_CZ-1.pdf"));
  handled = true;
  Fake->SimulateDownloadStarting(Folder.filePath(QStringLiteral("Protokol_CZ-1 (1).pdf")), &handled,
                                 QStringLiteral("https://istp.test/doc"));
  EXPECT_FALSE(handled);
  EXPECT_FALSE(Frame->ProtocolDownloadActive());
}

TEST_F(DocumentDownloads, APageTheUserSavesKeepsItsPathAndIsNoDocument)
{
  // Built by hand because SavePage must be set before the event is raised. The name would fit a
  // document, so the flag alone makes the difference.
  auto download = std::make_unique<TFakeWebDownload>(Folder.filePath(QStringLiteral("Protokol_CZ-1.pdf")));
  download->SavePage = true;
  TDownloadStarting args{download.get(), download->ResultFilePath(), false};
  // The handler answers by changing args in place, so both the flag and the path are checked on it
  // afterwards.
  Fake->OnDownloadStarting(args);
  EXPECT_FALSE(args.Handled);
  EXPECT_EQ(args.ResultFilePath, download->ResultFilePath());
}

TEST_F(DocumentDownloads, AnyDownloadWhileExpectingEndsTheWaitingAndADeferredCloseFollows)
{
  // The print page asked to close: the tab waits for its protocol.
  Fake->SimulateNavigation(QStringLiteral("https://istp.test/InspectionProtocolPrintPdf.aspx?id=5"));
  // The request is held back because of the print page's address; compare the interrupted
  // document's test, where the same call on another page closes at once.
  Fake->SimulateWindowClose();
  EXPECT_EQ(CloseRequests, 0);
  bool handled = true;
  TFakeWebDownload *other =
      Fake->SimulateDownloadStarting(Folder.filePath(QStringLiteral("a.zip")), &handled, QStringLiteral("https://istp.test/a.zip"));
  EXPECT_FALSE(handled) << "saved as any download";
  // True for an archive too: the download that ended the waiting is followed to its end, whatever
  // its name.
  EXPECT_TRUE(Frame->ProtocolDownloadActive());
  // Another page of the tab asks to close while it runs: that waits for its end.
  Fake->SimulateNavigation(QStringLiteral("https://istp.test/other"));
  Fake->SimulateWindowClose();
  EXPECT_EQ(CloseRequests, 0);
  other->SetState(wdsCompleted);
  EXPECT_FALSE(Frame->ProtocolDownloadActive());
  RunQueued();
  // Two requests were put off, one by each page, yet the tab asks to close once.
  EXPECT_EQ(CloseRequests, 1);
  // The archive is no document, so its completion opens no tab.
  EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(DocumentDownloads, ANavigationThatBecameADownloadIsNoFailure)
{
  Fake->SimulateNavigation(QStringLiteral("https://istp.test/page"));
  const TPageSecurityState before = Frame->SecurityState();
  // Only the start is raised, without a completion, so the tab is left loading until the engine
  // reports the download.
  Fake->OnNavigationStarting(QStringLiteral("https://istp.test/doc"));
  EXPECT_TRUE(Frame->IsLoading());
  Fake->SimulateNavigationBecameDownload();
  EXPECT_FALSE(Frame->IsLoading());
  EXPECT_EQ(Frame->SecurityState(), before);
  // Needed beside the comparison above, which would also hold if the state had been an error from
  // the beginning.
  EXPECT_NE(Frame->SecurityState(), pssCertError);
}

// The three files have the same content, so the answers can only come from the extension and the
// permissions.
TEST_F(DocumentDownloads, OnlyPdfFilesThatAreNoProgramsGoToTheDesktop)
{
  const QString pdf = File(QStringLiteral("ZZ_CZ-1.pdf"));
  const QString script = File(QStringLiteral("Protokol_CZ-x.desktop"));
  const QString runnable = File(QStringLiteral("Protokol_CZ-run.pdf"));
  // Adds the owner's execute right and keeps the others; the name still ends in .pdf.
  QFile::setPermissions(runnable, QFile::permissions(runnable) | QFileDevice::ExeOwner);
  EXPECT_TRUE(TBrowserFrame::MayOpenWithDesktop(pdf));
  EXPECT_FALSE(TBrowserFrame::MayOpenWithDesktop(script));
  EXPECT_FALSE(TBrowserFrame::MayOpenWithDesktop(runnable));
  EXPECT_FALSE(TBrowserFrame::MayOpenWithDesktop(Folder.filePath(QStringLiteral("missing.pdf"))));
}

} // namespace
