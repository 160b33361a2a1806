/*
 * Turns address text into what a tab loads and what the address bar shows. Typed text goes through
 * ResolveInput, which tries its rules from the most specific to the search fallback and leaves
 * addresses with a scheme to Normalize. Internal addresses are looked up in the router; the search
 * address and default domain ending come from the user's settings. The display functions only
 * shorten or cut up text and never affect what is loaded.
 */
#include "address/uAddressText.h"

#include "address/uTarvoRouter.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"

#include <QUrl>

#include <algorithm>

namespace {

// A non-empty run of decimal digits whose value lies in [AMin, AMax].
bool IsNumberInRange(QStringView AText, int AMin, int AMax)
{
  // Five digits are enough for port 65535 and keep the sum at 99999 or less, so the int cannot
  // overflow.
  if (AText.isEmpty() || AText.size() > 5)
    return false;
  int value = 0;
  for (const QChar c : AText) {
    // QChar::isDigit would also accept digits of other scripts.
    if (c < u'0' || c > u'9')
      return false;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value >= AMin && value <= AMax;
}

bool HasBlank(const QString &AText)
{
  return std::any_of(AText.cbegin(), AText.cend(), [](QChar c) { return c.isSpace(); });
}

// Drops the first occurrence of APart, wherever it stands, letter case ignored.
void RemoveFirst(QString &AText, QStringView APart)
{
  if (const qsizetype at = AText.indexOf(APart, 0, Qt::CaseInsensitive); at >= 0)
    AText.remove(at, APart.size());
}

} // namespace

namespace AddressText {

QString Normalize(const QString &AURL)
{
  const QString url = AURL.trimmed();
  if (url.isEmpty() || url.startsWith(u"javascript:", Qt::CaseInsensitive) ||
      url.startsWith(u"data:", Qt::CaseInsensitive))
    return QString();
  // Internal addresses arrive from everywhere: typed, handed over by another window, a favorite.
  if (TTarvoRouter::IsVirtual(url))
    return TarvoRouter().Resolve(url);
  // "about:" too: a new tab's "about:blank" must not become "https://about:blank".
  if (AppParams::HasKnownScheme(url) || url.startsWith(u"view-source:", Qt::CaseInsensitive))
    return url;
  return u"https://" + url;
}

// The order matters, as later rules would also match earlier cases. ShownText stays empty for
// searches and ordinary addresses with a scheme, so the bar is left alone.
TAddressTarget ResolveInput(const QString &AText)
{
  const QString &text = AText;
  // What an address with its scheme becomes is the tab's rule; typing adds only the rules for
  // text without one.
  if (TTarvoRouter::IsVirtual(text))
    return {Normalize(text), TarvoRouter().ToVirtual(text)};
  if (text.startsWith(u"http://", Qt::CaseInsensitive) || text.startsWith(u"https://", Qt::CaseInsensitive) ||
      text.startsWith(u"edge://", Qt::CaseInsensitive))
    return {Normalize(text), QString()};
  if (IsIPv4Address(text)) {
    const QString url = u"http://" + text;
    return {url, url};
  }
  // A dot alone is not enough: "what is node.js" has blanks and becomes a search.
  if (!HasBlank(text) && text.contains(u'.')) {
    const QString url = u"https://" + text;
    return {url, url};
  }
  if (text.compare(u"localhost", Qt::CaseInsensitive) != 0)
    return {SearchURL(text), QString()};
  const QString url = QStringLiteral("http://localhost");
  return {url, url};
}

QString CompleteDomain(const QString &AText, bool AAddWWW)
{
  QString text = AText.trimmed();
  RemoveFirst(text, u"https://");
  RemoveFirst(text, u"http://");
  RemoveFirst(text, u"www.");
  QString result = QStringLiteral("https://");
  if (AAddWWW)
    result += u"www.";
  result += text;
  if (!text.contains(u'.'))
    result += UserSetup().General.DefaultTLD;
  return result;
}

bool IsIPv4Address(const QString &AText)
{
  QStringView host(AText);
  if (const qsizetype colon = host.indexOf(u':'); colon >= 0) {
    if (!IsNumberInRange(host.mid(colon + 1), 1, 65535))
      return false;
    host = host.left(colon);
  }
  // Empty pieces are kept by the split, so "1..2.3" has four pieces but fails on the empty one.
  const QList<QStringView> pieces = host.split(u'.');
  return pieces.size() == 4 && std::all_of(pieces.cbegin(), pieces.cend(),
                                           [](QStringView p) { return IsNumberInRange(p, 0, 255); });
}

QString SearchURL(const QString &AText)
{
  return UserSetup().General.SearchUri + QString::fromLatin1(QUrl::toPercentEncoding(AText));
}

QString ShortenURLForDisplay(const QString &AURL)
{
  QString url = AURL.trimmed();
  if (url.isEmpty() || url.compare(u"about:blank", Qt::CaseInsensitive) == 0)
    return AURL;
  if (url.startsWith(u"https://", Qt::CaseInsensitive))
    url.remove(0, 8);
  else if (url.startsWith(u"http://", Qt::CaseInsensitive))
    url.remove(0, 7);
  if (url.startsWith(u"www.", Qt::CaseInsensitive))
    url.remove(0, 4);
  if (url.endsWith(u'/'))
    url.chop(1);
  return url;
}

QString DisplayURL(const QString &AURL)
{
  return AURL.startsWith(u"tarvo://", Qt::CaseInsensitive) ? AURL : ShortenURLForDisplay(AURL);
}

QList<TURLSegment> SplitURL(const QString &AText)
{
  QString rest = AText.trimmed();
  if (rest.isEmpty())
    return {};
  QString protocol;
  for (const QString &scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
    if (rest.startsWith(scheme, Qt::CaseInsensitive)) {
      protocol = scheme;
      rest.remove(0, scheme.size());
      break;
    }
  }
  const qsizetype slash = rest.indexOf(u'/');
  const QString domain = slash < 0 ? rest : rest.left(slash);
  const QString path = slash < 0 ? QString() : rest.mid(slash);
  QList<TURLSegment> segments;
  for (const TURLSegment &segment :
       {TURLSegment{upProtocol, protocol}, TURLSegment{upDomain, domain}, TURLSegment{upPath, path}})
    if (!segment.Text.isEmpty())
      segments << segment;
  return segments;
}

} // namespace AddressText
