/*
 * Turns a settings record into an XML document and replaces the settings file with it.
 * SettingsDocument gives a TFieldWriter to VisitSettingsFields, which takes it over the record,
 * and each writer method passes its element on to one TXmlWriter that collects the text.
 * SaveSettings asks for the finished bytes once the temporary file is open and puts them in place
 * with the commit. Until that commit the old settings file stays untouched.
 */
#include "app/uSettingsWriter.h"

#include "app/uSettingsFields.h"
#include "app/uXmlWriter.h"
#include "platform/uPlatform.h"

#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace {

QString S(const char16_t *AText) { return QString::fromUtf16(AText); }

// Writes each field of the settings file, its comments first.
class TFieldWriter {
public:
  // Both arguments are kept as references, so they must outlive the writer.
  TFieldWriter(TXmlWriter &AXml, const TStartPositionSetup &APlacement) : FXml(AXml), FPlacement(APlacement) {}

  template <typename TBody>
  void Root(const char16_t *AName, TSettingsComments AComments, const char16_t *AVersionAttribute, qint32 AVersion,
            TBody ABody)
  {
    // The declaration has to be the very first thing in an XML document, so even the root's
    // comments come after it.
    FXml.Declaration();
    Comments(AComments);
    FXml.Open(S(AName), {{S(AVersionAttribute), QString::number(AVersion)}});
    // The body writes the children and must close each element it opens, because Close ends
    // whichever element was opened last.
    ABody();
    FXml.Close();
  }

  template <typename TBody> void Section(const char16_t *AName, TSettingsComments AComments, TBody ABody)
  {
    Comments(AComments);
    FXml.Open(S(AName));
    ABody();
    FXml.Close();
  }

  void Text(const char16_t *AName, TSettingsComments AComments, const QString &AValue)
  {
    Comments(AComments);
    FXml.TextElement(S(AName), AValue);
  }

  void Bool(const char16_t *AName, TSettingsComments AComments, bool AValue)
  {
    Text(AName, AComments, BoolToSettingText(AValue));
  }

  void OptionalBool(const char16_t *AName, TSettingsComments AComments, bool AValue, bool AStored)
  {
    // A value that was not stored leaves out its comments too, so saving does not add the field to
    // the file.
    if (AStored)
      Bool(AName, AComments, AValue);
  }

  template <typename T, std::size_t N>
  void Choice(const char16_t *AName, TSettingsComments AComments, const T &AValue,
              const TSettingsWord<T> (&AWords)[N])
  {
    // The first word of the table stands in for a value the table does not have. The loop runs to
    // the end, so if two words had the same value, the later one would be written.
    const char16_t *text = AWords[0].Word;
    for (const TSettingsWord<T> &word : AWords)
      if (word.Value == AValue)
        text = word.Word;
    Text(AName, AComments, S(text));
  }

  void PositiveInts(const char16_t *AName, TSettingsComments AComments,
                    std::initializer_list<std::pair<const char16_t *, const int *>> AAttributes)
  {
    TXmlWriter::TAttributes attributes;
    // The fields are read through their pointers at this point, and the attributes keep the order
    // of the list.
    for (const auto &[attribute, field] : AAttributes)
      attributes.append({S(attribute), QString::number(*field)});
    Element(AName, AComments, attributes);
  }

  void AllAttributes(const char16_t *AName, TSettingsComments AComments,
                     std::initializer_list<std::pair<const char16_t *, const QString *>> AAttributes)
  {
    TXmlWriter::TAttributes attributes;
    for (const auto &[attribute, field] : AAttributes)
      attributes.append({S(attribute), *field});
    Element(AName, AComments, attributes);
  }

  // The record's own position is not written: where the window is now is what the next start uses.
  void StartPosition(const char16_t *AName, TSettingsComments AComments, const TStartPositionSetup &)
  {
    using namespace SettingsAttribute;
    TXmlWriter::TAttributes attributes{{S(Maximized), BoolToSettingText(FPlacement.Maximized)}};
    // A maximized window stores no numbers. One that is not maximized, at 10, 20 and sized 800 by
    // 600, gets all five attributes.
    if (!FPlacement.Maximized)
      attributes.append({{S(Left), QString::number(FPlacement.Left)},
                         {S(Top), QString::number(FPlacement.Top)},
                         {S(Width), QString::number(FPlacement.Width)},
                         {S(Height), QString::number(FPlacement.Height)}});
    Element(AName, AComments, attributes);
  }

