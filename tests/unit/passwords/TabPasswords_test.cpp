#include "browser/uBrowserFrame.h"
#include "fake/uFakeWebBrowser.h"
#include "passwords/uPasswordBar.h"
#include "passwords/uPasswordChooser.h"
#include "passwords/uPasswordManager.h"
#include "passwords/uTabPasswords.h"
#include "ui/uGlyphButton.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The store in memory; it answers at once, or says there is no password service.
class TMemoryStore : public TPasswordStore {
public:
  explicit TMemoryStore(QList<TSavedLogin> *ALogins) : FLogins(ALogins) {}

  bool Unavailable = false;

  void Find(const QString &AOrigin, TLoginsHandler AHandler) override
  {
    QList<TSavedLogin> found;
    for (const TSavedLogin &login : std::as_const(*FLogins))
      if (login.Origin == AOrigin)
        found << login;
    AHandler(Result(), Unavailable ? QList<TSavedLogin>() : found);
  }
  void List(TLoginsHandler AHandler) override { AHandler(Result(), *FLogins); }
  void Save(const TSavedLogin &ALogin, TResultHandler AHandler) override
  {
    if (!Unavailable) {
      RemoveLogin(ALogin.Origin, ALogin.UserName);
      FLogins->append(ALogin);
    }
    AHandler(Result());
  }
  void Remove(const QString &AOrigin, const QString &AUserName, TResultHandler AHandler) override
  {
    RemoveLogin(AOrigin, AUserName);
    AHandler(Result());
  }

private:
  TPasswordStoreResult Result() const { return Unavailable ? psrUnavailable : psrDone; }
  void RemoveLogin(const QString &AOrigin, const QString &AUserName)
  {
    FLogins->removeIf([&](const TSavedLogin &login) { return login.Origin == AOrigin && login.UserName == AUserName; });
  }
  QList<TSavedLogin> *FLogins;
};

const QString Bank = QStringLiteral("https://bank.example");
const QString LoginPage = QStringLiteral("https://bank.example/login");

QString SubmitData(const QString &AUser, const QString &APassword)
{
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"user", AUser}, {"password", APassword}}).toJson());
}

const QString FormData = QStringLiteral(R"({"x":10,"y":20,"width":200,"height":24})");

// One tab on the fake engine with its password part, over a manager of the test's own.
class TabPasswordsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    auto store = std::make_unique<TMemoryStore>(&Saved);
    Store = store.get();
    Manager = std::make_unique<TPasswordManager>(std::move(store), Folder.filePath(QStringLiteral("never.txt")));
  }

  // A new tab with the two settings, showing AURL.
  TFakeWebBrowser *OpenTab(bool ASave = true, bool AFill = true, const QString &AURL = LoginPage)
  {
    auto browser = std::make_unique<TFakeWebBrowser>();
    TFakeWebBrowser *fake = browser.get();
    Frames.push_back(std::make_unique<TBrowserFrame>(nullptr, std::move(browser)));
    TBrowserFrame *frame = Frames.back().get();
    Parts.push_back(new TTabPasswords(frame, Manager.get(), ASave, AFill));
    frame->StartBrowser();
    fake->CompleteCreation();
    fake->SimulateNavigation(AURL);
    return fake;
  }

  TPasswordBar *Bar(size_t ATab = 0) const { return Parts[ATab]->Bar(); }
  bool BarShown(size_t ATab = 0) const { return Bar(ATab) && Bar(ATab)->isVisibleTo(Frames[ATab].get()); }
  QString BarText(size_t ATab = 0) const { return BarShown(ATab) ? Bar(ATab)->lblText->text() : QString(); }

  QTemporaryDir Folder;
  QList<TSavedLogin> Saved;
  TMemoryStore *Store = nullptr;
  std::unique_ptr<TPasswordManager> Manager;
  std::vector<std::unique_ptr<TBrowserFrame>> Frames;
  std::vector<TTabPasswords *> Parts;
};

