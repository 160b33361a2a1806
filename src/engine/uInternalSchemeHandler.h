#pragma once
#include "engine/uWebEnvironment.h"

#include <QWebEngineUrlSchemeHandler>

// Answers the requests of the "edge:" scheme with the provider's pages. Only the scheme's own
// pages and the program itself may load them: a web page cannot open or embed them.
class TInternalSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  static constexpr char SchemeName[] = "edge";

  explicit TInternalSchemeHandler(TWebEnvironment::TInternalPageProvider &AProvider);

  // Before the application object exists.
  static void RegisterScheme();

  void requestStarted(QWebEngineUrlRequestJob *AJob) override;

private:
  TWebEnvironment::TInternalPageProvider &FProvider;
};
