#include "favicons/uFaviconKeys.h"

#include "app/uCommon.h"

#include <QUrl>

namespace FaviconKeys {

namespace {

// The URL parts behind the path and host keys; none for an address without scheme or host.
bool ParseForKeys(const QString &AURL, QString &AHost, QString &APath)
{
  const QUrl url(AURL.trimmed());
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
    return false;
  AHost = url.host();
  APath = url.path();
  return true;
}

} // namespace

QString AddressKey(const QString &AURL) { return AURL.trimmed().toLower(); }

QString PathKey(const QString &AURL)
{
  QString host, path;
  if (!ParseForKeys(AURL, host, path))
    return {};
  if (path.isEmpty() || path == u"/")
    return AsciiLowerCase(host);
  return AsciiLowerCase(host + path.left(path.lastIndexOf(u'/') + 1));
}

QString HostKey(const QString &AURL)
{
  QString host, path;
  return ParseForKeys(AURL, host, path) ? AsciiLowerCase(host) : QString();
}

} // namespace FaviconKeys
