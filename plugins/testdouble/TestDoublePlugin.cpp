// The tests' plugin. It does what its configuration says and writes every call it receives, one
// JSON object a line, to the file named by $TARVO_TEST_PLUGIN_OUT.
//
// Configuration: the JSON file next to the library named like it with ".json" added
// ("t.plugin.json"), else the defaults below. Members, all optional:
//   "info"         plugin-info JSON: an object, or a text handed over as it is (may be broken)
//   "createFails"  CreatePlugin returns no panel
//   "destroyThrows" DestroyPlugin throws after its work
//   "keepPanel"    DestroyPlugin leaves the panel for the host to delete
//   "evaluate"     {"showForm", "sendSource", "jsObserver", "urlContains"}: what EvaluatePage
//                  sets, for addresses containing "urlContains" (all when absent); others untouched
//   "processFile"  {"handled", "succeeded", "output"}: what ProcessFile reports and stores
//   "onSetup", "onEvaluate"  calls made from ShowSetupForm / EvaluatePage, in order:
//                  {"ui": event, "param": text, "id": plugin id (own id when absent),
//                   "thread": true to call from a new thread (joined before returning)}
//                  or {"status": status, "msg": text}
#include <tarvo_plugin.h>

#include <QByteArray>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResizeEvent>
#include <QWidget>

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

std::mutex GOutLock;
// ReadConfig replaces it as a whole each time CreatePlugin runs. Before the first run it is empty,
// so every lookup yields its default.
QJsonObject GConfig;
QString GFileName;
// GetPluginInfo hands out a pointer into this text, so it has to outlive that call.
QString GInfoText;
// A Qt child of the host's panel. DestroyPlugin deletes it or, with "keepPanel", only forgets it.
QWidget *GPanel = nullptr;
#ifndef TEST_PLUGIN_CORE_ONLY
// Backs the pointer EvaluatePage puts into the response; a local string would be gone by the time
// the host reads it.
QString GObserver;
TPluginStatusProc GStatus = nullptr;
TPluginUICallback GUI = nullptr;
#endif

QString Text(const char16_t *AText) { return AText ? QString::fromUtf16(AText) : QString(); }
#ifndef TEST_PLUGIN_CORE_ONLY
// The pointer leads into AText's own buffer and is good only while that string lives unchanged. A
// temporary lasts to the end of the full expression: enough for a callback's arguments, not for a
// pointer kept afterwards.
const char16_t *Utf16(const QString &AText) { return reinterpret_cast<const char16_t *>(AText.utf16()); }
#endif

// Stamps the record with the library's file name, so copies of the library writing to one output
// can be told apart. Without an output name the record is dropped.
void Record(QJsonObject ARecord)
{
  ARecord.insert(QStringLiteral("file"), GFileName);
  const QByteArray out = qgetenv("TARVO_TEST_PLUGIN_OUT");
  if (out.isEmpty())
    return;
  // Perform can get here from a worker thread, so appends take turns. The lock is declared before
  // the file and therefore released after it: the file is closed and flushed before the next
  // thread opens it.
  std::lock_guard<std::mutex> lock(GOutLock);
  QFile file(QFile::decodeName(out));
  if (file.open(QIODevice::WriteOnly | QIODevice::Append))
    file.write(QJsonDocument(ARecord).toJson(QJsonDocument::Compact) + '\n');
}

void Record(const char *ACall, QJsonObject AFields = {})
{
  AFields.insert(QStringLiteral("call"), QString::fromLatin1(ACall));
  Record(AFields);
}

// Asks the dynamic linker which file holds this very function, so a copy of the library under
// another name finds its own configuration. Empty when the linker cannot tell.
QString OwnFileName()
{
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&OwnFileName), &info) && info.dli_fname)
    return QFile::decodeName(info.dli_fname);
  return {};
}

