/*
 * Joins a text field to the engine's find. Typed text goes through TextEdited to StartFind, and
 * the engine answers through the frame's OnFindResult callback, which leads to ShowCount. FFrame
 * is the state these paths share; it is a QPointer that turns null when the tab is destroyed, so
 * it is tested before use. Changing tabs has a fixed order: close the bar, drop the callback, then
 * take the new frame.
 */
#include "commands/uFindBar.h"

#include "app/SegoeFonts.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "ui/uGlyphButton.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString SelectionScript = QStringLiteral("window.getSelection ? window.getSelection().toString() : \"\";");

TGlyphButton *NewButton(QWidget *AParent, const char *AName, char16_t AGlyph, const QString &AHint)
{
  auto *button = new TGlyphButton(AParent);
  button->setObjectName(QString::fromLatin1(AName));
  QFont font(IconFont::IconFontName());
  font.setPixelSize(12);
  button->setFont(font);
  button->SetGlyph(AGlyph);
  button->setToolTip(AHint);
  button->setFixedSize(28, 28);
  return button;
}

} // namespace

TFindBar::TFindBar(QWidget *AParent) : QWidget(AParent)
{
  setObjectName(QStringLiteral("pnlFindBar"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#pnlFindBar { background: white; border-bottom: 1px solid #DADCE0; }"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);

  edtFindText = new QLineEdit(this);
  edtFindText->setObjectName(QStringLiteral("edtFindText"));
  edtFindText->setPlaceholderText(QStringLiteral("Najít na stránce"));
  edtFindText->setFixedWidth(260);
  edtFindText->installEventFilter(this);
  // textEdited fires for the user's typing but not for setText, so code that sets the text has to
  // call TextEdited itself, as Open does.
  connect(edtFindText, &QLineEdit::textEdited, this, &TFindBar::TextEdited);

  lblFindCount = new QLabel(this);
  lblFindCount->setObjectName(QStringLiteral("lblFindCount"));
  lblFindCount->setMinimumWidth(70);

  // The back and forward glyphs turned on their side would need glyphs the icon font lacks.
  btnFindPrev = NewButton(this, "btnFindPrev", IconFont::Glyph::Back, QStringLiteral("Předchozí (Shift+F3)"));
  btnFindNext = NewButton(this, "btnFindNext", IconFont::Glyph::Forward, QStringLiteral("Další (F3)"));
  btnFindClose = NewButton(this, "btnFindClose", IconFont::Glyph::Stop, QStringLiteral("Zavřít (Esc)"));
  connect(btnFindPrev, &QAbstractButton::clicked, this, &TFindBar::FindPrevious);
  connect(btnFindNext, &QAbstractButton::clicked, this, &TFindBar::FindNext);
  connect(btnFindClose, &QAbstractButton::clicked, this, &TFindBar::CloseBar);

  row->addWidget(edtFindText);
  row->addWidget(lblFindCount);
  row->addWidget(btnFindPrev);
  row->addWidget(btnFindNext);
  row->addStretch(1);
  row->addWidget(btnFindClose);
  hide();
}

// The callback left in the browser captures this bar, and the tab may live longer than the bar.
TFindBar::~TFindBar() { Detach(); }

// With no matches the active number is forced to 0: (5, 2) gives "2 z 5" and (0, 1) gives "0 z 0".
QString TFindBar::CountText(int AMatches, int AActiveMatch)
{
  return QStringLiteral("%1 z %2").arg(AMatches > 0 ? AActiveMatch : 0).arg(AMatches);
}

void TFindBar::Attach(TBrowserFrame *AFrame)
{
  // Attaching the same tab again leaves an open bar and its search alone.
  if (AFrame == FFrame)
    return;
  // CloseBar needs the old FFrame to stop the search there; after Detach it would find none and
  // the highlight would stay on the old tab.
  CloseBar();
  Detach();
  FFrame = AFrame;
  if (!FFrame)
    return;
  FFrame->Browser()->OnFindResult = [this](int matches, int activeMatch) { ShowCount(matches, activeMatch); };
}

void TFindBar::Detach()
{
  if (FFrame)
    FFrame->Browser()->OnFindResult = nullptr;
  FFrame = nullptr;
}

void TFindBar::Open()
{
  if (!FFrame)
    return;
  show();
  edtFindText->setFocus(Qt::ShortcutFocusReason);
  edtFindText->selectAll();
  // The selection arrives later and may be empty, so the last text is searched at once and
  // replaced if a selection comes.
  if (!edtFindText->text().isEmpty())
    TextEdited(edtFindText->text());
  // Remembers which tab was asked. By the time the answer comes the tab may be gone or another one
  // attached, and its selection must not end up in the new tab's search. Null is tested on its own
  // because two null pointers would compare equal.
  const QPointer<TBrowserFrame> frame = FFrame;
  FFrame->Browser()->ExecuteScriptWithResult(SelectionScript, [this, frame](int errorCode, const QString &json) {
    if (errorCode != 0 || !frame || frame != FFrame || !isVisible())
      return;
    // The result is a JSON string; in an array it parses on its own.
    const QString selection =
        QJsonDocument::fromJson((u'[' + json + u']').toUtf8()).array().at(0).toString().simplified();
    // simplified() has turned line breaks and runs of spaces into single spaces, so a selection of
    // blanks alone ends up empty and the last text stays.
    if (selection.isEmpty())
      return;
    edtFindText->setText(selection);
    edtFindText->selectAll();
    TextEdited(selection);
  });
}

void TFindBar::FindNext() { Step(true); }

void TFindBar::FindPrevious() { Step(false); }

void TFindBar::Step(bool AForward)
{
  if (!FFrame)
    return;
  // Opening already starts the search, so this key press doesn't also step to another match.
  if (isHidden() || edtFindText->text().isEmpty()) {
    Open();
    return;
  }
  if (AForward)
    FFrame->Browser()->FindNext();
  else
    FFrame->Browser()->FindPrevious();
}

void TFindBar::CloseBar()
{
  // Makes a second close harmless: without it, Attach on a closed bar would move the focus to the
  // old page.
  if (isHidden())
    return;
  // Hidden first, so that a count still on its way is dropped by ShowCount and doesn't refill the
  // label.
  hide();
  lblFindCount->clear();
  if (FFrame) {
    FFrame->Browser()->StopFind();
    FFrame->setFocus(Qt::OtherFocusReason);
  }
}

void TFindBar::TextEdited(const QString &AText)
{
  if (!FFrame)
    return;
  if (AText.isEmpty()) {
    FFrame->Browser()->StopFind();
    lblFindCount->clear();
    return;
  }
  FFrame->Browser()->StartFind(AText);
}

void TFindBar::ShowCount(int AMatches, int AActiveMatch)
{
  // A count can arrive after the text was emptied or the bar closed; it would then describe a
  // search that has ended.
  if (isVisible() && !edtFindText->text().isEmpty())
    lblFindCount->setText(CountText(AMatches, AActiveMatch));
}

// Returning true consumes the key, so neither the text field nor its parents see Esc or Enter.
// Key_Enter is the one on the numeric keypad.
bool TFindBar::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == edtFindText && AEvent->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(AEvent);
    if (key->key() == Qt::Key_Escape) {
      CloseBar();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier)
        FindPrevious();
      else
        FindNext();
      return true;
    }
  }
  return QWidget::eventFilter(AWatched, AEvent);
}