TEST_F(TabPasswordsTest, SubmittedPasswordIsOfferedAndSavedForTheOrigin)
{
  TFakeWebBrowser *tab = OpenTab();
  tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "s3cret"), LoginPage);
  ASSERT_TRUE(BarShown());
  EXPECT_EQ(BarText(), QStringLiteral("Uložit heslo pro bank.example?"));
  EXPECT_TRUE(Bar()->btnNever->isVisibleTo(Bar()));
  Bar()->btnSave->click();
  EXPECT_FALSE(BarShown());
  ASSERT_EQ(Saved.size(), 1);
  EXPECT_EQ(Saved[0].Origin, Bank);
  EXPECT_EQ(Saved[0].UserName, QStringLiteral("bob"));
  EXPECT_EQ(Saved[0].Password, QStringLiteral("s3cret"));

  // The same password again asks nothing; a new one asks to update, and replaces the old one.
  tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "s3cret"), LoginPage);
  EXPECT_FALSE(BarShown());
  tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "n3w"), LoginPage);
  EXPECT_EQ(BarText(), QStringLiteral("Aktualizovat heslo?"));
  EXPECT_FALSE(Bar()->btnNever->isVisibleTo(Bar()));
  Bar()->btnSave->click();
  ASSERT_EQ(Saved.size(), 1);
  EXPECT_EQ(Saved[0].Password, QStringLiteral("n3w"));
}

TEST_F(TabPasswordsTest, MessagesOutsideTheTabsCurrentDocumentOrOfUnsafeSitesAreIgnored)
{
  struct TCase {
    const char *Page;   // what the tab shows
    const char *Source; // where the message says it comes from
  };
  const TCase cases[] = {
      {"https://bank.example/login", "https://other.example/login"},   // not the tab's document
      {"https://bank.example/login", "https://bank.example:8443/x"},   // another port, another origin
      {"https://bank.example/login", "http://bank.example/login"},     // another scheme
      {"http://bank.example/login", "http://bank.example/login"},      // plain HTTP off this machine
      {"tarvo://settings", "tarvo://settings"},
      {"https://bank.example/login", ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Source);
    TFakeWebBrowser *tab = OpenTab(true, true, QString::fromLatin1(c.Page));
    Saved = {{QString::fromLatin1(c.Source), "bob", "old"}};
    tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), QString::fromLatin1(c.Source));
    tab->OnProgramMessage(QStringLiteral("form"), FormData, QString::fromLatin1(c.Source));
    EXPECT_FALSE(BarShown(Frames.size() - 1));
    EXPECT_TRUE(tab->ProgramScriptRuns.isEmpty());
  }
}

TEST_F(TabPasswordsTest, SettingsOffAndNeverListKeepQuiet)
{
  TFakeWebBrowser *noSave = OpenTab(false, true);
  noSave->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), LoginPage);
  EXPECT_FALSE(BarShown(0));
  EXPECT_TRUE(Saved.isEmpty());

  TFakeWebBrowser *tab = OpenTab();
  tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), LoginPage);
  ASSERT_TRUE(BarShown(1));
  Bar(1)->btnNever->click();
  EXPECT_TRUE(Saved.isEmpty());
  EXPECT_TRUE(Manager->NeverList().Contains(Bank));
  tab->OnProgramMessage(QStringLiteral("submit"), SubmitData("alice", "pw2"), LoginPage);
  EXPECT_FALSE(BarShown(1));
  // Kept for the next start.
  EXPECT_TRUE(TOriginList(Folder.filePath(QStringLiteral("never.txt"))).Contains(Bank));
}

TEST_F(TabPasswordsTest, MissingPasswordServiceIsToldOncePerProcess)
{
  Store->Unavailable = true;
  TFakeWebBrowser *first = OpenTab();
  first->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), LoginPage);
  ASSERT_TRUE(BarShown(0));
  EXPECT_TRUE(BarText(0).contains(QStringLiteral("neběží")));
  EXPECT_FALSE(Bar(0)->btnSave->isVisibleTo(Bar(0)));
  Bar(0)->btnClose->click();

  first->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), LoginPage);
  TFakeWebBrowser *second = OpenTab();
  second->OnProgramMessage(QStringLiteral("submit"), SubmitData("bob", "pw"), LoginPage);
  EXPECT_FALSE(BarShown(0));
  EXPECT_FALSE(BarShown(1));
}

