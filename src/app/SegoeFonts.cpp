/*
 * Finds out which icon font this machine can show and remembers its family name together with the
 * code point of its warning sign, which differs between the fonts. CheckIconFont has to run before
 * the getters are of use: until then the family name is empty.
 */
#include "app/SegoeFonts.h"

#include "app/uFolders.h"
#include "platform/uPlatform.h"

namespace IconFont {

namespace {
QString GFontName;
char16_t GWarning = Glyph::WarningMDL2;
} // namespace

bool CheckIconFont(const QString &AFontFolder)
{
  const QString fluent = QString::fromUtf16(FluentFamily);
  const QString mdl2 = QString::fromUtf16(MDL2Family);
  if (Platform::FontFamilyInstalled(fluent)) {
    GFontName = fluent;
    GWarning = Glyph::WarningFluent;
    return true;
  }
  if (Platform::FontFamilyInstalled(mdl2)) {
    GFontName = mdl2;
    GWarning = Glyph::WarningMDL2;
    return true;
  }
  // The font file is tried only when both system families are absent; the first family name it
  // yields becomes the font name, and an empty list leads to the error box.
  const QStringList added =
      Platform::AddPrivateFont(Folders::Combine(AFontFolder, QString::fromUtf16(PrivateFontFile)));
  if (!added.isEmpty()) {
    GFontName = added.first();
    GWarning = Glyph::WarningMDL2; // our font follows the MDL2 character set
    return true;
  }
  GFontName.clear();
  Platform::ShowErrorMessage(QStringLiteral("Tarvo"),
                             QStringLiteral("Chybí systémový font nutný pro běh aplikace\r\n"
                                            "Segoe Fluent Icons / Segoe MDL2 Assets.\r\n"
                                            "Aplikace bude ukončena."));
  return false;
}

QString IconFontName() { return GFontName; }
char16_t WarningGlyph() { return GWarning; }
QString GlyphText(char16_t ACodePoint) { return QString(QChar(ACodePoint)); }

} // namespace IconFont
