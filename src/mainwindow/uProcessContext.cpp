#include "mainwindow/uProcessContext.h"

#include "app/AppConst.h"
#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "browser/uPopupBlocker.h"
#include "downloads/uDownloadList.h"
#include "internalpages/uInternalPages.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "favicons/uFaviconCache.h"
#include "favicons/uImageList.h"
#include "favorites/uFavoritesManager.h"
#include "history/uHistoryManager.h"
#include "plugins/uPluginInstaller.h"
#include "passwords/uPasswordManager.h"
#include "plugins/uPluginManager.h"
#include "server/WebVersion.h"

#include <QStandardPaths>


TProcessContext::TProcessContext(TWebEnvironment *AEnvironment) : FEnvironment(AEnvironment) {}

TProcessContext::~TProcessContext()
{
  // An installation still running ends first, without its callback.
  FPluginInstaller.reset();
  // The engine outlives the context: it must not reach the list or the pages any more.
  if (FEnvironment) {
    FEnvironment->SetDefaultDownloadHandler(nullptr);
    FEnvironment->SetInternalPageProvider(nullptr);
  }
  FInternalPages.reset();
  FDownloads.reset();
  // Every plugin is destroyed before its library goes, and before the stores it might reach.
  if (FPluginManager)
    FPluginManager->UnloadAll();
  FPluginManager.reset();
  FPasswords.reset();
  FPopupBlocker.reset();
  FFaviconCache.reset();
  if (FHistoryManager) {
    FHistoryManager->SaveToFile(FHistoryFileName);
    FHistoryManager.reset();
  }
  FFavoritesManager.reset();
  FFaviconImages.reset();
  if (FLogger) {
    FLogger->Log(QStringLiteral("=============================="));
    FLogger->Log(QStringLiteral("SESSION END"));
    FLogger->Log(QStringLiteral("=============================="));
    SetDebugLogger(nullptr);
    FLogger.reset();
  }
}

void TProcessContext::Open(const QStringList &AEarlierLogLines)
{
  TUserSetup &setup = UserSetup();
  // The public address takes a round trip to a server.
  std::future<TLogInfo> logInfo;
  if (setup.Log.UseLog)
    logInfo = TDebugLogger::StartGatheringLogInfo();
  // The engine reports when it is ready; the windows made meanwhile wait for it.
  if (FEnvironment && !FEnvironment->IsReady())
    FEnvironment->Start([this]() { EnvironmentReady(); });
  Folders::SetCreateFolders(true);

  // The log, with the process id in its name.
  setup.Log.FileName =
      Folders::Combine(Folders::LogsFolder(), QString::fromUtf16(AppConst::ProductFolderName) + u".log");
  FLogger = std::make_unique<TDebugLogger>(setup.Log.FileName, setup.Log.UseLog, std::move(logInfo));
  SetDebugLogger(FLogger.get());
  for (const QString &line : AEarlierLogLines)
    FLogger->Log(line);
  LogFmt("APP INIT | FONT | Name = %s", qUtf8Printable(IconFont::IconFontName()));
  if (const QString refused = AppConst::RefusedMakerURL(); !refused.isEmpty())
    LogLine(u"APP | MAKER URL | REFUSED (https required) | " + refused);

  FillAppVersion();
  CreateStores();
  CreateDownloads();
  FFirstPageTimer.setSingleShot(true);
  FFirstPageTimer.callOnTimeout([this]() { FirstPageDone(); });
  FFirstPageTimer.start(FirstPageWaitMs);
}

void TProcessContext::CreateDownloads()
{
  TWebEnvironment *environment = FEnvironment;
  FDownloads = std::make_unique<TDownloadList>(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                                               [environment](const QString &url) {
                                                 if (environment)
                                                   environment->StartDownload(url);
                                               });
  FInternalPages = std::make_unique<TInternalPages>(FDownloads.get(), FHistoryManager.get());
  if (!environment)
    return;
  environment->SetDefaultDownloadHandler([this](TDownloadStarting &args) { FDownloads->DownloadStarting(args); });
  environment->SetInternalPageProvider(
      [this](const QString &url, TInternalPage &page) { return FInternalPages->Build(url, page); });
}

