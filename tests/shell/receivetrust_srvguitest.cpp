// "Alle empfangen" in the main window against an IMAP server whose certificate no CA signed: the refusal
// stands in the status bar; once the person has trusted the certificate in the receive window, the new run
// (on the account's rebuilt connection) brings the mail and takes the refusal out of the status bar.
#include "ImapWindowFixture.h"

#include "core/AccountsFile.h"
#include "shell/app/ShellServices.h"
#include "store/MailFolder.h"
#include "store/SpoolStore.h"
#include "transport/HRules.h"
#include "transport/accounts/TfmTrustCertificate.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

class ReceiveTrust : public ImapWindowFixture
{
protected:
    void SetUp() override
    {
        ImapWindowFixture::SetUp();
        if (!ready())
            return;
        HRules = std::make_unique<THRules>();
        RulesChanged = false;
        Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 640, 1); // the receive actions on
    }
    void TearDown() override
    {
        if (srv)
            waitScaled([] { return !fmMainReceiptWindow || fmMainReceiptWindow->state().Ended(); }, 30000,
                       QStringLiteral("the receive run to end"));
        delete fmMainReceiptWindow;
        Platform::NetStream::setHostAliases({});
        ImapWindowFixture::TearDown();
        HRules.reset();
    }
    bool runEnded() const
    {
        return waitScaled([] { return fmMainReceiptWindow && fmMainReceiptWindow->state().Ended(); }, 60000,
                          QStringLiteral("the receive run to end"))
            && waitScaled([] { return SpoolThreadRunning.load() == 0 && ReceiveThreadsRunning.load() == 0; }, 30000,
                          QStringLiteral("the receive workers to end"));
    }
};

} // namespace

TEST_F(ReceiveTrust, TheGoodRunAfterTrustingTakesTheRefusalOutOfTheStatusBar)
{
    SERVERS_OR_SKIP();
    const QString host = srv->selfSignedNames.filter(QStringLiteral("imap.")).value(0);
    ASSERT_FALSE(host.isEmpty());
    Platform::NetStream::setHostAliases({{host, srv->address}});
    Konten[0].HostIMAP = host; // STARTTLS on 143; the server shows its self-signed certificate for this name
    Konten[0].Include = true;
    ASSERT_TRUE(SaveAccountsXML());
    ASSERT_TRUE(TestServers::putMessage(user, "From: =?ISO-8859-1?Q?J=FCrgen?= <j@tolvar.test>\r\nTo: " + user.toLatin1()
                                                  + "@tolvar.test\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"
                                                    "Message-ID: <vertraut@tolvar.test>\r\n\r\nHallo\r\n"));

    ScopedShellServices shell; // status texts reach the window as in the program
    ASSERT_TRUE(action("cPopThread")->isEnabled());
    action("cPopThread")->trigger(); // "Alle empfangen"
    ASSERT_NE(fmMainReceiptWindow, nullptr);
    ASSERT_TRUE(runEnded());
    const QString refusal = QStringLiteral("IMAP-Konto \"Imap Konto\": Die Verbindung ist fehlgeschlagen. Das Zertifikat des Servers");
    ASSERT_TRUE(waitScaled([this, refusal] { return w->StatusLabel1->text().startsWith(refusal); }, 10000,
                           QStringLiteral("the refusal in the status bar")))
        << w->StatusLabel1->text().toStdString();
    ASSERT_TRUE(fmMainReceiptWindow->btnTrustCertificate->isVisible());

    // The person trusts the certificate and starts the new run the window offers.
    QTimer trust;
    trust.setInterval(20);
    QObject::connect(&trust, &QTimer::timeout, [] {
        if (auto *question = qobject_cast<TfmTrustCertificate *>(QApplication::activeModalWidget()))
            question->btnTrust->click();
    });
    trust.start();
    fmMainReceiptWindow->btnTrustCertificate->click();
    trust.stop();
    ASSERT_TRUE(waitScaled([] { return fmMainReceiptWindow->btnReceiveAgain->isVisible(); }, 10000,
                           QStringLiteral("the offer of a new run")));
    fmMainReceiptWindow->btnReceiveAgain->click();
    ASSERT_TRUE(runEnded());
    ASSERT_EQ(fmMainReceiptWindow->AdvLVReceipt->topLevelItemCount(), 1);
    EXPECT_EQ(TfmMainReceiptWindow::rowImage(fmMainReceiptWindow->AdvLVReceipt->topLevelItem(0)), 1)
        << fmMainReceiptWindow->AdvLVReceipt->topLevelItem(0)->text(2).toStdString();
    // The status bar shows what belongs to the last run: no refusal.
    EXPECT_TRUE(waitScaled([this] { return !w->StatusLabel1->text().contains(QLatin1String("fehlgeschlagen")); }, 10000,
                           QStringLiteral("the refusal to leave the status bar")))
        << w->StatusLabel1->text().toStdString();
}
