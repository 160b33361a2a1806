#pragma once
#include <QLibrary>
#include <QString>

// A shared library opened when a feature first needs it, for libraries that most sessions never
// use: they then add neither to the start-up nor to the memory. Its functions are bound once, by
// their exported names; a missing library or function leaves IsLoaded false with the reason.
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

  // The functions of TFunctions (see TARVO_LAZY_FUNCTIONS) from the library AName, opened and bound
  // on the first call from any thread; null, with AError set, when it cannot be.
  template <typename TFunctions>
  static const TFunctions *Functions(const QString &AName, int AMajorVersion, QString &AError)
  {
    static TLazyLibrary library(AName, AMajorVersion);
    static const TFunctions functions = [] {
      TFunctions bound;
      bound.Bind(library);
      return bound;
    }();
    if (!library.IsLoaded()) {
      AError = library.Error();
      return nullptr;
    }
    return &functions;
  }

private:
  QFunctionPointer Resolve(const char *AName);

  QLibrary FLibrary;
  QString FError;
};

// A struct with one member per function of LIST (an X-macro list of the names the library
// declares), typed as declared, and the Bind that fills them.
#define TARVO_LAZY_MEMBER(name) decltype(&::name) name = nullptr;
#define TARVO_LAZY_BIND(name) name = ALibrary.Function<decltype(&::name)>(#name);
#define TARVO_LAZY_FUNCTIONS(TStruct, LIST)                                                             \
  struct TStruct {                                                                                     \
    LIST(TARVO_LAZY_MEMBER)                                                                            \
    void Bind(TLazyLibrary &ALibrary) { LIST(TARVO_LAZY_BIND) }                                        \
  };
