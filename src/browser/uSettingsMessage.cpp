/*
 * Turns the settings page's JSON message into changes of the user's settings record.
 * TMessageReader fetches each member by name and supplies a default for a missing one, so Apply
 * overwrites its fields even when the message is incomplete. What the caller must act on beyond
 * the record, a change of the password switches and the requested launch mode, comes back in the
 * result. Nothing is written to disk here.
 */
#include "browser/uSettingsMessage.h"

#include "app/uAppSettings.h"
#include "browser/uBrowserFrame.h"

#include <QJsonArray>

namespace {

// The members as the page sends them; a missing one gives the default.
class TMessageReader {
public:
  explicit TMessageReader(const QJsonObject &AMessage) : FMessage(AMessage) {}

  QString Text(const char *AName, const QString &ADefault = QString()) const
  {
    const QString name = QString::fromLatin1(AName);
    return FMessage.contains(name) ? TBrowserFrame::JsonMemberText(FMessage, name) : ADefault;
  }

  bool Boolean(const char *AName, bool ADefault) const
  {
    const QString name = QString::fromLatin1(AName);
    if (!FMessage.contains(name))
      return ADefault;
    // A member that is present but is not "true" in any letter case counts as false, not as the
    // default.
    return TBrowserFrame::JsonMemberText(FMessage, name).compare(u"true", Qt::CaseInsensitive) == 0;
  }

  int Integer(const char *AName, int ADefault) const
  {
    bool ok = false;
    // A missing member reads as empty text, which toInt rejects, so the default covers both absent
    // and non-numeric values.
    const int value = Text(AName).toInt(&ok, 10);
    return ok ? value : ADefault;
  }

  QStringList List(const char *AName) const
  {
    QStringList items;
    const QJsonValue value = FMessage.value(QString::fromLatin1(AName));
    // A missing member or a single value that is not an array gives an empty list.
    if (!value.isArray())
      return items;
    for (const QJsonValue item : value.toArray())
      items << TBrowserFrame::JsonValueText(item);
    return items;
  }

private:
  // Held by reference, so the message must outlive the reader.
  const QJsonObject &FMessage;
};

TPDFAction PDFAction(const QString &AText)
{
  const QString action = AText.toUpper();
  if (action == u"EXTERNAL")
    return paExternal;
  if (action == u"DOWNLOAD")
    return paDownload;
  return paInternal;
}

} // namespace

int TSettingsMessage::MenuItemHeight(int AFontSize)
{
  // Two pixels per font step: 8 gives 32, 9 gives 34, 12 gives 40. Zero means a size outside 8 to
  // 12, for which the caller keeps the old height.
  return AFontSize >= 8 && AFontSize <= 12 ? 32 + (AFontSize - 8) * 2 : 0;
}

TSettingsMessage TSettingsMessage::Apply(const QJsonObject &AMessage, TUserSetup &ASetup)
{
  const TMessageReader reader(AMessage);
  TUserSetup defaults;
  SetDefaultSettings(defaults);

  ASetup.General.PDFAction = PDFAction(reader.Text("pdf_action", QStringLiteral("INTERNAL")));
  ASetup.StartupURLs = reader.List("startupUrls");
  ASetup.General.Searcher = reader.Text("gen_searcher", QStringLiteral("google"));
  ASetup.General.SearchUri = reader.Text("gen_searcher_url", defaults.General.SearchUri);
  ASetup.Design.FontSize = reader.Integer("gen_menuSize", 9);
  if (const int height = MenuItemHeight(ASetup.Design.FontSize); height > 0)
    ASetup.Design.MenuItemHeight = height;
  ASetup.Design.GroupTaskbarButtons = reader.Boolean("win_grouping", true);
  ASetup.Design.UseBankColors = reader.Boolean("kn_icons", false);

  TSettingsMessage result;
  // A copy taken before the two switches are overwritten; comparing with it afterwards tells
  // whether either one really changed.
  const TSecuritySetup before = ASetup.Security;
  ASetup.Security.SavePassword = reader.Boolean("sec_savePassword", true);
  ASetup.Security.AutoFillPassword = reader.Boolean("sec_autoFillPassword", true);
  result.FPasswordsChanged = before.SavePassword != ASetup.Security.SavePassword ||
                             before.AutoFillPassword != ASetup.Security.AutoFillPassword;

  ASetup.General.DefaultTLD = reader.Text("domain_tld", QStringLiteral(".cz"));
  // The page's switch allows mixed content while the record blocks it, hence the negation; a
  // missing member means blocking.
  ASetup.Security.BlockMixedContent = !reader.Boolean("mixed_content", false);
  ASetup.Log.UseLog = reader.Boolean("log_aplikace", false);
  result.FFormName = reader.Text("gen_formName").toLower();
  ASetup.System.Protocol = {reader.Text("istp_protocol_name"), reader.Text("istp_protocol_ext")};
  ASetup.System.Recorder = {reader.Text("istp_zaznamnik_name"), reader.Text("istp_zaznamnik_ext")};
  // Cleared first because the message carries the whole list: addresses removed in the page must
  // not survive, and a missing "ignoreUrls" empties it.
  ASetup.System.IgnoreCloseURL.Clear();
  for (const QString &url : reader.List("ignoreUrls"))
    ASetup.System.IgnoreCloseURL.Add(url);
  return result;
}
