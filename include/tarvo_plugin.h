/*
 * tarvo_plugin.h - the interface between the Tarvo browser and its plugins.
 *
 * A plugin is a shared library with the file extension ".plugin" (no "lib" prefix), placed
 * anywhere below the plugins folder ($TARVO_PROGRAMDATA/Dorvex/Tarvo/Plugins). The browser loads
 * it with dlopen, looks its exports up by the exact names below and calls them on its main
 * thread. docs/plugins.md tells the whole story with a minimal plugin.
 *
 * ABI: C calling convention of the platform (System V on x86-64 Linux); texts are NUL-terminated
 * UTF-16 (char16_t); handles are pointer-sized. The plugin's panel is a QWidget: a plugin that
 * shows one must link the same Qt 6 libraries as the browser (same major and minor version,
 * same build), since widgets cross the boundary as C++ objects.
 *
 * Rules a plugin must keep:
 *   - Files and folders of a plugin must not be writable by group or others, and must belong to
 *     root or to the user running the browser; otherwise the browser refuses to load it.
 *   - DestroyPlugin stops every thread and timer the plugin started and deletes its widgets; the
 *     library is unloaded right after it returns (a panel still alive is deleted before that).
 *   - Texts handed to the browser stay owned by the plugin and must stay valid until the export
 *     that handed them returns (the browser copies them).
 */
#ifndef TARVO_PLUGIN_H
#define TARVO_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
#define TARVO_EXTERN_C extern "C"
#else
#include <uchar.h>
#define TARVO_EXTERN_C
#endif

/* Put in front of each exported function's definition. */
#define TARVO_PLUGIN_EXPORT TARVO_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
#define TARVO_STATIC_ASSERT(ACondition, AMessage) static_assert(ACondition, AMessage)
#else
#define TARVO_STATIC_ASSERT(ACondition, AMessage) _Static_assert(ACondition, AMessage)
#endif

/* The interface version this header describes; the plugin-info JSON's "apiVersion" must be at
   least 1. */
#define TARVO_PLUGIN_API_VERSION 1

/* The prefix every plugin identifier must begin with (letter case counts). */
#define TARVO_PLUGIN_ID_PREFIX "cz.dorvex."

/* Capability names of the plugin-info JSON the browser acts on. */
#define TARVO_PLUGIN_CAP_DOWNLOAD_FILE "PLUGIN_CAP_DOWNLOAD_FILE"
#define TARVO_PLUGIN_CAP_SETUP_FORM "PLUGIN_CAP_SETUP_FORM"

