/*
 * Keeps the one settings record of the process, fills a record with its starting values and tests
 * addresses and document names against it. A record fresh from UserSetup holds just the
 * initialisers of its structs, so the two tests find no useful entries until SetDefaultSettings or
 * a load has filled it. The settings file and the default log file are both named after the
 * executable, so a renamed executable uses files of its own.
 */
#include "app/uSettingsRecord.h"

#include "app/uFolders.h"
#include "platform/uPlatform.h"

#include <QFileInfo>

TUserSetup &UserSetup()
{
  // Built on the first call; callers share it by reference, so a change made through one is seen
  // by all.
  static TUserSetup setup;
  return setup;
}

static QString ExecutableWithExtension(const QString &AExtension)
{
  // Only the last extension is cut: "app.v2.exe" gives "app.v2", and with ".setup" the name
  // "app.v2.setup".
  const QFileInfo exe(Platform::ExecutablePath());
  return exe.completeBaseName() + AExtension;
}

QString SettingsFileName()
{
  return Folders::Combine(Folders::RoamingDataFolder(), ExecutableWithExtension(QStringLiteral(".setup")));
}

void SetDefaultSettings(TUserSetup &ASetup)
{
  ASetup.IsAdmin = false;
  ASetup.IsAdminStored = false;
  ASetup.General.Searcher = QStringLiteral("google");
  ASetup.General.SearchUri = QStringLiteral("https://www.google.com/search?q=");
  ASetup.General.DefaultTLD = QStringLiteral(".cz");
  ASetup.General.PDFAction = paInternal;
  ASetup.General.StartPosition.Maximized = true;

  ASetup.Design.FontSize = 9;
  ASetup.Design.MenuItemHeight = 36;
  ASetup.Design.MenuMargins = 4;
  ASetup.Design.Cursor = crDefault;
  ASetup.Design.TitleBarVisible = false;
  ASetup.Design.ChromeTabWidth = false;
  ASetup.Design.StatusBarVisible = true;
  ASetup.Design.BookmarksBarVisible = true;
  ASetup.Design.GroupTaskbarButtons = true;
  ASetup.Design.UseBankColors = true;

  ASetup.Security.SavePassword = true;
  ASetup.Security.AutoFillPassword = true;
  ASetup.Security.BlockMixedContent = false;

  ASetup.StartupURLs.clear();
  ASetup.System.Protocol = {QStringLiteral("Protokol_CZ-"), QStringLiteral(".pdf")};
  ASetup.System.Recorder = {QStringLiteral("ZZ_CZ-"), QStringLiteral(".pdf")};
  // Add keeps what is already in the list, so a record filled before must be emptied first.
  ASetup.System.IgnoreCloseURL.Clear();
  ASetup.System.IgnoreCloseURL.Add(QStringLiteral("InspectionProtocolPrintPdf.aspx"));

  ASetup.Log.UseLog = false;
  const QFileInfo exe(Platform::ExecutablePath());
  ASetup.Log.FileName = Folders::Combine(exe.absolutePath(), exe.completeBaseName() + u".log");

  const TURLTextStyle black{RGBColor(0, 0, 0), 0};
  const TURLTextStyle grey77{RGBColor(0x77, 0x77, 0x77), 0};
  const TURLTextStyle grey66{RGBColor(0x66, 0x66, 0x66), 0};
  const TURLTextStyle grey80{RGBColor(0x80, 0x80, 0x80), 0};
  const TURLTextStyle redBold{RGBColor(0xFF, 0, 0), fsBold};
  TURLSecurityStyles &styles = ASetup.URLSecurityStyles;
  // The three parts stand in the order protocol, domain, path.
  styles.Secure = {grey77, black, grey66};
  styles.Insecure = {grey77, {RGBColor(0xC0, 0, 0), 0}, grey66};
  styles.MixedContent = {black, {RGBColor(0x80, 0x80, 0), 0}, black};
  styles.InsecureForm = {black, redBold, black};
  styles.CertError = {black, redBold, black};
  styles.Unknown = {grey80, grey80, grey80};
}

bool IsIgnoredCloseURL(const TUserSetup &ASetup, const QString &AURL)
{
  // Cutting at "?" and then at "#" handles either order: "p#a?b" becomes "p#a", then "p". An entry
  // found only in the query does not count.
  QString url = AURL;
  if (const qsizetype query = url.indexOf(u'?'); query >= 0)
    url.truncate(query);
  if (const qsizetype fragment = url.indexOf(u'#'); fragment >= 0)
    url.truncate(fragment);
  // An empty entry is skipped because every address contains the empty string.
  for (const QString &entry : ASetup.System.IgnoreCloseURL.Items())
    if (!entry.isEmpty() && url.contains(entry, Qt::CaseSensitive))
      return true;
  return false;
}

bool IsISTPDocumentName(const TUserSetup &ASetup, const QString &AFileName)
{
  // Both ends must fit the same kind. With the defaults "protokol_cz-12.PDF" fits Protocol, while
  // "Protokol_CZ-12.txt" fits neither.
  const auto matches = [&AFileName](const TFileNameSetup &AKind) {
    return AFileName.startsWith(AKind.Name, Qt::CaseInsensitive) && AFileName.endsWith(AKind.Ext, Qt::CaseInsensitive);
  };
  return matches(ASetup.System.Protocol) || matches(ASetup.System.Recorder);
}
