#pragma once
#include <QByteArray>
#include <QProcess>
#include <QStringList>

// Every process a test starts ends with the test, however the test ends.
namespace TestProcesses {

// Before the start: the child leads a process group of its own (what it starts goes with it) and
// the kernel kills it when the test process dies, by a failed assertion, a time-out or a signal.
void EndWithTest(QProcess &AProcess);
// SIGKILL to the group APid leads: whatever that process started and left behind.
void KillGroup(qint64 APid);
// SIGKILL to every other process whose environment holds AEntry ("NAME=value") and that has not
// ended by itself a few seconds later, also one that left its group (a detached start makes a
// session of its own); waits until they are gone. Their pids and command lines.
QStringList KillMarked(const QByteArray &AEntry);

} // namespace TestProcesses
