/*
 * Installs copies of a built test plugin, with JSON configurations beside them, and reads back
 * what they recorded. The constructor puts the record file's path into the environment, so the
 * object has to exist before a program that loads the plugins is started. The copies share that
 * file, one JSON object to a line; Records reads it afresh on each call and Calls filters the
 * result.
 */
#include "support/TestPlugins.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr QFile::Permissions OwnerOnlyWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther;

} // namespace

// FRecordFile is derived from FPluginsFolder, so the members have to stay declared in that order.
// For /t/data/plugins it is /t/data/plugin-records.jsonl.
TTestPlugins::TTestPlugins(const QString &APluginsFolder)
    : FPluginsFolder(QDir::cleanPath(APluginsFolder)),
      FRecordFile(QFileInfo(FPluginsFolder).absolutePath() + u"/plugin-records.jsonl")
{
  QDir().mkpath(FPluginsFolder);
  // The program trusts plugins only along folders nobody else may write, from the program-data
  // folder down: made so whatever the umask the tests run under.
  const QString programData = QDir::cleanPath(qEnvironmentVariable("TARVO_PROGRAMDATA"));
  // TARVO_PROGRAMDATA has to be set by now. The slash keeps /t/data2/plugins from passing as a
  // folder inside /t/data.
  const bool inside = !programData.isEmpty() && FPluginsFolder.startsWith(programData + u'/');
  // Climbs from the plugins folder to the program-data folder, that one included: for
  // /t/data/x/plugins it sets plugins, x and data, and stops at /t, whose path is shorter.
  for (QString folder = FPluginsFolder; inside && folder.size() >= programData.size();
       folder = QFileInfo(folder).path())
    QFile::setPermissions(folder, OwnerOnlyWrite);
  // Needed for a plugins folder outside the program data, where the loop does nothing.
  QFile::setPermissions(FPluginsFolder, OwnerOnlyWrite);
  qputenv("TARVO_TEST_PLUGIN_OUT", QFile::encodeName(FRecordFile));
}

QString TTestPlugins::BuiltPlugin(TBuild ABuild)
{
  // Indexed by TBuild, so the names have to keep the order of its values.
  static const char *const names[] = {"tarvo-test.plugin", "tarvo-test-core.plugin", "tarvo-test-none.plugin"};
  return QStringLiteral(TARVO_BINARY_DIR "/plugins/") + QString::fromLatin1(names[ABuild]);
}

QString TTestPlugins::Install(const QString &ARelativePath, const QJsonObject &AConfig, TBuild ABuild) const
{
  const QString target = FPluginsFolder + u'/' + ARelativePath;
  // Each folder of the way down is made private to its owner, as an installation leaves it.
  QString folder = QFileInfo(target).absolutePath();
  QDir().mkpath(folder);
  // Stops below the plugins folder, which the constructor has already set; a plugin placed
  // directly in it needs no round.
  while (folder.size() > FPluginsFolder.size()) {
    QFile::setPermissions(folder, OwnerOnlyWrite);
    folder = QFileInfo(folder).absolutePath();
  }
  // QFile::copy does not overwrite, so an earlier copy has to go first.
  QFile::remove(target);
  QFile::copy(BuiltPlugin(ABuild), target);
  // The copy takes over the built file's permissions, which may let the group write.
  QFile::setPermissions(target, OwnerOnlyWrite);
  if (!AConfig.isEmpty())
    WriteFileBytes(target + u".json", QJsonDocument(AConfig).toJson());
  return target;
}

QJsonObject TTestPlugins::Info(const QJsonObject &AChanges)
{
  QJsonObject info{{QStringLiteral("id"), QStringLiteral("cz.dorvex.test")},
                   {QStringLiteral("name"), QStringLiteral("Test")},
                   {QStringLiteral("version"), QStringLiteral("1.0.0")},
                   {QStringLiteral("apiVersion"), 1},
                   {QStringLiteral("capabilities"), QJsonArray{QStringLiteral("PLUGIN_CAP_DOWNLOAD_FILE"),
                                                               QStringLiteral("PLUGIN_CAP_SETUP_FORM")}}};
  // A change replaces the whole member: a new capabilities list is not merged with the default
  // one.
  for (auto change = AChanges.begin(); change != AChanges.end(); ++change) {
    if (change.value().isNull())
      info.remove(change.key());
    else
      info.insert(change.key(), change.value());
  }
  return info;
}

QList<QJsonObject> TTestPlugins::Records() const
{
  QList<QJsonObject> records;
  // A missing file gives no records, and the empty piece after the last line feed is skipped. A
  // line that is not a JSON object still counts, as an empty object.
  for (const QByteArray &line : ReadFileBytes(FRecordFile).split('\n'))
    if (!line.isEmpty())
      records << QJsonDocument::fromJson(line).object();
  return records;
}

QList<QJsonObject> TTestPlugins::Calls(const QString &ACall, const QString &AFile) const
{
  QList<QJsonObject> calls;
  // The file is compared as text, so AFile has to be spelled as the plugin recorded it.
  for (const QJsonObject &record : Records())
    if (record.value(QStringLiteral("call")).toString() == ACall &&
        (AFile.isEmpty() || record.value(QStringLiteral("file")).toString() == AFile))
      calls << record;
  return calls;
}
