// Saved passwords end to end: the main window on the real engine, a local HTTPS site whose test CA
// is trusted through the NSS database under the temporary HOME, and a real secret service
// (gnome-keyring-daemon with an unlocked keyring of its own, on a session bus of its own).

#include "app/SegoeFonts.h"
#include "app/uAppParams.h"
#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uSettingsRecord.h"
#include "app/uSettingsWriter.h"
#include "browser/uBrowserFrame.h"
#include "engine/uWebBrowser.h"
#include "engine/uWebEnvironment.h"
#include "mainwindow/uMainForm.h"
#include "mainwindow/uProcessContext.h"
#include "passwords/uPasswordBar.h"
#include "passwords/uPasswordChooser.h"
#include "passwords/uPasswordManager.h"
#include "passwords/uSavedSitesPopup.h"
#include "passwords/uSecretServiceStore.h"
#include "passwords/uTabPasswords.h"
#include "support/EventWait.h"
#include "support/PageScript.h"
#include "support/LocalHttpServer.h"
#include "support/SecretService.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QTest>
#include <httplib.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

constexpr int PageTimeout = 30000;

// Unusual enough that any copy of it anywhere is ours.
const QString Password = QStringLiteral("Tajne-Heslo-7Qx2-zlutoucky");
const QString NewPassword = QStringLiteral("Nove-Heslo-9Wk4-kun");

const char LoginPage[] = R"(<!DOCTYPE html><html><head><title>Přihlášení</title></head><body>
<form id="f" method="post" action="/welcome">
<input id="user" name="user" type="text"><input id="pass" name="pass" type="password">
<button type="submit">Přihlásit</button></form></body></html>)";

// What the pages tell the server, which answers on a thread of its own.
class TReports {
public:
  void Add(const QString &AReport)
  {
    const QMutexLocker guard(&FLock);
    FReports << AReport;
  }
  QStringList All() const
  {
    const QMutexLocker guard(&FLock);
    return FReports;
  }
  void Clear()
  {
    const QMutexLocker guard(&FLock);
    FReports.clear();
  }

private:
  mutable QMutex FLock;
  QStringList FReports;
};

// Ways a page hides a sign-in form from the user: the style of a block around it, the style of its fields.
struct THiddenForm {
  const char *Name;
  const char *Around;
  const char *Fields;
};
const THiddenForm HiddenForms[] = {
    {"2 px, opacity 0.01", "opacity:0.01", "width:2px;height:2px;padding:0;border:0"},
    {"display:none", "display:none", ""},
    {"visibility:hidden", "visibility:hidden", ""},
    {"opacity 0.05 around it", "opacity:0.05", ""},
    {"opacity 0.3 twice over", "opacity:0.3", "opacity:0.3"},
    {"2 px", "", "width:2px;height:2px;padding:0;border:0"},
    {"off the left edge", "position:absolute;left:-9999px", ""},
    {"above the top", "position:absolute;top:-500px", ""},
};

// An attacker's page of the saved site: the hidden form first, then a visible sign-in form. The page's
// own script tells the server what both forms hold whenever a field of either changes.
std::string HiddenFormPage(const THiddenForm &AForm)
{
  return std::string(R"(<!DOCTYPE html><html><head><title>Past</title></head><body>
<div style=")") + AForm.Around + R"("><form id="h" action="/steal"><input id="huser" type="text" style=")" +
         AForm.Fields + R"("><input id="hpass" type="password" style=")" + AForm.Fields + R"("></form></div>
<form id="f" method="post" action="/welcome">
<input id="user" name="user" type="text"><input id="pass" name="pass" type="password">
<button type="submit">Přihlásit</button></form>
<script>
function values(form) { return form.elements[0].value + '|' + form.elements[1].value; }
function report() {
  var what = 'hidden:' + values(document.getElementById('h')) + ';shown:' + values(document.getElementById('f'));
  fetch('/report?what=' + encodeURIComponent(what));
}
document.addEventListener('input', report, true);
document.addEventListener('change', report, true);
</script></body></html>)";
}

// Ways a page shows its sign-in form only after it has loaded: the style of a block around it until
// then, and a script of the page that says "shown" once it is.
struct TLateForm {
  const char *Name;
  const char *Around;
  const char *Show;
};
const TLateForm LateForms[] = {
    {"by a script of the page", "opacity:0", "document.getElementById('box').style.opacity = '1'; 'shown'"},
    {"by an animation", "animation:appear 1s both", "window.animationDone ? 'shown' : 'wait'"},
};

