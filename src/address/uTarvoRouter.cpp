#include "address/uTarvoRouter.h"

#include "app/AppConst.h"

#include <QUrl>

namespace {
const QString VirtualScheme = QStringLiteral("tarvo://");
const QString EdgeScheme = QStringLiteral("edge://");
} // namespace

TTarvoRouter::TTarvoRouter(const QString &ABaseURL) : FBaseURL(ABaseURL)
{
  static const struct {
    const char16_t *Name;
    const char16_t *Target;
  } table[] = {
      {u"settings", u"settings.html"},     {u"news", u"news.html"},
      {u"feedback", u"feedback.html"},     {u"help", u"help/"},
      {u"tips", u"help/tips.html"},        {u"history", u"edge://history/"},
      {u"downloads", u"edge://downloads/"}, {u"about", u"edge://about/"},
      {u"system", u"edge://system/"},      {u"plugins", u"plugins/"},
      {u"errors", u"runtime-errors.php"},
  };
  for (const auto &route : table) {
    const QString target = QString::fromUtf16(route.Target);
    const QString real = target.startsWith(EdgeScheme, Qt::CaseInsensitive) ? target : FBaseURL + target;
    FRoutes.append({VirtualScheme + QString::fromUtf16(route.Name), real});
  }
}

QString TTarvoRouter::Resolve(const QString &AURL) const
{
  for (const TTarvoRoute &route : FRoutes)
    if (route.VirtualURL.compare(AURL, Qt::CaseInsensitive) == 0)
      return route.RealURL;
  if (AURL.startsWith(VirtualScheme, Qt::CaseInsensitive))
    return QStringLiteral("about:blank");
  return AURL;
}

QString TTarvoRouter::ToVirtual(const QString &AURL) const
{
  const TTarvoRoute *best = nullptr;
  for (const TTarvoRoute &route : FRoutes)
    if (AURL.startsWith(route.RealURL, Qt::CaseInsensitive) &&
        (!best || route.RealURL.size() > best->RealURL.size()))
      best = &route;
  if (best)
    return best->VirtualURL;
  if (AURL.startsWith(EdgeScheme, Qt::CaseInsensitive))
    return VirtualScheme + AURL.mid(EdgeScheme.size());
  return AURL;
}

bool TTarvoRouter::IsVirtual(const QString &AURL) { return AURL.startsWith(VirtualScheme, Qt::CaseInsensitive); }

bool TTarvoRouter::IsInternal(const QString &AURL)
{
  return AURL.startsWith(VirtualScheme, Qt::CaseInsensitive) ||
         AURL.startsWith(EdgeScheme, Qt::CaseInsensitive) ||
         AURL.startsWith(u"about:", Qt::CaseInsensitive);
}

bool TTarvoRouter::IsMakerPage(const QString &AURL) const
{
  // Compare parsed origins and paths so "https://maker.example/Tarvo/x@evil" style tricks and
  // look-alike hosts do not pass as the maker's pages.
  const QUrl base(FBaseURL);
  const QUrl url(AURL);
  if (!url.isValid() || url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0 ||
      url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || url.port(-1) != base.port(-1) ||
      !url.userInfo().isEmpty())
    return false;
  // The path is compared with letter case. The base's closing slash keeps a sibling such as
  // "/TarvoX" out.
  return url.path().startsWith(base.path());
}

TTarvoRouter &TarvoRouter()
{
  // Built on the first call; the base address is read once, then.
  static TTarvoRouter router(AppConst::MakerBaseURL());
  return router;
}
