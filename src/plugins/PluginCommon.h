#pragma once
#include <tarvo_plugin.h>

#include <QString>

// The description of one plugin: an installed one (read from its plugin-info JSON) or one the
// maker's server offers (read from the server-info answer).
struct TPluginInfo {
  QString PluginID;         // "cz.dorvex." + name for installed plugins; compared ignoring case
  QString PluginName;
  QString DisplayName;
  QString ServerVersion;    // server entries only
  QString InstalledVersion;
  QString Author;
  QString Description;
  qint32 APIVersion = 0;
  QString LinkDescription;
  QString URLDownload;      // server entries only
  QString SHA256;           // server entries only: 64 lower-case hexadecimal digits
  bool IsInstalled = false; // server entries: a plugin with this identifier is loaded
  bool UpdateAvailable = false;
  bool HasSetupForm = false;
};

// What the plugins answered for a page (the host's copy of TPluginResponse, the observer script
// copied out of the plugin's memory).
struct TPluginPageResponse {
  bool ShowForm = false;
  bool SendSource = false;
  QString JSObserver;
};
