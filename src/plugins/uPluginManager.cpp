/*
 * Runs the plugin host: it checks and loads plugin libraries, passes finished pages and downloaded
 * files to them, and shows at most one of their panels in a window's column. Loading adds a record
 * to the list only after each check has passed, and a rejected plugin is destroyed and unloaded on
 * the spot. The list position is the plugin's address, so removing a record also corrects the
 * active index. Showing and hiding end in the panel event of the current column, which UseColumn
 * and ReleaseColumn exchange. Calls coming from plugins enter through free functions that find the
 * host under a lock and hand UI events to the main thread.
 */
#include "plugins/uPluginManager.h"

#include "app/uCommon.h"
#include "app/uLogger.h"
#include "platform/uPlatform.h"
#include "platform/uPluginLibrary.h"
#include "plugins/uPluginInfoParser.h"
#include "ui/uToast.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace {

// The one host of the process, for the callbacks, which may come from any thread.
QMutex GInstanceLock;
TPluginManager *GInstance = nullptr;

const QString IDPrefix = QStringLiteral(TARVO_PLUGIN_ID_PREFIX);
const QString CapDownloadFile = QStringLiteral(TARVO_PLUGIN_CAP_DOWNLOAD_FILE);
const QString CapSetupForm = QStringLiteral(TARVO_PLUGIN_CAP_SETUP_FORM);

QString FromUtf16(const char16_t *AText) { return AText ? QString::fromUtf16(AText) : QString(); }
// The pointer refers to the string's own buffer, so it is good only while AText lives unchanged.
// Callers use it within the one call that needs it.
const char16_t *Utf16(const QString &AText) { return reinterpret_cast<const char16_t *>(AText.utf16()); }

