/*
 * Checks the engine's pure conversions with tables: Qt keys to virtual key codes, modifier bits,
 * URL wildcards, script results as JSON and request types as resource kinds. Each of those tests
 * loops over its rows and prints the failing input. The last test is different: it puts a child
 * widget into a real view, sends it key events and records both what the view's handler was asked
 * and what the widget finally received.
 */
#include "engine/uQtWebBrowser.h"
#include "engine/uQtWebView.h"
#include "engine/uVirtualKey.h"
#include "engine/uWebRequestInterceptor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

TEST(VirtualKey, QtKeysToVirtualKeys)
{
  // The scan code matters only when the Qt key gives no code itself. Scan codes 10 to 18 are the
  // digits 1 to 9, and 19 is 0, so Key_Plus at 10 gives 0x31 but gives 0 with scan code 0.
  // Key_Comma at 59 lies outside that row and gives 0 too.
  const struct {
    int QtKey;
    quint32 ScanCode;
    int VirtualKey;
  } cases[] = {
      {Qt::Key_T, 0, 0x54},
      {Qt::Key_A, 0, 0x41},
      {Qt::Key_Z, 0, 0x5A},
      {Qt::Key_1, 0, 0x31},
      {Qt::Key_9, 0, 0x39},
      {Qt::Key_0, 0, 0x30},
      {Qt::Key_F1, 0, 0x70},
      {Qt::Key_F5, 0, 0x74},
      {Qt::Key_F12, 0, 0x7B},
      {Qt::Key_Tab, 0, 0x09},
      {Qt::Key_Backtab, 0, 0x09},
      {Qt::Key_Backspace, 0, 0x08},
      {Qt::Key_Left, 0, 0x25},
      {Qt::Key_Right, 0, 0x27},
      {Qt::Key_Escape, 0, 0x1B},
      {Qt::Key_Return, 0, 0x0D},
      {Qt::Key_Enter, 0, 0x0D},
      {Qt::Key_Delete, 0, 0x2E},
      // The digit row of a Czech layout types "+ěščřžýáíé"; its keys stay the digits.
      {Qt::Key_Plus, 10, 0x31},
      {0x011A, 11, 0x32},
      {Qt::Key_Iacute, 18, 0x39},
      {Qt::Key_Eacute, 19, 0x30},
      {Qt::Key_Plus, 0, 0},
      {Qt::Key_Comma, 59, 0},
      {Qt::Key_unknown, 0, 0},
  };
  for (const auto &test : cases)
    EXPECT_EQ(VirtualKey::FromQtKey(test.QtKey, test.ScanCode), test.VirtualKey) << std::hex << test.QtKey;
}

TEST(VirtualKey, ModifierBitsAndAccelerators)
{
  EXPECT_EQ(VirtualKey::ModifierBits(Qt::NoModifier), 0);
  EXPECT_EQ(VirtualKey::ModifierBits(Qt::ControlModifier | Qt::ShiftModifier), kmCtrl | kmShift);
  // Keypad and Meta have no bit of their own and must not disturb the others, so only kmAlt is
  // left.
  EXPECT_EQ(VirtualKey::ModifierBits(Qt::AltModifier | Qt::KeypadModifier | Qt::MetaModifier), kmAlt);

  // Ctrl or Alt makes a key an accelerator even when it carries text: Ctrl+T arrives as "\x14".
  // Without them function keys and arrows still count, while editing keys such as Tab, Return and
  // Backspace stay with the page. Shift alone changes nothing.
  const struct {
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    const char *Text;
    bool Accelerator;
  } cases[] = {
      {Qt::Key_T, Qt::ControlModifier, "\x14", true}, {Qt::Key_D, Qt::AltModifier, "d", true},
      {Qt::Key_F5, Qt::NoModifier, "", true},         {Qt::Key_F3, Qt::ShiftModifier, "", true},
      {Qt::Key_Left, Qt::NoModifier, "", true},       {Qt::Key_T, Qt::NoModifier, "t", false},
      {Qt::Key_T, Qt::ShiftModifier, "T", false},     {Qt::Key_Backspace, Qt::NoModifier, "", false},
      {Qt::Key_Tab, Qt::NoModifier, "\t", false},     {Qt::Key_Backtab, Qt::ShiftModifier, "", false},
      {Qt::Key_Return, Qt::NoModifier, "\r", false},  {Qt::Key_Escape, Qt::NoModifier, "", false},
      {Qt::Key_Tab, Qt::ControlModifier, "\t", true}, {Qt::Key_Backspace, Qt::AltModifier, "", true},
  };
  for (const auto &test : cases)
    EXPECT_EQ(VirtualKey::IsAccelerator(test.QtKey, test.Modifiers, QString::fromLatin1(test.Text)),
              test.Accelerator)
        << std::hex << test.QtKey;
}

