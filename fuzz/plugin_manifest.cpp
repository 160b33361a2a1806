// A package's manifest text and the entry-name check on any bytes. An accepted manifest names a
// plain folder and a main file inside it; an accepted entry name stays below its folder.
#include "FuzzApplication.h"

#include "plugins/uPluginPackage.h"

#include <QStringList>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes = FuzzApplication::Bytes(data, size);
  TPluginManifest manifest;
  QString error;
  if (PluginPackage::ParseManifest(bytes, manifest, error)) {
    FuzzApplication::Expect(PluginPackage::IsPlainFolderName(manifest.PluginName), "a plain plugin folder");
    FuzzApplication::Expect(!PluginPackage::SafeRelativePath(manifest.MainPlugin).isEmpty(),
                            "the main file inside the plugin's folder");
  }
  const QString name = QString::fromUtf8(bytes);
  const QString safe = PluginPackage::SafeRelativePath(name);
  if (!safe.isEmpty()) {
    FuzzApplication::Expect(!safe.startsWith(u'/') && !safe.contains(u'\\'), "relative, no backslash");
    for (const QString &part : safe.split(u'/'))
      FuzzApplication::Expect(part != u".." && part != u".", "no step out of the folder");
  }
  return 0;
}
