#include "browser/uReceiptsAppMode.h"

#include "app/AppConst.h"
#include "app/uCommon.h"

namespace ReceiptsAppMode {

TSuggestion Suggest(const QString &AVersion)
{
  const QString prefix = u"Zjištěna verze " + AVersion + u". Nastavuji režim ";
  if (CompareVersions(AVersion, QStringLiteral("2.4.30.0")) > 0)
    return {QStringLiteral("tarvo"), prefix + u"\"Tarvo\"", QStringLiteral("info")};
  const int againstKelmar = CompareVersions(AVersion, QStringLiteral("2.4.5.118"));
  if (againstKelmar > 0)
    return {QStringLiteral("kelm"), prefix + u"\"Kelmar\"", QStringLiteral("info")};
  if (againstKelmar < 0)
    return {QStringLiteral("vant"), prefix + u"\"Vantry\"", QStringLiteral("info")};
  // The first version of the Kelmar range: chosen as such, with the older mode as the way out.
  return {QStringLiteral("kelm"), prefix + u"\"Kelmar\". V případě potíží zkuste nastavit režim \"Vantry\"",
          QStringLiteral("warning")};
}

QString ProgramFileName() { return AppConst::ProgramyRoot() + u"/Programy/VRX-Účtenky/VRX-Uctenky.exe"; }

} // namespace ReceiptsAppMode
