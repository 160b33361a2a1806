// The settings reader on any file; what it accepts is written and read again to the same record.
#include "FuzzApplication.h"

#include "app/uSettingsReader.h"
#include "app/uSettingsRecord.h"
#include "app/uSettingsWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Set once in LLVMFuzzerInitialize, before the first input; every input then reuses the same file
// in it.
QTemporaryDir *Folder = nullptr;

// Truncation keeps a short document from ending in the tail of a longer one. The file closes on
// return, so LoadSettings can read all of it.
void WriteFile(const QString &AFileName, const QByteArray &AData)
{
  QFile file(AFileName);
  FuzzApplication::Expect(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "temporary file opens");
  file.write(AData);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
  FuzzApplication::Start(argc, argv);
  Folder = new QTemporaryDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QString fileName = Folder->filePath(QStringLiteral("tarvo.setup"));
  // Clears what an earlier input may have left under this name; a missing file does no harm.
  QFile::remove(fileName + QStringLiteral(".bad"));
  WriteFile(fileName, FuzzApplication::Bytes(data, size));

  TUserSetup setup;
  LoadSettings(setup, fileName);
  const QByteArray document = SettingsDocument(setup, setup.General.StartPosition);
  // Overwrites the fuzzer's bytes, so the second load sees only the written document.
  WriteFile(fileName, document);
  TUserSetup reread;
  LoadSettings(reread, fileName);
  FuzzApplication::Expect(SettingsDocument(reread, reread.General.StartPosition) == document,
                          "a written settings file reads back to the same record");
  return 0;
}