TEST(QtWebBrowser, FilterPatterns)
{
  // A pattern has to cover the whole address, so "*.png" fails on "i.png?x". Letter case is
  // ignored, a star also matches nothing, and brackets are plain characters rather than regular
  // expression syntax.
  const struct {
    const char *Pattern;
    const char *URL;
    bool Match;
  } cases[] = {
      {"*", "https://a.cz/x/y?z", true},
      {"*", "", true},
      {"https://*", "https://a.cz/", true},
      {"https://*", "http://a.cz/", false},
      {"*.png", "https://a.cz/i.PNG", true},
      {"*.png", "https://a.cz/i.png?x", false},
      {"https://a.cz/(x)", "https://a.cz/(x)", true},
      {"https://a.cz/[x]", "https://a.cz/x", false},
  };
  for (const auto &test : cases)
    EXPECT_EQ(TQtWebBrowser::WildcardMatch(QString::fromUtf8(test.Pattern), QString::fromUtf8(test.URL)),
              test.Match)
        << test.Pattern << " " << test.URL;
}

TEST(QtWebBrowser, ScriptResultsAsJson)
{
  // The variant's type decides the form, not its content: the string "12" keeps its quotes while
  // the number 42 has none. An invalid variant is null, but a null string is still an empty
  // string.
  const struct {
    QVariant Value;
    const char *Json;
  } cases[] = {
      {QVariant(), "null"},
      {QVariant(QString()), "\"\""},
      {QVariant(QStringLiteral("a\"b\\c\nd")), R"("a\"b\\c\nd")"},
      {QVariant(QStringLiteral("12")), "\"12\""},
      {QVariant(42), "42"},
      {QVariant(2.5), "2.5"},
      {QVariant(true), "true"},
      {QVariant(QVariantList{1, QStringLiteral("x")}), R"([1,"x"])"},
      {QVariant(QVariantMap{{QStringLiteral("type"), QStringLiteral("t")}}), R"({"type":"t"})"},
  };
  for (const auto &test : cases)
    EXPECT_EQ(ScriptResultJson(test.Value), QString::fromUtf8(test.Json)) << test.Json;
}

TEST(QtWebBrowser, ResourceKinds)
{
  using R = QWebEngineUrlRequestInfo;
  // Several engine types fold into one kind, and those without a counterpart fall to wrkOther.
  const struct {
    R::ResourceType Type;
    TWebResourceKind Kind;
  } cases[] = {
      {R::ResourceTypeMainFrame, wrkDocument},
      {R::ResourceTypeSubFrame, wrkDocument},
      {R::ResourceTypeStylesheet, wrkStylesheet},
      {R::ResourceTypeScript, wrkScript},
      {R::ResourceTypeWorker, wrkScript},
      {R::ResourceTypeImage, wrkImage},
      {R::ResourceTypeFavicon, wrkImage},
      {R::ResourceTypeFontResource, wrkFont},
      {R::ResourceTypeMedia, wrkMedia},
      {R::ResourceTypeXhr, wrkXmlHttpRequest},
      {R::ResourceTypePing, wrkPing},
      {R::ResourceTypeCspReport, wrkCspViolationReport},
      {R::ResourceTypeWebSocket, wrkWebSocket},
      {R::ResourceTypeSubResource, wrkOther},
      {R::ResourceTypePrefetch, wrkOther},
      {R::ResourceTypeUnknown, wrkOther},
  };
  for (const auto &test : cases)
    EXPECT_EQ(TWebRequestInterceptor::ResourceKind(test.Type), test.Kind) << test.Type;
}

// Stands for the engine's input widget, which it creates (and replaces) inside the view.
class TInputWidget : public QWidget {
public:
  using QWidget::QWidget;
  QList<int> Keys;

protected:
  // The base class is not called, because it would ignore the event and let it travel on to the
  // parent view.
  void keyPressEvent(QKeyEvent *AEvent) override { Keys << AEvent->key(); }
};

TEST(QtWebView, KeysOfEveryNewInputWidgetGoToTheHandlerFirst)
{
  TQtWebView view;
  QList<QPair<int, bool>> asked;
  // Returning true takes the key away from the widget; here that happens for T and not for A.
  view.KeyHandler = [&asked](QKeyEvent *event, bool deliver) {
    asked.append({event->key(), deliver});
    return event->key() == Qt::Key_T;
  };
  // The second round shows that a widget created after the first one was deleted is watched as
  // well.
  for (int replacement = 0; replacement < 2; ++replacement) {
    asked.clear();
    auto *input = new TInputWidget(&view);
    // A key press made by hand goes through the shortcut override first, as a typed one does.
    QKeyEvent taken(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    QCoreApplication::sendEvent(input, &taken);
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(input, &typed);

    // Each press asks twice, with deliver false during the shortcut override and true for the
    // press itself. Taking T in the first pass does not spare the second question.
    const QList<QPair<int, bool>> expected = {
        {Qt::Key_T, false}, {Qt::Key_T, true}, {Qt::Key_A, false}, {Qt::Key_A, true}};
    EXPECT_EQ(asked, expected) << replacement;
    // Only A arrives, since the handler took T.
    EXPECT_EQ(input->Keys, QList<int>{Qt::Key_A}) << replacement;
    delete input;
  }
}

} // namespace
