/*
 * These tests drive TPluginInstaller from a server entry to a loaded plugin, using a local HTTP
 * server, ZIP archives built in memory and a real plugin library. Each test offers a package
 * through Serve, begins the installation through Start or Install, and waits until the callback
 * has filled a TOutcome. It then compares the message, the log lines, the host's state and the
 * file trees. One host and one installer live as long as one test, so cases in a loop follow each
 * other on the same plugins folder. The server's threads share the package map and the stop flag
 * with the test's thread, the first under a lock and the second as an atomic.
 */
#include "plugins/uPluginInstaller.h"

#include "plugins/uPluginManager.h"
#include "support/EventWait.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"
#include "support/TestPlugins.h"
#include "ui/uProgressForm.h"
#include "ui/uShadowForm.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads stand in the global
// namespace beside QString and not in the anonymous one below. With them a failed comparison shows
// readable text.
static void PrintTo(const QString &AText, std::ostream *AOut) { *AOut << '"' << AText.toStdString() << '"'; }
static void PrintTo(const QStringList &AList, std::ostream *AOut) { *AOut << AList.join(u'|').toStdString(); }

namespace {

// An upper bound for waiting, not a delay. It lies far above the 700 ms transfer timeout of
// TestOptions, so the installer's own timeout answers before a test gives up.
constexpr int WaitMs = 20000;

// One archive entry. A name ending in a slash, with no data, stands for a folder, as ZIP files
// write it.
struct TItem {
  QString Name;
  QByteArray Data;
  // When set, Data holds the target of the link instead of file contents.
  bool SymLink = false;
};

// A ZIP archive holding AItems as given, names unchecked (libzip writes what it is told).
QByteArray Zip(const QList<TItem> &AItems)
{
  // The archive goes through a real file because zip_open works on a path; the folder and the file
  // vanish when the function returns.
  QTemporaryDir folder;
  const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("p.zip")));
  int error = 0;
  zip_t *archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const TItem &item : AItems) {
    // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees them
    // and reads them in zip_close. AItems therefore has to stay alive until then, which the
    // reference parameter ensures.
    zip_source_t *source = zip_source_buffer(archive, item.Data.constData(), zip_uint64_t(item.Data.size()), 0);
    const zip_int64_t index = zip_file_add(archive, item.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // For Unix entries the file mode sits in the upper 16 bits of the external attributes. A link
    // has mode 0xA1FF, so the stored value is 0xA1FF0000; without it the entry would be an
    // ordinary file holding a path.
    if (item.SymLink)
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
  }
  // The archive is written to disk here, so reading the file back has to come after this call.
  zip_close(archive);
  return ReadFileBytes(folder.filePath(QStringLiteral("p.zip")));
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes. The comparison of an
// unpacked manifest.json with a new Manifest() result depends on that.
QByteArray Json(const QJsonObject &AObject) { return QJsonDocument(AObject).toJson(); }

// manifest.json of the test package with the members of AChanges replaced (null removes).
QByteArray Manifest(const QJsonObject &AChanges = {})
{
  // The file list names the library alone, although GoodPackage also carries a configuration and a
  // document. The first test expects all of them on disk, so the list does not limit what is
  // unpacked.
  QJsonObject manifest{{QStringLiteral("pluginName"), QStringLiteral("test")},
                       {QStringLiteral("displayName"), QStringLiteral("Test")},
                       {QStringLiteral("version"), QStringLiteral("1.0.0")},
                       {QStringLiteral("mainPlugin"), QStringLiteral("test.plugin")},
                       {QStringLiteral("files"), QJsonArray{QStringLiteral("test.plugin")}}};
  // A default QJsonValue is null: {"mainPlugin", QJsonValue()} drops that member, while
  // {"version", "2.0.0"} replaces "1.0.0" and leaves the other members alone.
  for (auto change = AChanges.begin(); change != AChanges.end(); ++change) {
    if (change.value().isNull())
      manifest.remove(change.key());
    else
      manifest.insert(change.key(), change.value());
  }
  return Json(manifest);
}

// The tests' plugin at version AVersion: its library and its configuration beside it.
QList<TItem> PluginFiles(const QString &AVersion, const QJsonObject &AConfig = {})
{
  // An "info" member given by the caller wins over AVersion. A caller who passes its own info
  // therefore has to put the version there if the version matters.
  QJsonObject config = AConfig;
  if (!config.contains(QStringLiteral("info")))
    config.insert(QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("version"), AVersion}}));
  // The library's bytes are the same whatever AVersion is; packages of different versions differ
  // in the JSON file beside it.
  return {{QStringLiteral("test.plugin"), ReadFileBytes(TTestPlugins::BuiltPlugin(TTestPlugins::tbFull))},
          {QStringLiteral("test.plugin.json"), Json(config)}};
}

