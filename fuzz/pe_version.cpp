// The PE version reader on any bytes: a version text or a reason, never a read outside the data.
#include "FuzzApplication.h"

#include "platform/uPeVersionReader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  // A copy of exactly the input's size, so that any read past its end is caught.
  const QByteArray image(reinterpret_cast<const char *>(data), qsizetype(size));
  const TPeVersionReader::TResult result = TPeVersionReader::FileVersionFromImage(image);
  FuzzApplication::Expect(result.Found || !result.Error.isEmpty(), "a version or a reason");
  return 0;
}
