#include "mainwindow/uProcessContext.h"

#include "app/uAppSettings.h"
#include "app/uFolders.h"
#include "app/uLogger.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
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
