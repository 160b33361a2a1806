/*
 * Assembles a Windows executable image in memory from the inside out: the version information,
 * then the resource tree that records its size, then the headers that point to the tree. Numbers
 * go in low byte first, at fixed offsets of buffers that were sized beforehand, and fields that
 * are not written stay zero.
 */
#include "support/TestPeFile.h"

namespace {

void Put16(QByteArray &AData, int AAt, quint32 AValue)
{
  AData[AAt] = char(AValue & 0xFF);
  AData[AAt + 1] = char((AValue >> 8) & 0xFF);
}

void Put32(QByteArray &AData, int AAt, quint32 AValue)
{
  Put16(AData, AAt, AValue & 0xFFFF);
  Put16(AData, AAt + 2, AValue >> 16);
}

QByteArray Utf16z(const QString &AText)
{
  QByteArray bytes;
  for (const QChar c : AText) {
    bytes += char(c.unicode() & 0xFF);
    bytes += char(c.unicode() >> 8);
  }
  return bytes + QByteArray(2, '\0');
}

void Pad4(QByteArray &AData)
{
  while (AData.size() % 4)
    AData += '\0';
}

// One block of the version information: length, value length, type, key, value, children.
QByteArray Block(const QString &AKey, const QByteArray &AValue, quint16 AValueLength, quint16 AType,
                 const QList<QByteArray> &AChildren = {})
{
  // Room for the three 16-bit fields, filled in last because the length covers the key, value and
  // children. Padding goes in before a child, so it counts in the parent's length and not in that
  // of the child before it.
  QByteArray block(6, '\0');
  block += Utf16z(AKey);
  Pad4(block);
  block += AValue;
  for (const QByteArray &child : AChildren) {
    Pad4(block);
    block += child;
  }
  Put16(block, 0, quint32(block.size()));
  Put16(block, 2, AValueLength);
  Put16(block, 4, AType);
  return block;
}

QByteArray TextString(const QString &AName, const QString &AValue)
{
  // A text's value length counts characters with the closing zero, not bytes. FileVersion "1.0"
  // takes 6 + 24 bytes, padded to 32, then 8 for the value: length 40, value length 4.
  return Block(AName, Utf16z(AValue), quint16(AValue.size() + 1), 1);
}

} // namespace

QByteArray TTestPeFile::Build() const
{
  // The version information.
  QList<QByteArray> strings;
  // Takes the list in pairs; a name without a value at the end is left out.
  for (qsizetype i = 0; i + 1 < OtherStrings.size(); i += 2)
    strings << TextString(OtherStrings[i], OtherStrings[i + 1]);
  // An empty but not null version still gets its string.
  if (!FileVersion.isNull())
    strings << TextString(QStringLiteral("FileVersion"), FileVersion);
  const QByteArray stringInfo =
      Block(QStringLiteral("StringFileInfo"), {}, 0, 1, {Block(Language, {}, 0, 1, strings)});
  QByteArray translation(4, '\0');
  // Stored as the words 0x0405 and 0x04E2, the same pair that Language's default spells as text.
  Put32(translation, 0, 0x04E20405);
  const QByteArray varInfo = Block(QStringLiteral("VarFileInfo"), {}, 0, 1,
                                   {Block(QStringLiteral("Translation"), translation, 4, 0)});
  // Apart from its signature this part stays zero, so the version can be read from the strings
  // alone.
  QByteArray fixed(52, '\0');
  Put32(fixed, 0, 0xFEEF04BD);
  const QByteArray versionInfo =
      Block(QStringLiteral("VS_VERSION_INFO"), fixed, 52, 0,
            VarFileInfoFirst ? QList<QByteArray>{varInfo, stringInfo} : QList<QByteArray>{stringInfo, varInfo});

  // The resource tree: version type, name 1, Czech, then the data entry and the data.
  constexpr quint32 SectionRVA = 0x1000;
  // Three directories of 24 bytes (a 16-byte header and one 8-byte entry) end at 0x48; the 16-byte
  // data entry ends at 0x58, where the version information begins.
  QByteArray resources(0x58, '\0');
  auto directory = [&resources](int AAt, quint32 AId, quint32 ATarget) {
    Put16(resources, AAt + 14, 1);
    Put32(resources, AAt + 16, AId);
    Put32(resources, AAt + 20, ATarget);
  };
  // The high bit says that the target is another directory; the third target lacks it and leads to
  // the data entry. Targets count from the start of the resources.
  directory(0x00, 16, 0x80000000u | 0x18);
  directory(0x18, 1, 0x80000000u | 0x30);
  directory(0x30, 0x405, 0x48);
  // Unlike those targets this is an address in the loaded image: 0x1000 + 0x58 = 0x1058.
  Put32(resources, 0x48, SectionRVA + 0x58);
  Put32(resources, 0x4C, quint32(versionInfo.size()));
  resources += versionInfo;
  Pad4(resources);

  // Headers: DOS stub pointer, signature, file header, optional header, one section.
  const int optionalSize = Pe32Plus ? 240 : 224;
  // Sixteen directories of 8 bytes follow, which gives the sizes above: 112 + 128 = 240 and 96 +
  // 128 = 224.
  const int directoriesAt = Pe32Plus ? 112 : 96;
  // The headers end at 0x170 at most, within these 0x200 bytes. The section's data is appended
  // right after them, so its file offset below has to equal this size.
  QByteArray image(0x200, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, 0x40);
  image.replace(0x40, 4, QByteArray("PE\0\0", 4));
  const int coff = 0x44;
  Put16(image, coff, Pe32Plus ? 0x8664 : 0x14C);
  Put16(image, coff + 2, WithResources ? 1 : 0);
  Put16(image, coff + 16, quint32(optionalSize));
  Put16(image, coff + 18, 0x0102);
  const int optional = coff + 20;
  Put16(image, optional, Pe32Plus ? 0x20B : 0x10B);
  Put32(image, optional + directoriesAt - 4, 16);
  if (WithResources) {
    // The resource table is entry 2 of the data directories.
    Put32(image, optional + directoriesAt + 2 * 8, SectionRVA);
    Put32(image, optional + directoriesAt + 2 * 8 + 4, quint32(resources.size()));
    const int section = optional + optionalSize;
    image.replace(section, 8, QByteArray(".rsrc\0\0\0", 8));
    Put32(image, section + 8, quint32(resources.size()));
    Put32(image, section + 12, SectionRVA);
    Put32(image, section + 16, quint32(resources.size()));
    Put32(image, section + 20, 0x200);
    image += resources;
  }
  return image;
}
