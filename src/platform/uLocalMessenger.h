#pragma once
#include "platform/uMessengerClient.h"
#include "platform/uMessengerFolder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

// What became of a request for a new window of a bank.
enum class TNewWindowStatus {
  nwsNoEndpoint, // no window of the bank answers
  nwsNoAnswer,   // its window was found but did not take the request in time
  nwsRefused,    // its window will not open one
  nwsSent        // its window opens the new window
};

// The messages between the program's windows and with outside programs, carried over Unix
// sockets in the user's own runtime folder (docs/messenger-protocol.md). A messenger that is open
// is an endpoint: it has an identifier (the "window handle" the others address it by) and answers
// what arrives with its handlers, on the thread it lives in. Sending needs no open endpoint.
class TLocalMessenger : public QObject {
  Q_OBJECT
public:
  // QueryBank is answered in this time or the peer is skipped.
  static constexpr int QueryTimeoutMs = 150;
  // Other requests are handled by the receiver before it answers; this only bounds a hung one.
  static constexpr int SendTimeoutMs = 5000;
  // Taking a posted message or a probe off our hands.
  static constexpr int PostTimeoutMs = 1000;
  // A connection that has not brought its whole frame by then is dropped.
  static constexpr int ReceiveTimeoutMs = 5000;
  // Accepting failed (out of descriptors or memory): the next try comes this much later.
  static constexpr int AcceptRetryMs = 250;

  explicit TLocalMessenger(QObject *AParent = nullptr);
  ~TLocalMessenger() override;

  // Opens this endpoint under a class name (letters, digits, "_"); stale endpoints of ended
  // processes are removed first. False, with the reason in AError, when it cannot be opened.
  bool Open(const QString &AClassName, QString *AError = nullptr);
  void Close();
  bool IsOpen() const { return FListenHandle >= 0; }
  // 0 while not open.
  quint64 Identifier() const { return FIdentifier; }
  QString ClassName() const { return FClassName; }
  QString EndpointPath() const { return FPath; }
  // Puts this endpoint first in the others' enumeration (its window became the active one).
  void MarkActive();

  // Every endpoint of this user but this one, most recently active first.
  QList<TEndpointFile> Peers() const;
  // Asks every peer in turn; the first answer that is a live endpoint's identifier, or 0.
  quint64 FindBankWindow(int ABank);
  // The most recently active live endpoint of the class, or 0.
  quint64 FindWindow(const QString &AClassName) const;
  bool IsWindow(quint64 AIdentifier) const;

  TMessengerReply SendQueryBank(quint64 AWindow, int ABank, int ATimeoutMs = QueryTimeoutMs);
  TMessengerReply SendActivate(quint64 AWindow);
  // Copy-data with this endpoint's identifier as the sender.
  TMessengerReply SendCopyData(quint64 AWindow, quint32 AKind, const QString &AText, int ATimeoutMs = SendTimeoutMs);
  TMessengerReply SendAppMessage(quint64 AWindow, quint32 AMessage, qint64 AWParam, qint64 ALParam);
  TSendStatus PostAppMessage(quint64 AWindow, quint32 AMessage, qint64 AWParam, qint64 ALParam);
  // Asks the window of ABank to open a new window of its own, with AURL when it is not empty.
  TNewWindowStatus RequestNewWindow(int ABank, const QString &AURL, int ATimeoutMs = SendTimeoutMs);

  // Handlers of what arrives; each returns the answer. Without a handler the answer is 0.
  std::function<qint64(qint64 ABank)> OnQueryBank;
  std::function<qint64()> OnActivate;
  std::function<qint64(quint64 ASender, quint32 AKind, const QString &AText)> OnCopyData;
  std::function<qint64(quint32 AMessage, qint64 AWParam, qint64 ALParam)> OnAppMessage;
  // Copy-data kind 4 comes here, not to OnCopyData: true when the new window will be opened
  // (answered 1). Without a handler the request is refused.
  std::function<bool(const QString &AURL)> OnNewWindowRequest;

private:
  class TConnection;
  friend class TConnection;

  void AcceptConnections();
  void PauseAccepting(const QString &AReason);
  // The answer to a well-formed request.
  qint64 Dispatch(const TMessengerFrame &AFrame);
  TMessengerReply Send(quint64 AWindow, const TMessengerFrame &AFrame, int ATimeoutMs);
  // Sends to an endpoint's socket, serving our own endpoint until the answer comes.
  TMessengerReply Exchange(const QString &APath, const TMessengerFrame &AFrame, int ATimeoutMs);
  // Our listening socket and the connections still waiting for their frame.
  QList<int> WaitingHandles() const;
  void ServeHandle(int AHandle);

  int FListenHandle = -1;
  quint64 FIdentifier = 0;
  QString FClassName;
  QString FPath;
  quint64 FInode = 0;
  QSocketNotifier *FNotifier = nullptr;
  QTimer *FAcceptRetry;
  // Set from a failed accept until one succeeds: the failure is logged once.
  bool FAcceptFailing = false;
  QList<TConnection *> FConnections;
};