  void FileName(const char16_t *AName, TSettingsComments AComments, const TFileNameSetup &AFileName)
  {
    Element(AName, AComments,
            {{S(SettingsAttribute::Name), AFileName.Name}, {S(SettingsAttribute::Ext), AFileName.Ext}});
  }

  template <typename TList>
  void URLs(const char16_t *AName, TSettingsComments AComments, const TList &AList, TURLListRule)
  {
    // The comments are written once, even for an empty list. The entries follow as sibling
    // elements of the same name, with no element around them.
    Comments(AComments);
    for (const QString &url : Items(AList))
      FXml.Empty(S(AName), {{S(SettingsAttribute::URL), url}});
  }

  void AppLog(const char16_t *AName, TSettingsComments AComments, const TLogSetup &ALog)
  {
    TXmlWriter::TAttributes attributes{{S(SettingsAttribute::UsingLog), BoolToSettingText(ALog.UseLog)}};
    // With the log off its file name is left out, so the saved file does not carry the name in the
    // record.
    if (ALog.UseLog)
      attributes.append({S(SettingsAttribute::Name), ALog.FileName});
    Element(AName, AComments, attributes);
  }

  void Styles(const char16_t *AName, TSettingsComments AComments, const TURLSecurityStyles &AStyles)
  {
    Comments(AComments);
    FXml.Open(S(AName));
    for (const TStoredState &state : StoredStyles()) {
      FXml.Open(S(state.Element));
      for (const TStoredPart &part : state.Parts) {
        // Two member pointers in a row: the first picks the security state in AStyles, the second
        // the protocol, domain or path style in that state. The table from StoredStyles therefore
        // decides which elements appear and in what order.
        const TURLTextStyle &style = AStyles.*state.State.*part.Part;
        TXmlWriter::TAttributes attributes{{S(SettingsAttribute::Color), ColorToSettingText(style.Color)}};
        // For a part without this flag only the colour reaches the file, whatever font style the
        // record holds.
        if (part.WithStyle)
          attributes.append({S(SettingsAttribute::Style), FontStyleToText(style.Style)});
        FXml.Empty(S(part.Element), attributes);
      }
      FXml.Close();
    }
    FXml.Close();
  }

private:
  void Comments(TSettingsComments AComments)
  {
    for (const char16_t *text : AComments)
      FXml.Comment(S(text));
  }
  void Element(const char16_t *AName, TSettingsComments AComments, const TXmlWriter::TAttributes &AAttributes)
  {
    Comments(AComments);
    FXml.Empty(S(AName), AAttributes);
  }
  // The two overloads let URLs loop over a plain string list and a sorted one with the same code.
  static const QStringList &Items(const QStringList &AList) { return AList; }
  static const QStringList &Items(const TSortedCaseInsensitiveList &AList) { return AList.Items(); }

  TXmlWriter &FXml;
  const TStartPositionSetup &FPlacement;
};

} // namespace

QByteArray SettingsDocument(const TUserSetup &ASetup, const TStartPositionSetup &APlacement)
{
  TXmlWriter xml;
  TFieldWriter writer(xml, APlacement);
  // The visitor makes all the writer calls, so the order of the fields in the file is the order of
  // its visit.
  VisitSettingsFields(writer, ASetup);
  return xml.Bytes(true);
}

void SaveSettings(const TUserSetup &ASetup, const TStartPositionSetup &APlacement, const QString &AFileName)
{
  // The temporary file is created in the target's folder, so the folder must be there before the
  // open.
  Platform::MakePrivateFolder(QFileInfo(AFileName).absolutePath());
  // Written beside the target and renamed over it, so a crash or a full disk never leaves half a file.
  QSaveFile file(AFileName);
  // The error text is read when the lambda is called, so it belongs to the step that has just
  // failed. Throwing before a successful commit makes QSaveFile discard the temporary file.
  auto failure = [&]() { return std::runtime_error(QString(AFileName + u": " + file.errorString()).toStdString()); };
  // Only the user reads the settings, as the engine's own profile files.
  if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw failure();
  // The result needs no test here: QSaveFile remembers a failed write, and commit then returns
  // false.
  file.write(SettingsDocument(ASetup, APlacement));
  if (!file.commit())
    throw failure();
}
