/*
 * Turns messages from the script injected into a tab's pages into save questions and filled forms.
 * A "form" message lights the key icon and, with autofill on, looks up the site's logins to fill a
 * lone one or offer several in a chooser. A "submit" message looks them up to decide whether the
 * bar asks to save or to update. Store answers come through callbacks, so each first checks that
 * this object still lives. The login being asked about waits in FPending until the bar is
 * answered.
 */
#include "passwords/uTabPasswords.h"

#include "app/uOriginList.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "passwords/uPasswordBar.h"
#include "passwords/uPasswordChooser.h"
#include "passwords/uPasswordManager.h"
#include "passwords/uPasswordOrigin.h"
#include "passwords/uPasswordScripts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString UnavailableNote =
    QStringLiteral("Hesla nelze ukládat: v systému neběží služba pro ukládání hesel.");
const QString SaveFailedNote = QStringLiteral("Heslo se nepodařilo uložit.");

// Malformed data gives an empty object, whose fields then read as 0 or empty text.
QJsonObject ParseObject(const QString &AData) { return QJsonDocument::fromJson(AData.toUtf8()).object(); }

} // namespace

TTabPasswords::TTabPasswords(TBrowserFrame *AFrame, TPasswordManager *AManager, bool ASavePassword,
                             bool AAutoFillPassword)
    : QObject(AFrame), FFrame(AFrame), FManager(AManager), FSavePassword(ASavePassword),
      FAutoFillPassword(AAutoFillPassword)
{
  // Of() finds the object by this name, so both strings must change together.
  setObjectName(QStringLiteral("TabPasswords"));
  TWebBrowser *browser = FFrame->Browser();
  browser->AddProgramScript(QStringLiteral("tarvo-passwords"), PasswordScripts::PageScript());
  browser->OnProgramMessage = [this](const QString &kind, const QString &data, const QString &source) {
    ProgramMessage(kind, data, source);
  };
}

