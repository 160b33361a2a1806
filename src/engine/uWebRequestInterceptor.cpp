/*
 * Each request of the page is copied into a TWebResourceRequest, shown to Handler, and blocked
 * when Handler sets Refused.
 */
#include "engine/uWebRequestInterceptor.h"

TWebRequestInterceptor::TWebRequestInterceptor(QObject *AParent) : QWebEngineUrlRequestInterceptor(AParent) {}

// Several engine types share one kind: frames and their navigation preloads are documents, workers
// count as scripts, a favicon as an image. Types not listed, including ones a later engine may
// add, fall to wrkOther.
TWebResourceKind TWebRequestInterceptor::ResourceKind(QWebEngineUrlRequestInfo::ResourceType AType)
{
  switch (AType) {
  case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
  case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
  case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
  case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
    return wrkDocument;
  case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    return wrkStylesheet;
  case QWebEngineUrlRequestInfo::ResourceTypeScript:
  case QWebEngineUrlRequestInfo::ResourceTypeWorker:
  case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
  case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
    return wrkScript;
  case QWebEngineUrlRequestInfo::ResourceTypeImage:
  case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
    return wrkImage;
  case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    return wrkFont;
  case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    return wrkMedia;
  case QWebEngineUrlRequestInfo::ResourceTypeXhr:
    // The engine reports fetch() as XMLHttpRequest too.
    return wrkXmlHttpRequest;
  case QWebEngineUrlRequestInfo::ResourceTypePing:
    return wrkPing;
  case QWebEngineUrlRequestInfo::ResourceTypeCspReport:
    return wrkCspViolationReport;
  case QWebEngineUrlRequestInfo::ResourceTypeWebSocket:
    return wrkWebSocket;
  default:
    return wrkOther;
  }
}

void TWebRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &AInfo)
{
  // Without a handler the request goes on untouched.
  if (!Handler)
    return;
  TWebResourceRequest request;
  request.URL = AInfo.requestUrl().toString(QUrl::FullyEncoded);
  request.Kind = ResourceKind(AInfo.resourceType());
  // Kind cannot tell this, since a frame inside the page is wrkDocument too; only the two
  // main-frame types count.
  request.TopLevelNavigation =
      AInfo.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
      AInfo.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame;
  // The request goes by reference and Refused is read as soon as the call returns, so the handler
  // must decide before returning.
  Handler(request);
  if (request.Refused)
    AInfo.block(true);
}
