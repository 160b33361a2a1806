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
// Trims blanks, then the pairs of quotes or apostrophes a Windows-style command line puts
// around an argument (a quote the address itself ends in stays); adds "https://" when the address
// has no known scheme.
QString CleanStartURL(const QString &AURL);
bool HasKnownScheme(const QString &AURL);

// Marker files next to the executable: Base.vant wins over Base.kelm.
TLaunchMode DetectLaunchMode(const QString &AExecutablePath);
// Makes AWord ("kelm", "vant") the launch mode of the next start: the ".tarvo", ".kelm" and
// ".vant" markers are deleted, then the one of AWord is written holding the word (UTF-8, no
// byte-order mark); any other word leaves none, which is mode tarvo. False, with the reason, when a
// marker could not be deleted or written (a read-only program folder).
bool WriteLaunchModeMarkers(const QString &AExecutablePath, const QString &AWord, QString *AError);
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
// The process was started by RestartApplication and waits for its predecessor to end.
bool IsRestart();
// The argument that marks such a start.
inline constexpr char16_t RestartArgument[] = u"--restart";

// Starts this executable again for the same bank and closes every window. Throws
// std::runtime_error with the system's reason when it cannot be started.
void RestartApplication();

} // namespace AppParams
