/*
 * Loads the settings record from an XML file. LoadSettings sets the defaults, ParseDocument turns
 * the file into a tree of TXmlNode, and VisitSettingsFields then calls a TFieldReader once per
 * stored field. The reader keeps a current node, which Section moves down and back up, so names
 * are looked up just inside the enclosing section. Fields missing from the file are not touched,
 * which is why the defaults have to be set first. Failures come back as log lines.
 */
#include "app/uSettingsReader.h"

#include "app/uCommon.h"
#include "app/uSettingsFields.h"

#include <QFile>
#include <QXmlStreamReader>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A small element tree, enough for reading the settings document.
struct TXmlNode {
  QString Name;
  QXmlStreamAttributes Attributes;
  // Text directly inside this element; that of child elements is kept in their own nodes.
  QString Text;
  // Held by pointer so that nodes stay in place when the vector grows; ParseDocument keeps raw
  // pointers to them.
  std::vector<std::unique_ptr<TXmlNode>> Children;

  const TXmlNode *Child(QStringView AName, Qt::CaseSensitivity ACase = Qt::CaseSensitive) const
  {
    // With several children of one name the first wins; URLs walks the children itself for that
    // reason.
    for (const auto &child : Children)
      if (child->Name.compare(AName, ACase) == 0)
        return child.get();
    return nullptr;
  }
  bool HasAttribute(QStringView AName) const { return Attributes.hasAttribute(AName.toString()); }
  // A missing attribute gives an empty string, so callers that must tell the two apart ask
  // HasAttribute first.
  QString Attribute(QStringView AName) const { return Attributes.value(AName.toString()).toString(); }
};

// The file's own comments contain "--", which XML forbids inside a comment; the program reads
// none of them, so they are cut out before parsing instead of failing the whole file.
QByteArray WithoutComments(const QByteArray &AData)
{
  QByteArray result;
  result.reserve(AData.size());
  qsizetype from = 0;
  while (true) {
    const qsizetype open = AData.indexOf("<!--", from);
    if (open < 0)
      break;
    // The search starts behind the opening mark, so the dashes of "<!-->" are not counted twice.
    const qsizetype close = AData.indexOf("-->", open + 4);
    if (close < 0)
      break; // an unterminated comment is left for the reader to reject
    result += AData.mid(from, open - from);
    from = close + 3;
  }
  // The rest after the last whole comment, including an unterminated one.
  result += AData.mid(from);
  return result;
}

// Far deeper than the document ever nests; the tree is freed recursively, so a file nested a
// hundred thousand levels deep would otherwise overflow the stack.
constexpr size_t MaxElementDepth = 32;

// Null with AError set when the reader rejects the document or it has no root element.
std::unique_ptr<TXmlNode> ParseDocument(const QByteArray &AData, QString &AError)
{
  QXmlStreamReader reader(WithoutComments(AData));
  std::unique_ptr<TXmlNode> root;
  // The open elements from the root to the current one; the tree owns them, the stack just points.
  std::vector<TXmlNode *> stack;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement: {
      // The 33rd nested level is refused. The raised error ends the loop, and the tree built so
      // far is discarded below.
      if (stack.size() >= MaxElementDepth) {
        reader.raiseError(QStringLiteral("elements nested deeper than %1 levels").arg(MaxElementDepth));
        break;
      }
      auto node = std::make_unique<TXmlNode>();
      node->Name = reader.name().toString();
      node->Attributes = reader.attributes();
      // Taken before the move, which leaves node empty.
      TXmlNode *raw = node.get();
      if (stack.empty())
        root = std::move(node);
      else
        stack.back()->Children.push_back(std::move(node));
      stack.push_back(raw);
      break;
    }
    case QXmlStreamReader::EndElement:
      stack.pop_back();
      break;
    case QXmlStreamReader::Characters:
      // The reader may deliver one element's text in several pieces, so they are joined.
      if (!stack.empty())
        stack.back()->Text += reader.text();
      break;
    default:
      break;
    }
  }
  // A document that breaks off halfway yields nothing, so settings are not applied in part.
  if (reader.hasError()) {
    AError = reader.errorString();
    return nullptr;
  }
  if (!root)
    AError = QStringLiteral("no root element");
  return root;
}


// Reads each field of the settings file from the element tree; a missing element or attribute
// leaves the field as it is.
class TFieldReader {
public:
  // Keeps a pointer into the tree, which must outlive the reader.
  explicit TFieldReader(const TXmlNode &ARoot) : FNode(&ARoot) {}

