#pragma once
#include "passwords/uPasswordStore.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class TBrowserFrame;
class TPasswordBar;
class TPasswordChooser;
class TPasswordManager;

// Saved passwords in one tab: injects the sign-in script into the tab's pages, offers to save what
// a page's sign-in form submits (the bar above the page) and fills the form of a page whose site has
// saved sign-ins, the password only once the user acts. Only messages of the tab's current top
// document over HTTPS or loopback count; the script runs in a world of the program's own, so pages
// can neither send them nor read the passwords on their way. A child of its tab, made by the window with the tab; the two settings are
// taken as they are then, like every browser setting of the tab.
class TTabPasswords : public QObject {
  Q_OBJECT
public:
  TTabPasswords(TBrowserFrame *AFrame, TPasswordManager *AManager, bool ASavePassword, bool AAutoFillPassword);

  static TTabPasswords *Of(const TBrowserFrame *AFrame);

  // The page shown has a sign-in form of a site that takes part, or its site has saved sign-ins:
  // the address bar shows the key icon.
  bool ShowsKeyIcon() const;
  // The bar, once a question has been asked in this tab.
  TPasswordBar *Bar() const;

Q_SIGNALS:
  // ShowsKeyIcon may have changed.
  void KeyIconChanged();

private:
  void ProgramMessage(const QString &AKind, const QString &AData, const QString &ASource);
  QString CurrentOrigin() const;
  void FormFound(const QString &AOrigin, const QRectF &AUserField);
  void FillFound(const QString &AOrigin, const QRectF &AUserField, const QList<TSavedLogin> &ALogins);
  // The password waits for the user's click or key in the page, unless the user chose the sign-in.
  void Fill(const TSavedLogin &ALogin, bool AChosen);
  void Submitted(const TSavedLogin &ALogin);
  void AskAbout(const TSavedLogin &ALogin, TPasswordStoreResult AResult, const QList<TSavedLogin> &ASaved);
  void SavePending();
  void NoteUnavailable();
  TPasswordBar *ShownBar();

  TBrowserFrame *const FFrame;
  TPasswordManager *const FManager;
  const bool FSavePassword;
  const bool FAutoFillPassword;
  QPointer<TPasswordBar> FBar;
  QPointer<TPasswordChooser> FChooser;
  TSavedLogin FPending; // what the bar asks about, until it is answered
  QString FKeyOrigin;
};