// Has to run before anything relies on GConfig or GInfoText. A missing file, broken JSON or a
// top-level value that is no object all end as an empty configuration, not as an error.
void ReadConfig()
{
  GFileName = OwnFileName();
  QFile file(GFileName + u".json");
  GConfig = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
  const QJsonValue info = GConfig.value(QStringLiteral("info"));
  // A text bypasses the JSON writer, which could not produce malformed output. A number or a list
  // counts like a missing member and gets the built-in description.
  if (info.isString())
    GInfoText = info.toString();
  else
    GInfoText = QString::fromUtf8(
        QJsonDocument(info.isObject() ? info.toObject()
                                      : QJsonObject{{QStringLiteral("id"), QStringLiteral("cz.dorvex.test")},
                                                    {QStringLiteral("name"), QStringLiteral("Test")},
                                                    {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                                    {QStringLiteral("apiVersion"), 1},
                                                    {QStringLiteral("capabilities"),
                                                     QJsonArray{QStringLiteral(TARVO_PLUGIN_CAP_DOWNLOAD_FILE),
                                                                QStringLiteral(TARVO_PLUGIN_CAP_SETUP_FORM)}}})
            .toJson(QJsonDocument::Compact));
}

#ifndef TEST_PLUGIN_CORE_ONLY
// Reads the id back from the text in use, so it follows the configuration. Text that does not
// parse gives an empty id.
QString OwnID() { return QJsonDocument::fromJson(GInfoText.toUtf8()).object().value(QStringLiteral("id")).toString(); }

void Perform(const QJsonArray &ACalls)
{
  for (const QJsonValue &value : ACalls) {
    const QJsonObject call = value.toObject();
    auto run = [call]() {
      // An entry with both "status" and "ui" is a status call only.
      if (call.contains(QStringLiteral("status"))) {
        if (GStatus)
          GStatus(call.value(QStringLiteral("status")).toInt(), Utf16(call.value(QStringLiteral("msg")).toString()));
        return;
      }
      // Tests for presence, not for content: an "id" given as empty text is passed on empty
      // instead of being replaced by the plugin's own.
      const QString id = call.contains(QStringLiteral("id")) ? call.value(QStringLiteral("id")).toString() : OwnID();
      if (GUI)
        GUI(Utf16(id), call.value(QStringLiteral("ui")).toInt(), Utf16(call.value(QStringLiteral("param")).toString()));
      // Written after the callback is back, so it follows whatever the call itself caused to be
      // recorded. It is written even when no callback is set.
      Record("uiCallReturned", {{QStringLiteral("ui"), call.value(QStringLiteral("ui"))}});
    };
    // Joining at once keeps the entries in order and GStatus and GUI unchanged meanwhile by this
    // thread. It also blocks the caller: a callback that waits for the calling thread would never
    // finish.
    if (call.value(QStringLiteral("thread")).toBool()) {
      std::thread worker(run);
      worker.join();
    } else {
      run();
    }
  }
}
#endif

// Fills its host panel and reports the messages it gets.
class TTestPanel : public QWidget {
public:
  // Takes the host's present size once; later changes arrive through the event filter, as no
  // layout is involved.
  explicit TTestPanel(QWidget *AHost) : QWidget(AHost)
  {
    setObjectName(QStringLiteral("pnlTestPlugin"));
    resize(AHost->size());
    AHost->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override
  {
    // Only the parent's resizes count. The base class returns false, so the host still handles its
    // own event.
    if (AWatched == parent() && AEvent->type() == QEvent::Resize)
      resize(static_cast<QResizeEvent *>(AEvent)->size());
    return QWidget::eventFilter(AWatched, AEvent);
  }
  // Qt holds the event back while the panel is hidden, so the size set in the constructor is
  // recorded when the panel is about to be shown.
  void resizeEvent(QResizeEvent *AEvent) override
  {
    Record("resize", {{QStringLiteral("width"), AEvent->size().width()}});
    QWidget::resizeEvent(AEvent);
  }
  bool event(QEvent *AEvent) override
  {
    // The event type is what makes the cast below valid. The text is read up to its terminating
    // zero; ByteCount is only reported.
    if (AEvent->type() == QEvent::Type(TARVO_PLUGIN_COPYDATA_EVENT)) {
      const TPluginCopyData &data = static_cast<TPluginCopyDataEvent *>(AEvent)->Data;
      Record("copyData", {{QStringLiteral("kind"), int(data.Kind)},
                          {QStringLiteral("bytes"), int(data.ByteCount)},
                          {QStringLiteral("text"), Text(data.Data)}});
      return true;
    }
    return QWidget::event(AEvent);
  }
};

} // namespace

// The configuration comes first, because the record needs the file name and the next test needs
// "createFails". The call is recorded even when it then returns no panel.
TARVO_PLUGIN_EXPORT TPluginWidget CreatePlugin(TPluginWidget HostPanel)
{
  ReadConfig();
  Record("CreatePlugin", {{QStringLiteral("host"), HostPanel != nullptr}});
  if (GConfig.value(QStringLiteral("createFails")).toBool())
    return nullptr;
  GPanel = new TTestPanel(HostPanel);
  return GPanel;
}

TARVO_PLUGIN_EXPORT void DestroyPlugin(void)
{
  Record("DestroyPlugin");
  // Deleting a null pointer does nothing, so a call after a failed creation is harmless. The
  // pointer is cleared in both cases, before a configured exception leaves the function.
  if (!GConfig.value(QStringLiteral("keepPanel")).toBool())
    delete GPanel;
  GPanel = nullptr;
  if (GConfig.value(QStringLiteral("destroyThrows")).toBool())
    throw std::runtime_error("destroy failed");
}

#ifndef TEST_PLUGIN_CORE_ONLY

// The text is filled by CreatePlugin; a call before that returns an empty one. The pointer holds
// until the next CreatePlugin replaces the text.
TARVO_PLUGIN_EXPORT const char16_t *GetPluginInfo(void)
{
  Record("GetPluginInfo");
  return Utf16(GInfoText);
}

TARVO_PLUGIN_EXPORT void EvaluatePage(TPluginResponse *Response, const char16_t *URL)
{
  const QString url = Text(URL);
  Record("EvaluatePage", {{QStringLiteral("url"), url}});
  const QJsonObject evaluate = GConfig.value(QStringLiteral("evaluate")).toObject();
  // An absent "urlContains" reads as empty text, which every address contains. Returning here also
  // skips the "onEvaluate" calls.
  if (evaluate.isEmpty() || !url.contains(evaluate.value(QStringLiteral("urlContains")).toString()))
    return;
  Response->ShowForm = evaluate.value(QStringLiteral("showForm")).toBool();
  Response->SendSource = evaluate.value(QStringLiteral("sendSource")).toBool();
  // Without the member, the host's own value in JSObserver stays. With it, the pointer holds until
  // a later matching call replaces GObserver.
  if (evaluate.contains(QStringLiteral("jsObserver"))) {
    GObserver = evaluate.value(QStringLiteral("jsObserver")).toString();
    Response->JSObserver = Utf16(GObserver);
  }
  Perform(GConfig.value(QStringLiteral("onEvaluate")).toArray());
}

TARVO_PLUGIN_EXPORT void ProcessFile(TProcessFileResult *Result, const char16_t *InputFile, char16_t **OutputFile)
{
  Record("ProcessFile", {{QStringLiteral("input"), Text(InputFile)}, {QStringLiteral("outputNull"), *OutputFile == nullptr}});
  const QJsonObject process = GConfig.value(QStringLiteral("processFile")).toObject();
  Result->Handled = process.value(QStringLiteral("handled")).toBool();
  Result->Succeeded = process.value(QStringLiteral("succeeded")).toBool();
  if (process.value(QStringLiteral("output")).isString()) {
    const QString output = process.value(QStringLiteral("output")).toString();
    // One unit more for the terminating zero: "a.txt" takes (5 + 1) * 2 = 12 bytes. The copy is
    // never freed here, so it passes to the caller.
    const size_t bytes = size_t(output.size() + 1) * sizeof(char16_t);
    auto *copy = static_cast<char16_t *>(tarvo_alloc(bytes));
    memcpy(copy, output.utf16(), bytes);
    *OutputFile = copy;
  }
}

TARVO_PLUGIN_EXPORT void ShowSetupForm(void)
{
  Record("ShowSetupForm");
  Perform(GConfig.value(QStringLiteral("onSetup")).toArray());
}

// Perform uses the stored pointer; null turns the status calls into no-ops.
TARVO_PLUGIN_EXPORT void SetStatusCallback(TPluginStatusProc Callback)
{
  Record("SetStatusCallback");
  GStatus = Callback;
}

TARVO_PLUGIN_EXPORT void SetUICallback(TPluginUICallback Callback)
{
  Record("SetUICallback");
  GUI = Callback;
}

// Only whether a callback came is noted. It is not kept, so this plugin never logs through it.
TARVO_PLUGIN_EXPORT void SetLogCallback(TPluginLogProc Callback)
{
  Record("SetLogCallback", {{QStringLiteral("callback"), Callback != nullptr}});
}

#endif
