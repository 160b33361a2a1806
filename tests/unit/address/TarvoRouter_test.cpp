#include "address/uTarvoRouter.h"

#include <gtest/gtest.h>

namespace {
const QString Base = QStringLiteral("https://maker.example/Tarvo/");
}

TEST(TarvoRouter, TableHoldsElevenRoutesInOrder)
{
  const TTarvoRouter router(Base);
  // Routes are compared by position, so a route added or moved in the table needs the same change
  // here.
  const QStringList expected = {
      Base + u"settings.html", Base + u"news.html",     Base + u"feedback.html", Base + u"help/",
      Base + u"help/tips.html", u"edge://history/"_qs,  u"edge://downloads/"_qs, u"edge://about/"_qs,
      u"edge://system/"_qs,     Base + u"plugins/",     Base + u"runtime-errors.php"};
  ASSERT_EQ(router.Routes().size(), expected.size());
  for (qsizetype i = 0; i < expected.size(); ++i)
    EXPECT_EQ(router.Routes().at(i).RealURL, expected.at(i)) << i;
  EXPECT_EQ(router.Routes().first().VirtualURL, QStringLiteral("tarvo://settings"));
  EXPECT_EQ(router.Routes().last().VirtualURL, QStringLiteral("tarvo://errors"));
}

TEST(TarvoRouter, Resolve)
{
  const TTarvoRouter router(Base);
  const struct {
    QString In;
    QString Out;
  } cases[] = {
      {u"TARVO://Settings"_qs, Base + u"settings.html"},
      {u"tarvo://tips"_qs, Base + u"help/tips.html"},
      {u"tarvo://history"_qs, u"edge://history/"_qs},
      {u"tarvo://settings#oaplikaci"_qs, u"about:blank"_qs},
      {u"tarvo://nothing"_qs, u"about:blank"_qs},
      {u"Tarvo://"_qs, u"about:blank"_qs},
      {u"https://www.seznam.cz/"_qs, u"https://www.seznam.cz/"_qs},
      {u"edge://flags"_qs, u"edge://flags"_qs},
      {QString(), QString()},
  };
  for (const auto &c : cases)
    EXPECT_EQ(router.Resolve(c.In), c.Out) << c.In.toStdString();
}

TEST(TarvoRouter, ToVirtual)
{
  const TTarvoRouter router(Base);
  const struct {
    QString In;
    QString Out;
  } cases[] = {
      {Base + u"settings.html#oaplikaci", u"tarvo://settings"_qs},
      {Base + u"settings.html?x=1", u"tarvo://settings"_qs},
      {u"HTTPS://MAKER.EXAMPLE/TARVO/NEWS.HTML"_qs, u"tarvo://news"_qs},
      // the longest route wins: the tips lie inside the help
      {Base + u"help/tips.html", u"tarvo://tips"_qs},
      {Base + u"help/index.html", u"tarvo://help"_qs},
      {Base + u"plugins/", u"tarvo://plugins"_qs},
      {Base + u"runtime-errors.php?ver=1.2", u"tarvo://errors"_qs},
      {u"edge://history/"_qs, u"tarvo://history"_qs},
      {u"edge://flags"_qs, u"tarvo://flags"_qs},
      {u"EDGE://gpu/edge://x"_qs, u"tarvo://gpu/edge://x"_qs},
      {u"about:blank"_qs, u"about:blank"_qs},
      {u"https://www.seznam.cz/"_qs, u"https://www.seznam.cz/"_qs},
      {Base + u"other.html", Base + u"other.html"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(router.ToVirtual(c.In), c.Out) << c.In.toStdString();
  EXPECT_EQ(router.Resolve(router.ToVirtual(u"edge://flags"_qs)), u"about:blank"_qs);
}

TEST(TarvoRouter, InternalAndMakerPages)
{
  const TTarvoRouter router(Base);
  for (const char *url : {"tarvo://x", "EDGE://history/", "About:blank"})
    EXPECT_TRUE(TTarvoRouter::IsInternal(QString::fromUtf8(url))) << url;
  for (const char *url : {"https://a.cz", "file:///x", "tarvo:/x", ""})
    EXPECT_FALSE(TTarvoRouter::IsInternal(QString::fromUtf8(url))) << url;

  const struct {
    const char *URL;
    bool Maker;
  } cases[] = {
      {"https://maker.example/Tarvo/settings.html", true},
      {"https://MAKER.example/Tarvo/help/tips.html#x", true},
      {"http://maker.example/Tarvo/settings.html", false},
      {"https://maker.example.evil.cz/Tarvo/settings.html", false},
      {"https://maker.example:8443/Tarvo/settings.html", false},
      {"https://maker.example@evil.cz/Tarvo/settings.html", false},
      {"https://maker.example/Other/settings.html", false},
      {"edge://history/", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(router.IsMakerPage(QString::fromUtf8(c.URL)), c.Maker) << c.URL;
}
