#pragma once
#include <QObject>
#include <QString>

#include <functional>

// The program's end of the page bridge. Pages get chrome.webview.postMessage from a script of
// their own world; it hands each message, through a DOM event, to a script in a world of ours that
// the page cannot reach, which adds the document's address and forwards it here over the web
// channel together with the document's loading milestones.
class TWebMessageBridge : public QObject {
  Q_OBJECT
public:
  // AKind: "string" or "json" for messages (AData the string or the JSON text), "close" for the
  // page's window.close(), "contentLoading" and "domContentLoaded" for the milestones, the prefix
  // and the program script's own kind for what a program script posts.
  using TPostHandler =
      std::function<void(const QString &AKind, const QString &AData, const QString &ASource)>;

  explicit TWebMessageBridge(TPostHandler AHandler, QObject *AParent = nullptr);

  // The name the bridge is registered under in the channel.
  static QString ObjectName();
  // Injected at document creation into the page's own world: chrome.webview.postMessage.
  static QString PageScript();
  // Injected at document creation into the program's world, with the web channel's client.
  static QString BridgeScript();
  // Kinds the program's own scripts post (through tarvoProgram.post in that world) start with it.
  static QString ProgramKindPrefix();

public Q_SLOTS:
  void post(const QString &AKind, const QString &AData, const QString &ASource);

private:
  TPostHandler FHandler;
};
