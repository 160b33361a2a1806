#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QObject;
class TDebugLogger;
class TDownloadList;
class TInternalPages;
class TFaviconCache;
class TFavoritesManager;
class THistoryManager;
class TImageList;
class TPluginInstaller;
class TPasswordManager;
class TPopupBlocker;
class TPluginManager;
class TWebEnvironment;

// What exists once per process and is shared by all of its main windows: the log, the stores
// (favorites, history, favicons), the plugin host and the engine environment of the bank. The program's entry
// makes one, opens it before the first window and frees it after the last one; the stores go in
// reverse order of their creation, the log last. Main thread only.
class TProcessContext {
public:
  // AEnvironment stays the caller's and must outlive the context; none: tabs bring their own
  // engine (tests with a scripted engine).
  explicit TProcessContext(TWebEnvironment *AEnvironment);
  ~TProcessContext();
  TProcessContext(const TProcessContext &) = delete;
  TProcessContext &operator=(const TProcessContext &) = delete;

  // Starts the engine environment, which mostly waits for its helper process, with the system
  // information for the log's first lines gathered meanwhile on a thread of its own. Folders are
  // created from here on; then the log, the version record, the stores and the plugin host with
  // the plugins of the plugins folder. The log starts with AEarlierLogLines, what start-up had to
  // say before it existed (the settings load).
  void Open(const QStringList &AEarlierLogLines = {});

  TWebEnvironment *Environment() const { return FEnvironment; }
  TDebugLogger *Logger() const { return FLogger.get(); }
  TFavoritesManager *Favorites() const { return FFavoritesManager.get(); }
  THistoryManager *History() const { return FHistoryManager.get(); }
  TImageList *FaviconImages() const { return FFaviconImages.get(); }
  TFaviconCache *FaviconCache() const { return FFaviconCache.get(); }
  TPluginManager *PluginManager() const { return FPluginManager.get(); }
  // Installs the packages the maker's server offers into the plugin host.
  TPluginInstaller *PluginInstaller() const { return FPluginInstaller.get(); }
  // Saved passwords of the bank; none before Open.
  TPasswordManager *Passwords() const { return FPasswords.get(); }
  TPopupBlocker *PopupBlocker() const { return FPopupBlocker.get(); }
  TDownloadList *Downloads() const { return FDownloads.get(); }

  // AHandler runs on the main thread once the engine environment is ready, at once when it is
  // ready already; not when AOwner is gone by then.
  void WhenEnvironmentReady(QObject *AOwner, std::function<void()> AHandler);
  // Work that would hold up the first page waits for it (the history's reading among it): AHandler
  // runs on the main thread once a page of this process has loaded, or FirstPageWaitMs after Open
  // when none has by then; at once when that is past; not when AOwner is gone by then.
  void AfterFirstPage(QObject *AOwner, std::function<void()> AHandler);
  // A window's page has loaded.
  void PageReady() { FirstPageDone(); }
  static constexpr int FirstPageWaitMs = 2000;
  // A new main window of this process showing AURL (the start pages when empty); set by whoever
  // keeps the process's windows. Nothing happens until then.
  void SetWindowOpener(std::function<void(const QString &AURL)> AOpener) { FWindowOpener = std::move(AOpener); }
  void OpenWindow(const QString &AURL) const
  {
    if (FWindowOpener)
      FWindowOpener(AURL);
  }
  // AHandler runs for every page icon that arrives while AOwner lives.
  void AddFaviconListener(QObject *AOwner, std::function<void(const QString &AURL, int AImageIndex)> AHandler);

private:
  template <typename THandler> struct TListener {
    QPointer<QObject> Owner;
    THandler Handler;
  };
  void FillAppVersion();
  void CreateStores();
  // The download list and the "edge:" pages, served through the engine environment.
  void CreateDownloads();
  void EnvironmentReady();
  void FirstPageDone();
  void StartHistoryLoad();

  TWebEnvironment *FEnvironment;
  std::unique_ptr<TDebugLogger> FLogger;
  std::unique_ptr<TFavoritesManager> FFavoritesManager;
  std::unique_ptr<THistoryManager> FHistoryManager;
  std::unique_ptr<TImageList> FFaviconImages;
  std::unique_ptr<TFaviconCache> FFaviconCache;
  std::unique_ptr<TPluginManager> FPluginManager;
  std::unique_ptr<TPluginInstaller> FPluginInstaller;
  std::unique_ptr<TPasswordManager> FPasswords;
  std::unique_ptr<TPopupBlocker> FPopupBlocker;
  std::unique_ptr<TDownloadList> FDownloads;
  std::unique_ptr<TInternalPages> FInternalPages;
  QString FHistoryFileName;
  std::function<void(const QString &)> FWindowOpener;
  QList<TListener<std::function<void()>>> FReadyListeners;
  bool FFirstPageDone = false;
  QTimer FFirstPageTimer;
  QList<TListener<std::function<void()>>> FFirstPageListeners;
  QList<TListener<std::function<void(const QString &, int)>>> FFaviconListeners;
};
