#pragma once
#include <QList>
#include <QString>

// One plugin the server offers; Package is the package file's path in the content folder.
struct TOfferedPlugin {
  QString PluginID;
  QString PluginName;
  QString DisplayName;
  QString Author;
  QString Description;
  QString Version;
  QString Package;
};

// A known fault of the web runtime, shown on the runtime-errors page. Runtime is a version
// prefix ("102.0."); empty means every version.
struct TRuntimeError {
  QString Runtime;
  QString Title;
  QString Description;
  QString Solution;
};

// The server's configuration file (JSON), read anew for every request so edits apply at once.
class TMakerConfig {
public:
  // False with AError set when the file is missing or not a valid configuration.
  bool Load(const QString &AFileName, QString &AError);

  QString CurrentVersion;
  QList<TRuntimeError> RuntimeErrors;
  // Without a "plugins" member the server-info answer carries none either.
  bool HasPlugins = false;
  QList<TOfferedPlugin> Plugins;

  // The known faults that concern the given runtime version.
  QList<TRuntimeError> RuntimeErrorsFor(const QString &ARuntimeVersion) const;
};
