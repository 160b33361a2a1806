/*
 * Loads a shared library on construction and looks up its functions by name, keeping the first
 * error, from the load or a missing function.
 */
#include "platform/uLazyLibrary.h"

TLazyLibrary::TLazyLibrary(const QString &AName, int AMajorVersion) : FLibrary(AName, AMajorVersion)
{
  if (!FLibrary.load())
    FError = FLibrary.errorString();
}

QFunctionPointer TLazyLibrary::Resolve(const char *AName)
{
  if (!FLibrary.isLoaded())
    return nullptr;
  const QFunctionPointer function = FLibrary.resolve(AName);
  if (!function && FError.isEmpty())
    FError = QStringLiteral("%1: %2 missing").arg(FLibrary.fileName(), QString::fromLatin1(AName));
  return function;
}
