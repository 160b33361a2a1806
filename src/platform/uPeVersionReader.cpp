/*
 * Walks the bytes of a Windows executable from its headers through the section table and the
 * resource tree to the FileVersion text. TPeFile follows the structures and TImage does the reads
 * beneath it; either throws TPeError at the first fault, which FileVersionFromImage turns into an
 * error text. The headers are read in the constructor, because every later address is translated
 * with the section table found there. ReadFileVersion only adds the loading of the file.
 */
#include "platform/uPeVersionReader.h"

#include <QFile>

#include <stdexcept>

namespace {

// A format fault with its reason; caught at the reader's entry points.
struct TPeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr quint16 ResourceTypeVersion = 16;
constexpr int ResourceDirectoryIndex = 2;
constexpr quint32 SubdirectoryBit = 0x80000000u;

// Little-endian reads that check the range first.
class TImage {
public:
  // Keeps a pointer into AData without copying or owning the bytes, so the array must outlive this
  // object and stay unchanged.
  explicit TImage(const QByteArray &AData)
      : FBytes(reinterpret_cast<const uchar *>(AData.constData())), FSize(AData.size())
  {
  }

  qint64 Size() const { return FSize; }

  void Need(qint64 AOffset, qint64 ALength, const char *AWhat) const
  {
    // The length is compared with what remains after the offset, so no sum can overflow. With 100
    // bytes, offset 98 and length 4 fail because only 2 remain.
    if (AOffset < 0 || ALength < 0 || AOffset > Size() || ALength > Size() - AOffset)
      throw TPeError(std::string("truncated: ") + AWhat);
  }

  quint16 U16(qint64 AOffset, const char *AWhat) const
  {
    Need(AOffset, 2, AWhat);
    const uchar *p = FBytes + AOffset;
    return quint16(p[0] | (p[1] << 8));
  }

  quint32 U32(qint64 AOffset, const char *AWhat) const
  {
    Need(AOffset, 4, AWhat);
    const uchar *p = FBytes + AOffset;
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int and
    // the top byte could reach the sign bit.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
  }

  // A NUL-terminated UTF-16 text starting at AOffset and ending before AEnd; AAfter: the offset
  // behind its terminator.
  QString Text(qint64 AOffset, qint64 AEnd, qint64 &AAfter, const char *AWhat) const
  {
    QString text;
    for (qint64 at = AOffset;; at += 2) {
      // The terminator itself must lie before AEnd, so a key cannot run on into the next block.
      if (at + 2 > AEnd)
        throw TPeError(std::string("unterminated text: ") + AWhat);
      const quint16 unit = U16(at, AWhat);
      if (unit == 0) {
        AAfter = at + 2;
        return text;
      }
      text += QChar(unit);
    }
  }

  // A UTF-16 value up to its terminator or AEnd, whichever comes first.
  QString Value(qint64 AOffset, qint64 AEnd, const char *AWhat) const
  {
    QString text;
    // Unlike Text, reaching AEnd without a terminator is no error here; the units read so far are
    // the value.
    for (qint64 at = AOffset; at + 2 <= AEnd; at += 2) {
      const quint16 unit = U16(at, AWhat);
      if (unit == 0)
        break;
      text += QChar(unit);
    }
    return text;
  }

private:
  const uchar *FBytes;
  qint64 FSize;
};

struct TSection {
  quint32 VirtualAddress = 0;
  quint32 VirtualSize = 0;
  quint32 RawSize = 0;
  quint32 RawOffset = 0;
};

class TPeFile {
public:
  // The image is set up before the headers are read, and a fault in them throws out of the
  // constructor, so an existing TPeFile has a checked section table.
  explicit TPeFile(const QByteArray &AData) : FImage(AData) { ReadHeaders(); }