// The function of the page script a fill script calls: "fill" lets the password wait for the user,
// "fillChosen" does not.
QString FillFunction(const QString &AScript)
{
  const QString prefix = QStringLiteral("window.tarvoPasswords.");
  const qsizetype start = AScript.indexOf(prefix) + prefix.size();
  return AScript.mid(start, AScript.indexOf(u".apply(", start) - start);
}

// The fill script of a run, as its three texts.
QStringList FillTexts(const QString &AScript)
{
  const qsizetype start = AScript.indexOf(u'[');
  const QJsonArray arguments = QJsonDocument::fromJson(AScript.mid(start, AScript.lastIndexOf(u']') - start + 1).toUtf8()).array();
  QStringList texts;
  for (const QJsonValue &value : arguments)
    texts << value.toString();
  return texts;
}

TEST_F(TabPasswordsTest, FormOfASavedSiteIsFilledOnlyWithAutofillOn)
{
  Saved = {{Bank, "bob", "pw"}, {"https://other.example", "eve", "x"}};
  TFakeWebBrowser *off = OpenTab(true, false);
  off->OnProgramMessage(QStringLiteral("form"), FormData, LoginPage);
  EXPECT_TRUE(off->ProgramScriptRuns.isEmpty());

  TFakeWebBrowser *on = OpenTab();
  EXPECT_EQ(on->ProgramScripts, QStringList{"tarvo-passwords"});
  on->OnProgramMessage(QStringLiteral("form"), FormData, LoginPage);
  ASSERT_EQ(on->ProgramScriptRuns.size(), 1);
  EXPECT_EQ(FillTexts(on->ProgramScriptRuns[0]), (QStringList{Bank, "bob", "pw"}));
  EXPECT_EQ(FillFunction(on->ProgramScriptRuns[0]), QStringLiteral("fill"));
  EXPECT_TRUE(Parts[1]->ShowsKeyIcon());

  // Gone elsewhere: the icon goes with the site.
  on->SimulateNavigation(QStringLiteral("https://elsewhere.example/"));
  EXPECT_FALSE(Parts[1]->ShowsKeyIcon());
}

TEST_F(TabPasswordsTest, SeveralSavedSignInsOfferAChooser)
{
  Saved = {{Bank, "alice", "pa"}, {Bank, "bob", "pb"}};
  TFakeWebBrowser *tab = OpenTab();
  Frames[0]->show();
  tab->OnProgramMessage(QStringLiteral("form"), FormData, LoginPage);
  EXPECT_TRUE(tab->ProgramScriptRuns.isEmpty());
  auto *chooser = tab->PageWidget()->findChild<TPasswordChooser *>();
  ASSERT_NE(chooser, nullptr);
  const QList<QPushButton *> rows = chooser->findChildren<QPushButton *>(QStringLiteral("btnPasswordAccount"));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[1]->text(), QStringLiteral("bob"));
  rows[1]->click();
  ASSERT_EQ(tab->ProgramScriptRuns.size(), 1);
  EXPECT_EQ(FillTexts(tab->ProgramScriptRuns[0]), (QStringList{Bank, "bob", "pb"}));
  // Choosing is the user's act: the password need not wait.
  EXPECT_EQ(FillFunction(tab->ProgramScriptRuns[0]), QStringLiteral("fillChosen"));
}

TEST_F(TabPasswordsTest, RemovingASavedLoginTellsTheLists)
{
  Saved = {{Bank, "bob", "pw"}, {"https://other.example", "eve", "x"}};
  int changes = 0;
  QObject::connect(Manager.get(), &TPasswordManager::SavedLoginsChanged, [&]() { ++changes; });
  Manager->RemoveSavedLogin(Bank, QStringLiteral("bob"), nullptr);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(Saved.size(), 1);
  EXPECT_EQ(Saved[0].UserName, QStringLiteral("eve"));
}

} // namespace
