// The server's answer on any body, read and then applied the way the main window applies it.
#include "FuzzApplication.h"

#include "server/WebVersion.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  TServerInfoResult result;
  ReadServerInfoAnswer(200, QStringLiteral("OK"), FuzzApplication::Bytes(data, size), result);
  TServerInfoHandlers handlers;
  handlers.PostMessage = [](QEvent::Type, int) {};
  handlers.PluginIDExists = [](const QString &) { return true; };
  handlers.SetAvailablePlugins = [](const QList<TPluginInfo> &) {};
  handlers.UpdateTabPlugins = []() {};
  handlers.HasPluginNews = []() { return false; };
  ApplyServerInfo(result, handlers);
  return 0;
}
