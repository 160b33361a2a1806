// The plugin-info parser on any text: it either fills the record or throws its own error.
#include "FuzzApplication.h"

#include "plugins/uPlugin.h"
#include "plugins/uPluginError.h"
#include "plugins/uPluginInfoParser.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  // The font cache fills once, with the default icon's glyph; not a leak of one input.
  PluginInfoParser::DefaultIcon();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  TPlugin plugin;
  try {
    PluginInfoParser::Parse(QString::fromUtf8(FuzzApplication::Bytes(data, size)), plugin);
  } catch (const TPluginError &) {
  }
  return 0;
}
