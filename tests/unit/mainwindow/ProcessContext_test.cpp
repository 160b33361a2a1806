#include "mainwindow/uProcessContext.h"

#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "history/uHistoryManager.h"
#include "support/EventWait.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The messages of a log file, without their time stamps.
QStringList Messages(const QString &AFileName)
{
  QStringList messages;
  for (const QString &line : QString::fromUtf8(ReadFileBytes(AFileName)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    messages << line.section(QStringLiteral(" | "), 1);
  return messages;
}

} // namespace

TEST(ProcessContext, WhatTheSettingsLoadSaidIsLoggedOnceTheLogIsOpen)
{
  TTestEnvironment environment;
  const QString settings = environment.Root() + u"/tarvo.setup";
  WriteFileBytes(settings, "<Tarvo configVersion=\"2\"><desi");
  TUserSetup &setup = UserSetup();
  const QStringList loadLog = LoadSettings(setup, settings);
  ASSERT_EQ(loadLog.size(), 2);
  // A broken file leaves the log off; here it is on, as a user would have it.
  setup.Log.UseLog = true;
  QString logFile;
  {
    TProcessContext context(nullptr);
    context.Open(loadLog);
    logFile = context.Logger()->FileName();
  }
  SetDefaultSettings(setup);
  Folders::SetCreateFolders(false);

  const QStringList messages = Messages(logFile);
  const qsizetype at = messages.indexOf(loadLog[0]);
  ASSERT_GE(at, 0) << messages.join(u'\n').toStdString();
  EXPECT_EQ(messages.value(at + 1), loadLog[1]);
  // Before anything the context logs itself (an exact match of the whole message).
  EXPECT_LT(at, messages.indexOf(QRegularExpression(QStringLiteral("APP INIT \\| FONT .*"))));
  EXPECT_EQ(messages.count(loadLog[0]), 1);
  EXPECT_TRUE(loadLog[0].startsWith(u"SETTINGS | BAD_FILE_KEPT | " + settings)) << loadLog[0].toStdString();
  EXPECT_TRUE(loadLog[1].startsWith(u"SETTINGS | LOAD | Unreadable " + settings)) << loadLog[1].toStdString();
}

TEST(ProcessContext, WorkThatWouldHoldUpTheFirstPageWaitsForItOrForTheTimeOut)
{
  TTestEnvironment environment;
  SetDefaultSettings(UserSetup());
  const QString historyFile = Folders::Combine(Folders::RoamingDataFolder(), QStringLiteral("history.json"));
  {
    Folders::SetCreateFolders(true);
    THistoryManager earlier;
    earlier.Add(QStringLiteral("https://earlier.example/"), QStringLiteral("Dříve"));
    ASSERT_TRUE(earlier.SaveToFile(historyFile));
  }
  {
    TProcessContext context(nullptr);
    context.Open();
    QObject owner;
    int ran = 0;
    int ranForGoneOwner = 0;
    context.AfterFirstPage(&owner, [&]() { ++ran; });
    {
      QObject gone;
      context.AfterFirstPage(&gone, [&]() { ++ranForGoneOwner; });
    }
    QTest::qWait(50);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(context.History()->Loading());
    EXPECT_TRUE(context.History()->FindByPrefix(QStringLiteral("earlier")).isEmpty());

    context.PageReady();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranForGoneOwner, 0);
    EXPECT_TRUE(WaitUntil([&]() { return !context.History()->Loading(); }, 10000));
    EXPECT_EQ(context.History()->FindByPrefix(QStringLiteral("earlier")).size(), 1);
    // Once only; later work runs at once.
    context.PageReady();
    EXPECT_EQ(ran, 1);
    context.AfterFirstPage(&owner, [&]() { ++ran; });
    EXPECT_EQ(ran, 2);
  }
  {
    // No page loads: the work starts after the wait all the same.
    TProcessContext context(nullptr);
    context.Open();
    QObject owner;
    bool ran = false;
    context.AfterFirstPage(&owner, [&]() { ran = true; });
    EXPECT_TRUE(WaitUntil([&]() { return ran; }, TProcessContext::FirstPageWaitMs * 5));
    EXPECT_TRUE(WaitUntil([&]() { return !context.History()->FindByPrefix(QStringLiteral("earlier")).isEmpty(); }, 10000));
  }
  Folders::SetCreateFolders(false);
}
