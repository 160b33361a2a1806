#pragma once
#include <QLibrary>
#include <QString>

// A shared library opened when a feature first needs it, for libraries that most sessions never
// use: they then add neither to the start-up nor to the memory. Its functions are bound once, by
// their exported names; a missing library or function leaves IsLoaded false with the reason.
// Meant to live in a function-local static, which makes the loading thread-safe.
class TLazyLibrary {
public:
  TLazyLibrary(const QString &AName, int AMajorVersion);

  // The function exported as AName (searched in the library and its dependencies), or null.
  template <typename F>
  F Function(const char *AName)
  {
    return reinterpret_cast<F>(Resolve(AName));
  }

  bool IsLoaded() const { return FError.isEmpty(); }
  QString Error() const { return FError; }

private:
  QFunctionPointer Resolve(const char *AName);

  QLibrary FLibrary;
  QString FError;
};

// Declares and binds one member per function, named and typed as the library declares it.
#define TARVO_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define TARVO_LAZY_BIND(library, functions, name) functions.name = library.Function<decltype(&::name)>(#name);
