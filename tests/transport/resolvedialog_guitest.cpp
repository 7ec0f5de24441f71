// The "resolve IP or name" dialog, driven as a user would.
#include <gtest/gtest.h>

#include "transport/XEDialogResolveIpOrName.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// Drives the dialog through its child widgets, found by object name. An address on the clipboard
// fills the input when the dialog is made, other text leaves it empty, and each click on the start
// button has its result ready when it returns.
TEST(ResolveDialog, TakesAddressFromClipboardAndResolves)
{
    QApplication::clipboard()->setText(QStringLiteral("127.0.0.1"));
    // QPointer turns null when the dialog is deleted, which is what the check after close relies
    // on.
    QPointer<TfmXEDialogResolveIpOrName> dlg = new TfmXEDialogResolveIpOrName;
    dlg->show();
    auto *input = dlg->findChild<QLineEdit *>(QStringLiteral("eInput"));
    auto *result = dlg->findChild<QLineEdit *>(QStringLiteral("eResult"));
    auto *start = dlg->findChild<QPushButton *>(QStringLiteral("bStart"));
    ASSERT_TRUE(input && result && start);
    EXPECT_EQ(input->text(), QStringLiteral("127.0.0.1"));
    start->click();
    EXPECT_EQ(result->text(), QStringLiteral("localhost"));
    input->setText(QStringLiteral("localhost"));
    start->click();
    EXPECT_EQ(result->text(), QStringLiteral("Kann IP oder Adresse nicht auflösen"));
    dlg->close();
    // Carries out a pending deleteLater now; otherwise a dialog that deletes itself on closing
    // would still look alive below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dlg.isNull()); // its caller frees it: a dialog made on the stack must survive its close
    delete dlg;

    QApplication::clipboard()->setText(QStringLiteral("kein Host"));
    auto *second = new TfmXEDialogResolveIpOrName;
    EXPECT_TRUE(second->findChild<QLineEdit *>(QStringLiteral("eInput"))->text().isEmpty());
    delete second;
}
