#pragma once
#include <QStringList>

// The process's start: bank, settings, router, environment loader, icon font, launch mode, main
// window and its message loop. Returns the process exit code.
int RunTarvo(int argc, char **argv);