  QString FileVersion() const
  {
    if (FResourceRVA == 0 || FResourceSize == 0)
      throw TPeError("no resources");
    // Only the 16 bytes of the root directory's header are asked for here; the full resource size
    // is checked against the file just below.
    const qint64 root = FileOffset(FResourceRVA, 16);
    const qint64 rootEnd = root + FResourceSize;
    FImage.Need(root, FResourceSize, "resource section");
    // Type, then name, then language: the first entry of each level below the version type.
    const quint32 names = FindDirectoryEntry(root, rootEnd, ResourceTypeVersion);
    // Exactly three levels are descended with no recursion, so directories that point back at each
    // other cannot cause an endless walk.
    const quint32 languages = FirstDirectoryEntry(Subdirectory(root, rootEnd, names), rootEnd);
    const quint32 dataEntry = FirstDirectoryEntry(Subdirectory(root, rootEnd, languages), rootEnd);
    if (dataEntry & SubdirectoryBit)
      throw TPeError("version resource nested too deep");
    // Offsets inside the tree count from the resource root, while the address stored in the data
    // entry is an image address and has to go through FileOffset.
    const qint64 entry = root + dataEntry;
    FImage.Need(entry, 16, "resource data entry");
    if (entry + 16 > rootEnd)
      throw TPeError("resource data entry outside the resources");
    const quint32 dataSize = FImage.U32(entry + 4, "resource data size");
    const qint64 data = FileOffset(FImage.U32(entry, "resource data address"), dataSize);
    return VersionInfoFileVersion(data, data + dataSize);
  }

private:
  void ReadHeaders()
  {
    if (FImage.U16(0, "DOS header") != 0x5A4D)
      throw TPeError("not an executable (no MZ)");
    // The DOS header stores at 0x3C where the PE signature starts. The value comes from the file
    // and may be anything up to 32 bits; the next read checks it.
    const qint64 pe = FImage.U32(0x3C, "DOS header");
    if (FImage.U32(pe, "PE signature") != 0x00004550)
      throw TPeError("not a PE file");
    const qint64 coff = pe + 4;
    const quint16 sectionCount = FImage.U16(coff + 2, "file header");
    const quint16 optionalSize = FImage.U16(coff + 16, "file header");
    const qint64 optional = coff + 20;
    const quint16 magic = FImage.U16(optional, "optional header");
    qint64 directoryCountAt = 0;
    // The directory count lies 92 bytes into a 32-bit optional header and 108 bytes into a 64-bit
    // one, whose address-sized fields are wider.
    if (magic == 0x10B)
      directoryCountAt = 92;
    else if (magic == 0x20B)
      directoryCountAt = 108;
    else
      throw TPeError("unknown optional header");
    if (directoryCountAt + 4 > optionalSize)
      throw TPeError("optional header too short");
    const quint32 directoryCount = FImage.U32(optional + directoryCountAt, "optional header");
    const qint64 directories = optional + directoryCountAt + 4;
    // The resource directory is the third 8-byte pair, so a 32-bit header must reach 92 + 4 + 24 =
    // 120 bytes. If it doesn't, the address stays 0 and FileVersion reports that there are no
    // resources.
    if (directoryCount > ResourceDirectoryIndex &&
        directoryCountAt + 4 + (ResourceDirectoryIndex + 1) * 8 <= optionalSize) {
      FResourceRVA = FImage.U32(directories + ResourceDirectoryIndex * 8, "data directories");
      FResourceSize = FImage.U32(directories + ResourceDirectoryIndex * 8 + 4, "data directories");
    }
    FSectionTable = optional + optionalSize;
    FSectionCount = sectionCount;
    // Checked as a whole: 5 sections need 200 bytes from here. Section relies on AIndex being
    // below the count.
    FImage.Need(FSectionTable, qint64(sectionCount) * 40, "section table");
  }

  TSection Section(int AIndex) const
  {
    const qint64 at = FSectionTable + qint64(AIndex) * 40;
    return {FImage.U32(at + 12, "section"), FImage.U32(at + 8, "section"), FImage.U32(at + 16, "section"),
            FImage.U32(at + 20, "section")};
  }

  // The file offset of ALength bytes at the address ARVA, all inside one section's file data.
  qint64 FileOffset(quint32 ARVA, qint64 ALength) const
  {
    for (int i = 0; i < FSectionCount; ++i) {
      const TSection section = Section(i);
      // For a section at address 0x3000 with file data at 0x1200, address 0x3010 is 0x10 within it
      // and gives file offset 0x1210. The signed 64-bit difference lets a lower address show as
      // negative.
      const qint64 within = qint64(ARVA) - section.VirtualAddress;
      if (within < 0 || within >= qMax(section.VirtualSize, section.RawSize))
        continue;
      // A section may be larger in memory than in the file. An address in that tail belongs to the
      // section but has no bytes to read.
      if (within + ALength > section.RawSize)
        throw TPeError("data beyond the section's file data");
      const qint64 offset = qint64(section.RawOffset) + within;
      FImage.Need(offset, ALength, "section data");
      return offset;
    }
    throw TPeError("address outside every section");
  }

  qint64 Subdirectory(qint64 ARoot, qint64 AEnd, quint32 AEntry) const
  {
    if (!(AEntry & SubdirectoryBit))
      throw TPeError("resource directory expected");
    // The top bit only marks a subdirectory and is removed from the offset: 0x80000018 means root
    // + 0x18.
    const qint64 at = ARoot + (AEntry & ~SubdirectoryBit);
    if (at + 16 > AEnd)
      throw TPeError("resource directory outside the resources");
    return at;
  }

  // The directory's entries: named ones first, then those with numeric identifiers.
  qint64 EntryCount(qint64 ADirectory, qint64 AEnd) const
  {
    const qint64 count =
        qint64(FImage.U16(ADirectory + 12, "resource directory")) + FImage.U16(ADirectory + 14, "resource directory");
    // Both entry readers depend on this check to keep their 8-byte entries inside the resources.
    if (ADirectory + 16 + count * 8 > AEnd)
      throw TPeError("resource directory entries outside the resources");
    return count;
  }