TTabPasswords *TTabPasswords::Of(const TBrowserFrame *AFrame)
{
  return AFrame ? AFrame->findChild<TTabPasswords *>(QStringLiteral("TabPasswords"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

QString TTabPasswords::CurrentOrigin() const
{
  const QString url = FFrame->Browser()->Source();
  return PasswordOrigin::IsEligible(url) ? TOriginList::OriginOf(url) : QString();
}

TPasswordBar *TTabPasswords::Bar() const { return FBar; }

// FKeyOrigin is not cleared when the tab moves on; the comparison alone turns the icon off, and on
// again for the same origin.
bool TTabPasswords::ShowsKeyIcon() const { return !FKeyOrigin.isEmpty() && FKeyOrigin == CurrentOrigin(); }

void TTabPasswords::ProgramMessage(const QString &AKind, const QString &AData, const QString &ASource)
{
  // From the tab's current top document of a site that takes part, or from nobody.
  const QString origin = TOriginList::OriginOf(ASource);
  // Without the empty test, a source with no origin would match a page that is not eligible, as
  // both give empty text.
  if (origin.isEmpty() || origin != CurrentOrigin())
    return;
  const QJsonObject message = ParseObject(AData);
  if (AKind == u"form") {
    FormFound(origin, QRectF(message.value(u"x").toDouble(), message.value(u"y").toDouble(),
                             message.value(u"width").toDouble(), message.value(u"height").toDouble()));
  } else if (AKind == u"submit") {
    const QString password = message.value(u"password").toString();
    if (!password.isEmpty())
      Submitted({origin, message.value(u"user").toString(), password});
  }
}

void TTabPasswords::FormFound(const QString &AOrigin, const QRectF &AUserField)
{
  if (FKeyOrigin != AOrigin) {
    FKeyOrigin = AOrigin;
    Q_EMIT KeyIconChanged();
  }
  if (!FAutoFillPassword)
    return;
  // A failed lookup ends silently here, while Submitted hands the result on to AskAbout.
  FManager->Store().Find(AOrigin, [self = QPointer(this), AOrigin, AUserField](TPasswordStoreResult result,
                                                                             const QList<TSavedLogin> &logins) {
    if (self && result == psrDone)
      self->FillFound(AOrigin, AUserField, logins);
  });
}

void TTabPasswords::FillFound(const QString &AOrigin, const QRectF &AUserField, const QList<TSavedLogin> &ALogins)
{
  // The tab may have gone elsewhere meanwhile.
  if (ALogins.isEmpty() || AOrigin != CurrentOrigin())
    return;
  if (ALogins.size() == 1) {
    Fill(ALogins.first(), false);
    return;
  }
  QWidget *page = FFrame->Browser()->PageWidget();
  if (!page)
    return;
  QStringList names;
  for (const TSavedLogin &login : ALogins)
    names << login.UserName;
  // The QPointer is null if the previous chooser is already gone, so the delete is harmless then.
  delete FChooser;
  FChooser = new TPasswordChooser(page, names);
  // Holds its own copy of the logins, as the user picks long after this call has returned.
  FChooser->OnChosen = [self = QPointer(this), ALogins](const QString &name) {
    for (const TSavedLogin &login : ALogins)
      if (self && login.UserName == name)
        self->Fill(login, true);
  };
  // The page's coordinates are scaled to the widget's. At zoom 1.5 a field with left 100, bottom
  // 40 and width 90 puts the chooser at (150, 62), and its width of 135 is raised to 160.
  const double zoom = FFrame->Browser()->ZoomFactor();
  const QPoint below(qRound(AUserField.left() * zoom), qRound(AUserField.bottom() * zoom) + 2);
  FChooser->setMinimumWidth(qMax(160, qRound(AUserField.width() * zoom)));
  FChooser->ShowAt(page->mapToGlobal(below));
}

void TTabPasswords::Fill(const TSavedLogin &ALogin, bool AChosen)
{
  // Checked again because the page can change while the chooser is open.
  if (ALogin.Origin != CurrentOrigin())
    return;
  const auto script = AChosen ? PasswordScripts::ChosenFillScript : PasswordScripts::FillScript;
  FFrame->Browser()->ExecuteProgramScript(script(ALogin.Origin, ALogin.UserName, ALogin.Password));
}

void TTabPasswords::Submitted(const TSavedLogin &ALogin)
{
  if (!FSavePassword || FManager->NeverList().Contains(ALogin.Origin))
    return;
  FManager->Store().Find(ALogin.Origin, [self = QPointer(this), ALogin](TPasswordStoreResult result,
                                                                      const QList<TSavedLogin> &saved) {
    if (self)
      self->AskAbout(ALogin, result, saved);
  });
}

void TTabPasswords::AskAbout(const TSavedLogin &ALogin, TPasswordStoreResult AResult, const QList<TSavedLogin> &ASaved)
{
  if (AResult == psrUnavailable) {
    NoteUnavailable();
    return;
  }
  if (AResult != psrDone)
    return;
  // With anna/a1 saved, submitting anna/a1 asks nothing, anna/b2 asks to update and eva/b2 asks to
  // save.
  bool known = false;
  for (const TSavedLogin &saved : ASaved) {
    if (saved.UserName != ALogin.UserName)
      continue;
    if (saved.Password == ALogin.Password)
      return;
    known = true;
  }
  // A newer submission replaces a question still unanswered.
  FPending = ALogin;
  if (known)
    ShownBar()->AskUpdate();
  else
    ShownBar()->AskSave(PasswordOrigin::Host(ALogin.Origin));
}

TPasswordBar *TTabPasswords::ShownBar()
{
  if (!FBar) {
    // One bar serves the whole tab. Its handlers read FPending when clicked, so they act on the
    // latest question.
    FBar = new TPasswordBar(FFrame);
    FBar->OnSave = [this]() { SavePending(); };
    FBar->OnNever = [this]() {
      FManager->NeverList().Add(FPending.Origin);
      FPending = {};
    };
    FBar->OnClose = [this]() { FPending = {}; };
    FFrame->AddTopBar(FBar);
  }
  return FBar;
}

void TTabPasswords::SavePending()
{
  // Taken and cleared before the save starts; clearing in the answer could wipe a question asked
  // meanwhile.
  const TSavedLogin login = FPending;
  FPending = {};
  FManager->SaveLogin(login, [self = QPointer(this), origin = login.Origin](TPasswordStoreResult result) {
    if (!self)
      return;
    if (result == psrUnavailable)
      self->NoteUnavailable();
    else if (result == psrFailed)
      self->ShownBar()->ShowNote(SaveFailedNote);
    else if (origin == self->CurrentOrigin() && self->FKeyOrigin != origin) {
      // A first saved login lights the icon, unless the tab has moved to another origin by now.
      self->FKeyOrigin = origin;
      Q_EMIT self->KeyIconChanged();
    }
  });
}

void TTabPasswords::NoteUnavailable()
{
  if (FManager->TakeUnavailableNote())
    ShownBar()->ShowNote(UnavailableNote);
}
