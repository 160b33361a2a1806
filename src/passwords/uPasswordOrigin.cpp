#include "passwords/uPasswordOrigin.h"

#include <QHostAddress>
#include <QUrl>

namespace PasswordOrigin {

namespace {

bool IsLoopbackHost(const QString &AHost)
{
  if (AHost == u"localhost" || AHost.endsWith(u".localhost"))
    return true;
  const QHostAddress address(AHost);
  return !address.isNull() && address.isLoopback();
}

} // namespace

QString Of(const QString &AURL)
{
  const QUrl url(AURL);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
    return QString();
  QUrl origin;
  origin.setScheme(scheme);
  origin.setHost(url.host().toLower());
  const int defaultPort = scheme == u"https" ? 443 : 80;
  if (url.port(defaultPort) != defaultPort)
    origin.setPort(url.port());
  return origin.toString(QUrl::FullyEncoded);
}

bool IsEligible(const QString &AURL)
{
  const QUrl url(AURL);
  if (Of(AURL).isEmpty())
    return false;
  return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || IsLoopbackHost(url.host().toLower());
}

QString Host(const QString &AOrigin) { return QUrl(AOrigin).host(QUrl::PrettyDecoded); }

} // namespace PasswordOrigin
