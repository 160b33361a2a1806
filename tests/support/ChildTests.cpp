/*
 * Re-runs this test binary through a gtest filter, starting all the children in one loop and
 * collecting their results in a second, so that their run times overlap.
 */
#include "support/ChildTests.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

void RunChildTests(const QString &ATestName, const QList<TChildEnvironment> &AEnvironments)
{
  std::vector<std::unique_ptr<QProcess>> children;
  for (const TChildEnvironment &variables : AEnvironments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A pair replaces an inherited variable of the same name.
    for (const auto &variable : variables)
      environment.insert(variable.first, variable.second);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_also_run_disabled_tests"), u"--gtest_filter=" + ATestName});
    children.push_back(std::move(process));
  }
  for (const auto &process : children) {
    // The 60 seconds count from this child's turn in the loop, so later children have had longer.
    EXPECT_TRUE(process->waitForFinished(60000)) << ATestName.toStdString();
    EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << ATestName.toStdString();
    EXPECT_EQ(process->exitCode(), 0) << ATestName.toStdString();
  }
}
