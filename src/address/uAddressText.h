#pragma once
#include <QList>
#include <QString>

// The pieces of an address as the coloured display draws them. Only the first three are made;
// query and fragment stay in the path.
enum TURLPart { upProtocol, upDomain, upPath, upQuery, upFragment };

struct TURLSegment {
  TURLPart Part = upProtocol;
  QString Text;
};

// What a typed text turns into: the address to load and, when the rule says so, the text the
// address bar shows from then on (empty: the bar keeps what was typed).
struct TAddressTarget {
  QString URL;
  QString ShownText;
};

// The rules of address text, without widgets or tabs: what a typed text becomes, what a tab loads
// for an address, and how the address bar shows one.
namespace AddressText {

// The address a tab loads: trimmed, an internal "tarvo://" address resolved, "https://" added
// unless it has a scheme of its own; empty when it is dropped (empty, "javascript:", "data:").
QString Normalize(const QString &AURL);
// The first rule that matches a trimmed, non-empty text decides: an internal page, an address
// with its scheme, an IPv4 address, a host name, "localhost", else a search.
TAddressTarget ResolveInput(const QString &AText);
// "https://" [+ "www."] + the text without its scheme and "www.", + the default TLD when the
// text has no dot.
QString CompleteDomain(const QString &AText, bool AAddWWW);
// Four dotted numbers 0-255, optionally followed by ":" and a port 1-65535.
bool IsIPv4Address(const QString &AText);
// The settings' search address with the text percent-encoded as UTF-8.
QString SearchURL(const QString &AText);

// Without scheme, leading "www." and one trailing "/"; "about:blank" and empty text unchanged.
QString ShortenURLForDisplay(const QString &AURL);
// How the address bar shows an address: "tarvo://" addresses as they are, others shortened.
QString DisplayURL(const QString &AURL);
QList<TURLSegment> SplitURL(const QString &AText);

} // namespace AddressText
