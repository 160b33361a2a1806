#include "plugins/uZipArchive.h"

#include "platform/uLazyLibrary.h"

#include <QFile>
#include <QIODevice>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#define ZIP_FUNCTIONS(F)                                                                                     \
  F(zip_fdopen) F(zip_discard) F(zip_get_error) F(zip_error_strerror) F(zip_error_init_with_code)            \
  F(zip_error_fini) F(zip_get_num_entries) F(zip_stat_init) F(zip_stat_index)                                \
  F(zip_file_get_external_attributes) F(zip_name_locate) F(zip_fopen_index) F(zip_fclose) F(zip_fread)       \
  F(zip_file_get_error)

TARVO_LAZY_FUNCTIONS(TZipFunctions, ZIP_FUNCTIONS)

TZipArchive::~TZipArchive()
{
  if (FArchive)
    FZip->zip_discard(FArchive);
}

QString TZipArchive::LibraryError() const
{
  return QString::fromUtf8(FZip->zip_error_strerror(FZip->zip_get_error(FArchive)));
}

bool TZipArchive::Open(QFile &AFile)
{
  // Only installing a plugin package reads an archive: the library (with its compression and
  // encryption libraries) is opened then.
  FZip = TLazyLibrary::Functions<TZipFunctions>(QStringLiteral("zip"), 4, FError);
  if (!FZip)
    return false;
  // The library closes the descriptor it is given once the archive is open; AFile keeps its own.
  const int descriptor = ::dup(AFile.handle());
  if (descriptor < 0) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  int code = 0;
  FArchive = FZip->zip_fdopen(descriptor, ZIP_RDONLY, &code);
  if (FArchive)
    return true;
  ::close(descriptor);
  zip_error_t error;
  FZip->zip_error_init_with_code(&error, code);
  FError = QString::fromUtf8(FZip->zip_error_strerror(&error));
  FZip->zip_error_fini(&error);
  return false;
}

qint64 TZipArchive::Count() const { return FArchive ? FZip->zip_get_num_entries(FArchive, 0) : 0; }

bool TZipArchive::Entry(qint64 AIndex, TEntry &AEntry)
{
  zip_stat_t stat;
  FZip->zip_stat_init(&stat);
  if (FZip->zip_stat_index(FArchive, zip_uint64_t(AIndex), ZIP_FL_ENC_GUESS, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
    FError = LibraryError();
    return false;
  }
  AEntry = TEntry();
  AEntry.Name = QString::fromUtf8(stat.name);
  AEntry.Size = stat.size;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (FZip->zip_file_get_external_attributes(FArchive, zip_uint64_t(AIndex), 0, &system, &attributes) != 0) {
    FError = LibraryError();
    return false;
  }
  if (system == ZIP_OPSYS_UNIX) {
    // The Unix mode lies in the upper half.
    const mode_t mode = mode_t(attributes >> 16);
    AEntry.IsSymLink = S_ISLNK(mode);
    AEntry.IsExecutable = (mode & S_IXUSR) != 0;
  }
  return true;
}

qint64 TZipArchive::Locate(const QString &AName, bool AIgnoreCase) const
{
  return FArchive ? FZip->zip_name_locate(FArchive, AName.toUtf8().constData(), AIgnoreCase ? ZIP_FL_NOCASE : 0) : -1;
}

bool TZipArchive::Read(qint64 AIndex, QIODevice &ATarget, qint64 AMaxBytes, qint64 *ACount)
{
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(
      FZip->zip_fopen_index(FArchive, zip_uint64_t(AIndex), 0), FZip->zip_fclose);
  if (!file) {
    FError = LibraryError();
    return false;
  }
  qint64 count = 0;
  char buffer[64 * 1024];
  while (true) {
    const zip_int64_t read = FZip->zip_fread(file.get(), buffer, sizeof buffer);
    if (read < 0) {
      FError = QString::fromUtf8(FZip->zip_error_strerror(FZip->zip_file_get_error(file.get())));
      return false;
    }
    if (read == 0)
      break;
    count += read;
    if (ACount)
      *ACount = count;
    if (count > AMaxBytes) {
      FError = QStringLiteral("entry larger than %1 bytes").arg(AMaxBytes);
      return false;
    }
    if (ATarget.write(buffer, read) != read) {
      FError = ATarget.errorString();
      return false;
    }
  }
  return true;
}
