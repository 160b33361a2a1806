/*
 * Builds, on the first call, the one table that ties the members of the address styles to their
 * element names, and returns the same instance each time; member pointers let a visitor reach the
 * field in whichever record it is given.
 */
#include "app/uSettingsFields.h"

const std::vector<TStoredState> &StoredStyles()
{
  using S = TURLSecurityStyle;
  using A = TURLSecurityStyles;
  static const std::vector<TStoredState> table = {
      {&A::Secure, u"secure", {{&S::Protocol, u"protocol", true}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
      {&A::Insecure, u"insecure", {{&S::Protocol, u"protocol", false}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
      {&A::MixedContent, u"mixedContent", {{&S::Domain, u"domain", false}}},
      {&A::InsecureForm, u"insecureForm", {{&S::Domain, u"domain", true}}},
      {&A::CertError, u"certError", {{&S::Domain, u"domain", true}}},
      {&A::Unknown, u"unknown", {{&S::Protocol, u"protocol", true}, {&S::Domain, u"domain", true}, {&S::Path, u"path", true}}},
  };
  return table;
}
