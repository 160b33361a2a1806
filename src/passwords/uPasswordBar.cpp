/*
 * Shows one line of text with up to three buttons and passes the user's answer to a handler set by
 * the owner. AskSave, AskUpdate and ShowNote differ only in what they give to Show, which sets the
 * text and the buttons anew each time. Every click goes through Answer, which hides the bar and
 * then calls the handler.
 */
#include "passwords/uPasswordBar.h"

#include "ui/uGlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The object name matters for the look as well: the style sheet picks out btnPasswordSave by it.
QPushButton *BarButton(const QString &AName, const QString &AText, QWidget *AParent)
{
  auto *button = new QPushButton(AText, AParent);
  button->setObjectName(AName);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

} // namespace

TPasswordBar::TPasswordBar(QWidget *AParent)
    : QFrame(AParent), lblText(new QLabel(this)),
      btnSave(BarButton(QStringLiteral("btnPasswordSave"), QStringLiteral("Uložit"), this)),
      btnNever(BarButton(QStringLiteral("btnPasswordNever"), QStringLiteral("Nikdy pro tento web"), this)),
      btnClose(TGlyphButton::NewCross(this, QStringLiteral("btnPasswordClose"), QStringLiteral("Zavřít"), 28, 12))
{
  setObjectName(QStringLiteral("pnlPasswordBar"));
  lblText->setObjectName(QStringLiteral("lblPasswordBar"));
  // The selectors depend on the object name set above; under another name the bar would lose its
  // colours. The rule for the save button names two ids and so wins over the general button rule.
  setStyleSheet(QStringLiteral(
      "#pnlPasswordBar { background: #E8F0FE; border-bottom: 1px solid #DADCE0; }"
      "#pnlPasswordBar QPushButton { padding: 4px 12px; border: 1px solid #DADCE0; border-radius: 4px;"
      " background: white; color: #0B57D0; }"
      "#pnlPasswordBar QPushButton#btnPasswordSave { background: #0B57D0; color: white; border-color: #0B57D0; }"));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(8);
  // The stretch of 1 gives the label all the spare width and keeps the buttons at the right edge.
  row->addWidget(lblText, 1);
  row->addWidget(btnSave);
  row->addWidget(btnNever);
  row->addWidget(btnClose);

  // The handlers are read at the click, not here, so the owner can set or replace them after
  // construction.
  connect(btnSave, &QPushButton::clicked, this, [this]() { Answer(OnSave); });
  connect(btnNever, &QPushButton::clicked, this, [this]() { Answer(OnNever); });
  connect(btnClose, &QAbstractButton::clicked, this, [this]() { Answer(OnClose); });
  // Hidden explicitly, so that showing the parent does not bring up an empty bar.
  hide();
}

void TPasswordBar::AskSave(const QString &AHost)
{
  Show(QStringLiteral("Uložit heslo pro %1?").arg(AHost), true, true);
}

void TPasswordBar::AskUpdate() { Show(QStringLiteral("Aktualizovat heslo?"), true, false); }

void TPasswordBar::ShowNote(const QString &AText) { Show(AText, false, false); }

// ANever counts only together with AButtons. The close button is not touched here, so a note can
// be dismissed as well.
void TPasswordBar::Show(const QString &AText, bool AButtons, bool ANever)
{
  // The host is the page's: shown as text, never as markup.
  lblText->setTextFormat(Qt::PlainText);
  lblText->setText(AText);
  btnSave->setVisible(AButtons);
  btnNever->setVisible(AButtons && ANever);
  show();
}

void TPasswordBar::Answer(const std::function<void()> &AHandler)
{
  // Hidden before the handler runs, so a handler that puts up a new question or note leaves it
  // visible.
  hide();
  if (AHandler)
    AHandler();
}