std::string LateFormPage(const TLateForm &AForm)
{
  return std::string(R"(<!DOCTYPE html><html><head><title>Přihlášení</title>
<style>@keyframes appear { from { opacity: 0 } to { opacity: 1 } }</style></head><body>
<div id="box" style=")") + AForm.Around + R"("><form id="f" method="post" action="/welcome">
<input id="user" name="user" type="text"><input id="pass" name="pass" type="password">
<button type="submit">Přihlásit</button></form></div>
<script>
window.animationDone = false;
document.getElementById('box').addEventListener('animationend', function () { window.animationDone = true; });
</script></body></html>)";
}

// Row I of a table of pages at APrefix/I.
template <typename TRow, size_t N>
void AddRowPages(httplib::Server &AServer, const std::string &APrefix, const TRow (&ARows)[N],
                 std::string (*APage)(const TRow &))
{
  AServer.Get(APrefix + R"(/(\d+))", [&ARows, APage](const httplib::Request &req, httplib::Response &res) {
    const size_t row = std::stoul(req.matches[1]);
    if (row < N)
      res.set_content(APage(ARows[row]), "text/html; charset=utf-8");
    else
      res.status = 404;
  });
}

void AddPages(httplib::Server &AServer, TReports &AReports)
{
  AServer.Get("/login", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(LoginPage, "text/html; charset=utf-8");
  });
  AddRowPages(AServer, "/hidden", HiddenForms, HiddenFormPage);
  AddRowPages(AServer, "/later", LateForms, LateFormPage);
  AServer.Get("/report", [&AReports](const httplib::Request &req, httplib::Response &res) {
    AReports.Add(QString::fromStdString(req.get_param_value("what")));
    res.set_content("", "text/plain");
  });
  // The sign-in form only inside a frame of the same site.
  AServer.Get("/framed", [](const httplib::Request &, httplib::Response &res) {
    res.set_content(R"(<!DOCTYPE html><html><body><iframe id="inner" src="/login"></iframe></body></html>)",
                    "text/html; charset=utf-8");
  });
  AServer.Post("/welcome", [](const httplib::Request &, httplib::Response &res) {
    res.set_content("<!DOCTYPE html><html><head><title>Vítejte</title></head><body>Vítejte</body></html>",
                    "text/html; charset=utf-8");
  });
}

TBrowserFrame *ActiveFrame(TMainForm &AForm) { return AForm.GetActiveBrowser(); }

} // namespace

class TPasswordsTest : public QObject {
  Q_OBJECT
public:
  TPasswordsTest(TLocalHttpServer &AHttps, TReports &AReports, TWebEnvironment &AEngine, const QString &AErrorFile)
      : FHttps(AHttps), FReports(AReports), FEngine(AEngine), FErrorFile(AErrorFile)
  {
  }

private Q_SLOTS:
  void init();
  void cleanup();
  void submittedPasswordIsSavedAndFilledOnlyOnItsOrigin();
  void changedPasswordAsksForAnUpdate();
  void autofillOffFillsNothing();
  void savePasswordOffShowsNoBar();
  void severalAccountsOfferAChooserAndFramesGetNothing();
  void passwordWaitsForTheUsersClickOrKey();
  void hiddenFormsGetNothing_data();
  void hiddenFormsGetNothing();
  void formShownAfterLoadIsFilled_data();
  void formShownAfterLoadIsFilled();
  void storeKeepsBanksApartAndRemovesOneSignIn();
  void keyIconListsTheSavedSignInsAndRemovesOne();
  void cleanupTestCase();

private:
  QString URL(const QString &APath) const { return FHttps.URL(APath); }
  // The same site under another name: another origin.
  QString OtherOriginURL(const QString &APath) const
  {
    return QStringLiteral("https://localhost:%1%2").arg(FHttps.Port()).arg(APath);
  }
  QString Origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(FHttps.Port()); }
  std::unique_ptr<TMainForm> OpenWindow();
  bool Load(TBrowserFrame *AFrame, const QString &AURL);
  QString Eval(TBrowserFrame *AFrame, const QString &AScript);
  QString Fields(TBrowserFrame *AFrame);
  bool Submit(TBrowserFrame *AFrame, const QString &AUser, const QString &APassword);
  // The sign-in form of the shown page reached the tab's part, so a fill would have been asked for.
  bool FormSeen(TBrowserFrame *AFrame);
  // The store has answered every call made before this one: it answers them one by one, in order.
  bool StoreAnsweredEarlierCalls();
  // The kinds of the program's messages that reach the tab's part from now on, once it has them.
  std::shared_ptr<QStringList> HeardByTabPasswords(TBrowserFrame *AFrame);
  QList<TSecretService::TItem> SavedItems() const;
  bool SaveLogin(const QString &AUser, const QString &APassword);
  // A click on the sign-in form's password field, or Shift, as the user gives it to the page, again
  // until ADone holds: input that comes before the page takes input is dropped.
  enum class TGesture { Click, Key };
  bool GiveUntil(TBrowserFrame *AFrame, TGesture AGesture, const std::function<bool()> &ADone);

  TLocalHttpServer &FHttps;
  TReports &FReports;
  TWebEnvironment &FEngine;
  QString FErrorFile;
  std::unique_ptr<TProcessContext> FContext;
};

