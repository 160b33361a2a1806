#pragma once
#include <QString>

// Which pages take part in saved passwords, keyed by their origin (TOriginList::OriginOf).
// Passwords are saved and filled only over HTTPS or on this machine (loopback over plain HTTP),
// where nobody on the way can read or alter the form.
namespace PasswordOrigin {

// True when AURL is an HTTPS address, or an HTTP one on a loopback host.
bool IsEligible(const QString &AURL);
// The host of the origin, for the user ("Uložit heslo pro <host>?").
QString Host(const QString &AOrigin);

} // namespace PasswordOrigin
