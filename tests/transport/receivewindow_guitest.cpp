// "Alle Empfangen" driven by the workers' codes: rows and their texts, the error page, the closing
// time and the codes it sends to the main window.
#include "support/TestTime.h"
#include "support/TestShots.h"
#include "core/AccountsFile.h"
#include "core/CoreTestEnv.h"
#include "core/UnitStates.h"
#include "platform/WindowMessages.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"
#include "transport/accounts/TfmTrustCertificate.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for both neighbours of the receive window: a registered handle plays the main window
// and records what it is told, and the tests play the workers by sending state codes to the form.
class ReceiveWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // States is shared by the whole program, so each test starts from a fresh value and not
        // from what an earlier test left.
        States = TStates();
        // Only WM_MAINCOMMAND is recorded, as pairs of code and value in order of arrival; other
        // messages are answered with 0 and dropped.
        main = Platform::registerWindow(nullptr, [this](const Platform::Message &m) {
            if (m.id == Platform::WM_MAINCOMMAND)
                codes.emplace_back(int(m.wParam), m.value());
            return Platform::MessageResult(0);
        });
        form = std::make_unique<TfmMainReceiptWindow>(main);
        form->BeginRun();
    }
    void TearDown() override
    {
        // The form goes first, while the handle it was given is still registered.
        form.reset();
        Platform::unregisterWindow(main);
    }
    // Plays one worker message: the code travels as wParam, the counts and texts in the record.
    // The expectations right after a call rely on the form having handled it by then.
    void send(int code, int row, const QString &account, qint32 received = 0, qint32 total = 0,
              const QString &error = QString())
    {
        TSendReceiptRecord r;
        r.Row = row;
        r.AccountName = account;
        r.Received = received;
        r.Total = total;
        r.ErrorText = error;
        Platform::sendMessage(form->handle(), Platform::WM_RECEIPTSTATE, quintptr(code), r);
    }
    // The three column texts: account, count, state. The row must exist, as a missing item would
    // be dereferenced as null.
    QStringList row(int i) const
    {
        const QTreeWidgetItem *item = form->AdvLVReceipt->topLevelItem(i);
        return {item->text(0), item->text(1), item->text(2)};
    }

    Platform::WindowHandle main = 0;
    std::unique_ptr<TfmMainReceiptWindow> form;
    std::vector<std::pair<int, qintptr>> codes;
};

TEST_F(ReceiveWindow, RowsFollowTheCodesAndTheRunEndsOnceAfterTheLastAccount)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Empfang"));
    EXPECT_FALSE(form->AOP->tabBar()->isVisible());
    send(630, 0, "Privat");
    EXPECT_EQ(row(0), (QStringList{"Privat", "", "Empfang gestartet"}));
    send(632, 0, "Privat");
    EXPECT_EQ(row(0)[2], QStringLiteral("Nachrichten empfangen"));
    EXPECT_EQ(TfmMainReceiptWindow::rowImage(form->AdvLVReceipt->topLevelItem(0)), 0);
    // The count is shown without its sign: -3 of 7 becomes "3 / 7".
    send(633, 0, "Privat", -3, 7);
    EXPECT_EQ(row(0), (QStringList{"Privat", "3 / 7", "Empfang beendet"}));
    EXPECT_TRUE(codes.empty()) << "a fast first account does not end the run";

    send(630, 1, "Leer");
    // With a total of 0 the column shows a plain "0", whatever the received count says.
    send(633, 1, "Leer", 3, 0);
    EXPECT_EQ(row(1)[1], QStringLiteral("0"));
    // Code 631 belongs to no account, hence row -1. Both rows had finished before it, yet no code
    // went out until it came.
    send(631, -1, QString());
    // The comparison covers the order too, so a swapped or repeated code fails the test.
    const std::vector<std::pair<int, qintptr>> end = {{138, 0}, {515, 0}, {136, 0}, {640, 1}, {133, 0}};
    EXPECT_EQ(codes, end);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 2000);

    codes.clear();
    // Called directly, which spares the test the 2000 ms the timer would take.
    form->Timer1Timer();
    EXPECT_FALSE(form->isVisible());
    // The condition is never true, so the wait runs its full time.
    waitScaled([] { return false; }, 50); // the posted code
    // The bar went with the run: closing the window does not end it again.
    const std::vector<std::pair<int, qintptr>> closed = {{639, 0}};
    EXPECT_EQ(codes, closed);

    // The next run asks no more for the update check.
    codes.clear();
    form->BeginRun();
    EXPECT_EQ(form->AdvLVReceipt->topLevelItemCount(), 0);
    // A run without a single row ends on 631 alone. Compared with the first run, only 136 is
    // missing.
    send(631, -1, QString());
    const std::vector<std::pair<int, qintptr>> second = {{138, 0}, {515, 0}, {640, 1}, {133, 0}};
    EXPECT_EQ(codes, second);
}