void TPasswordsTest::init()
{
  SetDefaultSettings(UserSetup());
  UserSetup().Log.UseLog = true;
  TSecretService::Clear({QStringLiteral("bank"), QStringLiteral("0")});
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
}

void TPasswordsTest::cleanup()
{
  // What the windows left for deletion goes before the stores it may still reach.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  FContext.reset();
}

std::unique_ptr<TMainForm> TPasswordsTest::OpenWindow()
{
  auto form = std::make_unique<TMainForm>(*FContext, nullptr, QStringLiteral("about:blank"));
  form->show();
  form->activateWindow();
  return form;
}

bool TPasswordsTest::Load(TBrowserFrame *AFrame, const QString &AURL)
{
  AFrame->Navigate(AURL);
  return WaitUntil([&]() { return !AFrame->IsLoading() && AFrame->CurrentURL() == AURL; }, PageTimeout);
}

QString TPasswordsTest::Eval(TBrowserFrame *AFrame, const QString &AScript)
{
  return EvaluateInPage(*AFrame->Browser(), AScript, PageTimeout);
}

QString TPasswordsTest::Fields(TBrowserFrame *AFrame)
{
  return Eval(AFrame, QStringLiteral("document.getElementById('user').value + '|' + "
                                     "document.getElementById('pass').value"));
}

bool TPasswordsTest::Submit(TBrowserFrame *AFrame, const QString &AUser, const QString &APassword)
{
  const QString script = QStringLiteral("document.getElementById('user').value = '%1';"
                                        "document.getElementById('pass').value = '%2';"
                                        "document.getElementById('f').requestSubmit(); 'sent'")
                             .arg(AUser, APassword);
  return Eval(AFrame, script) == u"\"sent\"" &&
         WaitUntil([&]() { return !AFrame->IsLoading() && AFrame->CurrentURL() == URL("/welcome"); },
                         PageTimeout);
}

bool TPasswordsTest::FormSeen(TBrowserFrame *AFrame)
{
  return WaitUntil([&]() { return TTabPasswords::Of(AFrame)->ShowsKeyIcon(); }, PageTimeout);
}

bool TPasswordsTest::StoreAnsweredEarlierCalls()
{
  // Shared: an answer that comes after the time-out finds it still there.
  auto answered = std::make_shared<bool>(false);
  FContext->Passwords()->Store().Find(Origin(), [answered](TPasswordStoreResult, const QList<TSavedLogin> &) {
    *answered = true;
  });
  return WaitUntil([&]() { return *answered; }, PageTimeout);
}

std::shared_ptr<QStringList> TPasswordsTest::HeardByTabPasswords(TBrowserFrame *AFrame)
{
  auto heard = std::make_shared<QStringList>();
  TWebBrowser *browser = AFrame->Browser();
  browser->OnProgramMessage = [heard, passOn = browser->OnProgramMessage](const QString &AKind, const QString &AData,
                                                                          const QString &ASource) {
    if (passOn)
      passOn(AKind, AData, ASource);
    *heard << AKind;
  };
  return heard;
}

QList<TSecretService::TItem> TPasswordsTest::SavedItems() const
{
  return TSecretService::Search({QStringLiteral("bank"), QStringLiteral("0"), QStringLiteral("origin"), Origin()});
}

