#pragma once
#include <QString>

#include <functional>

class QObject;

// Which application the desktop opens a kind of file with, as its settings name it.
namespace DefaultApplication {

// Asks the desktop (xdg-mime) for the application of AMimeType and returns at once; AHandler runs
// once on the main thread with the application's name, or the empty text when there is none or
// the desktop does not answer within a few seconds. Nothing runs when AContext is gone first.
void Query(const QString &AMimeType, QObject *AContext, std::function<void(const QString &AName)> AHandler);

// The "Name" of a desktop entry's text, else the empty text.
QString DesktopEntryName(const QByteArray &AEntry);

} // namespace DefaultApplication
