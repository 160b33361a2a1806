#pragma once
#include "app/uSettingsRecord.h"

#include <initializer_list>
#include <vector>

// The settings file, element by element, in the order it is written. Each field of the record is
// named here once, with the element and attributes that hold it and the comments written before
// it. The reader and the writer walk this one description, each with a visitor of its own: the
// reader's gets a TUserSetup to fill, the writer's a const one to write.
//
// What a visitor offers, each call with the element's name and the comments before it:
//   Root(name, comments, version attribute, version, body)  the document element
//   Section(name, comments, body)               an element holding further fields
//   Text(name, comments, text)                  element text, trimmed when read
//   Bool(name, comments, flag)                  element text "1" or "0"
//   OptionalBool(name, comments, flag, stored)  the same, only when the file has it: read, it sets
//                                               stored; written only when stored is set
//   Choice(name, comments, value, words)        element text, one of the words, letter case
//                                               ignored; any other text gives the first word's value
//   PositiveInts(name, comments, attributes)    integer attributes; a value below 1 is not taken
//   AllAttributes(name, comments, attributes)   text attributes, taken only when all are there
//   StartPosition(name, comments, position)     the window's place; the writer writes where the
//                                               window is at the moment of saving instead
//   FileName(name, comments, file name)         attributes "name" and "ext"
//   URLs(name, comments, list, rule)            one element with the attribute "url" per entry
//   AppLog(name, comments, log)                 attributes "usingLog" and, with the log on, "name"
//   Styles(name, comments, styles)              the address styles (StoredStyles)

using TSettingsComments = std::initializer_list<const char16_t *>;

template <typename T> struct TSettingsWord {
  T Value;
  const char16_t *Word;
};

inline constexpr TSettingsWord<TPDFAction> PDFActionWords[] = {
    {paInternal, u"INTERNAL"}, {paExternal, u"EXTERNAL"}, {paDownload, u"DOWNLOAD"}};
inline constexpr TSettingsWord<TCursorKind> CursorWords[] = {{crDefault, u"DEFAULT"}, {crHandPoint, u"HANDPOINT"}};

// How the entries of a URL list are read back.
enum class TURLListRule {
  ulTrimmed, // the element name in any letter case; the address trimmed, empty ones left out
  ulAsWritten // the exact element name; the address as written, even empty
};

// The attributes of the kinds above whose attributes are always the same.
namespace SettingsAttribute {
inline constexpr const char16_t *URL = u"url";
inline constexpr const char16_t *Name = u"name";
inline constexpr const char16_t *Ext = u"ext";
inline constexpr const char16_t *UsingLog = u"usingLog";
inline constexpr const char16_t *Maximized = u"maximized";
inline constexpr const char16_t *Left = u"left";
inline constexpr const char16_t *Top = u"top";
inline constexpr const char16_t *Width = u"width";
inline constexpr const char16_t *Height = u"height";
inline constexpr const char16_t *Color = u"color";
inline constexpr const char16_t *Style = u"style";
} // namespace SettingsAttribute

// Which part styles the file holds, and whether it holds their font style too.
struct TStoredPart {
  TURLTextStyle TURLSecurityStyle::*Part;
  const char16_t *Element;
  bool WithStyle;
};
struct TStoredState {
  TURLSecurityStyle TURLSecurityStyles::*State;
  const char16_t *Element;
  std::vector<TStoredPart> Parts;
};
const std::vector<TStoredState> &StoredStyles();

