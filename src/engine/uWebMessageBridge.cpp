#include "engine/uWebMessageBridge.h"

#include <QFile>

namespace {

// The DOM event that carries a message from the page's world to ours.
constexpr char MessageEvent[] = "tarvo-webview-message";

} // namespace

TWebMessageBridge::TWebMessageBridge(TPostHandler AHandler, QObject *AParent)
    : QObject(AParent), FHandler(std::move(AHandler))
{
}

QString TWebMessageBridge::ObjectName() { return QStringLiteral("tarvoHost"); }

QString TWebMessageBridge::PageScript()
{
  // Built-ins are taken before the page's own scripts run, so a page that replaces them still
  // reaches the program. window.close() goes to the program as well: the engine honours it only in
  // windows a script opened and without history, while the program decides itself which tab closes
  // (print pages on the ignore list never do).
  return QStringLiteral(R"JS((function () {
  'use strict';
  var dispatch = document.dispatchEvent.bind(document);
  var Message = CustomEvent;
  var stringify = JSON.stringify;
  function send(kind, data) {
    dispatch(new Message('%1', {detail: stringify({kind: kind, data: data})}));
  }
  function postMessage(message) {
    var kind = typeof message === 'string' ? 'string' : 'json';
    var data = kind === 'string' ? message : stringify(message);
    send(kind, data === undefined ? 'null' : data);
  }
  var chrome = window.chrome || (window.chrome = {});
  chrome.webview = {postMessage: postMessage};
  window.close = function () { send('close', ''); };
})();)JS")
      .arg(QLatin1String(MessageEvent));
}

QString TWebMessageBridge::BridgeScript()
{
  static const QString channelClient = []() {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return channelClient + QStringLiteral(R"JS(
(function () {
  'use strict';
  var host = null;
  var queue = [];
  function send(kind, data) {
    var item = [kind, data, document.location.href];
    if (host)
      host.post(item[0], item[1], item[2]);
    else
      queue.push(item);
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.%1;
    queue.forEach(function (item) { host.post(item[0], item[1], item[2]); });
    queue = [];
  });
  document.addEventListener('%2', function (event) {
    var message;
    try {
      message = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    if (message && ['string', 'json', 'close'].indexOf(message.kind) >= 0 && typeof message.data === 'string')
      send(message.kind, message.data);
  }, true);
  // For the program's other scripts in this world; the page has no way to it.
  window.tarvoProgram = Object.freeze({post: function (kind, data) {
    send('%3' + String(kind), String(data));
  }});
  send('contentLoading', '');
  document.addEventListener('DOMContentLoaded', function () { send('domContentLoaded', ''); });
})();
)JS")
                             .arg(ObjectName(), QLatin1String(MessageEvent), ProgramKindPrefix());
}

QString TWebMessageBridge::ProgramKindPrefix() { return QStringLiteral("program:"); }

void TWebMessageBridge::post(const QString &AKind, const QString &AData, const QString &ASource)
{
  if (FHandler)
    FHandler(AKind, AData, ASource);
}
