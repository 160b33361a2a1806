/*
 * Builds a one-row bar, text on the left and two buttons on the right, that stays hidden until its
 * user shows it.
 */
#include "browser/uPopupBlockedBar.h"

#include "ui/uGlyphButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TPopupBlockedBar::TPopupBlockedBar(QWidget *AParent)
    : QFrame(AParent), lblText(new QLabel(QStringLiteral("Vyskakovací okno bylo zablokováno"), this)),
      btnAllow(new QPushButton(QStringLiteral("Povolit pro tento web"), this)), btnClose(TGlyphButton::NewCross(this, QStringLiteral("btnPopupClose"), QStringLiteral("Zavřít"), 28, 12))
{
  setObjectName(QStringLiteral("pnlPopupBlocked"));
  btnAllow->setObjectName(QStringLiteral("btnPopupAllow"));
  btnAllow->setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral(
      "#pnlPopupBlocked { background: #FEF7E0; border-bottom: 1px solid #DADCE0; }"
      "#pnlPopupBlocked QPushButton { padding: 4px 12px; border: 1px solid #DADCE0; border-radius: 4px;"
      " background: white; color: #0B57D0; }"));

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 6, 4);
  row->setSpacing(8);
  row->addWidget(lblText, 1);
  row->addWidget(btnAllow);
  row->addWidget(btnClose);

  // The bar is already hidden when OnAllow runs; with no handler set, the click only hides it.
  connect(btnAllow, &QPushButton::clicked, this, [this]() {
    hide();
    if (OnAllow)
      OnAllow();
  });
  connect(btnClose, &QAbstractButton::clicked, this, &QWidget::hide);
  // An explicit hide keeps the bar out of sight when its parent is shown; only showing the bar
  // itself brings it up.
  hide();
}
