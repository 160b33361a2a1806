#include "engine/uWebEnvironment.h"

#include <QDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace {
TWebEnvironment *GEnvironment = nullptr;
}

TWebEnvironment *WebEnvironment() { return GEnvironment; }
void SetWebEnvironment(TWebEnvironment *AEnvironment) { GEnvironment = AEnvironment; }

TWebEnvironment::TWebEnvironment(const QString &AUserDataFolder) : FUserDataFolder(AUserDataFolder) {}

TWebEnvironment::~TWebEnvironment()
{
  if (GEnvironment == this)
    GEnvironment = nullptr;
}

void TWebEnvironment::Start(std::function<void()> AOnCreated)
{
  if (!FProfile) {
    QDir().mkpath(FUserDataFolder);
    // A named profile is persistent; its storage and cache both live in the bank's folder.
    FProfile = std::make_unique<QWebEngineProfile>(QStringLiteral("Tarvo"));
    FProfile->setPersistentStoragePath(FUserDataFolder);
    FProfile->setCachePath(FUserDataFolder + u"/Cache");
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  }
  QTimer::singleShot(0, [this, handler = std::move(AOnCreated)]() {
    FReady = true;
    if (handler)
      handler();
  });
}

QString TWebEnvironment::RuntimeVersion() { return QString::fromLatin1(qWebEngineChromiumVersion()); }
