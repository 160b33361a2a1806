/*
 * A page widget whose layout, without margins or spacing, stretches the added control over it.
 */
#include "mainwindow/uTabSheet.h"

#include <QVBoxLayout>

TTabSheet::TTabSheet(QWidget *AParent) : QWidget(AParent)
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
}

void TTabSheet::AddFilling(QWidget *AControl) { layout()->addWidget(AControl); }
