#pragma once
#include <QString>
#include <QStringList>

// The process-wide launch context: the bank this process serves, the launch mode and the start
// address of the command line.
enum TLaunchMode { lmTarvo = 0, lmKelm = 1, lmVant = 2 };

namespace AppParams {

// Bank of the first "BANK:" argument (any letter case) after the program path; 0 otherwise.
int ParseBank(const QStringList &AArguments);
// The "--url=X" / "--url X" address; the arguments (after the program path) are logged first.
QString ParseURLParam(const QStringList &AArguments);
// Trims blanks, then runs of quotes and apostrophes at either end; adds "https://" when the
// address has no known scheme.
QString CleanStartURL(const QString &AURL);
bool HasKnownScheme(const QString &AURL);

// Marker files next to the executable: Base.vant wins over Base.kelm.
TLaunchMode DetectLaunchMode(const QString &AExecutablePath);
QString WindowClassName(TLaunchMode AMode);
QString LaunchModeStatusText(TLaunchMode AMode);
QString LaunchModeName(TLaunchMode AMode);

// The process-wide values, set once at start-up.
int Bank();
void SetBank(int ABank);
TLaunchMode LaunchMode();
void SetLaunchMode(TLaunchMode AMode);
void SetArguments(const QStringList &AArguments);
QString GetURLParam();

// Starts this executable again without arguments (so as bank 0) and asks the application to quit.
// Throws std::runtime_error with the system's reason when it cannot be started.
void RestartApplication();

} // namespace AppParams
