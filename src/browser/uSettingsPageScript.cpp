/*
 * Turns the program's settings, version data and plugin lists into JavaScript text for the
 * settings page; nothing is run here, the caller gets a string. FillScript gathers the lines in
 * order, and the helpers above it build the pieces: Literal and ArrayLiteral make the values,
 * Call, SetValue and CheckRadio make statements from them, and Guarded puts a statement in its own
 * try block. PluginListLines is the exception, since its lines come back bare and FillScript
 * guards them. The one thing changed on the way is the menu font size in the setup record.
 */
#include "browser/uSettingsPageScript.h"

#include "app/uAppSettings.h"
#include "browser/uScriptText.h"
#include "server/WebVersion.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace SettingsPageScript {

namespace {

QString Bool(bool AValue) { return AValue ? QStringLiteral("true") : QStringLiteral("false"); }

// AArgument is pasted in as it stands, so it must already be script text: a result of Literal,
// ArrayLiteral or Bool, or a bare number. Call("setLogAppSwitch", "true") gives
// try{setLogAppSwitch(true);}catch(e){}.
QString Call(const char *AFunction, const QString &AArgument)
{
  return Guarded(QString::fromLatin1(AFunction) + u'(' + AArgument + u");");
}

QString SetValue(const char *AElement, const QString &AValue)
{
  return Guarded(u"document.getElementById(" + Literal(QString::fromLatin1(AElement)) + u").value = " +
                 Literal(AValue) + u';');
}

QString PDFActionValue(TPDFAction AAction)
{
  // The default branch also takes values without a case of their own, so the radio group gets a
  // choice whatever the record holds.
  switch (AAction) {
  case paExternal:
    return QStringLiteral("external");
  case paDownload:
    return QStringLiteral("download");
  default:
    return QStringLiteral("internal");
  }
}

} // namespace

QString Literal(const QString &AText)
{
  // A JSON string is a script string: quotes, backslashes and control characters escaped.
  const QByteArray array = QJsonDocument(QJsonArray{AText}).toJson(QJsonDocument::Compact);
  // A text can't be relied on to stand alone in a QJsonDocument, so it travels in an array and the
  // brackets are cut off: ["a"] is 5 bytes, and the 3 from index 1 are "a" with its quotes.
  QString text = QString::fromUtf8(array.mid(1, array.size() - 2));
  // Older script engines end a string at these two.
  text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
  text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
  return text;
}

// An empty list gives [], so the page's function is still called and receives an empty array.
QString ArrayLiteral(const QStringList &AItems)
{
  QStringList literals;
  for (const QString &item : AItems)
    literals << Literal(item);
  return u'[' + literals.join(u',') + u']';
}

// The catch covers errors at run time only. A statement that doesn't parse stops the entire
// script, so what is passed in must be well-formed.
QString Guarded(const QString &AStatement) { return u"try{" + AStatement + u"}catch(e){}"; }

// AName goes unescaped into a selector inside a single-quoted string, so it has to be a plain name
// such as gen_cursor. If no button has the value, querySelector gives null, the assignment throws
// and the group stays as it was.
QString CheckRadio(const QString &AName, const QString &AValue)
{
  return Guarded(u"document.querySelector('input[name=\"" + AName + u"\"][value=\"' + CSS.escape(" +
                 Literal(AValue) + u") + '\"]').checked = true;");
}

QStringList PluginListLines(const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable)
{
  // The argument order is a contract with the page's functions: name, display name, author,
  // version, description, then an unquoted flag. The flag means "has a setup form" for
  // addExtension2 and "is installed" for addAvailablePlugin.
  auto line = [](const char *AFunction, const TPluginInfo &APlugin, const QString &AVersion, bool AFlag) -> QString {
    QStringList texts;
    for (const QString &text : {APlugin.PluginName, APlugin.DisplayName, APlugin.Author, AVersion, APlugin.Description})
      texts << u'"' + ScriptText::Escape(text) + u'"';
    return QString::fromLatin1(AFunction) + u'(' + texts.join(QStringLiteral(", ")) + u", " +
           (AFlag ? QStringLiteral("true") : QStringLiteral("false")) + u");";
  };
  QStringList lines;
  for (const TPluginInfo &plugin : AInstalled)
    lines << line("addExtension2", plugin, plugin.InstalledVersion, plugin.HasSetupForm);
  for (const TPluginInfo &plugin : AAvailable)
    if (!plugin.IsInstalled || plugin.UpdateAvailable)
      lines << line("addAvailablePlugin", plugin, plugin.ServerVersion, plugin.IsInstalled);
  return lines;
}

