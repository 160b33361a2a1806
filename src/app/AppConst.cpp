#include "app/AppConst.h"

#include <QDir>
#include <QHostAddress>
#include <QUrl>
#include <QtGlobal>

#include <string_view>

namespace AppConst {

static QString FromEnv(const char *name, const char *fallback)
{
  const QString value = qEnvironmentVariable(name);
  return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

namespace {

// The built-in address is taken without the check below: a build ships with an https one.
static_assert(std::string_view(TARVO_DEFAULT_MAKER_URL).substr(0, 8) == "https://", "the maker's address needs https");

// An https address, or plain http to a maker's server on this machine (tests, a local copy of the
// pages).
bool TrustedMakerURL(const QString &AURL)
{
  const QUrl url(AURL, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty())
    return false;
  if (url.scheme() == u"https")
    return true;
  return url.scheme() == u"http" && (url.host() == u"localhost" || QHostAddress(url.host()).isLoopback());
}

} // namespace

QString RefusedMakerURL()
{
  const QString url = FromEnv("TARVO_MAKER_URL", TARVO_DEFAULT_MAKER_URL);
  return TrustedMakerURL(url) ? QString() : url;
}

QString MakerBaseURL()
{
  // Its pages reach the program's settings and plugins: an address anyone on the way could answer
  // for is not taken, the built-in one is used instead.
  QString url = RefusedMakerURL().isEmpty() ? FromEnv("TARVO_MAKER_URL", TARVO_DEFAULT_MAKER_URL)
                                            : QString::fromUtf8(TARVO_DEFAULT_MAKER_URL);
  if (!url.endsWith(u'/'))
    url += u'/';
  return url;
}

QString PublicIPServiceURL() { return FromEnv("TARVO_PUBLIC_IP_URL", TARVO_DEFAULT_PUBLIC_IP_URL); }
QString ISTPHost() { return FromEnv("TARVO_ISTP_HOST", TARVO_DEFAULT_ISTP_HOST); }
QString TranslateHost() { return FromEnv("TARVO_TRANSLATE_HOST", TARVO_DEFAULT_TRANSLATE_HOST); }

QString ProgramyRoot()
{
  const QString root = qEnvironmentVariable("TARVO_PROGRAMY_ROOT");
  return root.isEmpty() ? QDir::homePath() : QDir::cleanPath(root);
}

TBuildVersion BuildVersion() { return {TARVO_VERSION_MAJOR, TARVO_VERSION_MINOR, TARVO_VERSION_PATCH}; }

} // namespace AppConst
