#pragma once
#include "engine/uWebBrowser.h"
#include "support/EventWait.h"

#include <QString>

#include <memory>

// The script's result in ABrowser's page as JSON text, once the page has answered; "timeout" when
// it did not within ATimeoutMs. An answer after the time-out goes nowhere.
inline QString EvaluateInPage(TWebBrowser &ABrowser, const QString &AScript, int ATimeoutMs)
{
  auto result = std::make_shared<QString>();
  ABrowser.ExecuteScriptWithResult(AScript, [result](int, const QString &json) { *result = json; });
  if (!WaitUntil([&]() { return !result->isEmpty(); }, ATimeoutMs))
    return QStringLiteral("timeout");
  return *result;
}