// The message of an error a load or a plugin raised.
QString ErrorText(std::exception_ptr AError)
{
  // The stored exception has to be thrown again to learn its type; anything not derived from
  // std::exception gets the fixed text.
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception &error) {
    return QString::fromUtf8(error.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

// Where the folders that no one else may change begin: the program-data root when the plugins
// folder lies in it, for whoever may change a folder above "Plugins" may replace it.
QString TrustedRoot(const QString &APluginsFolder)
{
  const QString plugins = QDir::cleanPath(QFileInfo(APluginsFolder).absoluteFilePath());
  const QString programData = Platform::KnownFolderPath(Platform::TKnownFolder::ProgramData);
  if (programData.isEmpty())
    return plugins;
  const QString root = QDir::cleanPath(QFileInfo(programData).absoluteFilePath());
  // The added slash keeps a neighbour with a longer name from matching: with the root
  // "C:/ProgramData", "C:/ProgramData/App/Plugins" gives the root, while "C:/ProgramDataX/Plugins"
  // gives itself.
  return plugins == root || plugins.startsWith(root + u'/') ? root : plugins;
}

// The enumerations travel in the low byte of a 32-bit argument.
void PluginStatusCallback(int32_t AStatus, const char16_t *AMsg)
{
  // The mask drops whatever the upper three bytes hold: 0x7F02 is handled as 0x02. A value without
  // a case is ignored.
  switch (AStatus & 0xFF) {
  case psConnected:
    LogLine(QStringLiteral("PLUGIN | DB | CONNECTED"));
    break;
  case psDisconnected:
    LogLine(QStringLiteral("PLUGIN | DB | DISCONNECTED"));
    break;
  case psReConnected:
    LogLine(QStringLiteral("PLUGIN | DB | RECONNECTED"));
    break;
  case psDataError:
    LogLine(QStringLiteral("PLUGIN | DB | SQL DATA ERROR"));
    break;
  case psError:
    LogLine(u"PLUGIN | DB | ERROR: " + FromUtf16(AMsg));
    break;
  default:
    break;
  }
}

// May run on any thread. On the host's own thread the event is handled before the call returns;
// from another thread it is queued and the plugin goes on without waiting.
void PluginUICallback(const char16_t *APluginID, int32_t AEvent, const char16_t *AParam)
{
  // Both texts are copied into QStrings first, because a queued event is handled after this call
  // has returned, when the plugin's buffers may be gone.
  const QString id = FromUtf16(APluginID);
  const QString param = FromUtf16(AParam);
  const int event = AEvent & 0xFF;
  QMutexLocker lock(&GInstanceLock);
  TPluginManager *host = GInstance;
  if (!host)
    return;
  if (QThread::currentThread() == host->thread()) {
    // Released before the handler runs: showing or hiding a panel can run plugin code that calls
    // back on this same thread, and this mutex cannot be locked twice by one thread.
    lock.unlock();
    host->HandleUIEvent(id, event, param);
    return;
  }
  // Posted while the lock keeps the host alive; a host destroyed meanwhile drops the event.
  QMetaObject::invokeMethod(host, [host, id, event, param]() { host->HandleUIEvent(id, event, param); },
                            Qt::QueuedConnection);
}

} // namespace

// The host panel starts without a parent and gets one when UseColumn places it. The instance
// pointer is set last, so a callback that finds the host also finds its panel.
TPluginManager::TPluginManager(const QString &APluginsFolder, QObject *AParent)
    : QObject(AParent), FPluginsFolder(APluginsFolder)
{
  FHostPanel = new QWidget();
  FHostPanel->setObjectName(QStringLiteral("pnlPluginHost"));
  QMutexLocker lock(&GInstanceLock);
  GInstance = this;
}

TPluginManager::~TPluginManager()
{
  {
    // Cleared before any plugin is destroyed, so callbacks raised during DestroyPlugin find no
    // host and return. Taking the lock also waits for a callback that is just posting its event.
    // The comparison leaves the pointer alone when it names another host.
    QMutexLocker lock(&GInstanceLock);
    if (GInstance == this)
      GInstance = nullptr;
  }
  for (TPlugin &plugin : FPlugins)
    ReleasePlugin(plugin, true);
  FPlugins.clear();
  // Comes after the plugins, whose panels are deleted while their libraries are still loaded. The
  // guarded pointer is null when the panel is already gone, and deleting null does nothing.
  delete FHostPanel.data();
}

TPluginManager *TPluginManager::Instance()
{
  QMutexLocker lock(&GInstanceLock);
  return GInstance;
}

// ---------------------------------------------------------------------------------------------
// Loading

void TPluginManager::LoadPluginsFromFolder(const QString &AFolder)
{
  if (!QFileInfo(AFolder).isDir()) {
    LogLine(u"PLUGIN | FOLDER NOT FOUND | " + AFolder);
    return;
  }
  QDirIterator files(AFolder, {QStringLiteral("*.plugin")}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    LogLine(u"PLUGIN | FOUND | " + path);
    // An error is logged there and not passed on, so one bad file does not end the scan.
    LoadPluginOrLog(path);
  }
}

void TPluginManager::LoadPluginOrLog(const QString &AFileName)
{
  try {
    LoadPlugin(AFileName);
  } catch (...) {
    LogLine(u"PLUGIN | LOAD ERROR | " + AFileName + u" | " + ErrorText(std::current_exception()));
  }
}

// The order matters: file check, library, the two required exports, panel, plugin info,
// identifier, and only then the optional exports and the list. Each failure from the exports on
// releases what exists by then, through SkipPlugin or the catch block.
void TPluginManager::LoadPlugin(const QString &AFileName)
{
  // The same absolute, cleaned form that IsLoaded builds; FileName is stored this way, so the two
  // can be compared as text.
  const QString path = QDir::cleanPath(QFileInfo(AFileName).absoluteFilePath());
  if (IsLoaded(path))
    return;
  TPlugin plugin;
  plugin.Enabled = true;
  LogLine(u"PLUGIN | DLL_NAME | " + path);

  // Loading runs the library's code: nobody but its owner may have put it there.
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (const QString unsafe = TPluginLibrary::UnsafeReason(path, TrustedRoot(FPluginsFolder), downloads);
      !unsafe.isEmpty()) {
    LogLine(u"PLUGIN | UNSAFE FILE | " + unsafe);
    LogLine(u"PLUGIN | SKIPPED | " + path);
    return;
  }
  plugin.Library = std::make_shared<TPluginLibrary>();
  QString loadError;
  if (!plugin.Library->Load(path, &loadError)) {
    LogLine(QStringLiteral("PLUGIN | LOAD_LIBRARY | FAILED"));
    LogLine(u"PLUGIN | LOAD_LIBRARY | " + loadError);
    return;
  }
  // Set before the first SkipPlugin, whose log line names the file.
  plugin.FileName = path;
  plugin.CreatePlugin = reinterpret_cast<TCreatePluginProc>(plugin.Library->Resolve("CreatePlugin"));
  if (!plugin.CreatePlugin)
    return SkipPlugin(plugin, QStringLiteral("CREATE_PLUGIN | NOT FOUND"));
  // Resolved before CreatePlugin is called, so that no panel is made that the plugin offers no way
  // to destroy.
  plugin.DestroyPlugin = reinterpret_cast<TDestroyPluginProc>(plugin.Library->Resolve("DestroyPlugin"));
  if (!plugin.DestroyPlugin)
    return SkipPlugin(plugin, QStringLiteral("DESTROY_PLUGIN | NOT FOUND"));

  try {
    QWidget *panel = plugin.CreatePlugin(FHostPanel);
    if (!panel) {
      // Even without a panel the plugin gets one DestroyPlugin call, to give up whatever
      // CreatePlugin had set up before it failed.
      plugin.DestroyPlugin();
      plugin.DestroyPlugin = nullptr; // called already
      return SkipPlugin(plugin, QStringLiteral("CREATE_PLUGIN | FAILED"));
    }
    plugin.PanelHandle = panel;
    // Kept as a plain number beside the guarded handle: it still tells that a panel was made, and
    // where, after the panel itself has been deleted.
    plugin.PanelAddress = quintptr(panel);
    // The host shows a panel when its plugin becomes the active one.
    panel->setVisible(false);

    plugin.GetPluginInfo = reinterpret_cast<TGetPluginInfoProc>(plugin.Library->Resolve("GetPluginInfo"));
    if (!plugin.GetPluginInfo)
      return SkipPlugin(plugin, QStringLiteral("GET_PLUGIN_INFO | NOT FOUND"));
    PluginInfoParser::Parse(FromUtf16(plugin.GetPluginInfo()), plugin);
  } catch (...) {
    // No address means that CreatePlugin threw, or that DestroyPlugin threw after a null panel; in
    // both cases DestroyPlugin must not be called now. When the plugin info could not be read the
    // panel exists, and DestroyPlugin runs as usual.
    if (!plugin.PanelAddress)
      plugin.DestroyPlugin = nullptr;
    ReleasePlugin(plugin, false);
    throw;
  }

  const QString id = plugin.VersionInfo.PluginID;
  // The prefix is compared with case, while the search for a duplicate identifier below ignores
  // it.
  if (!id.startsWith(IDPrefix))
    return SkipPlugin(plugin, QStringLiteral("PLUGIN_INFO | INVALID ID"));
  LogLine(u"PLUGIN | PLUGIN_ID | " + id);
  if (plugin.VersionInfo.APIVersion < 1)
    return SkipPlugin(plugin, QStringLiteral("PLUGIN_INFO | INVALID API"));
  // The plugin loaded first stays; the newcomer is destroyed and unloaded.
  if (PluginIDExists(id))
    return SkipPlugin(plugin, QStringLiteral("PLUGIN_INFO | DUPLICATED DLL"));

  // Callbacks are handed over only after the checks, so a rejected plugin does not get them. The
  // record is not listed yet, so a UI event raised on the main thread during this call finds no
  // identifier and is dropped.
  AssignOptionalExports(plugin);
  plugin.Loaded = true;
  FPlugins << plugin;
  // The handle is padded with zeros to two hex digits per byte of a pointer, which makes 16 digits
  // in a 64-bit process.
  LogLine(u"PLUGIN | LOADED | Handle=$" +
          QStringLiteral("%1").arg(quintptr(plugin.Library->Handle()), int(sizeof(void *) * 2), 16, QLatin1Char('0')).toUpper());
  RefreshAvailablePlugins();
}

void TPluginManager::AssignOptionalExports(TPlugin &APlugin)
{
  auto resolve = [&APlugin](const char *AName) { return APlugin.Library->Resolve(AName); };
  APlugin.EvaluatePage = reinterpret_cast<TEvaluatePageProc>(resolve("EvaluatePage"));
  if (APlugin.EvaluatePage)
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | EVALUATE_PAGE"));
  APlugin.ProcessFile = reinterpret_cast<TProcessFileProc>(resolve("ProcessFile"));
  if (APlugin.ProcessFile)
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | PROCESS_FILE"));
  APlugin.ShowSetupForm = reinterpret_cast<TShowSetupFormProc>(resolve("ShowSetupForm"));
  // The export decides this flag, whatever the plugin info said.
  APlugin.VersionInfo.HasSetupForm = APlugin.ShowSetupForm != nullptr;
  if (APlugin.ShowSetupForm)
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | SHOW_SETUP_FORM"));
  APlugin.SetStatusCallback = reinterpret_cast<TSetStatusCallbackProc>(resolve("SetStatusCallback"));
  if (APlugin.SetStatusCallback) {
    APlugin.SetStatusCallback(&PluginStatusCallback);
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | SET_STATUS_CALLBACK"));
  }
  APlugin.SetUICallback = reinterpret_cast<TSetUICallbackProc>(resolve("SetUICallback"));
  if (APlugin.SetUICallback) {
    APlugin.SetUICallback(&PluginUICallback);
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | SET_UI_CALLBACK"));
  }
  APlugin.SetLogCallback = reinterpret_cast<TSetLogCallbackProc>(resolve("SetLogCallback"));
  if (APlugin.SetLogCallback)
    LogLine(QStringLiteral("PLUGIN | ASSIGNED | SET_LOG_CALLBACK"));
}

// Leaves the caller's record empty. Errors from DestroyPlugin are caught in ReleasePlugin, so a
// skip inside LoadPlugin's try block does not reach its catch block and release the plugin twice.
void TPluginManager::SkipPlugin(TPlugin &APlugin, const QString &AReason)
{
  LogLine(u"PLUGIN | " + AReason);
  LogLine(u"PLUGIN | SKIPPED | " + APlugin.FileName);
  // DestroyPlugin only for a plugin that made its panel.
  if (!APlugin.PanelAddress)
    APlugin.DestroyPlugin = nullptr;
  ReleasePlugin(APlugin, false);
  APlugin = TPlugin();
}

// The library goes last, because DestroyPlugin and the panel's destructor are code inside it. An
// exception from DestroyPlugin is logged and the remaining steps still run.
void TPluginManager::ReleasePlugin(TPlugin &APlugin, bool AShuttingDown)
{
  if (APlugin.DestroyPlugin) {
    try {
      APlugin.DestroyPlugin();
    } catch (...) {
      LogLine(AShuttingDown ? QString(u"PLUGIN | DESTROY ERROR | " + APlugin.FileName)
                            : QString(u"PLUGIN | DESTROY_PLUGIN | ERROR | " + ErrorText(std::current_exception())));
    }
  }
  // The panel's code lives in the library, so a panel the plugin left behind goes first.
  delete APlugin.PanelHandle.data();
  APlugin.Icon = QImage();
  if (APlugin.Library)
    APlugin.Library->Unload();
}

bool TPluginManager::IsLoaded(const QString &AFileName) const
{
  const QString path = QDir::cleanPath(QFileInfo(AFileName).absoluteFilePath());
  for (const TPlugin &plugin : FPlugins)
    if (plugin.FileName.compare(path, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool TPluginManager::PluginIDExists(const QString &APluginID) const { return GetPluginIndexByID(APluginID) >= 0; }

// The index holds only until the list changes: unloading a plugin moves the later ones down by
// one. With -1 for an unknown identifier, the callers stop.
int TPluginManager::GetPluginIndexByID(const QString &APluginID) const
{
  for (int i = 0; i < FPlugins.size(); ++i)
    if (FPlugins.at(i).VersionInfo.PluginID.compare(APluginID, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TPluginManager::GetInstalledVersion(const QString &APluginID) const
{
  const int index = GetPluginIndexByID(APluginID);
  return index >= 0 ? FPlugins.at(index).VersionInfo.InstalledVersion : QString();
}

QList<TPluginInfo> TPluginManager::GetPluginInfos() const
{
  QList<TPluginInfo> infos;
  for (const TPlugin &plugin : FPlugins)
    infos << plugin.VersionInfo;
  return infos;
}

TPluginInfo TPluginManager::GetPluginInfo(const QString &APluginName) const
{
  for (const TPluginInfo &info : FAvailablePlugins)
    if (info.PluginName.compare(APluginName, Qt::CaseInsensitive) == 0)
      return info;
  return {};
}

bool TPluginManager::HasPluginNews() const
{
  for (const TPluginInfo &info : FAvailablePlugins)
    if (!info.IsInstalled || info.UpdateAvailable)
      return true;
  return false;
}

// SetAvailablePlugins only stores its entries; this call brings their flags in line with the
// loaded plugins. For an entry that is not installed the version and update fields keep their
// values, which HasPluginNews does not mind, since such an entry counts as news anyway.
void TPluginManager::RefreshAvailablePlugins()
{
  for (TPluginInfo &info : FAvailablePlugins) {
    info.IsInstalled = PluginIDExists(info.PluginID);
    if (!info.IsInstalled)
      continue;
    info.InstalledVersion = GetInstalledVersion(info.PluginID);
    info.UpdateAvailable = CompareVersions(info.ServerVersion, info.InstalledVersion) > 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Pages and files

TPluginPageResponse TPluginManager::EvaluateURL(const QString &AURL)
{
  // Static, so the pointer stays good after a plugin has received it, and no plugin is handed a
  // null script.
  static const char16_t NoScript[] = u"";
  TPluginResponse response{0, 0, NoScript};
  auto copy = [&response]() {
    return TPluginPageResponse{response.ShowForm != 0, response.SendSource != 0, FromUtf16(response.JSObserver)};
  };
  for (int i = 0; i < FPlugins.size(); ++i) {
    // A disabled plugin is passed over like one that does not look at pages.
    const TEvaluatePageProc evaluate = FPlugins.at(i).Enabled ? FPlugins.at(i).EvaluatePage : nullptr;
    if (!evaluate)
      continue;
    // One response record goes through the whole round, so a plugin sees what those before it left
    // there, and the last state is returned when none wants its panel.
    evaluate(&response, Utf16(AURL));
    if (!response.JSObserver)
      response.JSObserver = NoScript;
    if (response.ShowForm) {
      // Taken before ShowPlugin, so the script text is already a copy when the panel's own code
      // runs.
      const TPluginPageResponse result = copy();
      // A plugin that stays active from page to page is not hidden and shown again, and the column
      // gets no new event.
      if (i != FActiveIndex)
        ShowPlugin(i);
      FActiveIndex = i;
      return result;
    }
  }
  // The panel is not hidden here and no event is raised. With the index at -1, the next plugin
  // that wants its panel goes through ShowPlugin, even if it is the same one as before.
  FActiveIndex = -1;
  return copy();
}

QString TPluginManager::ProcessFile(const QString &AInputFile)
{
  for (const TPlugin &plugin : FPlugins) {
    if (!plugin.Enabled || !plugin.HasCapability(CapDownloadFile) || !plugin.ProcessFile)
      continue;
    TProcessFileResult result{0, 0};
    char16_t *output = nullptr;
    // The plugin allocates the output text. It is copied and then freed before the result is
    // looked at, so the paths for declined and failed files release it too.
    plugin.ProcessFile(&result, Utf16(AInputFile), &output);
    const QString outputFile = FromUtf16(output);
    tarvo_free(output);
    if (!result.Handled)
      continue;
    // A failure does not end the search: the next plugin gets the same original file.
    if (!result.Succeeded) {
      LogLine(u"PLUGIN | DOWNLOAD PROCESS FAILED | " + plugin.VersionInfo.PluginID);
      continue;
    }
    // Success without an output name means the input file's own path still holds the result.
    const QString processed = outputFile.isEmpty() ? AInputFile : outputFile;
    LogLine(u"PLUGIN | DOWNLOAD PROCESSED | " + processed);
    return processed;
  }
  return AInputFile;
}

// ---------------------------------------------------------------------------------------------
// Panels

void TPluginManager::HideAll()
{
  // A plugin can delete its own panel at any time, which turns the guarded handle null, so each
  // one is tested. The const view keeps the loop from detaching the list.
  for (const TPlugin &plugin : std::as_const(FPlugins))
    if (plugin.PanelHandle)
      plugin.PanelHandle->setVisible(false);
}

void TPluginManager::ShowPlugin(int AIndex)
{
  if (AIndex < 0 || AIndex >= FPlugins.size())
    return;
  HideAll();
  if (QWidget *panel = FPlugins.at(AIndex).PanelHandle)
    panel->setVisible(true);
  // Set before the column event, so a window that asks for the active panel from inside it gets
  // the new one.
  FActiveIndex = AIndex;
  RaisePluginPanel(true, FPlugins.at(AIndex).ShowWidth);
}

void TPluginManager::HidePlugins()
{
  HideAll();
  FActiveIndex = -1;
  RaisePluginPanel(false, 0);
}

void TPluginManager::RaisePluginPanel(bool AVisible, int AWidth)
{
  // Empty until UseColumn and again after ReleaseColumn; calling an empty std::function would
  // throw.
  if (FOnPluginPanel)
    FOnPluginPanel(AVisible, AWidth);
}

QWidget *TPluginManager::GetActivePanelHandle() const
{
  if (FActiveIndex < 0 || FActiveIndex >= FPlugins.size())
    return nullptr;
  return FPlugins.at(FActiveIndex).PanelHandle;
}

void TPluginManager::SendToActivePanel(quint32 AKind, const QString &AText)
{
  QWidget *panel = GetActivePanelHandle();
  if (!panel) {
    // The logged address is the one noted at load time, so a panel deleted since can still be
    // identified; without an active plugin it is 0.
    const bool listed = FActiveIndex >= 0 && FActiveIndex < FPlugins.size();
    LogLine(u"COPY_DATA | INVALID HWND: " + QString::number(listed ? FPlugins.at(FActiveIndex).PanelAddress : 0));
    return;
  }
  // The size is in bytes and includes the terminating zero: "ab" gives (2 + 1) * 2 = 6. The data
  // points into AText, which is enough because sendEvent returns only after the panel has handled
  // the event.
  const TPluginCopyData data{AKind, quint32((AText.size() + 1) * 2), Utf16(AText)};
  TPluginCopyDataEvent event(data);
  QCoreApplication::sendEvent(panel, &event);
}

QString TPluginManager::FormDataJson(const QHash<QString, QString> &AFields)
{
  auto quoted = [](const QString &AText) -> QString {
    QString result = QStringLiteral("\"");
    for (const QChar c : AText) {
      const char16_t code = c.unicode();
      if (code == u'"' || code == u'\\')
        result += u'\\' + QString(c);
      else if (code < 32 || code > 127)
        result += QStringLiteral("\\u%1").arg(quint32(code), 4, 16, QLatin1Char('0'));
      else
        result += c;
    }
    return result + u'"';
  };
  QStringList members;
  // A QHash has no fixed order, so receivers must not rely on the order of the fields. No fields
  // give an empty payload object.
  for (auto field = AFields.cbegin(); field != AFields.cend(); ++field)
    members << quoted(field.key()) + u':' + quoted(field.value());
  return u"{\"type\":\"form\",\"payload\":{" + members.join(u',') + u"}}";
}

void TPluginManager::ShowSetupPlugin(const QString &APluginName)
{
  for (const TPlugin &plugin : std::as_const(FPlugins)) {
    if (plugin.VersionInfo.PluginName.compare(APluginName, Qt::CaseInsensitive) != 0)
      continue;
    // The first plugin of that name decides: without the capability the search ends and no later
    // one is tried. With it, the export must exist as well before the column opens.
    if (!plugin.HasCapability(CapSetupForm))
      return;
    LogLine(u"PLUGIN | SHOW_SETUP | " + plugin.VersionInfo.PluginID);
    if (plugin.ShowSetupForm) {
      // Opens the column at the plugin's width but leaves the active index as it is.
      RaisePluginPanel(true, plugin.ShowWidth);
      plugin.ShowSetupForm();
    }
    return;
  }
}

void TPluginManager::UseColumn(QWidget *AColumn, TPluginPanelEvent AOnPluginPanel)
{
  // AColumn must not be null. For the column already in use only the event is replaced, and the
  // panel shown there stays.
  if (FColumn != AColumn) {
    // The panel shown in the other window goes with the host panel: that column closes.
    if (FActiveIndex >= 0) {
      HideAll();
      FActiveIndex = -1;
      // Still reaches the previous window, because its event is replaced only at the end of this
      // method. Storing the new one earlier would close the wrong column.
      RaisePluginPanel(false, 0);
    }
    FColumn = AColumn;
    // The layout is made on the first visit and used again when the host panel returns to this
    // column.
    if (!AColumn->layout()) {
      auto *layout = new QVBoxLayout(AColumn);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    AColumn->layout()->addWidget(FHostPanel);
    // ReleaseColumn hides the host panel explicitly, and adding it to a layout does not undo that.
    FHostPanel->setVisible(true);
  }
  FOnPluginPanel = std::move(AOnPluginPanel);
}

void TPluginManager::ReleaseColumn(QWidget *AColumn)
{
  if (!AColumn || FColumn != AColumn)
    return;
  HideAll();
  FActiveIndex = -1;
  // Dropped without a closing event, since the window is giving up its column; later events go
  // nowhere until the next UseColumn.
  FOnPluginPanel = nullptr;
  FColumn = nullptr;
  if (FHostPanel) {
    FHostPanel->setVisible(false);
    // A widget deletes its children, so staying in the column would destroy the host panel and the
    // plugin panels inside it.
    FHostPanel->setParent(nullptr);
  }
}

void TPluginManager::HandleUIEvent(const QString &APluginID, int AEvent, const QString &AParam)
{
  // A queued event can arrive after its plugin was unloaded; the identifier is then unknown and
  // the event is dropped.
  const int index = GetPluginIndexByID(APluginID);
  if (index < 0)
    return;
  switch (AEvent) {
  case peClosePanel:
    // Hides whichever panel is active, not only the sender's.
    HidePlugins();
    break;
  case peShowPanel:
    ShowPlugin(index);
    break;
  case peShowToast:
    TToastHelper::ShowToast(FColumn ? FColumn->window() : nullptr, AParam, ttInfo, 1500);
    break;
  default:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// Enabling, unloading, restarting, uninstalling

void TPluginManager::SetPluginEnabled(int AIndex, bool AValue)
{
  if (AIndex < 0 || AIndex >= FPlugins.size())
    return;
  // The plugin stays loaded and a panel already shown stays visible; EvaluateURL and ProcessFile
  // merely pass it over. The flag lives in the record, so a restarted plugin is enabled again.
  FPlugins[AIndex].Enabled = AValue;
  LogLine(u"PLUGIN | " + FPlugins.at(AIndex).VersionInfo.PluginName + u" | " +
          (AValue ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")));
}

void TPluginManager::UnloadPlugin(int AIndex)
{
  if (AIndex < 0 || AIndex >= FPlugins.size())
    return;
  LogLine(u"PLUGIN | UNLOAD | " + FPlugins.at(AIndex).FileName);
  // Taken off the list before it is released, so a UI event it raises from DestroyPlugin no longer
  // finds it.
  TPlugin plugin = FPlugins.takeAt(AIndex);
  PluginRemoved(AIndex);
  ReleasePlugin(plugin, false);
}

void TPluginManager::PluginRemoved(int AIndex)
{
  // With plugin 2 active, removing 0 makes the active index 1, removing 2 closes the column and
  // leaves -1, and removing 3 changes nothing.
  if (AIndex == FActiveIndex)
    HidePlugins();
  else if (AIndex < FActiveIndex)
    --FActiveIndex;
}

void TPluginManager::UnloadAll()
{
  // Backwards, so that a removal does not shift the plugins still to come.
  for (int i = int(FPlugins.size()) - 1; i >= 0; --i)
    UnloadPlugin(i);
}

void TPluginManager::RestartPlugin(const QString &APluginID)
{
  const int index = GetPluginIndexByID(APluginID);
  if (index < 0)
    return;
  // Copied, because the record leaves the list with the unload. The plugin comes back at the end
  // of the list, and stays unloaded if loading fails; the restart line is logged either way.
  const QString fileName = FPlugins.at(index).FileName;
  UnloadPlugin(index);
  LoadPluginOrLog(fileName);
  LogLine(u"PLUGIN | RESTART | " + APluginID);
}

QString TPluginManager::UninstallTarget(const QString &AFileName, const QString &APluginsFolder)
{
  // Canonical paths have their links resolved, so the comparison below is between real folders. A
  // path that does not exist comes back empty and is refused.
  const QString root = QFileInfo(APluginsFolder).canonicalFilePath();
  const QFileInfo file(AFileName);
  const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
  if (root.isEmpty() || folder.isEmpty() || file.fileName().isEmpty())
    return {};
  if (folder == root)
    return root + u'/' + file.fileName();
  if (!folder.startsWith(root + u'/'))
    return {};
  // With the root "C:/App/Plugins" and the file "C:/App/Plugins/Foo/bin/foo.plugin", the rest is
  // "Foo/bin", its first part "Foo", and the target "C:/App/Plugins/Foo".
  return root + u'/' + folder.mid(root.size() + 1).section(u'/', 0, 0);
}

void TPluginManager::UnistallPlugin(const QString &APluginID)
{
  const int index = GetPluginIndexByID(APluginID);
  if (index < 0)
    return;
  const QString fileName = FPlugins.at(index).FileName;
  const QString target = UninstallTarget(fileName, FPluginsFolder);
  if (target.isEmpty()) {
    LogLine(u"PLUGIN | UNINSTALL | REFUSED | OUTSIDE PLUGINS FOLDER | " + fileName);
    return;
  }
  // Compares targets, not the files' direct folders: plugins in "Foo/a" and "Foo/b" share "Foo"
  // and block each other, while two files directly in the plugins folder have different targets.
  for (int i = 0; i < FPlugins.size(); ++i) {
    const QString other = UninstallTarget(FPlugins.at(i).FileName, FPluginsFolder);
    if (i != index && other == target) {
      LogLine(u"PLUGIN | UNINSTALL | REFUSED | SHARED FOLDER | " + target + u" | " + FPlugins.at(i).FileName);
      return;
    }
  }
  // Unloading comes before deleting, because Windows does not let the file of a loaded library be
  // deleted.
  UnloadPlugin(index);
  // For a link only the link itself is removed, not the contents of the folder it points to.
  const bool removed = QFileInfo(target).isDir() && !QFileInfo(target).isSymLink() ? QDir(target).removeRecursively()
                                                                                   : QFile::remove(target);
  if (!removed)
    LogLine(u"PLUGIN | UNINSTALL | DELETE FAILED | " + target);
  // Needed even after a failed delete, since the plugin is no longer loaded and its server entry
  // must say so.
  RefreshAvailablePlugins();
  LogLine(u"PLUGIN | UNINSTALL | " + APluginID);
  emit PluginListsChanged();
}