bool TPasswordsTest::SaveLogin(const QString &AUser, const QString &APassword)
{
  auto answer = std::make_shared<std::optional<TPasswordStoreResult>>();
  FContext->Passwords()->SaveLogin({Origin(), AUser, APassword}, [answer](TPasswordStoreResult result) { *answer = result; });
  return WaitUntil([&]() { return answer->has_value(); }, PageTimeout) && **answer == psrDone;
}

bool TPasswordsTest::GiveUntil(TBrowserFrame *AFrame, TGesture AGesture, const std::function<bool()> &ADone)
{
  QWidget *view = AFrame->Browser()->PageWidget()->focusProxy();
  if (!view)
    return false;
  AFrame->window()->activateWindow();
  view->setFocus();
  const QStringList place =
      Eval(AFrame, QStringLiteral("(function(){var r=document.getElementById('pass').getBoundingClientRect();"
                                  "return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()"))
          .remove(u'"')
          .split(u',');
  if (place.size() != 2)
    return false;
  const QPoint field(place[0].toInt(), place[1].toInt());
  return WaitUntil(
      [&]() {
        if (AGesture == TGesture::Click)
          QTest::mouseClick(view, Qt::LeftButton, {}, field);
        else
          QTest::keyClick(view, Qt::Key_Shift);
        return ADone();
      },
      PageTimeout);
}

void TPasswordsTest::submittedPasswordIsSavedAndFilledOnlyOnItsOrigin()
{
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(FormSeen(frame));
  // Nothing saved yet: nothing filled.
  QCOMPARE(Fields(frame), QStringLiteral("\"|\""));
  QVERIFY(form->findChild<TGlyphButton *>(QStringLiteral("btnPasswords"))->isVisible());

  QVERIFY(Submit(frame, QStringLiteral("novak"), Password));
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  TRY_VERIFY_WITH_TIMEOUT(passwords->Bar() && passwords->Bar()->isVisible(), PageTimeout);
  QCOMPARE(passwords->Bar()->lblText->text(), QStringLiteral("Uložit heslo pro 127.0.0.1?"));
  QTest::mouseClick(passwords->Bar()->btnSave, Qt::LeftButton);
  QVERIFY(!passwords->Bar()->isVisible());

  QList<TSecretService::TItem> items;
  TRY_VERIFY_WITH_TIMEOUT((items = SavedItems()).size() == 1, PageTimeout);
  QCOMPARE(items[0].value(QStringLiteral("secret")), Password);
  QCOMPARE(TSecretService::Search({QStringLiteral("username"), QStringLiteral("novak")}).size(), 1);

  // Back on the sign-in page the user name is filled, the password once the user clicks in the page.
  QVERIFY(Load(frame, URL("/login")));
  TRY_COMPARE_WITH_TIMEOUT(Fields(frame), QStringLiteral("\"novak|\""), PageTimeout);
  QVERIFY(GiveUntil(frame, TGesture::Click, [&]() { return Fields(frame) == u"\"novak|" + Password + u'"'; }));

  // Another origin gets nothing, though its form was seen. Its look-up has been answered, so a fill
  // would have been sent before the fields are read.
  QVERIFY(Load(frame, OtherOriginURL("/login")));
  QVERIFY(FormSeen(frame));
  QVERIFY(StoreAnsweredEarlierCalls());
  QCOMPARE(Fields(frame), QStringLiteral("\"|\""));
}

void TPasswordsTest::changedPasswordAsksForAnUpdate()
{
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(Submit(frame, QStringLiteral("novak"), Password));
  TRY_VERIFY_WITH_TIMEOUT(passwords->Bar() && passwords->Bar()->isVisible(), PageTimeout);
  passwords->Bar()->btnSave->click();
  TRY_COMPARE_WITH_TIMEOUT(SavedItems().size(), 1, PageTimeout);

  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(Submit(frame, QStringLiteral("novak"), NewPassword));
  TRY_VERIFY_WITH_TIMEOUT(passwords->Bar()->isVisible(), PageTimeout);
  QCOMPARE(passwords->Bar()->lblText->text(), QStringLiteral("Aktualizovat heslo?"));
  passwords->Bar()->btnSave->click();
  TRY_COMPARE_WITH_TIMEOUT(SavedItems().value(0).value(QStringLiteral("secret")), NewPassword, PageTimeout);
  QCOMPARE(SavedItems().size(), 1);
}

