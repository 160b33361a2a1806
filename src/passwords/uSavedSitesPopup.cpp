/*
 * Lists the saved sign-ins and lets the user remove them one by one. Reload asks the manager for
 * the list and Fill rebuilds the rows when the answer arrives. A removal does not touch the rows
 * itself: the manager emits SavedLoginsChanged on success, which leads back to Reload, so the
 * popup shows what the store holds.
 */
#include "passwords/uSavedSitesPopup.h"

#include "passwords/uPasswordManager.h"
#include "ui/uGlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

TSavedSitesPopup::TSavedSitesPopup(QWidget *AOwner, TPasswordManager *AManager)
    : TPasswordPopup(AOwner), FManager(AManager)
{
  setObjectName(QStringLiteral("frmSavedPasswords"));
  setMinimumWidth(280);
  auto *title = new QLabel(QStringLiteral("Uložená hesla"), this);
  title->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px 10px;"));
  Rows()->addWidget(title);
  Reload();
  // Also catches sign-ins saved or removed elsewhere through the same manager while the popup is
  // open.
  connect(FManager, &TPasswordManager::SavedLoginsChanged, this, &TSavedSitesPopup::Reload);
}

void TSavedSitesPopup::Reload()
{
  // The popup may be closed and freed before the store answers, hence the guarded pointer.
  FManager->ListSavedLogins([self = QPointer(this)](TPasswordStoreResult result, const QList<TSavedLogin> &logins) {
    if (self)
      self->Fill(result, logins);
  });
}

void TSavedSitesPopup::ClearRows()
{
  // The title stays.
  while (Rows()->count() > 1) {
    // Taking an item out of the layout frees neither the item nor its widget. The index stays 1
    // because the later rows move up.
    QLayoutItem *item = Rows()->takeAt(1);
    delete item->widget();
    delete item;
  }
}

void TSavedSitesPopup::Fill(TPasswordStoreResult AResult, const QList<TSavedLogin> &ALogins)
{
  // Cleared only now, so the old rows stay visible while the store is working. As the answer comes
  // later from the event loop, a remove button is not deleted inside its own click.
  ClearRows();
  if (AResult != psrDone || ALogins.isEmpty()) {
    // The last text is for a successful but empty list.
    auto *note = new QLabel(AResult == psrUnavailable ? QStringLiteral("Služba pro ukládání hesel neběží.")
                            : AResult == psrFailed   ? QStringLiteral("Uložená hesla se nepodařilo načíst.")
                                                     : QStringLiteral("Žádná uložená hesla"),
                            this);
    note->setObjectName(QStringLiteral("lblSavedPasswordsNote"));
    note->setStyleSheet(QStringLiteral("color: #5F6368; padding: 4px 10px;"));
    Rows()->addWidget(note);
  }
  for (const TSavedLogin &login : ALogins) {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("pnlSavedPassword"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 4, 0);
    auto *text = new QLabel(row);
    // Plain text, so that a user name containing something like <b> is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setText(login.Origin + u"  —  " + (login.UserName.isEmpty() ? QStringLiteral("(bez jména)") : login.UserName));
    layout->addWidget(text, 1);
    auto *remove =
        TGlyphButton::NewCross(row, QStringLiteral("btnRemoveSavedPassword"), QStringLiteral("Odebrat"), 24, 10);
    layout->addWidget(remove);
    // The sign-in is captured by value because ALogins is gone by the time of a click. Disabling
    // the button prevents a second request for the same row while the first is pending.
    connect(remove, &QAbstractButton::clicked, this, [this, login, remove]() {
      remove->setEnabled(false);
      FManager->RemoveSavedLogin(login.Origin, login.UserName, nullptr);
    });
    Rows()->addWidget(row);
  }
  // Fits the window to the new number of rows; its position does not change.
  adjustSize();
}
