/*
 * Fills a popup with up to MaxRows download rows, in the order the list gives them, and a row that
 * shows the whole list. Each row gets its glyph and text from the entry's state and builds its
 * submenu on demand from the download's ID. Closing from a command or from a press outside is put
 * off to the event loop, so the code that asked for it returns first.
 */
#include "downloads/uDownloadsMenu.h"

#include "app/SegoeFonts.h"
#include "downloads/uDownloadActionsMenu.h"
#include "downloads/uDownloadList.h"
#include "ui/uMenuItemPanel.h"
#include "ui/uToolTipText.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>

namespace {

char16_t StateGlyph(TDownloadEntryState AState)
{
  switch (AState) {
  case desInProgress:
    return 0xE896;
  case desCompleted:
    return 0xE78C;
  case desCancelled:
    return 0xE711;
  case desFailed:
    break;
  }
  return 0xE7BA;
}

} // namespace

TfrmDownloadsMenu::TfrmDownloadsMenu(QWidget *AParent, TDownloadList *AList, QWidget *AButton,
                                     std::function<void()> AShowAll)
    : TfrmBaseMenu(AParent), FList(AList), FButton(AButton), FShowAll(std::move(AShowAll))
{
  setObjectName(QStringLiteral("frmDownloadsMenu"));
  // The filter sits on the application because a press outside the menu goes to other widgets. The
  // destructor takes it off again.
  qApp->installEventFilter(this);
}

TfrmDownloadsMenu::~TfrmDownloadsMenu() { qApp->removeEventFilter(this); }

QString TfrmDownloadsMenu::RowText(const TDownloadEntry &AEntry)
{
  const QString name = QFileInfo(AEntry.FileName).fileName();
  switch (AEntry.State) {
  case desInProgress:
    // The percentage is whole and rounded down: 999 of 1000 bytes show 99. Without a known total
    // the received amount stands in, which also avoids a division by zero.
    if (AEntry.TotalBytes > 0)
      return QStringLiteral("%1 · %2 %").arg(name).arg(AEntry.ReceivedBytes * 100 / AEntry.TotalBytes);
    return name + u" · " + TDownloadList::FormatBytes(AEntry.ReceivedBytes);
  case desCompleted:
    return name;
  case desCancelled:
    return name + u" · zrušeno";
  case desFailed:
    break;
  }
  return name + u" · selhalo";
}

void TfrmDownloadsMenu::BuildMenu()
{
  AddSpacer();
  const QList<TDownloadEntry> entries = FList ? FList->Entries() : QList<TDownloadEntry>();
  if (entries.isEmpty()) {
    AddActionItem(0xE896, nullptr)
        ->SetMenuItem(IconFont::GlyphText(0xE896), QStringLiteral("Zatím jste nic nestáhli"), QString(), false);
  }
  for (qsizetype i = 0; i < qMin<qsizetype>(entries.size(), MaxRows); ++i) {
    const TDownloadEntry &entry = entries[i];
    // The submenu's builder keeps the ID and not the entry: entries is a local copy that is gone
    // once BuildMenu returns.
    const int id = entry.ID;
    TMenuItemPanel *row = AddSubMenuItem(StateGlyph(entry.State), RowText(entry), [this, id](QWidget *AParent) {
      return Create<TfrmDownloadActionsMenu>(AParent, FList.data(), id, [this]() {
        // After the submenu's action has returned.
        QTimer::singleShot(0, this, [this]() { close(); });
      });
    });
    row->setObjectName(QStringLiteral("download%1").arg(id));
    row->setToolTip(ToolTipText::Plain(entry.FileName));
  }
  AddSeparator();
  auto *showAll = new QAction(QStringLiteral("Zobrazit všechna stažení"), this);
  connect(showAll, &QAction::triggered, this, [this]() {
    // Queued before FShowAll is called, but carried out only when control is back in an event
    // loop.
    QTimer::singleShot(0, this, [this]() { close(); });
    if (FShowAll)
      FShowAll();
  });
  AddActionItem(0xE896, showAll, QStringLiteral("Ctrl+J"));
  AddSpacer();
}

bool TfrmDownloadsMenu::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AEvent->type() == QEvent::MouseButtonPress && isVisible()) {
    // Global coordinates, since the press may belong to a widget with its own origin.
    const QPoint at = static_cast<QMouseEvent *>(AEvent)->globalPosition().toPoint();
    const auto inside = [&at](const QWidget *AWidget) {
      return AWidget && AWidget->isVisible() && QRect(AWidget->mapToGlobal(QPoint(0, 0)), AWidget->size()).contains(at);
    };
    if (!inside(this) && !inside(SubMenu()) && !inside(FButton))
      QTimer::singleShot(0, this, [this]() { close(); });
  }
  return TfrmBaseMenu::eventFilter(AWatched, AEvent);
}
