#pragma once
#include <QString>

// Which pages take part in saved passwords, and under which key: the origin of a page
// ("https://host[:port]", scheme and host lower-cased, the default port left out). Passwords are
// saved and filled only over HTTPS or on this machine (loopback over plain HTTP), where nobody on
// the way can read or alter the form.
namespace PasswordOrigin {

// The origin of AURL; empty when the address has no host or its scheme is neither http nor https.
QString Of(const QString &AURL);
// True when AURL is an HTTPS address, or an HTTP one on a loopback host.
bool IsEligible(const QString &AURL);
// The host of the origin, for the user ("Uložit heslo pro <host>?").
QString Host(const QString &AOrigin);

} // namespace PasswordOrigin
