#pragma once
#include "app/uAppParams.h"
#include "plugins/PluginCommon.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TAppVersion;
struct TUserSetup;

// The script that fills the settings page from the program's state. Every value goes in as a
// script string literal (and through CSS.escape where it selects a control), so no value can end
// its string and become script; every line is guarded, so a control the page lacks leaves the
// others filled.
namespace SettingsPageScript {

// AText as a script string literal, quotes included.
QString Literal(const QString &AText);
// AItems as a script array of string literals.
QString ArrayLiteral(const QStringList &AItems);
// AStatement wrapped so that a failure stops it alone.
QString Guarded(const QString &AStatement);
// Checks the radio button of the group AName whose value is AValue.
QString CheckRadio(const QString &AName, const QString &AValue);

// The whole filling, one guarded line each. A menu font size outside 8 to 12 is first set to 9 in
// ASetup.
QString FillScript(TUserSetup &ASetup, const TAppVersion &AVersion, TLaunchMode AMode,
                   const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable);
// The page's lines for the installed plugins, then for the offered ones that are not installed or
// have an update, one line each (texts escaped as ScriptText::Escape does).
QStringList PluginListLines(const QList<TPluginInfo> &AInstalled, const QList<TPluginInfo> &AAvailable);
// The line that shows a section of the page.
QString SelectSectionLine(const QString &ASection);

} // namespace SettingsPageScript
