// The tab's web-message dispatch on any message from any page: a message for the maker's pages
// only reaches its handler when it comes from the maker's own address.
//
// Input: the first byte picks string or JSON and the page the message comes from; the rest is
// the message.
#include "FuzzApplication.h"

#include "app/AppConst.h"
#include "app/uSettingsRecord.h"
#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"

#include <QUrl>

namespace {
TBrowserFrame *Frame = nullptr;
TFakeWebBrowser *Fake = nullptr;
QString Source;

const QString Sources[] = {
    QString(), // no address at all
    QStringLiteral("https://example.com/"),
    QStringLiteral("https://www.dorvex.cz.example.com/Tarvo/"),
    QStringLiteral("https://user@www.dorvex.cz/Tarvo/"),
    QStringLiteral("http://www.dorvex.cz/Tarvo/"),
    QStringLiteral("https://www.dorvex.cz/Jine/"),
    QStringLiteral("about:blank"),
    QStringLiteral("data:text/html,<p>"),
};

// Independent of the router: the maker's scheme, host and port, no user, under its folder.
bool FromMaker(const QString &ASource)
{
  const QUrl base(AppConst::MakerBaseURL());
  const QUrl url(ASource);
  return url.scheme() == base.scheme() && url.host() == base.host() && url.port() == base.port() &&
         url.userInfo().isEmpty() && url.path().startsWith(base.path());
}

void PrivilegedReached() { FuzzApplication::Expect(FromMaker(Source), "a privileged message only from the maker"); }
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  SetDefaultSettings(UserSetup());
  auto browser = std::make_unique<TFakeWebBrowser>();
  Fake = browser.get();
  Frame = new TBrowserFrame(nullptr, std::move(browser));
  Frame->RestartProgram = []() { PrivilegedReached(); };
  Frame->OnPluginData = [](TBrowserFrame *, const QHash<QString, QString> &) {};
  Frame->SetWebMessageHandler(QStringLiteral("settings"), wmoMakerPages,
                              [](const QJsonObject &, const QString &) { PrivilegedReached(); });
  Frame->SetWebMessageHandler(QStringLiteral("open"), wmoAnyPage, [](const QJsonObject &, const QString &) {});
  Frame->StartBrowser();
  Fake->CompleteCreation();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  const int pick = data[0] >> 1;
  Source = pick == 0 ? AppConst::MakerBaseURL() + QStringLiteral("index.html")
                     : Sources[pick % (sizeof(Sources) / sizeof(Sources[0]))];
  const QString text = QString::fromUtf8(FuzzApplication::Bytes(data + 1, size - 1));
  if (data[0] & 1)
    Fake->SimulateJsonMessage(Source, text);
  else
    Fake->SimulateStringMessage(Source, text);
  return 0;
}
