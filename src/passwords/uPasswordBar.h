#pragma once
#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;
class TGlyphButton;

// The bar above a tab's page that offers to save a password ("Uložit heslo pro <host>?" with
// "Uložit", "Nikdy pro tento web" and close), to update one ("Aktualizovat heslo?") or that only says
// something. Any of its buttons hides it after its handler has run.
class TPasswordBar : public QFrame {
  Q_OBJECT
public:
  explicit TPasswordBar(QWidget *AParent);

  void AskSave(const QString &AHost);
  void AskUpdate();
  void ShowNote(const QString &AText);

  // Each set by the owner; the close button (and a new question) drops what was asked.
  std::function<void()> OnSave;
  std::function<void()> OnNever;
  std::function<void()> OnClose;

  QLabel *const lblText;
  QPushButton *const btnSave;
  QPushButton *const btnNever;
  TGlyphButton *const btnClose;

private:
  void Show(const QString &AText, bool AButtons, bool ANever);
  void Answer(const std::function<void()> &AHandler);
};