QString SelectSectionLine(const QString &ASection) { return Call("selectSection", Literal(ASection)); }

QString FillScript(TUserSetup &ASetup, const TAppVersion &AVersion, TLaunchMode AMode,
                   const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable)
{
  QStringList lines;
  lines << CheckRadio(QStringLiteral("pdf_action"), PDFActionValue(ASetup.General.PDFAction));
  lines << Call("setStartupUrls", ArrayLiteral(ASetup.StartupURLs));
  lines << CheckRadio(QStringLiteral("gen_searcher"), ASetup.General.Searcher);

  TDesignSetup &design = ASetup.Design;
  // Must come before the size is turned into a radio value. 8 and 12 pass, while 14 becomes 9 in
  // the caller's record too.
  if (design.FontSize < 8 || design.FontSize > 12)
    design.FontSize = 9;
  lines << CheckRadio(QStringLiteral("gen_menuSize"), QString::number(design.FontSize));
  lines << CheckRadio(QStringLiteral("gen_cursor"),
                      design.Cursor == crHandPoint ? QStringLiteral("handpoint") : QStringLiteral("default"));
  lines << Call("setWindowGroupingSwitch", Bool(design.GroupTaskbarButtons));
  lines << Call("setKnIconsSwitch", Bool(design.UseBankColors));

  lines << Call("setSavePasswordSwitch", Bool(ASetup.Security.SavePassword));
  lines << Call("setAutoFillPasswordSwitch", Bool(ASetup.Security.AutoFillPassword));

  lines << SetValue("domainTLD", ASetup.General.DefaultTLD);
  // This switch takes a number instead of true or false: 0 when mixed content is blocked, -1 when
  // it isn't.
  lines << Call("setMixedContentSwitch", ASetup.Security.BlockMixedContent ? QStringLiteral("0") : QStringLiteral("-1"));
  lines << Call("setLogAppSwitch", Bool(ASetup.Log.UseLog));
  lines << CheckRadio(QStringLiteral("gen_formName"), AppParams::LaunchModeName(AMode));
  lines << SetValue("protocolName", ASetup.System.Protocol.Name);
  lines << SetValue("protocolExt", ASetup.System.Protocol.Ext);
  lines << SetValue("zaznamnikName", ASetup.System.Recorder.Name);
  lines << SetValue("zaznamnikExt", ASetup.System.Recorder.Ext);
  lines << Call("setIgnoreUrls", ArrayLiteral(ASetup.System.IgnoreCloseURL.Items()));

  lines << Call("showIsNewVerAvailable", Bool(AVersion.IsNewVersion));
  // A pre-release build that is also a debug build is shown as a preview only; showIsDebugVersion
  // isn't called for it.
  if (AVersion.PreRelease)
    lines << Call("showIsPreviewVersion", Bool(true));
  else
    lines << Call("showIsDebugVersion", Bool(AVersion.DebugBuild));
  lines << Call("setAppVersion", Literal(AVersion.VersionApp));
  lines << Call("setChromiumVersion", Literal(AVersion.ChromiumVer));
  if (AVersion.IsNewVersion)
    lines << Call("setDownloadVersion", Literal(AVersion.VersionOnWeb));
  lines << Guarded(u"var el=document.getElementById(\"ipAddress\");if(el) el.textContent=" + Literal(AVersion.IPAddress) +
                   u';');

  // Guarded one by one, so a plugin whose line fails doesn't keep the following ones off the page.
  for (const QString &line : PluginListLines(AInstalled, AAvailable))
    lines << Guarded(line);
  return lines.join(u'\n');
}

} // namespace SettingsPageScript