  template <typename TBody>
  void Root(const char16_t *, TSettingsComments, const char16_t *AVersionAttribute, qint32 AVersion, TBody ABody)
  {
    // A file of another version, or without one, is ignored as a whole.
    qint32 version = 1;
    // A missing or unreadable version counts as 1. VisitSettingsFields asks for 2, so such a file
    // leaves the defaults standing. The root's name is not compared.
    if (FNode->HasAttribute(AVersionAttribute) && !ParseSettingInt(FNode->Attribute(AVersionAttribute), version))
      version = 1;
    if (version == AVersion)
      ABody();
  }

  template <typename TBody> void Section(const char16_t *AName, TSettingsComments, TBody ABody)
  {
    const TXmlNode *section = FNode->Child(AName);
    if (!section)
      return;
    // The parent is kept in this call's own variable, so sections can nest; without the restore
    // the next section would be sought inside this one.
    const TXmlNode *parent = std::exchange(FNode, section);
    ABody();
    FNode = parent;
  }

  void Text(const char16_t *AName, TSettingsComments, QString &AValue)
  {
    if (const TXmlNode *node = FNode->Child(AName))
      AValue = node->Text.trimmed();
  }

  void Bool(const char16_t *AName, TSettingsComments, bool &AValue)
  {
    if (const TXmlNode *node = FNode->Child(AName))
      AValue = SettingTextToBool(node->Text);
  }

  void OptionalBool(const char16_t *AName, TSettingsComments, bool &AValue, bool &AStored)
  {
    if (const TXmlNode *node = FNode->Child(AName)) {
      AValue = SettingTextToBool(node->Text);
      AStored = true;
    }
  }