TEST_F(ReceiveWindow, AnErrorShowsItsPageAndKeepsTheWindowOpen)
{
    send(630, 0, "Firma");
    send(630, 1, "Privat");
    // Sent while both rows are still open, so here the last account's result has to end the run,
    // not 631.
    send(631, -1, QString());
    const int heightBefore = form->height();
    send(634, 0, "Firma", 0, 0, "max: [AUTH] Authentication failed.");
    EXPECT_EQ(row(0), (QStringList{"Firma", "", "max: [AUTH] Authentication failed."}));
    EXPECT_EQ(form->AdvLVReceipt->topLevelItem(0)->toolTip(2), QStringLiteral("max: [AUTH] Authentication failed."));
    EXPECT_EQ(form->AdvLVReceipt->currentItem(), form->AdvLVReceipt->topLevelItem(0));
    EXPECT_EQ(form->AOP->currentWidget(), form->AOPError);
    // isHidden() reads the bar's own flag and does not depend on the window being on screen, as
    // isVisible() would.
    EXPECT_FALSE(form->AOP->tabBar()->isHidden());
    EXPECT_EQ(form->height(), heightBefore + 86);
    EXPECT_EQ(form->MemoError->toPlainText(), QStringLiteral("max: [AUTH] Authentication failed."));
    EXPECT_EQ(codes, (std::vector<std::pair<int, qintptr>>{{640, 1}}));
    EXPECT_FALSE(form->Timer1->isActive()) << "the second account is still running";

    // The last open row fails and the closing timer now stands at 20000 ms, against 2000 after a
    // run without errors.
    send(634, 1, "Privat", 0, 0, "Zeitüberschreitung");
    EXPECT_EQ(form->MemoError->toPlainText(), QStringLiteral("max: [AUTH] Authentication failed.\nZeitüberschreitung"));
    EXPECT_EQ(form->height(), heightBefore + 86) << "only the first error grows the window";
    EXPECT_EQ(form->Timer1->interval(), 20000);
    form->show();
    form->grab().save(TestShots::path(QStringLiteral("rr/receive-window.png")));
}

} // namespace

// An account whose server certificate was refused: the error page offers to trust it; the question
// names the account and shows the certificate; trusted, the account keeps its fingerprint in the
// accounts file. A row failed for another reason offers nothing.
TEST_F(ReceiveWindow, RefusedCertificateCanBeTrustedFromTheErrorPage)
{
    CoreTestEnv env;
    QDir().mkpath(GetMailRootFolder());
    TKonto k;
    k.AccountName = QStringLiteral("Eigen");
    k.Address = QStringLiteral("eigen@example.test");
    k.HostPop3 = QStringLiteral("pop.example.test");
    k.HostPop3Port = QStringLiteral("995");
    Konten = {k};
    ASSERT_TRUE(SaveAccountsXML());
    const QString fingerprint = QStringLiteral("AB:CD:EF");
    const QString summary = QStringLiteral("Zertifikat für: CN = pop.example.test\nAusgestellt von: CN = pop.example.test\n"
                                           "Gültig von Jan  1 00:00:00 2026 GMT bis Jan  1 00:00:00 2027 GMT\n"
                                           "SHA-256-Fingerabdruck: AB:CD:EF");
    send(630, 0, "Anders");
    send(634, 0, "Anders", 0, 0, QStringLiteral("-ERR Anmeldung abgelehnt"));
    EXPECT_FALSE(form->btnTrustCertificate->isVisibleTo(form.get()));
    // Filled by hand because send() has no parameters for the certificate fields.
    TSendReceiptRecord r;
    r.Row = 1;
    r.AccountName = QStringLiteral("Eigen");
    r.ErrorText = QStringLiteral("Das Zertifikat des Servers \"pop.example.test\" wurde abgelehnt. OpenSSL meldet: \"self-signed certificate\"");
    r.Certificate = summary;
    r.CertificateFingerprint = fingerprint;
    send(630, 1, "Eigen");
    Platform::sendMessage(form->handle(), Platform::WM_RECEIPTSTATE, quintptr(634), r);
    EXPECT_TRUE(form->btnTrustCertificate->isVisibleTo(form.get()));
    form->show();
    EXPECT_TRUE(form->grab().save(QStringLiteral("receive-window-refused-certificate.png")));

    QString shown;
    // Must be queued before the click: the question is modal and holds click() until it closes, so
    // this runs inside its event loop. A failed ASSERT leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget());
        ASSERT_TRUE(question);
        shown = question->lbQuestion->text() + u'\n' + question->mmCertificate->toPlainText();
        question->btnTrust->click();
    });
    form->btnTrustCertificate->click();
    EXPECT_TRUE(shown.contains(QLatin1String("Konto \"Eigen\""))) << shown.toStdString();
    // The port stands in neither the error text nor the summary, so it can only come from the
    // saved account.
    EXPECT_TRUE(shown.contains(QLatin1String("pop.example.test:995"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(summary)) << shown.toStdString();
    EXPECT_FALSE(form->btnTrustCertificate->isVisibleTo(form.get()));
    // A new run is offered once this run has ended.
    EXPECT_FALSE(form->btnReceiveAgain->isVisibleTo(form.get()));
    // Both rows have already failed, so this message completes the run.
    send(631, -1, QString());
    EXPECT_TRUE(form->btnReceiveAgain->isVisibleTo(form.get()));
    // Emptied and read back, so the fingerprint checked below comes from the file and not from
    // memory.
    Konten.clear();
    LoadAccountsXML();
    ASSERT_EQ(Konten.size(), 1u);
    EXPECT_EQ(Konten[0].TrustedCertificates, fingerprint);
    // Konten outlives the test, so the account is removed for those that follow.
    Konten.clear();
}