void TProcessContext::FillAppVersion()
{
  TAppVersion &version = AppVersion();
  const AppConst::TBuildVersion build = AppConst::BuildVersion();
  version.ProductName = QString::fromUtf16(AppConst::AppTitle);
#ifdef NDEBUG
  version.DebugBuild = false;
#else
  version.DebugBuild = true;
#endif
  version.PreRelease = false;
  version.VersionApp = QStringLiteral("%1.%2.%3").arg(build.Major).arg(build.Minor).arg(build.Release);
  version.FileVersion = version.VersionApp + u".0";
  version.ChromiumVer = TWebEnvironment::RuntimeVersion();
}

void TProcessContext::CreateStores()
{
  const QString bookmarksFileName = Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("Bookmarks"));
  FFavoritesManager = std::make_unique<TFavoritesManager>(bookmarksFileName);
  FFavoritesManager->Load();

  FHistoryFileName = Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("history.json"));
  FHistoryManager = std::make_unique<THistoryManager>(FHistoryFileName);
  FPasswords = TPasswordManager::ForBank(AppParams::Bank(), Folders::RoamingDataFolder());
  FPopupBlocker =
      std::make_unique<TPopupBlocker>(TPopupBlocker::ListFileName(Folders::RoamingDataFolder(), AppParams::Bank()));

  FFaviconImages = std::make_unique<TImageList>(16, 16);
  FFaviconCache = std::make_unique<TFaviconCache>(FFaviconImages.get(), Folders::FaviconsFolder());
  FFaviconCache->OnReady = [this](const QString &url, int index) {
    // A copy: a listener may add another (a window opened from a page icon's tab).
    const auto listeners = FFaviconListeners;
    for (const auto &listener : listeners)
      if (listener.Owner)
        listener.Handler(url, index);
  };
  const QString pluginsFolder = Folders::PluginsFolder();
  FPluginManager = std::make_unique<TPluginManager>(pluginsFolder);
  FPluginManager->LoadPluginsFromFolder(pluginsFolder);
  FPluginInstaller = std::make_unique<TPluginInstaller>(FPluginManager.get(), Folders::TempFolder());
}

void TProcessContext::WhenEnvironmentReady(QObject *AOwner, std::function<void()> AHandler)
{
  if (FEnvironment && FEnvironment->IsReady()) {
    AHandler();
    return;
  }
  FReadyListeners.append({AOwner, std::move(AHandler)});
}

void TProcessContext::AfterFirstPage(QObject *AOwner, std::function<void()> AHandler)
{
  if (FFirstPageDone) {
    AHandler();
    return;
  }
  FFirstPageListeners.append({AOwner, std::move(AHandler)});
}

void TProcessContext::FirstPageDone()
{
  if (std::exchange(FFirstPageDone, true))
    return;
  FFirstPageTimer.stop();
  StartHistoryLoad();
  const auto listeners = std::exchange(FFirstPageListeners, {});
  for (const auto &listener : listeners)
    if (listener.Owner)
      listener.Handler();
}

void TProcessContext::StartHistoryLoad()
{
  // A long history takes a while to read, on a worker; the icons of the addresses visited most
  // follow it, read from disk on a worker as well. Visits made meanwhile are merged with the file's.
  FHistoryManager->StartLoadFromFile(FHistoryFileName, [this]() {
    // Not when the history comes in only with the last save, the cache gone already.
    if (FFaviconCache)
      FFaviconCache->PreloadFromDiskInBackground(GetHistoryURLsForPreload(FHistoryManager.get(), 300));
  });
}

void TProcessContext::EnvironmentReady()
{
  const auto listeners = std::exchange(FReadyListeners, {});
  for (const auto &listener : listeners)
    if (listener.Owner)
      listener.Handler();
}

void TProcessContext::AddFaviconListener(QObject *AOwner,
                                         std::function<void(const QString &, int)> AHandler)
{
  FFaviconListeners.removeIf([](const auto &listener) { return listener.Owner.isNull(); });
  FFaviconListeners.append({AOwner, std::move(AHandler)});
}
