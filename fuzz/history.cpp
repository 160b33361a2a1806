// The history reader on any bytes; items it accepts are written and read again unchanged.
#include "FuzzApplication.h"

#include "history/uHistoryJson.h"

#include <QBuffer>

namespace {
// Serialises the items into memory, for both sides of the round-trip comparison. The buffer writes
// straight into data, and a failed write aborts the run, so a partial document is not returned.
QByteArray Written(const QList<THistoryItem> &AItems)
{
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  FuzzApplication::Expect(HistoryJson::Write(buffer, AItems), "history writes to memory");
  return data;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  QList<THistoryItem> items;
  QString error;
  if (!HistoryJson::Parse(FuzzApplication::Bytes(data, size), items, error))
    return 0;
  const QByteArray document = Written(items);
  QList<THistoryItem> reread;
  FuzzApplication::Expect(HistoryJson::Parse(document, reread, error), "written history reads back");
  // Both sides come from Written, so differences in spacing or order between the raw input and the
  // written form do not count.
  FuzzApplication::Expect(Written(reread) == document, "written history reads back to the same items");
  return 0;
}