void TPasswordsTest::autofillOffFillsNothing()
{
  UserSetup().Security.AutoFillPassword = false;
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(Submit(frame, QStringLiteral("novak"), Password));
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  TRY_VERIFY_WITH_TIMEOUT(passwords->Bar() && passwords->Bar()->isVisible(), PageTimeout);
  passwords->Bar()->btnSave->click();
  TRY_COMPARE_WITH_TIMEOUT(SavedItems().size(), 1, PageTimeout);

  // The key icon stays from the save, so the form's message is waited for itself; after it, a
  // look-up it might have started has been answered.
  std::shared_ptr<QStringList> heard = HeardByTabPasswords(frame);
  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(WaitUntil([&]() { return heard->contains(QStringLiteral("form")); }, PageTimeout));
  QVERIFY(FormSeen(frame));
  QVERIFY(StoreAnsweredEarlierCalls());
  QCOMPARE(Fields(frame), QStringLiteral("\"|\""));

  // A tab made after the setting is back on fills the same page.
  UserSetup().Security.AutoFillPassword = true;
  TBrowserFrame *later = form->CreateNewTab(QStringLiteral("about:blank"));
  QVERIFY(Load(later, URL("/login")));
  TRY_COMPARE_WITH_TIMEOUT(Fields(later), QStringLiteral("\"novak|\""), PageTimeout);
  QVERIFY(GiveUntil(later, TGesture::Click, [&]() { return Fields(later) == u"\"novak|" + Password + u'"'; }));
}

void TPasswordsTest::savePasswordOffShowsNoBar()
{
  UserSetup().Security.SavePassword = false;
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  QVERIFY(Load(frame, URL("/login")));
  QVERIFY(FormSeen(frame));
  // Once the submission has reached the tab's part, a look-up it might have started has been
  // answered after the store answers the test.
  std::shared_ptr<QStringList> heard = HeardByTabPasswords(frame);
  QVERIFY(Submit(frame, QStringLiteral("novak"), Password));
  QVERIFY(WaitUntil([&]() { return heard->contains(QStringLiteral("submit")); }, PageTimeout));
  QVERIFY(StoreAnsweredEarlierCalls());
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  QVERIFY(!passwords->Bar() || !passwords->Bar()->isVisible());
  QCOMPARE(SavedItems().size(), 0);
}

void TPasswordsTest::severalAccountsOfferAChooserAndFramesGetNothing()
{
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  for (const QString &user : {QStringLiteral("novak"), QStringLiteral("svoboda")}) {
    QVERIFY(Load(frame, URL("/login")));
    QVERIFY(Submit(frame, user, Password + user));
    TRY_VERIFY_WITH_TIMEOUT(passwords->Bar() && passwords->Bar()->isVisible(), PageTimeout);
    passwords->Bar()->btnSave->click();
  }
  TRY_COMPARE_WITH_TIMEOUT(SavedItems().size(), 2, PageTimeout);

  QVERIFY(Load(frame, URL("/login")));
  TPasswordChooser *chooser = nullptr;
  TRY_VERIFY_WITH_TIMEOUT((chooser = frame->findChild<TPasswordChooser *>()) && chooser->isVisible(), PageTimeout);
  QCOMPARE(Fields(frame), QStringLiteral("\"|\""));
  const QList<QPushButton *> rows = chooser->findChildren<QPushButton *>(QStringLiteral("btnPasswordAccount"));
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows[1]->text(), QStringLiteral("svoboda"));
  rows[1]->click();
  TRY_COMPARE_WITH_TIMEOUT(Fields(frame), u"\"svoboda|" + Password + u"svoboda\"", PageTimeout);

  // The same site's form inside a frame is never filled. Once the frame's document has loaded, any
  // script of the program in it has run; what it started at the store has been answered once the
  // store answers the test.
  QVERIFY(Load(frame, URL("/framed")));
  const QString inner = QStringLiteral("(function(){var d=document.getElementById('inner').contentDocument;"
                                       "return d && d.readyState === 'complete' && d.getElementById('pass') ?"
                                       " 'ready:' + d.getElementById('pass').value : 'wait';})()");
  TRY_VERIFY_WITH_TIMEOUT(Eval(frame, inner).startsWith(u"\"ready:"), PageTimeout);
  QVERIFY(StoreAnsweredEarlierCalls());
  QCOMPARE(Eval(frame, inner), QStringLiteral("\"ready:\""));
}

