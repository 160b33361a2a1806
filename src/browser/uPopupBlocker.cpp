/*
 * Decides whether a page may open windows on its own by testing a fixed HTTPS host, then the
 * router's maker pages, then the stored origins. AllowSite stores the same OriginOf key that
 * Allows looks up.
 */
#include "browser/uPopupBlocker.h"

#include "address/uTarvoRouter.h"
#include "app/AppConst.h"
#include "app/uFolders.h"

#include <QUrl>

TPopupBlocker::TPopupBlocker(const QString &AFileName) : FAllowed(AFileName) {}

bool TPopupBlocker::Allows(const QString &APageURL) const
{
  const QUrl page(APageURL);
  const QString authority = page.port() > 0 ? page.host() + u':' + QString::number(page.port()) : page.host();
  if (page.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
      authority.compare(AppConst::ISTPHost(), Qt::CaseInsensitive) == 0)
    return true;
  if (TarvoRouter().IsMakerPage(APageURL))
    return true;
  const QString origin = TOriginList::OriginOf(APageURL);
  return !origin.isEmpty() && FAllowed.Contains(origin);
}

bool TPopupBlocker::AllowSite(const QString &APageURL) { return FAllowed.Add(TOriginList::OriginOf(APageURL)); }

QString TPopupBlocker::ListFileName(const QString &AFolder, int ABank)
{
  return Folders::Combine(AFolder, QStringLiteral("PopupsAllowed-Bank%1.txt").arg(ABank));
}
