#pragma once
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

// The process-wide browser environment: one persistent profile whose storage lies in the bank's
// user-data folder, so two banks share no cookies, logins or cache.
class TWebEnvironment {
public:
  explicit TWebEnvironment(const QString &AUserDataFolder);
  ~TWebEnvironment();
  TWebEnvironment(const TWebEnvironment &) = delete;
  TWebEnvironment &operator=(const TWebEnvironment &) = delete;

  // Creates the environment; AOnCreated runs on the main thread once it exists (never from
  // inside this call, so the caller can finish its own set-up first).
  void Start(std::function<void()> AOnCreated);
  bool IsReady() const { return FReady; }
  QString UserDataFolder() const { return FUserDataFolder; }
  // The engine's version text (the browser core's version).
  static QString RuntimeVersion();

  // For the engine implementation only: the profile every tab of the process shares.
  QWebEngineProfile *Profile() const { return FProfile.get(); }

  // For the engine implementation only: downloads that APage starts go to AHandler, which must
  // accept or cancel them before it returns; downloads of other pages are saved where the engine
  // saves them by default.
  using TDownloadHandler = std::function<void(QWebEngineDownloadRequest *ARequest)>;
  void SetDownloadHandler(const QWebEnginePage *APage, TDownloadHandler AHandler);
  void RemoveDownloadHandler(const QWebEnginePage *APage);

private:
  void CreateProfile();
  void DownloadRequested(QWebEngineDownloadRequest *ARequest);

  QString FUserDataFolder;
  std::unique_ptr<QWebEngineProfile> FProfile;
  QHash<const QWebEnginePage *, TDownloadHandler> FDownloadHandlers;
  bool FReady = false;
};