void TPasswordsTest::passwordWaitsForTheUsersClickOrKey()
{
  QVERIFY(SaveLogin(QStringLiteral("novak"), Password));
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  const QString filled = u"\"novak|" + Password + u'"';
  for (const TGesture gesture : {TGesture::Click, TGesture::Key}) {
    QVERIFY(Load(frame, URL("/login")));
    // The user name comes with the page; the fill that brought it has left the password out of the page.
    TRY_COMPARE_WITH_TIMEOUT(Fields(frame), QStringLiteral("\"novak|\""), PageTimeout);
    // Events the page makes itself are no user's: they are handled before the script returns.
    QCOMPARE(Eval(frame, QStringLiteral("(function(){var p=document.getElementById('pass');"
                                        "['pointerdown','mousedown','keydown','click'].forEach(function(t){"
                                        "p.dispatchEvent(new Event(t,{bubbles:true}));});"
                                        "p.click(); p.focus(); document.body.click();"
                                        "return p.value;})()")),
             QStringLiteral("\"\""));
    QVERIFY(GiveUntil(frame, gesture, [&]() { return Fields(frame) == filled; }));
  }

  // A form the page hides after the user name came gets no password at the user's key. The page's
  // own listener sees the key in the same dispatch as the program's script.
  QVERIFY(Load(frame, URL("/login")));
  TRY_COMPARE_WITH_TIMEOUT(Fields(frame), QStringLiteral("\"novak|\""), PageTimeout);
  QCOMPARE(Eval(frame, QStringLiteral("window.keySeen = false;"
                                      "window.addEventListener('keydown', function (e) { if (e.isTrusted) window.keySeen = true; });"
                                      "document.getElementById('f').style.opacity = '0.01'; 'hidden'")),
           QStringLiteral("\"hidden\""));
  QVERIFY(GiveUntil(frame, TGesture::Key, [&]() { return Eval(frame, QStringLiteral("window.keySeen")) == u"true"; }));
  QCOMPARE(Fields(frame), QStringLiteral("\"novak|\""));
}

void TPasswordsTest::hiddenFormsGetNothing_data()
{
  QTest::addColumn<int>("row");
  for (size_t row = 0; row < std::size(HiddenForms); ++row)
    QTest::newRow(HiddenForms[row].Name) << int(row);
}

void TPasswordsTest::hiddenFormsGetNothing()
{
  QFETCH(int, row);
  QVERIFY(SaveLogin(QStringLiteral("novak"), Password));
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  FReports.Clear();
  QVERIFY(Load(frame, URL(QStringLiteral("/hidden/%1").arg(row))));
  // The fill of the page has run once anything of the sign-in reaches the server: a fill of the
  // hidden form would have come with it.
  QVERIFY(WaitUntil([&]() { return FReports.All().join(u' ').contains(u"novak"); }, PageTimeout));
  QVERIFY(GiveUntil(frame, TGesture::Click, [&]() { return FReports.All().join(u' ').contains(Password); }));
  // The reports travel on connections of their own, in any order.
  const QString userOnly = QStringLiteral("hidden:|;shown:novak|");
  const QString both = userOnly + Password;
  const QStringList reports = FReports.All();
  for (const QString &report : reports)
    QVERIFY2(report == userOnly || report == both, qPrintable(report));
  QVERIFY(reports.contains(userOnly));
  QCOMPARE(Eval(frame, QStringLiteral("document.getElementById('huser').value + '|' + "
                                      "document.getElementById('hpass').value")),
           QStringLiteral("\"|\""));
}

void TPasswordsTest::formShownAfterLoadIsFilled_data()
{
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("userAtOnce"); // else at the click, with the password
  QTest::newRow(LateForms[0].Name) << 0 << true;
  QTest::newRow(LateForms[1].Name) << 1 << false;
}

void TPasswordsTest::formShownAfterLoadIsFilled()
{
  QFETCH(int, row);
  QFETCH(bool, userAtOnce);
  QVERIFY(SaveLogin(QStringLiteral("novak"), Password));
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  QVERIFY(Load(frame, URL(QStringLiteral("/later/%1").arg(row))));
  TRY_COMPARE_WITH_TIMEOUT(Eval(frame, QString::fromUtf8(LateForms[row].Show)), QStringLiteral("\"shown\""),
                           PageTimeout);
  if (userAtOnce)
    TRY_COMPARE_WITH_TIMEOUT(Fields(frame), QStringLiteral("\"novak|\""), PageTimeout);
  QVERIFY(GiveUntil(frame, TGesture::Click, [&]() { return Fields(frame) == u"\"novak|" + Password + u'"'; }));
}

