#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>

// Copies of the tests' plugin (plugins/testdouble) under a plugins folder, each with its own
// configuration, and what the copies wrote to their shared record file.
class TTestPlugins {
public:
  enum TBuild { tbFull, tbCoreOnly, tbNoExports };

  // APluginsFolder is made when missing; the record file goes next to it. Sets
  // TARVO_TEST_PLUGIN_OUT for this process (and the programs it starts).
  explicit TTestPlugins(const QString &APluginsFolder);

  QString PluginsFolder() const { return FPluginsFolder; }
  QString RecordFile() const { return FRecordFile; }

  // The plugin at APluginsFolder/ARelativePath (folders made, all private to their owner) with
  // AConfig as its configuration; returns the file's path.
  QString Install(const QString &ARelativePath, const QJsonObject &AConfig = {}, TBuild ABuild = tbFull) const;
  // Plugin-info JSON of a plugin that loads, with the members of AChanges replaced (a null
  // value removes the member).
  static QJsonObject Info(const QJsonObject &AChanges = {});

  // Every record so far, in the order written.
  QList<QJsonObject> Records() const;
  // The records of one call ("CreatePlugin", "EvaluatePage"...), of the copy at AFile when given.
  QList<QJsonObject> Calls(const QString &ACall, const QString &AFile = QString()) const;

  // The built plugin of a kind.
  static QString BuiltPlugin(TBuild ABuild);

private:
  QString FPluginsFolder;
  QString FRecordFile;
};
