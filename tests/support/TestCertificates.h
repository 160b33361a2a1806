#pragma once
#include <QString>

// A test CA trusted through the NSS database under AHome (where the engine looks), and a certificate
// for 127.0.0.1 and localhost signed by it: server.crt and server.key in AFolder. Returns the first
// failure, else empty.
QString MakeTrustedCertificate(const QString &AFolder, const QString &AHome);
