/*
 * Shows the main window once and checks that closing it also destroys it.
 */
#include "support/Eventually.h"
#include "shell/frame/TfmBrisel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

TEST(MainWindow, OpensAndClosesCleanly)
{
    auto *w = new TfmBrisel;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->metaObject()->className(), QByteArrayLiteral("TfmBrisel"));
    // QPointer turns null on deletion, which may come only after close() returns.
    QPointer<TfmBrisel> guard(w);
    EXPECT_TRUE(w->close());
    EXPECT_EVENTUALLY(guard.isNull());
}