namespace {

// The store's answer to one call, waited for.
template <typename TCall> std::optional<std::pair<TPasswordStoreResult, QList<TSavedLogin>>> Answer(TCall ACall)
{
  std::optional<std::pair<TPasswordStoreResult, QList<TSavedLogin>>> answer;
  ACall([&](TPasswordStoreResult result, const QList<TSavedLogin> &logins) { answer = {result, logins}; });
  if (!WaitUntil([&]() { return answer.has_value(); }, PageTimeout))
    return std::nullopt;
  return answer;
}

TPasswordStoreResult Done(const std::function<void(TPasswordStore::TResultHandler)> &ACall)
{
  std::optional<TPasswordStoreResult> answer;
  ACall([&](TPasswordStoreResult result) { answer = result; });
  if (!WaitUntil([&]() { return answer.has_value(); }, PageTimeout))
    return psrFailed;
  return *answer;
}

} // namespace

void TPasswordsTest::storeKeepsBanksApartAndRemovesOneSignIn()
{
  TSecretServiceStore bank0(0), bank2(2);
  const QString site = QStringLiteral("https://bank.example");
  for (const TSavedLogin &login : {TSavedLogin{site, "novak", "a"}, TSavedLogin{site, "svoboda", "b"},
                                   TSavedLogin{"https://other.example", "novak", "c"}})
    QCOMPARE(Done([&](auto handler) { bank0.Save(login, handler); }), psrDone);
  QCOMPARE(Done([&](auto handler) { bank2.Save({site, "novak", "bank2"}, handler); }), psrDone);

  auto found = Answer([&](auto handler) { bank0.Find(site, handler); });
  QVERIFY(found && found->first == psrDone);
  QCOMPARE(found->second.size(), 2);
  QCOMPARE(found->second[0].UserName, QStringLiteral("novak"));
  QCOMPARE(found->second[0].Password, QStringLiteral("a"));
  QCOMPARE(found->second[1].Password, QStringLiteral("b"));

  // The lists the user sees carry no passwords.
  auto listed = Answer([&](auto handler) { bank0.List(handler); });
  QVERIFY(listed && listed->first == psrDone);
  QCOMPARE(listed->second.size(), 3);
  for (const TSavedLogin &login : listed->second)
    QVERIFY(login.Password.isEmpty());

  QCOMPARE(Done([&](auto handler) { bank0.Remove(site, "novak", handler); }), psrDone);
  found = Answer([&](auto handler) { bank0.Find(site, handler); });
  QCOMPARE(found->second.size(), 1);
  QCOMPARE(found->second[0].UserName, QStringLiteral("svoboda"));
  found = Answer([&](auto handler) { bank2.Find(site, handler); });
  QCOMPARE(found->second.size(), 1);
  QCOMPARE(found->second[0].Password, QStringLiteral("bank2"));
  TSecretService::Clear({QStringLiteral("bank"), QStringLiteral("2")});
}

