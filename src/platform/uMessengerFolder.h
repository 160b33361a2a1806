#pragma once
#include <QList>
#include <QString>

// One endpoint of the local messenger as its socket file names it: "<class>-<identifier>.sock".
struct TEndpointFile {
  QString ClassName;
  quint64 Identifier = 0;
  QString Path;
};

// The per-user folder that holds the messenger's endpoints: $XDG_RUNTIME_DIR/dorvex-tarvo, or
// <temp>/dorvex-tarvo-<uid> without a usable runtime folder. When another user has taken that name
// first, <cache>/dorvex-tarvo ($XDG_CACHE_HOME, else ~/.cache), and from then on that one for every
// process of the user. Only its owner may enter it (0700).
namespace MessengerFolder {

// The folder, created when missing; empty (and AError set) when it exists but is not a folder of
// this user, or cannot be made private.
QString Path(QString *AError = nullptr);

// Class names are letters, digits and "_", at most 64 of them.
bool ValidClassName(const QString &AClassName);
QString FileName(const QString &AClassName, quint64 AIdentifier);
bool ParseFileName(const QString &AFileName, TEndpointFile &AEndpoint);

// The endpoints of this user, most recently active first (an endpoint is marked active by the
// time of its socket file).
QList<TEndpointFile> List();
// The socket file of an identifier; empty when there is none.
QString PathOf(quint64 AIdentifier);

} // namespace MessengerFolder
