#pragma once
#include <QString>
#include <QtGlobal>

class QFile;
class QIODevice;
struct TZipFunctions;
struct zip;

// A ZIP archive opened for reading (libzip). Entry names are given as UTF-8 text, guessed from the
// archive's flags; an entry's data is checked against its CRC as it is read. The strict
// consistency check is left off: archives written as a stream (sizes after the data, as the
// build packs the demonstration plugin) fail it. Main thread; one archive per object.
class TZipArchive {
public:
  struct TEntry {
    QString Name;       // as the archive stores it; folders end with "/"
    quint64 Size = 0;   // unpacked size as the archive declares it
    bool IsSymLink = false;
    bool IsExecutable = false; // the owner's execute bit of a Unix mode
  };

  TZipArchive() = default;
  ~TZipArchive();
  TZipArchive(const TZipArchive &) = delete;
  TZipArchive &operator=(const TZipArchive &) = delete;

  // Reads the archive from AFile's open descriptor, never by its name, so that it is the file
  // already checked. False with Error() set when the file is no readable archive.
  bool Open(QFile &AFile);
  QString Error() const { return FError; }

  qint64 Count() const;
  // False with Error() set when the entry's description cannot be read.
  bool Entry(qint64 AIndex, TEntry &AEntry);
  // The index of the entry of exactly that name (letter case ignored when asked); -1 when none.
  qint64 Locate(const QString &AName, bool AIgnoreCase) const;
  // Writes the entry's data to ATarget. Fails (Error() set) when the data is damaged, cannot be
  // written, or runs past AMaxBytes, whatever the archive declares; ACount gets the bytes written.
  bool Read(qint64 AIndex, QIODevice &ATarget, qint64 AMaxBytes, qint64 *ACount = nullptr);

private:
  QString LibraryError() const;

  const TZipFunctions *FZip = nullptr; // the library's functions, bound when the first archive opens
  zip *FArchive = nullptr;
  QString FError;
};
