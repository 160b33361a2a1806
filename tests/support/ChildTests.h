#pragma once
#include <QList>
#include <QPair>
#include <QString>

using TChildEnvironment = QList<QPair<QString, QString>>;

// Runs the test ATestName ("Suite.DISABLED_Name") of this test program in one child process per
// environment, all at the same time, each with its variables added to this process's; waits for
// all and expects each to end with exit code 0.
void RunChildTests(const QString &ATestName, const QList<TChildEnvironment> &AEnvironments);
