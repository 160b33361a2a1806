#include "engine/uWebEnvironment.h"

#include "app/AppConst.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

TWebEnvironment::TWebEnvironment(const QString &AUserDataFolder) : FUserDataFolder(AUserDataFolder) {}

TWebEnvironment::~TWebEnvironment() = default;

void TWebEnvironment::Start(std::function<void()> AOnCreated)
{
  CreateProfile();
  QTimer::singleShot(0, FProfile.get(), [this, handler = std::move(AOnCreated)]() {
    FReady = true;
    if (handler)
      handler();
  });
}

void TWebEnvironment::CreateProfile()
{
  if (FProfile)
    return;
  QDir().mkpath(FUserDataFolder);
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
  QObject::connect(FProfile.get(), &QWebEngineProfile::downloadRequested, FProfile.get(),
                   [this](QWebEngineDownloadRequest *request) { DownloadRequested(request); });
}

void TWebEnvironment::SetDownloadHandler(const QWebEnginePage *APage, TDownloadHandler AHandler)
{
  FDownloadHandlers.insert(APage, std::move(AHandler));
}

void TWebEnvironment::RemoveDownloadHandler(const QWebEnginePage *APage) { FDownloadHandlers.remove(APage); }

void TWebEnvironment::DownloadRequested(QWebEngineDownloadRequest *ARequest)
{
  const auto handler = FDownloadHandlers.constFind(ARequest->page());
  if (handler != FDownloadHandlers.constEnd())
    (*handler)(ARequest);
  if (ARequest->state() == QWebEngineDownloadRequest::DownloadRequested)
    ARequest->accept();
}

QString TWebEnvironment::RuntimeVersion() { return QString::fromLatin1(qWebEngineChromiumVersion()); }
