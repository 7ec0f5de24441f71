#pragma once
// Waiting checks for gtest: Qt's QTRY_ macros report to QTest's own result log and return quietly, so
// under gtest a timed-out QTRY_ check passes. These wait with the event loop running, then check through
// gtest. Ceilings are scaled by TOLVAR_TEST_TIMEOUT_FACTOR (support/TestTime.h).
#include "support/TestTime.h"

#include <functional>

// Like Qt's own waits, objects deleted later go while waiting (outside an event loop they would not).
inline bool eventuallyTrue(const std::function<bool()> &check, int ms)
{
    return waitScaled(check, ms);
}

#define EXPECT_EVENTUALLY_WITH_TIMEOUT(expr, ms)                                                            \
    EXPECT_TRUE(eventuallyTrue([&] { return bool(expr); }, (ms)))                                           \
        << qPrintable(timeoutText(scaledMs(ms), QStringLiteral(#expr)))

#define EXPECT_EVENTUALLY(expr) EXPECT_EVENTUALLY_WITH_TIMEOUT(expr, 5000)

#define EXPECT_EVENTUALLY_EQ_WITH_TIMEOUT(actual, expected, ms)                                             \
    do {                                                                                                    \
        if (!eventuallyTrue([&] { return (actual) == (expected); }, (ms))) {                               \
            EXPECT_EQ(actual, expected) << qPrintable(timeoutText(scaledMs(ms), QStringLiteral(#actual " == " #expected))); \
        }                                                                                                   \
    } while (false)

#define EXPECT_EVENTUALLY_EQ(actual, expected) EXPECT_EVENTUALLY_EQ_WITH_TIMEOUT(actual, expected, 5000)