// A package that installs: five entries, well under the limit of 20. AVersion goes into the
// manifest and into the plugin's own info, so the two agree.
QByteArray GoodPackage(const QString &AVersion = QStringLiteral("1.0.0"))
{
  return Zip(QList<TItem>{{QStringLiteral("manifest.json"), Manifest({{QStringLiteral("version"), AVersion}})},
                          {QStringLiteral("doc/"), {}},
                          {QStringLiteral("doc/CTIMNE.txt"), "Ukázka."}} +
             PluginFiles(AVersion));
}

// The digits are lower case, as toHex writes them. The case with capitals relies on this to get a
// value that differs in letter case alone.
QString Sha256(const QByteArray &AData)
{
  return QString::fromLatin1(QCryptographicHash::hash(AData, QCryptographicHash::Sha256).toHex());
}

// Every file and folder below AFolder, as relative paths, links not followed.
QStringList Tree(const QString &AFolder)
{
  // Hidden entries are listed so that a leftover such as ".test.new" shows up, and system entries
  // so that a link to nowhere does. A folder that does not exist gives an empty list, the same as
  // an empty folder.
  QStringList paths;
  QDirIterator it(AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    paths << QDir(AFolder).relativeFilePath(it.next());
  // The iterator promises no order, and the expected lists are written sorted.
  paths.sort();
  return paths;
}

// Called tells an installation that has not answered yet from one that answered with a failure,
// since Success is false in both.
struct TOutcome {
  bool Called = false;
  bool Success = false;
  QString Message;
};

// The names made in a folder (files created or linked there) since the object was made.
class TNamesCreated {
public:
  // The descriptor is non-blocking because Names() reads until nothing is left; a blocking read
  // would hang there when no event is waiting.
  explicit TNamesCreated(const QString &AFolder) : FNotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
  {
    // The folder has to exist by now, or the watch fails. IN_CREATE covers files created, linked
    // or made as folders, but not a file renamed into the folder, which inotify reports as a move.
    EXPECT_GE(::inotify_add_watch(FNotify, QFile::encodeName(AFolder).constData(), IN_CREATE), 0);
  }
  ~TNamesCreated() { ::close(FNotify); }
  TNamesCreated(const TNamesCreated &) = delete;
  TNamesCreated &operator=(const TNamesCreated &) = delete;

  // Reading takes the events out of the queue, so a name is returned by one call and not again by
  // the next.
  QStringList Names() const
  {
    QStringList names;
    // The alignment allows the cast to inotify_event below. 4096 bytes hold at least one event
    // even with the longest file name; with too small a buffer the read would fail.
    alignas(inotify_event) char buffer[4096];
    ssize_t size;
    while ((size = ::read(FNotify, buffer, sizeof buffer)) > 0)
      for (ssize_t at = 0; at < size;) {
        // Events have different lengths: a fixed header of 16 bytes and then len bytes of name,
        // padding included. An event with len 16 thus moves the position by 32.
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        // With len 0 no name follows the header, so the field must not be read.
        names << QFile::decodeName(event->len ? event->name : "");
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    return names;
  }

private:
  int FNotify;
};

// Limits small enough for the refusal cases to pass them with little data and little waiting.
TPluginInstaller::TOptions TestOptions()
{
  TPluginInstaller::TOptions options;
  // Short, so that the stalled server is given up quickly, yet ample for a local transfer.
  options.TransferTimeoutMs = 700;
  options.Limits.MaxEntries = 20;
  // The package with 5 MiB of zero bytes passes this limit of 4 MiB only once it is unpacked.
  options.Limits.MaxUnpackedBytes = 4 * 1024 * 1024;
  // The 4 MiB body of the last refusal case is above this limit, so it fails while it is
  // downloaded.
  options.Limits.MaxPackageBytes = 3 * 1024 * 1024;
  return options;
}

// Gives each test its own folders, log, host, installer and server. GoogleTest builds a new object
// per test, so nothing installed in one test reaches the next.
class PluginInstall : public ::testing::Test {
protected:
  // The initialisers call TempFolder() and PluginsFolder(), which read Environment and Plugins.
  // Both have to be declared before Host and Installer, because members are built in the order of
  // their declaration.
  PluginInstall()
      : Log(Environment.Root()), Plugins(Environment.ProgramData() + u"/Plugins"), Host(Plugins.PluginsFolder()),
        Installer(&Host, TempFolder(), TestOptions())
  {
    // The program-data root is checked before loading: private to its owner whatever the umask.
    QFile::setPermissions(Environment.ProgramData(), QFile::permissions(Folder()));
    // The part after /p/ is the key in FServed. The handler runs on a server thread while Serve
    // may be adding a package, hence the lock.
    Http.Server().Get(R"(/p/(.+))", [this](const httplib::Request &ARequest, httplib::Response &AResponse) {
      std::lock_guard<std::mutex> lock(FServedLock);
      const auto found = FServed.find(ARequest.matches[1].str());
      if (found == FServed.end()) {
        // An unknown name such as none.zip ends here; the test of unreachable entries uses that to
        // get "404 Not Found".
        AResponse.status = 404;
        return;
      }
      // set_content copies the bytes into the response, so the map entry is no longer needed once
      // the handler has returned and the lock is gone.
      AResponse.set_content(found->second.constData(), size_t(found->second.size()), "application/zip");
    });
    // Headers and a first part of the body, then nothing until the test ends.
    Http.Server().Get("/stall", [this](const httplib::Request &, httplib::Response &AResponse) {
      // The announced length of 100000 bytes keeps the client waiting for the rest after the first
      // two have arrived.
      AResponse.set_content_provider(100000, "application/zip",
                                     [this](size_t AOffset, size_t, httplib::DataSink &ASink) {
                                       // The provider is first called at offset 0. It writes two
                                       // bytes and then stays in the loop below without returning,
                                       // so the server sends nothing more.
                                       if (AOffset == 0)
                                         ASink.write("PK", 2);
                                       while (!FStop)
                                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                       // Returning false breaks the response off, which lets the
                                       // server thread finish.
                                       return false;
                                     });
    });
    // One request per connection: nothing keeps the server waiting when the test ends.
    Http.Server().set_keep_alive_max_count(1);
    // The server starts last, when its routes and settings are in place, so no request can meet a
    // half-configured server.
    Http.Start();
  }
  // The destructor's body runs before the members are destroyed, so a stalled handler leaves its
  // loop before the server is taken down.
  ~PluginInstall() override { FStop = true; }

  QString TempFolder() const { return Environment.ProgramData() + u"/Temp"; }
  QString Folder() const { return Plugins.PluginsFolder(); }
  std::string Dump() const { return Log.Lines().join(u'\n').toStdString(); }

  // The server entry of the test plugin offering APackage (its SHA-256 unless given).
  TPluginInfo Serve(const QByteArray &APackage, const QString &ASha256 = QString())
  {
    // The counter gives each package a new address (package1.zip, package2.zip), so one served
    // earlier in the test keeps its contents.
    const std::string name = "package" + std::to_string(++FServedCount) + ".zip";
    {
      std::lock_guard<std::mutex> lock(FServedLock);
      FServed[name] = APackage;
    }
    TPluginInfo entry;
    entry.PluginID = QStringLiteral("cz.dorvex.test");
    entry.PluginName = QStringLiteral("test");
    entry.DisplayName = QStringLiteral("Test");
    entry.URLDownload = Http.URL(u"/p/" + QString::fromStdString(name));
    // A null string asks for the real hash. Anything else is passed on as it is, which is how the
    // cases offer a wrong hash or one in capitals.
    entry.SHA256 = ASha256.isNull() ? Sha256(APackage) : ASha256;
    return entry;
  }

  // AOutcome is captured by reference and has to outlive the installation. The callback can also
  // run before InstallPlugin returns, as it does when a second installation is refused.
  void Start(const TPluginInfo &AEntry, TOutcome &AOutcome)
  {
    Installer.InstallPlugin(AEntry, nullptr, [&AOutcome](bool ASuccess, const QString &AMessage) {
      AOutcome = {true, ASuccess, AMessage};
    });
  }

  // For tests that need the result alone. A wait that runs out is recorded as a failure and the
  // function still returns, with Called false.
  TOutcome Install(const TPluginInfo &AEntry)
  {
    TOutcome outcome;
    Start(AEntry, outcome);
    EXPECT_TRUE(WaitUntil([&outcome]() { return outcome.Called; }, WaitMs)) << Dump();
    return outcome;
  }

  // The progress window of the running installation, when one is shown.
  static TProgressForm *ProgressWindow()
  {
    // The form is looked up among the application's top-level windows, since the installer is not
    // asked for it. A hidden form that still exists does not count.
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<TProgressForm *>(widget); form && form->isVisible())
        return form;
    return nullptr;
  }

  // The order of declaration matters: Environment supplies the paths for the members after it, and
  // Host has to exist before Installer receives its address and remain until Installer is gone.
  TTestEnvironment Environment;
  TLogCapture Log;
  TTestPlugins Plugins;
  TPluginManager Host;
  TPluginInstaller Installer;
  // Read by the server's threads until the server has stopped.
  std::atomic<bool> FStop{false};
  TLocalHttpServer Http;

private:
  std::mutex FServedLock;
  std::map<std::string, QByteArray> FServed;
  int FServedCount = 0;
};

} // namespace

