#pragma once
#include <QImage>
#include <QString>

struct TPlugin;

// Reads a plugin's plugin-info JSON into its record: the description, the panel width, the
// capabilities and the icon, logging what it finds.
namespace PluginInfoParser {

// Throws TPluginError ("Invalid JSON", "Missing Plugin ID", "Missing Plugin Version", a missing
// or wrong "capabilities", a member that cannot be read as text). Reads the members in a fixed
// order, so on failure those before the bad one are filled. An icon that cannot be read leaves
// the plugin without one and is no failure.
void Parse(const QString &AText, TPlugin &APlugin);

// The icon of a plugin whose JSON brings none: the icon font's puzzle piece, black on
// transparent, 24 x 24 pixels.
QImage DefaultIcon();

} // namespace PluginInfoParser
