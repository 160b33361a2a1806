#include "engine/uInternalSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

TInternalSchemeHandler::TInternalSchemeHandler(TProvider &AProvider)
    : FProvider(AProvider)
{
}

void TInternalSchemeHandler::RegisterScheme()
{
  if (QWebEngineUrlScheme::schemeByName(SchemeName).name() == SchemeName)
    return;
  QWebEngineUrlScheme scheme(SchemeName);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local: pages of other schemes may neither link to it nor load it; secure: no mixed-content
  // warnings for its pages.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void TInternalSchemeHandler::requestStarted(QWebEngineUrlRequestJob *AJob)
{
  // Only reading: the pages change nothing by being loaded.
  if (AJob->requestMethod() != "GET") {
    AJob->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  TInternalPage page;
  if (!FProvider || !FProvider(AJob->requestUrl().toString(QUrl::FullyEncoded), page)) {
    AJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto *buffer = new QBuffer(AJob);
  buffer->setData(page.Body);
  buffer->open(QIODevice::ReadOnly);
  AJob->reply(page.MimeType, buffer);
}
