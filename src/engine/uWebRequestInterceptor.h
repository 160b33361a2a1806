#pragma once
#include "engine/uWebBrowser.h"

#include <QWebEngineUrlRequestInterceptor>

#include <functional>

// Shows every request of one page to Handler, which may refuse it.
class TWebRequestInterceptor : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT
public:
  explicit TWebRequestInterceptor(QObject *AParent = nullptr);

  std::function<void(TWebResourceRequest &ARequest)> Handler;

  // The engine's resource type as a TWebResourceKind.
  static TWebResourceKind ResourceKind(QWebEngineUrlRequestInfo::ResourceType AType);

  void interceptRequest(QWebEngineUrlRequestInfo &AInfo) override;
};
