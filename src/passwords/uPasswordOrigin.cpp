/*
 * Decides which pages may use saved passwords and gives the host name to show for an origin.
 */
#include "passwords/uPasswordOrigin.h"

#include "app/uOriginList.h"

#include <QHostAddress>
#include <QUrl>

namespace PasswordOrigin {

namespace {

bool IsLoopbackHost(const QString &AHost)
{
  // The leading dot admits subdomains of localhost but not a name such as "mylocalhost".
  if (AHost == u"localhost" || AHost.endsWith(u".localhost"))
    return true;
  const QHostAddress address(AHost);
  // A host that is not a numeric address parses to null and is refused.
  return !address.isNull() && address.isLoopback();
}

} // namespace

bool IsEligible(const QString &AURL)
{
  const QUrl url(AURL);
  if (TOriginList::OriginOf(AURL).isEmpty())
    return false;
  // Lower-cased because IsLoopbackHost compares case-sensitively.
  return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || IsLoopbackHost(url.host().toLower());
}

QString Host(const QString &AOrigin) { return QUrl(AOrigin).host(QUrl::PrettyDecoded); }

} // namespace PasswordOrigin
