#pragma once
#include "engine/uInternalPage.h"

#include <QWebEngineUrlSchemeHandler>

#include <functional>

// Answers the requests of the "edge:" scheme with the provider's pages. Only the scheme's own
// pages and the program itself may load them: a web page cannot open or embed them.
class TInternalSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
public:
  static constexpr char SchemeName[] = "edge";

  using TProvider = std::function<bool(const QString &AURL, TInternalPage &APage)>;

  // AProvider is the owner's and may change while the handler lives.
  explicit TInternalSchemeHandler(TProvider &AProvider);

  // Before the application object exists.
  static void RegisterScheme();

  void requestStarted(QWebEngineUrlRequestJob *AJob) override;

private:
  TProvider &FProvider;
};
