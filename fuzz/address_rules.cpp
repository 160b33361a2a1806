// The address bar's rules on any typed text.
#include "FuzzApplication.h"

#include "app/uSettingsRecord.h"
#include "address/uAddressText.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  SetDefaultSettings(UserSetup());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString text = QString::fromUtf8(FuzzApplication::Bytes(data, size));
  if (!text.trimmed().isEmpty())
    AddressText::ResolveInput(text);
  AddressText::CompleteDomain(text, true);
  AddressText::CompleteDomain(text, false);
  AddressText::SearchURL(text);
  AddressText::DisplayURL(text);
  QString joined;
  for (const TURLSegment &segment : AddressText::SplitURL(text))
    joined += segment.Text;
  // The scheme piece is written in lower case ("HTTP://" shows as "http://").
  FuzzApplication::Expect(joined.compare(text.trimmed(), Qt::CaseInsensitive) == 0,
                          "the coloured pieces of an address make up the address");
  return 0;
}
