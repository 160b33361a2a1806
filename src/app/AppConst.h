#pragma once
#include <QString>

// Fixed names of the program and the addresses it relies on. The addresses are build constants
// that the environment can override, so tests and deployments point them elsewhere.
namespace AppConst {

inline constexpr const char16_t *MakerFolderName = u"Dorvex";
inline constexpr const char16_t *ProductFolderName = u"Tarvo";
inline constexpr const char16_t *AppTitle = u"Tarvo";

// "https://" + host + "/Tarvo/", or TARVO_MAKER_URL. That one must be https, or plain http to this
// machine (127.0.0.0/8, [::1], localhost); for any other the built-in address is used.
QString MakerBaseURL();
// TARVO_MAKER_URL when it is refused (for the log), else empty.
QString RefusedMakerURL();
// Public IPv4 echo service (plain-text body), or TARVO_PUBLIC_IP_URL.
QString PublicIPServiceURL();
// ISTP host name, may carry a port; or TARVO_ISTP_HOST.
QString ISTPHost();
// Web translation service host, or TARVO_TRANSLATE_HOST.
QString TranslateHost();
// The folder that stands for "C:\" in the receipts application's paths: TARVO_PROGRAMY_ROOT, or
// the home folder.
QString ProgramyRoot();

struct TBuildVersion {
  int Major;
  int Minor;
  int Release;
};
TBuildVersion BuildVersion();

} // namespace AppConst