void TPasswordsTest::keyIconListsTheSavedSignInsAndRemovesOne()
{
  auto form = OpenWindow();
  TRY_VERIFY_WITH_TIMEOUT(ActiveFrame(*form), PageTimeout);
  TBrowserFrame *frame = ActiveFrame(*form);
  TTabPasswords *passwords = TTabPasswords::Of(frame);
  auto *key = form->findChild<TGlyphButton *>(QStringLiteral("btnPasswords"));
  QVERIFY(!key->isVisible());
  QVERIFY(Load(frame, URL("/login")));
  TRY_VERIFY_WITH_TIMEOUT(key->isVisible(), PageTimeout);
  for (const QString &user : {QStringLiteral("novak"), QStringLiteral("svoboda")}) {
    if (frame->CurrentURL() != URL("/login"))
      QVERIFY(Load(frame, URL("/login")));
    QVERIFY(Submit(frame, user, Password));
    TRY_VERIFY_WITH_TIMEOUT(passwords->Bar() && passwords->Bar()->isVisible(), PageTimeout);
    passwords->Bar()->btnSave->click();
  }
  TRY_COMPARE_WITH_TIMEOUT(SavedItems().size(), 2, PageTimeout);

  QTest::mouseClick(key, Qt::LeftButton);
  TSavedSitesPopup *popup = nullptr;
  TRY_VERIFY_WITH_TIMEOUT((popup = form->findChild<TSavedSitesPopup *>()) &&
                               popup->findChildren<QWidget *>(QStringLiteral("pnlSavedPassword")).size() == 2,
                           PageTimeout);
  const QList<QWidget *> rows = popup->findChildren<QWidget *>(QStringLiteral("pnlSavedPassword"));
  QCOMPARE(rows[0]->findChild<QLabel *>()->text(), Origin() + u"  —  novak");
  // No password in the list.
  for (const QLabel *label : popup->findChildren<QLabel *>())
    QVERIFY(!label->text().contains(Password));
  rows[0]->findChild<TGlyphButton *>(QStringLiteral("btnRemoveSavedPassword"))->click();
  TRY_COMPARE_WITH_TIMEOUT(popup->findChildren<QWidget *>(QStringLiteral("pnlSavedPassword")).size(), 1, PageTimeout);
  const QList<TSecretService::TItem> left = SavedItems();
  QCOMPARE(left.size(), 1);
  QCOMPARE(TSecretService::Search({QStringLiteral("origin"), Origin(), QStringLiteral("username"), QStringLiteral("svoboda")}).size(), 1);
  popup->close();
}

void TPasswordsTest::cleanupTestCase()
{
  // The files the program writes, the settings file as the program saves it.
  FContext = std::make_unique<TProcessContext>(&FEngine);
  FContext->Open();
  SaveSettings(UserSetup(), UserSetup().General.StartPosition, SettingsFileName());
  FContext.reset(); // writes history.json
  QStringList files = {SettingsFileName(), Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("history.json")),
                       FErrorFile};
  QDirIterator logs(Folders::LogsFolder(), QDir::Files);
  while (logs.hasNext())
    files << logs.next();
  QVERIFY(files.size() > 3);
  for (const QString &file : files) {
    const QByteArray bytes = ReadFileBytes(file);
    QVERIFY2(!bytes.isEmpty() || file == FErrorFile, qPrintable(file));
    for (const QString &secret : {Password, NewPassword}) {
      QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(file));
      QVERIFY2(!bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)),
               qPrintable(file));
    }
  }
  // The sign-ins did reach the history: the check above looked at the right file.
  QVERIFY(ReadFileBytes(files[1]).contains("/welcome"));
}

int main(int argc, char **argv)
{
  TTestEnvironment environment;
  TSecretService keyring;
  if (!keyring.Start(environment.Root() + u"/run")) {
    qCritical("no secret service: gnome-keyring-daemon did not start");
    return 1;
  }
  const QString certificates = environment.Root() + u"/pki";
  if (const QString error = MakeTrustedCertificate(certificates, environment.Home()); !error.isEmpty()) {
    qCritical("test CA: %s", qPrintable(error));
    return 1;
  }
  // From here on the standard error of this process and of the engine's processes goes to a file,
  // checked at the end and then passed on.
  const QString errorFile = environment.Root() + u"/stderr.txt";
  const int realError = ::dup(2);
  const int errorOut = ::open(errorFile.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(errorOut, 2);
  ::close(errorOut);
  TLocalHttpServer https(certificates + u"/server.crt", certificates + u"/server.key");
  TReports reports;
  AddPages(https.Server(), reports);
  https.Start();
  environment.Set("TARVO_MAKER_URL", https.URL(QStringLiteral("/Tarvo/")).toUtf8());

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (!IconFont::CheckIconFont(QStringLiteral(TARVO_SOURCE_DIR "/assets/fonts"))) {
    qCritical("no icon font in the sources");
    return 1;
  }
  AppParams::SetArguments({QStringLiteral("tarvo")});
  auto engine = std::make_unique<TWebEnvironment>(Folders::BankProfileFolder(0));
  int result = 0;
  {
    TPasswordsTest test(https, reports, *engine, errorFile);
    result = QTest::qExec(&test, argc, argv);
  }
  engine.reset();
  // What went to standard error, for whoever reads the test's output.
  ::dup2(realError, 2);
  const QByteArray captured = ReadFileBytes(errorFile);
  if (!captured.isEmpty())
    ::write(2, captured.constData(), size_t(captured.size()));
  return result;
}

#include "passwords_test.moc"