  quint32 FindDirectoryEntry(qint64 ADirectory, qint64 AEnd, quint16 AId) const
  {
    const qint64 count = EntryCount(ADirectory, AEnd);
    for (qint64 i = 0; i < count; ++i) {
      const qint64 entry = ADirectory + 16 + i * 8;
      const quint32 name = FImage.U32(entry, "resource entry");
      // A set top bit means the entry is named by a string, so its low bits are no identifier to
      // compare.
      if (!(name & SubdirectoryBit) && name == AId)
        return FImage.U32(entry + 4, "resource entry");
    }
    throw TPeError("no version resource");
  }

  quint32 FirstDirectoryEntry(qint64 ADirectory, qint64 AEnd) const
  {
    if (EntryCount(ADirectory, AEnd) == 0)
      throw TPeError("empty resource directory");
    // Skips the 16-byte directory header and the entry's 4-byte name to reach its offset.
    return FImage.U32(ADirectory + 16 + 4, "resource entry");
  }

  // One block of the version information: its length, key and where its value and children lie.
  struct TBlock {
    qint64 Start = 0;
    qint64 End = 0;
    quint16 ValueLength = 0;
    quint16 Type = 0;
    QString Key;
    qint64 Value = 0; // the value, aligned
  };

  TBlock ReadBlock(qint64 ABase, qint64 AAt, qint64 AEnd) const
  {
    TBlock block;
    block.Start = AAt;
    const quint16 length = FImage.U16(AAt, "version block");
    // A block is at least its three 16-bit fields. This minimum also moves the loops in
    // VersionInfoFileVersion forward; a length of 0 would keep them on the same block.
    if (length < 6 || AAt + length > AEnd)
      throw TPeError("version block length out of range");
    block.End = AAt + length;
    block.ValueLength = FImage.U16(AAt + 2, "version block");
    block.Type = FImage.U16(AAt + 4, "version block");
    qint64 after = 0;
    block.Key = FImage.Text(AAt + 6, block.End, after, "version block key");
    // May land past End when the block has no value; the loops over children then simply do not
    // start.
    block.Value = Align(ABase, after);
    return block;
  }

  // Rounds up to 4 bytes counted from the start of the version data, not of the file: with base
  // 102, offset 141 is 39 bytes in and moves to 40, giving 142.
  static qint64 Align(qint64 ABase, qint64 AAt) { return ABase + ((AAt - ABase + 3) & ~qint64(3)); }

  QString VersionInfoFileVersion(qint64 AStart, qint64 AEnd) const
  {
    // Its key takes 32 bytes after the 6-byte start, so the value begins at 40; with a ValueLength
    // of 52 the children begin at 92.
    const TBlock root = ReadBlock(AStart, AStart, AEnd);
    if (root.Key != u"VS_VERSION_INFO")
      throw TPeError("no VS_VERSION_INFO");
    // The fixed part is skipped; the children follow it.
    for (qint64 at = Align(AStart, root.Value + root.ValueLength); at < root.End;) {
      const TBlock child = ReadBlock(AStart, at, root.End);
      if (child.Key == u"StringFileInfo")
        for (qint64 tableAt = child.Value; tableAt < child.End;) {
          const TBlock table = ReadBlock(AStart, tableAt, child.End);
          for (qint64 stringAt = table.Value; stringAt < table.End;) {
            const TBlock string = ReadBlock(AStart, stringAt, table.End);
            // ValueLength serves only to recognise an empty value. The text itself ends at its
            // terminator or the block's end.
            if (string.Key == u"FileVersion")
              return string.ValueLength == 0 ? QString() : FImage.Value(string.Value, string.End, "FileVersion").trimmed();
            stringAt = Align(AStart, string.End);
          }
          tableAt = Align(AStart, table.End);
        }
      at = Align(AStart, child.End);
    }
    throw TPeError("no FileVersion text");
  }

  TImage FImage;
  quint32 FResourceRVA = 0;
  quint32 FResourceSize = 0;
  qint64 FSectionTable = 0;
  int FSectionCount = 0;
};

} // namespace

// Format faults and an empty text both come back as Found = false with a reason; exceptions other
// than TPeError pass through to the caller.
TPeVersionReader::TResult TPeVersionReader::FileVersionFromImage(const QByteArray &AImage)
{
  TResult result;
  try {
    result.FileVersion = TPeFile(AImage).FileVersion();
    result.Found = !result.FileVersion.isEmpty();
    if (!result.Found)
      result.Error = QStringLiteral("empty FileVersion text");
  } catch (const TPeError &error) {
    result.Error = QString::fromStdString(error.what());
  }
  return result;
}

TPeVersionReader::TResult TPeVersionReader::ReadFileVersion(const QString &AFileName)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    return {false, QString(), file.errorString()};
  if (file.size() > MaxFileSize)
    return {false, QString(), QStringLiteral("file larger than %1 bytes").arg(MaxFileSize)};
  // The limit holds even for a file that grows meanwhile.
  const QByteArray image = file.read(MaxFileSize + 1);
  // The extra byte requested above tells a file of exactly MaxFileSize, which is accepted, from a
  // longer one.
  if (image.size() > MaxFileSize)
    return {false, QString(), QStringLiteral("file larger than %1 bytes").arg(MaxFileSize)};
  return FileVersionFromImage(image);
}
