#pragma once
#include <QString>
#include <QStringList>

#include <optional>

// The command-line requests the program answers on standard output and then ends, before it
// touches a profile, settings or the display: "--help" (or "-h") and "--version".
namespace CommandLineInfo {

// The text to print for the first such request after the program path; none when the program
// is to start normally.
std::optional<QString> Answer(const QStringList &AArguments);

QString VersionText(); // "Tarvo 1.0.0", the version the build was configured with
QString HelpText(const QString &AProgramName);

} // namespace CommandLineInfo
