/*
 * Fills the popup with one button per user name and reports the one clicked.
 */
#include "passwords/uPasswordChooser.h"

#include <QPushButton>
#include <QVBoxLayout>

TPasswordChooser::TPasswordChooser(QWidget *AOwner, const QStringList &AUserNames) : TPasswordPopup(AOwner)
{
  setObjectName(QStringLiteral("frmPasswordChooser"));
  for (const QString &name : AUserNames) {
    // A user name that is empty still stands for a saved password.
    QString text = name.isEmpty() ? QStringLiteral("(bez jména)") : name;
    // A single & in a button's text marks a shortcut key; doubled, "R&D" is shown as written.
    auto *row = new QPushButton(text.replace(u'&', QStringLiteral("&&")), this);
    row->setObjectName(QStringLiteral("btnPasswordAccount"));
    connect(row, &QPushButton::clicked, this, [this, name]() {
      // Copied so that the call after close() does not depend on the chooser, which close() marks
      // for deletion. The handler gets the real name, empty where the row shows the placeholder.
      const auto handler = OnChosen;
      close();
      if (handler)
        handler(name);
    });
    Rows()->addWidget(row);
  }
}
