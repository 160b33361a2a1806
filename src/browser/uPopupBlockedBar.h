#pragma once
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class TGlyphButton;

// The bar above a tab's page that says a new window the page opened on its own was blocked
// ("Vyskakovací okno bylo zablokováno"), with "Povolit pro tento web" and close. Either button
// hides it after its handler has run.
class TPopupBlockedBar : public QFrame {
  Q_OBJECT
public:
  explicit TPopupBlockedBar(QWidget *AParent);

  std::function<void()> OnAllow;

  QLabel *const lblText;
  QPushButton *const btnAllow;
  TGlyphButton *const btnClose;
};