#ifdef __cplusplus
extern "C" {
#endif

/* What a plugin asks of the browser's window through the UI callback (the Event argument). */
enum TPluginUIEvent {
  peClosePanel = 0, /* hide every plugin panel and close the plugin column */
  peShowPanel = 1,  /* show this plugin's panel in the column */
  peRefresh = 2,    /* reserved, does nothing */
  peNavigate = 3,   /* reserved, does nothing */
  peShowToast = 4   /* show Param as a short notification over the window */
};

/* A plugin's connection state, reported through the status callback (the Status argument). */
enum TPluginStatus {
  psConnecting = 0,
  psConnected = 1,
  psDisconnected = 2,
  psReConnected = 3,
  psDataError = 4,
  psError = 5 /* Msg tells the error */
};

/* Filled by EvaluatePage. The browser clears it before the first plugin is asked; the plugins
   are asked in load order with the same record until one sets ShowForm. */
typedef struct TPluginResponse {
  int32_t ShowForm;             /* non-zero: show this plugin's panel for the page */
  int32_t SendSource;           /* non-zero (with ShowForm): send the page's HTML to the panel */
  const char16_t *JSObserver;   /* script to run in the page; NULL or "" for none */
} TPluginResponse;

/* Filled by ProcessFile. */
typedef struct TProcessFileResult {
  int32_t Handled;   /* non-zero: the plugin took charge of the file */
  int32_t Succeeded; /* non-zero: the processing succeeded */
} TProcessFileResult;

TARVO_STATIC_ASSERT(sizeof(TPluginResponse) == 8 + sizeof(void *),
                    "TPluginResponse: two 32-bit flags and a pointer, no other padding");
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
TARVO_STATIC_ASSERT(sizeof(TPluginResponse) == 16, "TPluginResponse is 16 bytes on 64-bit platforms");
#endif
TARVO_STATIC_ASSERT(sizeof(TProcessFileResult) == 8, "TProcessFileResult is 8 bytes");

/* The plugin's panel and the column that holds it: QWidget pointers (see the ABI note above). */
#ifdef __cplusplus
}
class QWidget;
typedef QWidget *TPluginWidget;
extern "C" {
#else
typedef struct QWidget *TPluginWidget;
#endif

/* Callbacks the browser gives the plugin. Both may be called from any thread, also from inside an
   export the browser is calling. They copy their texts before they return and never block: the
   UI callback's action runs on the browser's main thread, at once when called there, else
   shortly after. */
typedef void (*TPluginStatusProc)(int32_t Status, const char16_t *Msg);
typedef void (*TPluginUICallback)(const char16_t *PluginID, int32_t Event, const char16_t *Param);
/* Declared for SetLogCallback; the browser records the export but never calls it. */
typedef void (*TPluginLogProc)(const char16_t *AText);

/* The exports, with their types. Only CreatePlugin, DestroyPlugin and GetPluginInfo are needed.
 *
 * CreatePlugin(HostPanel): called once while loading. HostPanel is the browser's plugin column;
 *   create the panel as its child, keep it fitted to the column's size (the browser never moves or
 *   resizes it) and return it; NULL means failure. The browser shows and hides the panel.
 * DestroyPlugin(): at unload and shutdown, also after a failed CreatePlugin.
 * GetPluginInfo(): the plugin-info JSON (docs/plugins.md), called once after CreatePlugin.
 * EvaluatePage(Response, URL): for each page the active tab of a window finishes loading.
 * ProcessFile(Result, InputFile, OutputFile): for each downloaded file, with the capability
 *   TARVO_PLUGIN_CAP_DOWNLOAD_FILE only. *OutputFile is NULL on entry; when the plugin reports
 *   Handled and Succeeded it may store there a path allocated with tarvo_alloc, which the
 *   browser frees with tarvo_free.
 * ShowSetupForm(): the user asked for the plugin's settings (capability
 *   TARVO_PLUGIN_CAP_SETUP_FORM); the plugin shows them itself.
 * SetStatusCallback, SetUICallback: called once while loading.
 */
typedef TPluginWidget (*TCreatePluginProc)(TPluginWidget HostPanel);
typedef void (*TDestroyPluginProc)(void);
typedef const char16_t *(*TGetPluginInfoProc)(void);
typedef void (*TEvaluatePageProc)(TPluginResponse *Response, const char16_t *URL);
typedef void (*TProcessFileProc)(TProcessFileResult *Result, const char16_t *InputFile, char16_t **OutputFile);
typedef void (*TShowSetupFormProc)(void);
typedef void (*TSetStatusCallbackProc)(TPluginStatusProc Callback);
typedef void (*TSetUICallbackProc)(TPluginUICallback Callback);
typedef void (*TSetLogCallbackProc)(TPluginLogProc Callback);

/* The nine exports, declared so a plugin's definitions are checked against them. The browser
   itself defines TARVO_PLUGIN_HOST and only looks them up. */
#ifndef TARVO_PLUGIN_HOST
TARVO_PLUGIN_EXPORT TPluginWidget CreatePlugin(TPluginWidget HostPanel);
TARVO_PLUGIN_EXPORT void DestroyPlugin(void);
TARVO_PLUGIN_EXPORT const char16_t *GetPluginInfo(void);
TARVO_PLUGIN_EXPORT void EvaluatePage(TPluginResponse *Response, const char16_t *URL);
TARVO_PLUGIN_EXPORT void ProcessFile(TProcessFileResult *Result, const char16_t *InputFile, char16_t **OutputFile);
TARVO_PLUGIN_EXPORT void ShowSetupForm(void);
TARVO_PLUGIN_EXPORT void SetStatusCallback(TPluginStatusProc Callback);
TARVO_PLUGIN_EXPORT void SetUICallback(TPluginUICallback Callback);
TARVO_PLUGIN_EXPORT void SetLogCallback(TPluginLogProc Callback);
#endif

/* The allocator pair for texts handed over for the browser to free (ProcessFile's OutputFile). */
static inline void *tarvo_alloc(size_t ASize) { return malloc(ASize); }
static inline void tarvo_free(void *APointer) { free(APointer); }

/* Messages to the panel of the active plugin. The browser sends them synchronously on its main
   thread with QCoreApplication::sendEvent(panel, event): a QEvent of type
   TARVO_PLUGIN_COPYDATA_EVENT that is a TPluginCopyDataEvent (below). The text is valid only
   while the event is handled. */
#define TARVO_PLUGIN_COPYDATA_EVENT 0x804A

enum TPluginCopyDataKind {
  cdkPluginPageSource = 3, /* the page's HTML, as the page has it now */
  cdkPluginFormData = 12   /* {"type":"form","payload":{field id: value, ...}}, non-ASCII as \uXXXX */
};

typedef struct TPluginCopyData {
  uint32_t Kind;          /* TPluginCopyDataKind */
  uint32_t ByteCount;     /* (characters + 1) * 2: the text with its terminating NUL */
  const char16_t *Data;   /* NUL-terminated UTF-16 */
} TPluginCopyData;

#ifdef __cplusplus
} /* extern "C" */

#include <QtCore/QEvent>

/* The event the panel receives; test event->type() == TARVO_PLUGIN_COPYDATA_EVENT, then
   static_cast to this class. */
class TPluginCopyDataEvent : public QEvent {
public:
  explicit TPluginCopyDataEvent(const TPluginCopyData &AData)
      : QEvent(static_cast<QEvent::Type>(TARVO_PLUGIN_COPYDATA_EVENT)), Data(AData)
  {
  }
  TPluginCopyData Data;
};
#endif

#endif /* TARVO_PLUGIN_H */