// The path without errors, checked from four sides: the message, the order of the log lines, the
// host's view and the files on disk.
TEST_F(PluginInstall, APackageIsUnpackedIntoItsFolderAndItsPluginLoaded)
{
  const TOutcome outcome = Install(Serve(GoodPackage()));

  EXPECT_TRUE(outcome.Success) << outcome.Message.toStdString() << "\n" << Dump();
  EXPECT_EQ(outcome.Message, QStringLiteral("Plugin byl úspěšně nainstalován."));
  const QString file = Folder() + u"/test/test.plugin";
  EXPECT_TRUE(Host.IsLoaded(file)) << Dump();
  EXPECT_EQ(Host.GetInstalledVersion(QStringLiteral("cz.dorvex.test")), QStringLiteral("1.0.0"));
  const QStringList expected = {
      QStringLiteral("PLUGIN | DOWNLOADING | test"), QStringLiteral("PLUGIN | DOWNLOADED | test"),
      QStringLiteral("PLUGIN | SHA256 | SUCCESS"),   QStringLiteral("PLUGIN | MANIFEST | SUCCESS"),
      QStringLiteral("PLUGIN | EXTRACT | SUCCESS"),  QStringLiteral("PLUGIN | EXTRACT-PLUGIN | SUCCESS"),
      u"PLUGIN | DLL_NAME | " + file,
  };
  const QStringList lines = Log.Lines();
  // The search starts at -1 + 1 = 0, and each later one begins behind the line found before. A
  // line that is present but too early therefore fails like an absent one.
  qsizetype at = -1;
  for (const QString &line : expected) {
    at = lines.indexOf(line, at + 1);
    ASSERT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n" << Dump();
  }
  // The rest of this line varies with the plugin's handle, so its beginning is compared, and only
  // from the library's line onwards.
  EXPECT_TRUE(lines.mid(at).filter(QStringLiteral("PLUGIN | LOADED | ")).size() == 1) << Dump();

  // Everything of the package in place, owner-writable only; nothing left elsewhere.
  EXPECT_EQ(Tree(Folder()), (QStringList{"test", "test/doc", "test/doc/CTIMNE.txt", "test/manifest.json",
                                         "test/test.plugin", "test/test.plugin.json"}));
  EXPECT_EQ(ReadFileBytes(Folder() + u"/test/doc/CTIMNE.txt"), QByteArray("Ukázka."));
  for (const QString &path : QStringList{Folder() + u"/test", Folder() + u"/test/doc", file})
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::WriteGroup | QFile::WriteOther)) << path.toStdString();
  EXPECT_TRUE(Tree(TempFolder()).isEmpty()) << Tree(TempFolder()).join(u' ').toStdString();
  EXPECT_FALSE(Installer.IsRunning());
  // The window may still be visible when the callback runs, so the test waits for it to go.
  EXPECT_TRUE(WaitUntil([]() { return ProgressWindow() == nullptr; }, WaitMs));
}

