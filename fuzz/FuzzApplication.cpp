#include "FuzzApplication.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace FuzzApplication {

void Start(int *AArgc, char ***AArgv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's own warnings about bad input would flood the fuzzer's output.
  qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
  static QApplication application(*AArgc, *AArgv);
}

QByteArray Bytes(const uint8_t *AData, size_t ASize)
{
  return QByteArray::fromRawData(reinterpret_cast<const char *>(AData), qsizetype(ASize));
}

void Expect(bool ACondition, const char *AWhat)
{
  if (ACondition)
    return;
  std::fprintf(stderr, "fuzz expectation failed: %s\n", AWhat);
  std::abort();
}

} // namespace FuzzApplication
