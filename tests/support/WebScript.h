#pragma once
// A page's answer to a script, waited for under the tests' scaled ceiling. A page that does not answer
// fails the test with what was waited for: its empty answer is never read as a result (a check that a
// text or a picture is absent would pass on it).
#include "support/TestTime.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

inline QVariant scriptResult(Platform::WebView *view, const QString &script, int ms = 15000)
{
    bool ok = false;
    const int ceiling = scaledMs(ms);
    const QVariant value = view->runScriptAndWait(script, ceiling, &ok);
    if (!ok)
        ADD_FAILURE() << qPrintable(timeoutText(ceiling, QStringLiteral("the page's answer to ") + script.left(80)));
    return value;
}