// Every case runs on the same folders and is compared with one snapshot, so what a refused package
// leaves behind would also fail the cases after it.
TEST_F(PluginInstall, BadPackagesAreRefusedAndNothingIsWrittenOutsideThePluginsOwnFolder)
{
  // Another plugin is installed and loaded; it must come through every case untouched.
  const QString other = Plugins.Install(QStringLiteral("jiny/jiny.plugin"),
                                        {{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.jiny")}})}});
  Host.LoadPluginsFromFolder(Folder());
  ASSERT_TRUE(Host.IsLoaded(other)) << Dump();
  // Made before the snapshot; a temporary folder first created by an installation would otherwise
  // count as a change.
  QDir().mkpath(TempFolder());
  const QStringList before = Tree(Environment.Root());

  const QString manifestMessage = QStringLiteral("Nenalezen soubor \"manifest.json\".");
  const QString unpackMessage = QStringLiteral("Selhalo rozbalení pluginu.");
  const QString loadMessage = QStringLiteral("Plugin se nepodařilo načíst.");
  // AItems is taken by value, so plugin and good keep their entries however many cases are derived
  // from them.
  auto with = [](QList<TItem> AItems, const TItem &AMore) {
    AItems << AMore;
    return AItems;
  };
  const QList<TItem> plugin = PluginFiles(QStringLiteral("1.0.0"));
  const QList<TItem> good = with(plugin, {QStringLiteral("manifest.json"), Manifest()});
  // good has three entries, and the 20 added below make 23, above the limit of 20.
  QList<TItem> tooMany = good;
  for (int i = 0; i < 20; ++i)
    tooMany << TItem{QStringLiteral("f%1.txt").arg(i), "x"};

  struct TCase {
    const char *Name;
    QByteArray Package;
    std::optional<QString> Sha256; // the server's value when it is not the package's
    QString Message;
    QString LogLine; // a line the refusal writes, when it writes one
  };
  // Most packages are the good one with a single defect, so the refusal has to come from that
  // defect. The 5 MiB of zero bytes shrink to a few kilobytes when packed: that package is small
  // enough to download and fails on its unpacked size. The absolute main plugin names a library
  // that exists and is loaded, so its refusal is not about a file that cannot be found.
  const TCase cases[] = {
      {"SHA-256 of another package", Zip(good), Sha256("other"), QStringLiteral("Nesouhlasí SHA256 pluginu."), {}},
      {"SHA-256 in capitals", Zip(good), Sha256(Zip(good)).toUpper(), QStringLiteral("Nesouhlasí SHA256 pluginu."), {}},
      {"no archive", QByteArray("not a zip"), {}, manifestMessage, QStringLiteral("PLUGIN | MANIFEST ERROR | ")},
      {"manifest in a subfolder", Zip(with(plugin, {QStringLiteral("sub/manifest.json"), Manifest()})), {},
       manifestMessage, QStringLiteral("PLUGIN | MANIFEST ERROR | no manifest.json at the root")},
      {"empty file list", Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"files", QJsonArray()}})})), {},
       manifestMessage, {}},
      {"no main plugin", Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"mainPlugin", QJsonValue()}})})),
       {}, manifestMessage, {}},
      {"plugin name ..", Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"pluginName", ".."}})})), {},
       manifestMessage, QStringLiteral("PLUGIN | MANIFEST ERROR | invalid plugin name ..")},
      {"plugin name with a slash", Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"pluginName", "a/b"}})})),
       {}, manifestMessage, {}},
      {"main plugin ../x.plugin",
       Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"mainPlugin", "../x.plugin"}})})), {},
       manifestMessage, QStringLiteral("PLUGIN | MANIFEST ERROR | main plugin outside the plugin's folder: ../x.plugin")},
      {"main plugin absolute",
       Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"mainPlugin", other}})})), {}, manifestMessage, {}},
      {"entry ../../evil", Zip(with(good, {QStringLiteral("../../evil"), "x"})), {}, unpackMessage,
       QStringLiteral("PLUGIN | EXTRACT ERROR | unsafe path ../../evil")},
      {"entry /abs", Zip(with(good, {Environment.Root() + u"/evil", "x"})), {}, unpackMessage, {}},
      {"entry a\\..\\..\\b", Zip(with(good, {QStringLiteral("a\\..\\..\\b"), "x"})), {}, unpackMessage, {}},
      {"entry with a drive letter", Zip(with(good, {QStringLiteral("C:evil"), "x"})), {}, unpackMessage, {}},
      {"symbolic link", Zip(with(good, {QStringLiteral("link"), QFile::encodeName(Environment.Root()), true})), {},
       unpackMessage, QStringLiteral("PLUGIN | EXTRACT ERROR | symbolic link link")},
      {"zip bomb", Zip(with(good, {QStringLiteral("bomb.bin"), QByteArray(5 * 1024 * 1024, '\0')})), {}, unpackMessage,
       {}},
      {"too many entries", Zip(tooMany), {}, unpackMessage, {}},
      {"library that is no library",
       Zip({{QStringLiteral("manifest.json"), Manifest()}, {QStringLiteral("test.plugin"), "placeholder library"}}),
       {}, loadMessage, QStringLiteral("PLUGIN | LOAD_LIBRARY | FAILED")},
      {"main plugin not in the package",
       Zip(with(plugin, {QStringLiteral("manifest.json"), Manifest({{"mainPlugin", "missing.plugin"}})})), {},
       loadMessage, QStringLiteral("PLUGIN | MAIN PLUGIN MISSING | missing.plugin")},
      {"plugin of another identifier",
       Zip({{QStringLiteral("manifest.json"), Manifest()},
            {QStringLiteral("test.plugin"), ReadFileBytes(TTestPlugins::BuiltPlugin(TTestPlugins::tbFull))},
            {QStringLiteral("test.plugin.json"),
             Json({{"info", TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.cizi")}})}})}}),
       {}, loadMessage, QStringLiteral("PLUGIN | NOT LOADED | ") + Folder() + u"/test/test.plugin"},
      {"package larger than allowed", QByteArray(4 * 1024 * 1024, 'x'), {}, QString(),
       QStringLiteral("PLUGIN | DOWNLOAD ERROR | ")},
  };
  for (const TCase &test : cases) {
    SCOPED_TRACE(test.Name);
    // The log grows over all cases; looking only at lines from here on keeps an earlier case from
    // satisfying this one.
    const qsizetype linesBefore = Log.Lines().size();
    // Without a hash of its own the case passes a null string, and Serve fills in the package's
    // real one.
    const TOutcome outcome = Install(Serve(test.Package, test.Sha256.value_or(QString())));
    const QStringList lines = Log.Lines().mid(linesBefore);
    EXPECT_FALSE(outcome.Success) << lines.join(u'\n').toStdString();
    // An empty expected message stands for a text that the test does not fix; it still has to say
    // something.
    if (!test.Message.isEmpty()) {
      EXPECT_EQ(outcome.Message, test.Message) << lines.join(u'\n').toStdString();
    } else {
      EXPECT_FALSE(outcome.Message.isEmpty());
    }
    if (!test.LogLine.isEmpty()) {
      EXPECT_FALSE(lines.filter(test.LogLine).isEmpty()) << lines.join(u'\n').toStdString();
    }
    // Unpacking may be reported as successful only where the failure comes later, when the
    // unpacked plugin is loaded.
    EXPECT_TRUE(lines.filter(QStringLiteral("PLUGIN | EXTRACT-PLUGIN | SUCCESS")).isEmpty() ||
                test.Message == loadMessage);
    EXPECT_FALSE(Host.PluginIDExists(QStringLiteral("cz.dorvex.test")));
    EXPECT_FALSE(Host.PluginIDExists(QStringLiteral("cz.dorvex.cizi")));
    EXPECT_TRUE(Host.IsLoaded(other));
    // Covers the whole test root and not just the plugins folder, so a file that escaped through
    // "../../evil" or an absolute name would show up.
    EXPECT_EQ(Tree(Environment.Root()), before);
  }
  // The other plugin could also look loaded after being destroyed and loaded again; no
  // DestroyPlugin call rules that out.
  EXPECT_TRUE(Plugins.Calls(QStringLiteral("DestroyPlugin"), other).isEmpty());
}

// The old plugin lies in the folder the package is installed to, test/test.plugin, so the new
// library takes the same path as the loaded one.
TEST_F(PluginInstall, AnUpdateReplacesTheLoadedPluginWithoutWritingOverItsLibrary)
{
  const QString file = Plugins.Install(QStringLiteral("test/test.plugin"));
  Host.LoadPluginsFromFolder(Folder());
  ASSERT_EQ(Host.GetInstalledVersion(QStringLiteral("cz.dorvex.test")), QStringLiteral("1.0.0"));
  // A new inode for the library: the loaded one was moved aside, never truncated.
  struct stat oldStatus {};
  ::stat(QFile::encodeName(file).constData(), &oldStatus);

  TOutcome outcome;
  // Start is used instead of Install because the window's title has to be read while the
  // installation is still running.
  Start(Serve(GoodPackage(QStringLiteral("2.0.0"))), outcome);
  TProgressForm *progress = ProgressWindow();
  ASSERT_NE(progress, nullptr);
  // The title is how the user sees an update; a first installation shows "Instalace pluginu".
  EXPECT_EQ(progress->lblTitle->text(), QStringLiteral("Aktualizace pluginu"));
  ASSERT_TRUE(WaitUntil([&outcome]() { return outcome.Called; }, WaitMs)) << Dump();

  EXPECT_TRUE(outcome.Success) << outcome.Message.toStdString() << "\n" << Dump();
  EXPECT_EQ(outcome.Message, QStringLiteral("Plugin byl aktualizován."));
  EXPECT_EQ(Host.GetInstalledVersion(QStringLiteral("cz.dorvex.test")), QStringLiteral("2.0.0"));
  EXPECT_TRUE(Host.IsLoaded(file));
  const QStringList lines = Log.Lines();
  const qsizetype unload = lines.indexOf(u"PLUGIN | UNLOAD | " + file);
  ASSERT_GE(unload, 0) << Dump();
  EXPECT_GT(lines.indexOf(QStringLiteral("PLUGIN | EXTRACT-PLUGIN | SUCCESS")), -1);
  // Unpacking comes before unloading, so a package that cannot be unpacked never costs the user
  // the working plugin.
  EXPECT_LT(lines.indexOf(QStringLiteral("PLUGIN | EXTRACT-PLUGIN | SUCCESS")), unload) << "unpacked before unloading";
  EXPECT_FALSE(lines.mid(unload).filter(QStringLiteral("PLUGIN | LOADED | ")).isEmpty()) << Dump();
  // One destroy belongs to the old plugin, two creates to the old and the new one. More would mean
  // that the old plugin was loaded again in between.
  EXPECT_EQ(Plugins.Calls(QStringLiteral("DestroyPlugin")).size(), 1);
  EXPECT_EQ(Plugins.Calls(QStringLiteral("CreatePlugin")).size(), 2);
  struct stat newStatus {};
  ::stat(QFile::encodeName(file).constData(), &newStatus);
  // The old library still exists while the new one is unpacked, so the two cannot share an inode
  // number. An equal number would mean that the old file had been written over.
  EXPECT_NE(oldStatus.st_ino, newStatus.st_ino);
  EXPECT_EQ(Tree(Folder()), (QStringList{"test", "test/doc", "test/doc/CTIMNE.txt", "test/manifest.json",
                                         "test/test.plugin", "test/test.plugin.json"}));
  EXPECT_TRUE(Tree(TempFolder()).isEmpty());
}

// Fails an update at different stages and expects the same end each time: version 1.0.0 loaded
// from the same path, with its files as they were.
TEST_F(PluginInstall, AFailedUpdateLeavesTheOldPluginLoadedWithItsFiles)
{
  const QString file = Plugins.Install(QStringLiteral("test/test.plugin"), {{QStringLiteral("info"), TTestPlugins::Info()}});
  Host.LoadPluginsFromFolder(Folder());
  ASSERT_TRUE(Host.IsLoaded(file));
  const QStringList before = Tree(Folder());
  // Tree compares names alone, so the configuration's bytes are kept to show that the old file
  // itself came back and not one from the package.
  const QByteArray oldConfig = ReadFileBytes(file + u".json");

  // With createFails the configuration has no info of its own and gets version 2.0.0; the case
  // with another identifier brings its info along.
  auto package = [](const QJsonObject &AConfig) {
    return Zip(QList<TItem>{{QStringLiteral("manifest.json"), Manifest({{"version", "2.0.0"}})}} +
               PluginFiles(QStringLiteral("2.0.0"), AConfig));
  };
  struct TCase {
    const char *Name;
    QByteArray Package;
    bool Unloaded; // the old plugin had given way before the new one failed
  };
  // The first two packages fail on their entries or manifest, before the old plugin is touched.
  // The other two unpack well and fail on loading, when the old one has already been unloaded and
  // must be brought back.
  const TCase cases[] = {
      {"bad entry", Zip(QList<TItem>{{QStringLiteral("manifest.json"), Manifest()}, {QStringLiteral("../x"), "x"}}), false},
      {"bad manifest", Zip(QList<TItem>{{QStringLiteral("manifest.json"), "{"}}), false},
      {"new plugin makes no panel", package({{QStringLiteral("createFails"), true}}), true},
      {"new plugin of another identifier",
       package({{QStringLiteral("info"), TTestPlugins::Info({{QStringLiteral("id"), QStringLiteral("cz.dorvex.jine")}})}}),
       true},
  };
  for (const TCase &test : cases) {
    SCOPED_TRACE(test.Name);
    const qsizetype linesBefore = Log.Lines().size();
    const TOutcome outcome = Install(Serve(test.Package));
    const QStringList lines = Log.Lines().mid(linesBefore);
    EXPECT_FALSE(outcome.Success);
    EXPECT_TRUE(Host.IsLoaded(file)) << Dump();
    EXPECT_EQ(Host.GetInstalledVersion(QStringLiteral("cz.dorvex.test")), QStringLiteral("1.0.0"));
    // Rules out a second copy of the old plugin as well as a remainder of the failed one.
    EXPECT_EQ(Host.GetPlugins().size(), 1);
    EXPECT_EQ(Tree(Folder()), before);
    EXPECT_EQ(ReadFileBytes(file + u".json"), oldConfig);
    EXPECT_EQ(lines.contains(u"PLUGIN | UNLOAD | " + file), test.Unloaded) << lines.join(u'\n').toStdString();
  }
  EXPECT_FALSE(Log.Lines().filter(QStringLiteral("PLUGIN | RESTORED | cz.dorvex.test")).isEmpty());
}

TEST_F(PluginInstall, ThePackageIsCheckedAndUnpackedFromTheFileItWasWrittenToNotByItsName)
{
  // The installation is begun and not awaited, so the test can act on the temporary folder while
  // the download runs.
  TOutcome outcome;
  Start(Serve(GoodPackage()), outcome);
  // Someone who may write to the temporary folder puts another package where the download went,
  // when it has a name there at all.
  TNamesCreated created(TempFolder());
  // The watch reports names made after it was set up; a name that Start had already made is found
  // by this listing instead.
  const QStringList downloads = QDir(TempFolder()).entryList(QDir::Files);
  if (!downloads.isEmpty()) {
    const QString other = Environment.Root() + u"/other.zip";
    // The replacement is a package that would install without complaint. If the file were opened
    // again by its name, the installed version would be 6.6.6.
    WriteFileBytes(other, GoodPackage(QStringLiteral("6.6.6")));
    // A rename swaps the name and leaves an already open file with its old contents. It also
    // raises no creation event, so the test's own step does not disturb the watch.
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(),
                          QFile::encodeName(TempFolder() + u'/' + downloads.first()).constData()),
              0);
  }

  ASSERT_TRUE(WaitUntil([&outcome]() { return outcome.Called; }, WaitMs)) << Dump();
  EXPECT_TRUE(outcome.Success) << outcome.Message.toStdString() << "\n" << Dump();
  EXPECT_EQ(Host.GetInstalledVersion(QStringLiteral("cz.dorvex.test")), QStringLiteral("1.0.0"));
  EXPECT_EQ(ReadFileBytes(Folder() + u"/test/manifest.json"), Manifest({{QStringLiteral("version"), QStringLiteral("1.0.0")}}));
  // Nor did the package get a name between the check and the unpacking.
  EXPECT_TRUE(created.Names().isEmpty()) << created.Names().join(u' ').toStdString();
  EXPECT_TRUE(Tree(TempFolder()).isEmpty()) << Tree(TempFolder()).join(u' ').toStdString();
}

// Covers the time while a download hangs as well as its end, because the window and the refusal of
// a second installation can only be seen in between.
TEST_F(PluginInstall, AStalledServerEndsTheInstallationAfterTheTimeOut)
{
  // Serve fills in a valid entry and only its address is exchanged, so the stall is the sole
  // reason to fail.
  TPluginInfo entry = Serve(GoodPackage());
  entry.URLDownload = Http.URL(QStringLiteral("/stall"));
  TOutcome outcome;
  Start(entry, outcome);

  // While it waits the window shows what it does and cannot be closed.
  TProgressForm *progress = ProgressWindow();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->lblTitle->text(), QStringLiteral("Instalace pluginu"));
  EXPECT_EQ(progress->lblStatus->text(), QStringLiteral("Stahuji plugin Test"));
  EXPECT_FALSE(progress->btnCancel->isVisible());
  // close() is what the window's close button leads to; the form has to stay visible after it.
  progress->close();
  EXPECT_TRUE(progress->isVisible());

  // A second installation meanwhile is refused at once; the first goes on.
  TOutcome second;
  Start(Serve(GoodPackage()), second);
  // Read without any waiting: the refusal has to reach the callback before InstallPlugin returns.
  EXPECT_TRUE(second.Called);
  EXPECT_FALSE(second.Success);
  EXPECT_EQ(second.Message, QStringLiteral("Jiná instalace pluginu ještě probíhá."));
  // The refused call must neither end the first installation nor report to its callback.
  EXPECT_FALSE(outcome.Called);
  EXPECT_TRUE(Installer.IsRunning());

  ASSERT_TRUE(WaitUntil([&outcome]() { return outcome.Called; }, WaitMs)) << Dump();
  EXPECT_FALSE(outcome.Success);
  EXPECT_EQ(outcome.Message, QStringLiteral("Server neposlal plugin včas."));
  EXPECT_FALSE(Log.Lines().filter(QStringLiteral("PLUGIN | DOWNLOAD ERROR | Server neposlal plugin včas.")).isEmpty());
  EXPECT_TRUE(WaitUntil([]() { return ProgressWindow() == nullptr; }, WaitMs));
  EXPECT_TRUE(Tree(TempFolder()).isEmpty());
  EXPECT_TRUE(Tree(Folder()).isEmpty());
}

TEST_F(PluginInstall, AServerEntryThatCannotBeFetchedEndsWithTheFailure)
{
  struct TCase {
    const char *Name;
    QString PluginName;
    QString URL;
    QString Message; // empty: the network's own message
    QString LogLine;
  };
  // Both cases with an invalid name also have an address that gives 404. They expect the message
  // about the name, so the name has to be rejected whatever the address would answer.
  const TCase cases[] = {
      {"not found", QStringLiteral("test"), Http.URL(QStringLiteral("/p/none.zip")), QStringLiteral("HTTP chyba: Not Found"),
       QStringLiteral("PLUGIN | HTTP ERROR | 404 Not Found")},
      {"no address", QStringLiteral("test"), QString(), QString(), QStringLiteral("PLUGIN | DOWNLOAD ERROR | ")},
      {"name ..", QStringLiteral(".."), Http.URL(QStringLiteral("/p/none.zip")), QStringLiteral("Neplatný název pluginu."),
       QStringLiteral("PLUGIN | INVALID NAME | ..")},
      {"name with a slash", QStringLiteral("../../x"), Http.URL(QStringLiteral("/p/none.zip")),
       QStringLiteral("Neplatný název pluginu."), {}},
  };
  for (const TCase &test : cases) {
    SCOPED_TRACE(test.Name);
    // The entry is valid apart from the two members replaced below.
    TPluginInfo entry = Serve(GoodPackage());
    entry.PluginName = test.PluginName;
    entry.URLDownload = test.URL;
    const TOutcome outcome = Install(entry);
    EXPECT_FALSE(outcome.Success);
    if (test.Message.isEmpty()) {
      EXPECT_FALSE(outcome.Message.isEmpty());
    } else {
      EXPECT_EQ(outcome.Message, test.Message);
    }
    if (!test.LogLine.isEmpty()) {
      EXPECT_FALSE(Log.Lines().filter(test.LogLine).isEmpty()) << Dump();
    }
    // Awaited in each round, so a window of one case is not taken for that of the next.
    EXPECT_TRUE(WaitUntil([]() { return ProgressWindow() == nullptr; }, WaitMs));
  }
  EXPECT_TRUE(Tree(TempFolder()).isEmpty());
  EXPECT_TRUE(Tree(Folder()).isEmpty());
}

// The leftovers carry the plugin's name with a leading dot and a suffix. A folder pass must skip
// them, and the next installation of the same plugin must clear them away.
TEST_F(PluginInstall, FoldersLeftByAnInterruptedInstallationAreNeitherLoadedNorKept)
{
  Plugins.Install(QStringLiteral(".test.new/test.plugin"));
  Plugins.Install(QStringLiteral(".test.old/test.plugin"));
  Host.LoadPluginsFromFolder(Folder());
  // Both folders hold a complete library, so only their names can keep them from being loaded.
  EXPECT_FALSE(Host.HasPlugins()) << Dump();

  const TOutcome outcome = Install(Serve(GoodPackage()));
  EXPECT_TRUE(outcome.Success) << outcome.Message.toStdString() << "\n" << Dump();
  // Tree lists hidden folders too, so the two dotted ones have really been removed.
  EXPECT_EQ(Tree(Folder()), (QStringList{"test", "test/doc", "test/doc/CTIMNE.txt", "test/manifest.json",
                                         "test/test.plugin", "test/test.plugin.json"}));
}
