#pragma once
#include <QString>

// One plugin's shared library: loaded with every symbol bound at once and kept to itself (its
// symbols do not serve other libraries), looked up by exact export names, unloaded on request
// or when the object goes. Main thread only.
class TPluginLibrary {
public:
  TPluginLibrary() = default;
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary &) = delete;
  TPluginLibrary &operator=(const TPluginLibrary &) = delete;

  // False with the loader's reason when the file cannot be loaded.
  bool Load(const QString &AFileName, QString *AError = nullptr);
  bool IsLoaded() const { return FHandle != nullptr; }
  // The export's address, or null when the library lacks it (or is not loaded).
  void *Resolve(const char *AName) const;
  void Unload();
  // The loader's handle of the library, for the log.
  void *Handle() const { return FHandle; }

  // Why AFileName must not be loaded because someone other than its owner could change or
  // replace it; empty when it is safe or missing. From ARoot down to the file (from the file's own
  // folder when it does not lie below ARoot), no entry may be a symbolic link or ADownloadFolder
  // (however reached), writable by group or others, or owned by anyone but root or the user
  // running the program. The folders above are taken as they resolve, under the same owner and
  // write rules, except that one writable by all is fine when sticky (/tmp).
  static QString UnsafeReason(const QString &AFileName, const QString &ARoot, const QString &ADownloadFolder);

private:
  void *FHandle = nullptr;
};
