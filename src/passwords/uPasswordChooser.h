#pragma once
#include "passwords/uPasswordPopup.h"

#include <QStringList>

#include <functional>

// The small chooser under a sign-in form's user field when several sign-ins are saved for the page:
// one row per user name; a click hands the name to OnChosen and closes the chooser.
class TPasswordChooser : public TPasswordPopup {
  Q_OBJECT
public:
  TPasswordChooser(QWidget *AOwner, const QStringList &AUserNames);

  std::function<void(const QString &AUserName)> OnChosen;
};
