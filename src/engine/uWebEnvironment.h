#pragma once
#include <QString>

#include <functional>
#include <memory>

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

private:
  QString FUserDataFolder;
  std::unique_ptr<QWebEngineProfile> FProfile;
  bool FReady = false;
};

// The loader created at bootstrap; null before that.
TWebEnvironment *WebEnvironment();
void SetWebEnvironment(TWebEnvironment *AEnvironment);