template <typename TVisitor, typename TSetup> void VisitSettingsFields(TVisitor &V, TSetup &S)
{
  V.Root(u"Tarvo", {u"==========================", u" Nastavení aplikace Tarvo ", u"=========================="},
         u"configVersion", 2, [&]() {
    V.OptionalBool(u"isAdmin", {}, S.IsAdmin, S.IsAdminStored);
    V.Section(u"general", {u"=====================", u" 🧩 GENERAL (Obecné) ", u"====================="}, [&]() {
      V.AllAttributes(u"webSearch",
                      {u" \"webSearch\" - vybraný vyhledávač ", u" searcher  - název vyhledávače    ",
                       u" searchURL - URL pro vyhledání    "},
                      {{u"searcher", &S.General.Searcher}, {u"searchURL", &S.General.SearchUri}});
      V.Text(u"defaultTLD",
             {u" \"defaultTLD\" - doplnění koncovky domény (.cz/.com) ",
              u" Používá se při stisku Ctrl+Enter (viz nápověda)    "},
             S.General.DefaultTLD);
      V.Choice(u"pdfAction",
               {u" \"pdfAction\" - činnost po stažení souboru PDF ", u" INTERNAL - zobrazí se v prohlížeči Tarvo     ",
                u" EXTERNAL - zobrazí se v aplikaci Windows     ", u" DOWNLOAD - soubor se po stažení nezobrazí    "},
               S.General.PDFAction, PDFActionWords);
      V.StartPosition(u"startPosition",
                      {u" \"startPosition\" - zobrazení aplikace po spuštění            ",
                       u" \"maximized\"     - 1 = zobrazení na celé obrazovce (výchozí) ",
                       u"                 - 0 = zobrazení podle pozice při zavření:   ",
                       u" top, left       - souřadnice umístění levého horního okraje ",
                       u" width, height   - šířka a výška okna aplikace               "},
                      S.General.StartPosition);
    });

    V.Section(u"design", {u"====================", u" 🎨 DESIGN (Vzhled) ", u"===================="}, [&]() {
      V.PositiveInts(u"font", {u" \"font\" - písmo ikon tlačítek a menu ", u" size - velikost použitého písma     "},
                     {{u"size", &S.Design.FontSize}});
      V.PositiveInts(u"menuItem",
                     {u" \"menuItem\" - výška a odsazení položek menu ", u" height  - výška položky menu               ",
                      u" margins - odstup mezi položkami menu       "},
                     {{u"height", &S.Design.MenuItemHeight}, {u"margins", &S.Design.MenuMargins}});
      V.Choice(u"cursor",
               {u" \"cursor\" - vzhled kurzoru pro tlačítka a menu ", u" DEFAULT - kurzor ve formě šipky               ",
                u" HANDPOINT - kurzor ve formě prstu             "},
               S.Design.Cursor, CursorWords);
      V.Bool(u"titleBar",
             {u" \"titleBar\" - titulkový pruh aplikace ", u" 0 - titulkový pruh NENÍ zobrazen     ",
              u" 1 - aplikace má titulkový pruh       "},
             S.Design.TitleBarVisible);
      V.Bool(u"chromeTabWidth",
             {u" \"chromeTabWidth\" - šířka záložky        ", u" 0 - všechny záložky mají stejnou šířku  ",
              u" 1 - šířka záložky podle nadpisu stránky "},
             S.Design.ChromeTabWidth);
      V.Bool(u"statusBar",
             {u" \"statusBar\" - zobrazení stavového řádku aplikace ", u" 0 - stavový řádek NENÍ zobrazen ",
              u" 1 - aplikace má stavový řádek "},
             S.Design.StatusBarVisible);
      V.Bool(u"bookmarksBar",
             {u" \"bookmarksBar\" - zobrazení oblíbených záložek ", u" 0 - lišta oblíbených záložek NENÍ zobrazena   ",
              u" 1 - lišta oblíbených záložek JE zobrazena     "},
             S.Design.BookmarksBarVisible);
      V.Bool(u"groupTaskBarButtons",
             {u" \"groupTaskBarButtons\" - seskupování ikon na liště              ",
              u" 0 - prohlížeče s Bank0 / Bank1 mají samostatné ikony na liště  ",
              u" 1 - prohlížeče bez rozlišení jsou ve společné skupině na liště "},
             S.Design.GroupTaskbarButtons);
      V.Bool(u"useBankColor",
             {u" \"useBankColor\" - ikona známky STK/SMEzobrazení stavového řádku aplikace ",
              u" 0 - prohlížeče používají společnou ikonu Tarvo                          ",
              u" 1 - při otevření stránky ISTP je ikona ve formě známky STK/SME          "},
             S.Design.UseBankColors);
    });

    V.Section(u"security", {u"===========================", u" 🔐 SECURITY (Zabezpečení) ", u"==========================="},
              [&]() {
      V.Bool(u"savePassword",
             {u" \"savePassword\" - povolení uložení nových hesel ", u" 0 - hesla nejsou ukládána ",
              u" 1 - hesla jsou šifrována a uložena "},
             S.Security.SavePassword);
      V.Bool(u"autoFillPassword",
             {u" \"autoFillPassword\" - automatické vyplnění uložených hesel a klíčů ",
              u" 0 - pole hesel nejsou vyplňována ", u" 1 - pole hesel jsou automaticky vyplněna "},
             S.Security.AutoFillPassword);
      V.Bool(u"blockMixedContent",
             {u" \"blockMixedContent\" - blokování smíšeného obsahu stránky    ",
              u" 0 - povolí načtení HTTP prvků na HTTPS stránkách            ",
              u" 1 - zablokuje nezabezpečený (HTTP) obsah na HTTPS stránkách ",
              u" ⚠️ Smíšený obsah může představovat bezpečnostní riziko! ⚠️ "},
             S.Security.BlockMixedContent);
    });

    V.Section(u"startup", {u"==========================", u" 🚀 STARTUP (Po spuštění) ", u"=========================="},
              [&]() {
      V.URLs(u"startPage", {u" \"startPage\" - seznam stránek po spuštění ", u" url - adresa vebové stránky              "},
             S.StartupURLs, TURLListRule::ulTrimmed);
    });

    V.Section(u"system",
              {u"===============================", u" 🧪 SYSTEM (Systémové/Interní) ",
               u"                               ", u"     ⚠️  UPOZORNĚNÍ   ⚠️      ",
               u"     --------------------      ", u"   Systémovou část neměňte !!  ",
               u" V případě chybného nastavení  ", u" může dojít k nesprávnému nebo ",
               u" nežádoucímu chování aplikace! ", u"                               ",
               u"==============================="},
              [&]() {
      V.FileName(u"protocol",
                 {u" \"protocol\" - jméno souboru protokolu ISTP ", u" name - začátek názvu souboru protokolu    ",
                  u" ext  - přípona souboru protokolu          "},
                 S.System.Protocol);
      V.FileName(u"recorder",
                 {u" \"recorder\" - jméno souboru záznamníku závad ISTP ",
                  u" name - začátek názvu souboru záznamníku závad    ",
                  u" ext  - přípona souboru záznamníku závad          "},
                 S.System.Recorder);
      V.URLs(u"ignoreURL", {u" \"ignoreURL\" - seznam URL, ignorující zavření okna "}, S.System.IgnoreCloseURL,
             TURLListRule::ulAsWritten);
    });

    V.Section(u"logging", {u"=======================", u" 📝 LOGGING (Logování) ", u"======================="}, [&]() {
      V.AppLog(u"appLog",
               {u" \"usingLog\" - logování činnosti aplikace ", u" 0 - log se nevytváří                    ",
                u" 1 - log činnosti se ukládá              ", u" \"name\" - název souboru logu aplikace    "},
               S.Log);
    });

    V.Section(u"securityVisuals",
              {u"=================================", u" 🌐 SECURITY VISUALS (Styly URL) ",
               u"================================="},
              [&]() {
      V.Styles(u"visuals",
               {u" \"visuals\" - barevné rozlišení adresního řádku ", u" Sekce podle zabezpečení:                      ",
                u" - Secure        - HTTP OK                     ", u" - Insecure      - HTTP                        ",
                u" - MixedContent  - HTTPS + HTTP prvky          ", u" - Insecure form - ⚠ HTTP formulář            ",
                u" - SertError     - chyba certifikátu           ", u" - Unknown       - interní stránky             ",
                u" Rozdělení adresního řádku:                    ", u" - Protocol - typ protokolu (http / https)     ",
                u" - Domain   - doména (adresa.cz / adresa.info) ", u" - Path     - cesta k zobrazované stránce      ",
                u" Ukládané hodnoty:                             ", u" \"color\" - barva písma vybrané části           ",
                u" \"style\" - typ písma (normální / tučné)        "},
               S.URLSecurityStyles);
    });
  });
}
