/*
 * Branding is checked by feeding it lists of open page addresses and reading back the window title
 * and the icons of window and application. An address is first classified as an ISTP page or not,
 * and the title and icon then depend on whether the list holds at least one such page and on the
 * bank number. The settings are global and are reset around each test, and the host that counts as
 * ISTP comes from an environment variable set by the fixture.
 */
#include "app/uAppSettings.h"
#include "mainwindow/uBankBranding.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// QIcon has no comparison operator, so icons are rendered at one size and in one pixel format and
// compared as images.
QImage ImageOf(const QIcon &AIcon) { return AIcon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32); }

class BankBranding : public ::testing::Test {
protected:
  BankBranding()
  {
    SetDefaultSettings(UserSetup());
    UserSetup().Design.UseBankColors = true;
    FEnvironment.Set("TARVO_ISTP_HOST", "127.0.0.1:8443");
  }
  // Later tests share UserSetup, so a changed UseBankColors must not outlive this one.
  ~BankBranding() override { SetDefaultSettings(UserSetup()); }

  TTestEnvironment FEnvironment;
  const QString FISTP = QStringLiteral("http://127.0.0.1:8443/Default.aspx?stanice=1");
  const QString FOther = QStringLiteral("https://example.org/");
};

} // namespace

TEST_F(BankBranding, ISTPPagesAreTheHostsDefaultPageOrItsRoot)
{
  // The default page counts with either scheme and in any letter case, the bare root only with
  // https and its slash. The port belongs to the host: 8444 does not match 8443.
  const struct {
    QString URL;
    bool Expected;
  } cases[] = {
      {u"http://127.0.0.1:8443/Default.aspx?stanice=1"_qs, true},
      {u"HTTPS://127.0.0.1:8443/DEFAULT.ASPX"_qs, true},
      {u"https://127.0.0.1:8443/"_qs, true},
      {u"https://127.0.0.1:8443"_qs, false},
      {u"http://127.0.0.1:8443/"_qs, false},
      {u"https://127.0.0.1:8443/Protokol.aspx"_qs, false},
      {u"https://127.0.0.1:8444/default.aspx"_qs, false},
      {QString(), false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TBankBranding::IsISTPPage(c.URL), c.Expected) << c.URL.toStdString();

  FEnvironment.Set("TARVO_ISTP_HOST", "");
  EXPECT_TRUE(TBankBranding::IsISTPPage(u"https://istp.md.gov.cz/"_qs)) << "the build's host";
}

TEST_F(BankBranding, EachBankHasItsIcon)
{
  const QIcon stk = TBankBranding::BankIcon(u"ICON_STK"_qs);
  const QIcon sme = TBankBranding::BankIcon(u"ICON_SME"_qs);
  const QIcon standard = TBankBranding::BankIcon(u"ICON_DEFAULT"_qs);
  for (const QIcon &icon : {stk, sme, standard}) {
    ASSERT_FALSE(icon.isNull());
    // An icon can be non-null and still draw nothing, so the centre pixel of the 32 by 32 image
    // must not be transparent.
    EXPECT_FALSE(ImageOf(icon).pixelColor(16, 16).alpha() == 0) << "drawn";
  }
  EXPECT_NE(ImageOf(stk), ImageOf(sme));
  EXPECT_NE(ImageOf(stk), ImageOf(standard));
  EXPECT_NE(ImageOf(sme), ImageOf(standard));
  EXPECT_TRUE(TBankBranding::BankIcon(u"ICON_OTHER"_qs).isNull());
}

TEST_F(BankBranding, AnISTPPageGivesTheBanksTitleAndIconUntilTheLastOneCloses)
{
  const struct {
    int Bank;
    QString Title;
    QString Icon;
  } cases[] = {
      {0, u"Tarvo - Technická"_qs, u"ICON_STK"_qs},
      {1, u"Tarvo - Emise"_qs, u"ICON_SME"_qs},
  };
  for (const auto &c : cases) {
    QWidget window;
    window.setWindowTitle(u"Tarvo"_qs);
    TBankBranding branding(&window, c.Bank);
    // Each call passes the full list of open pages, not a change to it. Closing one of two ISTP
    // pages is therefore a shorter list that still contains one.
    branding.UpdateISTPState({FOther, FISTP, FISTP});
    EXPECT_TRUE(branding.HasISTP());
    EXPECT_EQ(window.windowTitle(), c.Title);
    EXPECT_EQ(ImageOf(window.windowIcon()), ImageOf(TBankBranding::BankIcon(c.Icon)));
    EXPECT_EQ(ImageOf(QApplication::windowIcon()), ImageOf(TBankBranding::BankIcon(c.Icon)));

    branding.UpdateISTPState({FOther, FISTP}); // one of two closed: stays
    EXPECT_EQ(window.windowTitle(), c.Title);
    branding.UpdateISTPState({FOther});
    EXPECT_EQ(window.windowTitle(), u"Tarvo"_qs);
    EXPECT_EQ(ImageOf(window.windowIcon()), ImageOf(TBankBranding::BankIcon(u"ICON_DEFAULT"_qs)));
  }
}

TEST_F(BankBranding, TitleChangesOnlyWhenTheStateDoesAndOnlyWithBankColors)
{
  QWidget window;
  TBankBranding branding(&window, 1);
  branding.UpdateISTPState({FISTP});
  // A foreign title works as a marker: if the next call wrote the title again, although an ISTP
  // page was open before and after, the marker would be lost.
  window.setWindowTitle(u"Jiný"_qs);
  branding.UpdateISTPState({FISTP, FOther});
  EXPECT_EQ(window.windowTitle(), u"Jiný"_qs);

  UserSetup().Design.UseBankColors = false;
  // With bank colours off the state is still tracked, so HasISTP turns false, but the title stays
  // untouched.
  branding.UpdateISTPState({});
  EXPECT_FALSE(branding.HasISTP());
  EXPECT_EQ(window.windowTitle(), u"Jiný"_qs);

  // A further bank keeps its title with an ISTP page.
  UserSetup().Design.UseBankColors = true;
  QWidget other;
  other.setWindowTitle(u"Tarvo"_qs);
  TBankBranding bank2(&other, 2);
  bank2.UpdateISTPState({FISTP});
  EXPECT_EQ(other.windowTitle(), u"Tarvo"_qs);
  bank2.UpdateISTPState({});
  EXPECT_EQ(other.windowTitle(), u"Tarvo"_qs);
}
