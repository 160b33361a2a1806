#include "engine/uWebEnvironment.h"

#include "app/AppConst.h"
#include "app/uLogger.h"
#include "engine/uInternalSchemeHandler.h"
#include "engine/uPrintJobKeeper.h"
#include "engine/uQtWebDownload.h"
#include "engine/uWebBrowser.h"
#include "platform/uPlatform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

TWebEnvironment::TWebEnvironment(const QString &AUserDataFolder)
    : FUserDataFolder(AUserDataFolder), FPrintJobs(std::make_unique<TPrintJobKeeper>())
{
}

TWebEnvironment::~TWebEnvironment()
{
  FPrintJobs.reset();
  FDownloadPage.reset();
  if (FProfile && FSchemeHandler)
    FProfile->removeUrlSchemeHandler(FSchemeHandler.get());
  FSchemeHandler.reset();
}

void TWebEnvironment::RegisterSchemes() { TInternalSchemeHandler::RegisterScheme(); }

void TWebEnvironment::Start(std::function<void()> AOnCreated)
{
  CreateProfile();
  // Pages can be made as soon as the profile exists: a window made from here on opens its first page
  // at once, not after its first paint.
  FReady = true;
  QTimer::singleShot(0, FProfile.get(), [handler = std::move(AOnCreated)]() {
    if (handler)
      handler();
  });
}

void TWebEnvironment::CreateProfile()
{
  if (FProfile)
    return;
  Platform::MakePrivateFolder(FUserDataFolder);
  // A named profile is persistent; its storage and cache both live in the bank's folder. The engine
  // writes its first preferences under the application's data folder before the path can be set:
  // for that moment the application carries our folder names, so nothing lands outside them.
  const QString applicationName = QCoreApplication::applicationName();
  const QString organizationName = QCoreApplication::organizationName();
  QCoreApplication::setOrganizationName(QString::fromUtf16(AppConst::MakerFolderName));
  QCoreApplication::setApplicationName(QString::fromUtf16(AppConst::ProductFolderName));
  FProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("Tarvo"));
  QCoreApplication::setApplicationName(applicationName);
  QCoreApplication::setOrganizationName(organizationName);
  FProfile->setPersistentStoragePath(FUserDataFolder);
  FProfile->setCachePath(FUserDataFolder + u"/Cache");
  FProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  FProfile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  // PDF documents are shown in their tab; without the viewer every PDF would become a download.
  FProfile->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
  FProfile->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
  // A local file (a saved page, a document from the inspection system) sees only itself, never the
  // user's other files.
  FProfile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  if (QWebEngineUrlScheme::schemeByName(TInternalSchemeHandler::SchemeName).name() ==
      TInternalSchemeHandler::SchemeName) {
    FSchemeHandler = std::make_unique<TInternalSchemeHandler>(FPageProvider);
    FProfile->installUrlSchemeHandler(TInternalSchemeHandler::SchemeName, FSchemeHandler.get());
  }
  QObject::connect(FProfile.get(), &QWebEngineProfile::downloadRequested, FProfile.get(),
                   [this](QWebEngineDownloadRequest *request) { DownloadRequested(request); });
}

void TWebEnvironment::SetInternalPageProvider(TInternalPageProvider AProvider) { FPageProvider = std::move(AProvider); }

void TWebEnvironment::StartDownload(const QString &AURL)
{
  if (!FProfile)
    return;
  if (!FDownloadPage)
    FDownloadPage = std::make_unique<QWebEnginePage>(FProfile.get());
  FDownloadPage->download(QUrl(AURL));
}

void TWebEnvironment::SetDownloadHandler(const QWebEnginePage *APage, TDownloadStartingHandler AHandler)
{
  FDownloadHandlers.insert(APage, std::move(AHandler));
}

void TWebEnvironment::RemoveDownloadHandler(const QWebEnginePage *APage) { FDownloadHandlers.remove(APage); }

void TWebEnvironment::DownloadRequested(QWebEngineDownloadRequest *ARequest)
{
  if (const QPointer<TQtWebDownload> known = FDownloads.value(ARequest->id()); known) {
    known->Rebind(ARequest);
    ARequest->accept();
    return;
  }
  auto *download = new TQtWebDownload(ARequest);
  FDownloads.insert(ARequest->id(), download);
  TDownloadStarting args{download, download->ResultFilePath(), false};
  if (const auto handler = FDownloadHandlers.constFind(ARequest->page()); handler != FDownloadHandlers.constEnd())
    (*handler)(args);
  if (download->IsSavePageDownload()) {
    // The user chose the file already.
    ARequest->accept();
    return;
  }
  if (!args.Handled && FDefaultHandler)
    FDefaultHandler(args);
  if (!args.Handled) {
    LogLine(u"DOWNLOAD | REFUSED | " + download->URL());
    ARequest->cancel();
    return;
  }
  if (args.ResultFilePath != download->ResultFilePath()) {
    const QFileInfo target(args.ResultFilePath);
    ARequest->setDownloadDirectory(target.absolutePath());
    ARequest->setDownloadFileName(target.fileName());
  }
  ARequest->accept();
}

QString TWebEnvironment::RuntimeVersion() { return QString::fromLatin1(qWebEngineChromiumVersion()); }
