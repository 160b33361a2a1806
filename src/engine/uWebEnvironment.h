#pragma once
#include "engine/uInternalPage.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class TInternalSchemeHandler;
class TPrintJobKeeper;
class TQtWebDownload;
struct TDownloadStarting;

// The process-wide browser environment: one persistent profile whose storage lies in the bank's
// user-data folder, so two banks share no cookies, logins or cache. It serves the "edge:" pages
// through the program's provider and hands every download to a handler; nothing is saved
// without one.
class TWebEnvironment {
public:
  explicit TWebEnvironment(const QString &AUserDataFolder);
  ~TWebEnvironment();
  TWebEnvironment(const TWebEnvironment &) = delete;
  TWebEnvironment &operator=(const TWebEnvironment &) = delete;

  // The "edge:" scheme; before the application object exists.
  static void RegisterSchemes();

  // Creates the environment; AOnCreated runs on the main thread once it exists (never from
  // inside this call, so the caller can finish its own set-up first).
  void Start(std::function<void()> AOnCreated);
  bool IsReady() const { return FReady; }
  QString UserDataFolder() const { return FUserDataFolder; }
  // The engine's version text (the browser core's version).
  static QString RuntimeVersion();

  // The page for an "edge:" address, or none (the address then fails to load).
  using TInternalPageProvider = std::function<bool(const QString &AURL, TInternalPage &APage)>;
  void SetInternalPageProvider(TInternalPageProvider AProvider);

  // Downloads that no tab took (and the downloads started by StartDownload): saved where the
  // handler says when it sets Handled, else cancelled. A page's own "save as" keeps its path.
  using TDownloadStartingHandler = std::function<void(TDownloadStarting &AArgs)>;
  void SetDefaultDownloadHandler(TDownloadStartingHandler AHandler) { FDefaultHandler = std::move(AHandler); }
  // Downloads AURL again, outside any tab; it reaches the default handler.
  void StartDownload(const QString &AURL);

  // For the engine implementation only: the profile every tab of the process shares.
  QWebEngineProfile *Profile() const { return FProfile.get(); }

  // For the engine implementation only: downloads that APage starts go to AHandler first.
  void SetDownloadHandler(const QWebEnginePage *APage, TDownloadStartingHandler AHandler);
  void RemoveDownloadHandler(const QWebEnginePage *APage);
  // For the engine implementation only: pages of closed tabs that are still printing.
  TPrintJobKeeper &PrintJobs() { return *FPrintJobs; }

private:
  void CreateProfile();
  void DownloadRequested(QWebEngineDownloadRequest *ARequest);

  QString FUserDataFolder;
  std::unique_ptr<QWebEngineProfile> FProfile;
  // Both go before the profile.
  std::unique_ptr<TInternalSchemeHandler> FSchemeHandler;
  std::unique_ptr<QWebEnginePage> FDownloadPage;
  std::unique_ptr<TPrintJobKeeper> FPrintJobs;
  QHash<const QWebEnginePage *, TDownloadStartingHandler> FDownloadHandlers;
  QHash<quint32, QPointer<TQtWebDownload>> FDownloads; // by the engine's download id
  TDownloadStartingHandler FDefaultHandler;
  TInternalPageProvider FPageProvider;
  bool FReady = false;
};
