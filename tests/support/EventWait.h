#pragma once
#include <QTest>

#include <functional>

// Runs the event loop until APredicate holds or ATimeoutMs has passed; true when it holds.
//
// Unlike QTest::qWaitFor and the QTRY_ macros, which sleep 10 ms between rounds of events, the
// loop sleeps only while nothing is pending: the engine's work reaches the main thread as posted
// events, one hop after another, and a page load makes dozens of them.
bool WaitUntil(const std::function<bool()> &APredicate, int ATimeoutMs = 5000);

// QTRY_VERIFY and QTRY_COMPARE on WaitUntil.
#define TRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                        \
  do {                                                                                                                 \
    if (!WaitUntil([&]() { return bool(expr); }, timeout))                                                             \
      QVERIFY(expr);                                                                                                   \
  } while (false)
#define TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                           \
  do {                                                                                                                 \
    WaitUntil([&]() { return (actual) == (expected); }, timeout);                                                      \
    QCOMPARE(actual, expected);                                                                                        \
  } while (false)
#define TRY_VERIFY(expr) TRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define TRY_COMPARE(actual, expected) TRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
