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

  // Why AFileName must not be loaded because someone other than its owner could change it: the
  // file, and each folder from the file's up to ARoot when the file lies below ARoot (else only
  // the file's own folder), must be writable by neither group nor others and belong to root or
  // to the user running the program. Empty when it is safe or missing; links are followed.
  static QString UnsafeReason(const QString &AFileName, const QString &ARoot);

private:
  void *FHandle = nullptr;
};