  template <typename T, std::size_t N>
  void Choice(const char16_t *AName, TSettingsComments, T &AValue, const TSettingsWord<T> (&AWords)[N])
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    const QString text = node->Text.trimmed();
    AValue = AWords[0].Value;
    for (const TSettingsWord<T> &word : AWords)
      if (text.compare(QStringView(word.Word), Qt::CaseInsensitive) == 0)
        AValue = word.Value;
  }

  void PositiveInts(const char16_t *AName, TSettingsComments,
                    std::initializer_list<std::pair<const char16_t *, int *>> AAttributes)
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    for (const auto &[attribute, field] : AAttributes) {
      qint32 value = 0;
      // Each attribute stands alone: height="0" margins="4" keeps the old height and sets the
      // margins to 4.
      if (node->HasAttribute(attribute) && ParseSettingInt(node->Attribute(attribute), value) && value >= 1)
        *field = value;
    }
  }

  void AllAttributes(const char16_t *AName, TSettingsComments,
                     std::initializer_list<std::pair<const char16_t *, QString *>> AAttributes)
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    // Checked in a pass of its own before anything is written, so a new searcher name is not
    // paired with the old address.
    for (const auto &attribute : AAttributes)
      if (!node->HasAttribute(attribute.first))
        return;
    for (const auto &[attribute, field] : AAttributes)
      *field = node->Attribute(attribute);
  }

  void StartPosition(const char16_t *AName, TSettingsComments, TStartPositionSetup &APosition)
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    using namespace SettingsAttribute;
    if (node->HasAttribute(Maximized))
      APosition.Maximized = node->Attribute(Maximized).trimmed().compare(u"1", Qt::CaseInsensitive) == 0;
    // Also taken when the attribute is missing and the record already says maximized; the
    // coordinates are then not read.
    if (APosition.Maximized)
      return;
    const std::pair<const char16_t *, int *> fields[] = {
        {Left, &APosition.Left}, {Top, &APosition.Top}, {Width, &APosition.Width}, {Height, &APosition.Height}};
    for (const auto &field : fields)
      if (!node->HasAttribute(field.first)) {
        APosition.Maximized = true;
        return;
      }
    // Fields before a bad one are already overwritten: left="10" top="x" leaves Left at 10, but
    // Maximized is set.
    for (const auto &[attribute, field] : fields) {
      qint32 value = 0;
      if (!ParseSettingInt(node->Attribute(attribute), value)) {
        APosition.Maximized = true;
        return;
      }
      *field = value;
    }
    // Zero is a valid corner, but a size must be at least 1; a left of -5 opens the window
    // maximized.
    if (APosition.Left < 0 || APosition.Top < 0 || APosition.Width < 1 || APosition.Height < 1)
      APosition.Maximized = true;
  }

  void FileName(const char16_t *AName, TSettingsComments, TFileNameSetup &AFileName)
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    const QString name = node->Attribute(SettingsAttribute::Name).trimmed();
    if (!name.isEmpty())
      AFileName.Name = name;
    QString ext = node->Attribute(SettingsAttribute::Ext).trimmed();
    if (!ext.isEmpty()) {
      // "log" and ".log" both give ".log"; an empty or missing ext keeps the present one.
      if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
      AFileName.Ext = ext;
    }
  }

  template <typename TList> void URLs(const char16_t *AName, TSettingsComments, TList &AList, TURLListRule ARule)
  {
    const bool trimmed = ARule == TURLListRule::ulTrimmed;
    // Entries are added to what the list already holds, in file order; it is not cleared here.
    for (const auto &child : FNode->Children) {
      if (child->Name.compare(AName, trimmed ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0 ||
          !child->HasAttribute(SettingsAttribute::URL))
        continue;
      const QString url = child->Attribute(SettingsAttribute::URL);
      if (!trimmed)
        Append(AList, url);
      else if (!url.trimmed().isEmpty())
        Append(AList, url.trimmed());
    }
  }

  void AppLog(const char16_t *AName, TSettingsComments, TLogSetup &ALog)
  {
    const TXmlNode *node = FNode->Child(AName);
    if (!node)
      return;
    if (node->HasAttribute(SettingsAttribute::UsingLog))
      ALog.UseLog = node->Attribute(SettingsAttribute::UsingLog).trimmed().compare(u"1", Qt::CaseInsensitive) == 0;
    const QString name = node->Attribute(SettingsAttribute::Name).trimmed();
    // A name that is refused keeps the present one, while usingLog above still counts.
    if (!name.isEmpty() && IsValidFileName(name))
      ALog.FileName = name;
  }

  void Styles(const char16_t *AName, TSettingsComments, TURLSecurityStyles &AStyles)
  {
    const TXmlNode *visuals = FNode->Child(AName);
    if (!visuals)
      return;
    for (const TStoredState &state : StoredStyles()) {
      const TXmlNode *stateNode = visuals->Child(state.Element);
      if (!stateNode)
        continue;
      for (const TStoredPart &part : state.Parts) {
        const TXmlNode *partNode = stateNode->Child(part.Element);
        if (!partNode)
          continue;
        // Two member pointers in a row: the first picks the state, the second its part, so
        // "secure" and "domain" lead to AStyles.Secure.Domain.
        TURLTextStyle &style = AStyles.*state.State.*part.Part;
        // Colour and style are taken separately. A colour that is present but unreadable becomes
        // clNone instead of keeping the default.
        if (partNode->HasAttribute(SettingsAttribute::Color))
          style.Color = SettingTextToColor(partNode->Attribute(SettingsAttribute::Color));
        if (partNode->HasAttribute(SettingsAttribute::Style))
          style.Style = TextToFontStyle(partNode->Attribute(SettingsAttribute::Style));
      }
    }
  }

private:
  // The two overloads let URLs fill either list type with the same code.
  static void Append(QStringList &AList, const QString &AValue) { AList.append(AValue); }
  static void Append(TSortedCaseInsensitiveList &AList, const QString &AValue) { AList.Add(AValue); }

  // The element whose children are being read; not owned and not null.
  const TXmlNode *FNode;
};

} // namespace

QStringList LoadSettings(TUserSetup &ASetup, const QString &AFileName)
{
  SetDefaultSettings(ASetup);
  QFile file(AFileName);
  // No file is a normal case and gives no log line.
  if (!file.exists())
    return {};
  if (!file.open(QIODevice::ReadOnly))
    return {u"SETTINGS | LOAD | Cannot open " + AFileName + u": " + file.errorString()};
  const QByteArray data = file.readAll();
  // Closed before CopyBadFile is given the same file name.
  file.close();

  QString error;
  const std::unique_ptr<TXmlNode> root = ParseDocument(data, error);
  if (!root) {
    QStringList log;
    // Keep what the user wrote by hand: the next save replaces the file.
    if (!data.trimmed().isEmpty())
      log << CopyBadFile(AFileName, QStringLiteral("SETTINGS")).LogLine;
    log << u"SETTINGS | LOAD | Unreadable " + AFileName + u" (" + error + u"); defaults used";
    return log;
  }
  TFieldReader reader(*root);
  VisitSettingsFields(reader, ASetup);
  // An empty list also comes back for a file of another version, which leaves the defaults in
  // force.
  return {};
}
