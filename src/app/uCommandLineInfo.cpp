/*
 * Answers the help and version requests from the argument list alone. Answer scans the arguments
 * and returns finished text built by HelpText or VersionText, or no value, and leaves the printing
 * and ending to its caller.
 */
#include "app/uCommandLineInfo.h"

#include "app/AppConst.h"

#include <QFileInfo>

namespace CommandLineInfo {

std::optional<QString> Answer(const QStringList &AArguments)
{
  // Index 0 is the program path, so it is never taken for a request. With an empty list the loop
  // does not run, which keeps first() below from being called without an entry.
  for (qsizetype i = 1; i < AArguments.size(); ++i) {
    const QString &arg = AArguments.at(i);
    if (arg == u"--help" || arg == u"-h") {
      const QString name = QFileInfo(AArguments.first()).fileName();
      return HelpText(name.isEmpty() ? QStringLiteral("tarvo") : name);
    }
    // VersionText carries no line end, so one is added here; HelpText brings its own.
    if (arg == u"--version")
      return VersionText() + u'\n';
  }
  return std::nullopt;
}

QString VersionText()
{
  const AppConst::TBuildVersion version = AppConst::BuildVersion();
  return QStringLiteral("%1 %2.%3.%4")
      .arg(QString::fromUtf16(AppConst::AppTitle))
      .arg(version.Major)
      .arg(version.Minor)
      .arg(version.Release);
}

QString HelpText(const QString &AProgramName)
{
  return QStringLiteral("Použití: %1 [BANK:<číslo>] [--url=<adresa>]\n"
                        "\n"
                        "Tarvo – webový prohlížeč pro stanice technické kontroly a měření emisí.\n"
                        "Každá banka má svůj profil a běží ve vlastním procesu; další spuštění pro\n"
                        "banku, která už běží, otevře v ní nové okno.\n"
                        "\n"
                        "  BANK:<číslo>     banka, pro kterou se okno otevře (bez volby banka 0)\n"
                        "  --url=<adresa>   otevře adresu místo úvodních stránek (také --url <adresa>)\n"
                        "  -h, --help       vypíše tuto nápovědu a skončí\n"
                        "  --version        vypíše verzi a skončí\n")
      .arg(AProgramName);
}

} // namespace CommandLineInfo
