#pragma once
#include <QFile>
#include <QString>
#include <QStringList>

// The operating-system seam. Subsystems ask the system for folders, process facts, fonts and
// process launches only through these functions, so a port replaces this folder alone.
namespace Platform {

enum class TKnownFolder { RoamingAppData, LocalAppData, ProgramData };

// The base folder for a known folder; empty when none can be had (callers then work relative
// to the current folder).
QString KnownFolderPath(TKnownFolder AFolder);

QString ExecutablePath();
qint64 CurrentProcessId();

// The machine's name as the log reports it: empty when it does not fit 15 characters, the limit
// of the classic computer name.
QString ComputerName();
// One line: the operating system's name, version and build.
QString OSDescription();
// IPv4 addresses the machine's own host name resolves to, in the resolver's order.
QStringList LocalIPv4Addresses();

// Diagnostic output for a debugger or the terminal (stderr through a logging category), as one line
// (LogSafeText).
void DebugOutput(const QString &AText);

// Floating-point faults give their default special results instead of signals.
void MaskFloatingPointExceptions();

// Window class / application identity. Must be called before the first window is created.
void SetWindowClassName(const QString &AClassName);
// Separate taskbar group: the window's instance name and desktop-file id.
void SetTaskbarIdentity(const QString &AIdentity);
// Keeps the identity from being inherited by processes started later; windows already made keep it.
void ClearTaskbarIdentity();

// Fonts.
bool FontFamilyInstalled(const QString &AFamily);
// Adds a font file private to this process; returns the families it brought (empty on failure).
QStringList AddPrivateFont(const QString &AFileName);
// Modal error box without owner.
void ShowErrorMessage(const QString &ACaption, const QString &AText);

// Starts a program detached from this process; false when it could not be started.
bool StartDetachedProcess(const QString &AProgram, const QStringList &AArguments,
                          QString *AError = nullptr);

// Opens the file with the desktop's application for its type; false when none could be started.
bool OpenFileWithDesktop(const QString &AFileName);
// Opens the folder that holds the file in the desktop's file manager.
bool ShowFileInFolder(const QString &AFileName);

// Files only the user may read, for what the program writes outside the engine (the log, the
// page exchange file): mode 0600 when created, never opened through a symbolic link, and only a
// regular file of the user's own. False, with AFile closed, otherwise.
// Appends to AFileName, creating it when missing.
bool OpenPrivateFileForAppend(QFile &AFile, const QString &AFileName);
// Creates AFileName, which must not exist yet.
bool CreatePrivateFile(QFile &AFile, const QString &AFileName);

// One version of a file that is only ever replaced whole (a new file renamed over it): another
// version has another file number or time. Invalid when the file is missing.
struct TFileVersion {
  quint64 FileNumber = 0;
  qint64 Size = -1;
  qint64 ModifiedNs = 0;
  bool IsValid() const { return Size >= 0; }
  bool operator==(const TFileVersion &) const = default;
};
TFileVersion FileVersion(const QString &AFileName);

} // namespace Platform

namespace Platform {

// A folder for the program's own files (settings, history, logs, profiles...), closed to other
// users like the engine's profile files: missing folders on the way are made 0700, and the folder
// itself, when it is one of this user's that others may write to, is closed to 0700. A link to a
// folder and another owner's folder (a machine-wide one) stay as they are. True when the path is a
// folder afterwards.
bool MakePrivateFolder(const QString &APath);

} // namespace Platform
