// The favorites reader on any bytes; a document it accepts is written and read again unchanged.
#include "FuzzApplication.h"

#include "favorites/uFavoritesXmlStore.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

// Input that Parse refuses ends here with 0 and its error text is dropped; only accepted input
// goes on to the round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  TFavoriteItemList bar;
  TFavoriteItemList list;
  QString error;
  if (!TFavoritesXmlStore().Parse(FuzzApplication::Bytes(data, size), bar, list, &error))
    return 0;
  // The reference is this first written document, not the fuzzer's bytes, since accepted input may
  // be laid out differently from what Document writes.
  const QByteArray document = TFavoritesXmlStore::Document(bar, list);
  TFavoriteItemList bar2;
  TFavoriteItemList list2;
  FuzzApplication::Expect(TFavoritesXmlStore().Parse(document, bar2, list2, &error),
                          "a written favorites document reads back");
  // Comparing the two texts checks both trees at once, without walking their items.
  FuzzApplication::Expect(TFavoritesXmlStore::Document(bar2, list2) == document,
                          "a written favorites document reads back to the same trees");
  return 0;
}
