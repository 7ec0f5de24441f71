// "Senden" from an editor with a background picture and the account's business card: the mail the test
// SMTP server received is read by Python's email, the picture part is the program's picture and the
// card, read by vobject, is the account's card.
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "support/NextDialog.h"
#include "transport/CompanionFixture.h"

#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "message/write/TfmXEDialogWriteBackGround.h"
#include "message/write/web/TfmMainWrite7.h"
#include "platform/IniFile.h"
#include "platform/MessageNumbers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Lets a send run unattended: the mail server comes from the base fixture, the main window reports
// itself online, and every question is answered with Yes and noted.
class EditorToolsSend : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        // Without a server nothing below is set up, so options may still be null when TearDown
        // runs.
        if (!srv)
            return;
        States = TStates{};
        // 1 opens the HTML editor, which the test needs because the background picture is an
        // attribute of the HTML body.
        States.SendformatIndex = 1;
        States.HistoryTo = false;
        CurrentUser = QStringLiteral("Tester");
        options = std::make_unique<Platform::IniFile>(mailRoot.root + QStringLiteral("Options9.ini"));
        // OptionsIni is a plain pointer to the object owned by options. TearDown resets it before
        // the fixture, and the ini file with it, is destroyed.
        OptionsIni = options.get();
        // The main window says it is online.
        Platform::unregisterWindow(window);
        window = registerOnlineMainWindow();
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            questions << q.text + q.instruction;
            return DialogAnswer{mrYes, false, {}};
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not outlive it.
        NkDlg::setTestHook({});
        closeEditorWindows();
        OptionsIni = nullptr;
        Companion::TearDown();
    }

    std::unique_ptr<Platform::IniFile> options;
    QStringList questions;
};

} // namespace

TEST_F(EditorToolsSend, BackgroundAndBusinessCardReachTheRecipient)
{
    SERVERS_OR_SKIP();
    // A fresh address for each run means the search at the server finds only this test's mail, so
    // exactly one can be expected.
    const QString to = TestServers::uniqueRecipient(QStringLiteral("karte"));
    const QString card = mailRoot.root + QStringLiteral("anna.vcf");
    QFile f(card);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nFN:Anna Berg\r\nORG:Tolvar\r\nTEL;WORK:+49 30 1234\r\n"
            "EMAIL;INTERNET:anna@tolvar.test\r\nEND:VCARD\r\n");
    f.close();
    // The card's path must be in the ini file before the business card action is triggered below.
    OptionsIni->writeString(QStringLiteral("vCard"), QStringLiteral("Versand"), card);

    auto *e = new TfmMainWrite7;
    e->NewMailTo(to);
    e->InitWindow(false, false);
    e->show();
    // The page loads on its own time, and text can be inserted only once the body is there.
    ASSERT_TRUE(e->waitForBody(scaledMs(30000)));
    e->edtSubject->setText(QStringLiteral("Mit Karte"));
    e->InsertText(QStringLiteral("Text auf Blättern"));
    e->findChild<QAction *>(QStringLiteral("cInsertvCard"))->trigger();
    // The handler is registered before the action is triggered, since the dialog is answered while
    // trigger() is still running.
    onNextDialog<TfmXEDialogWriteBackGround>([](TfmXEDialogWriteBackGround *d) {
        d->cb->setCurrentIndex(d->cb->findText(QStringLiteral("Leaves")));
        d->BtnOK->click();
    }, QStringLiteral("the background picture dialog"));
    e->findChild<QAction *>(QStringLiteral("cInsertImageBackGround"))->trigger();
    e->findChild<QAction *>(QStringLiteral("cMsgSendTread"))->trigger();

    QList<TestServers::SentMail> got;
    QElapsedTimer t;
    t.start();
    // Ends with the first mail found or after the scaled minute. qWait keeps the event loop
    // running, so the editor can go on sending meanwhile.
    while (got.isEmpty() && t.elapsed() < scaledMs(60000)) {
        QTest::qWait(100); // a look at the server's mail box each step
        got = TestServers::receivedMails(to);
    }
    // On a failure the text tells a timeout from a duplicate and adds the questions the program
    // asked on the way.
    ASSERT_EQ(got.size(), 1) << qPrintable(got.isEmpty() ? timeoutText(scaledMs(60000), QStringLiteral("the sent mail at the server")) : QString())
                             << questions.join(QLatin1Char('|')).toStdString();

    QFile leaves(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources/backgrounds/LEAVES.jpg"));
    ASSERT_TRUE(leaves.open(QIODevice::ReadOnly));
    const QString leavesSha = QString::fromLatin1(QCryptographicHash::hash(leaves.readAll(), QCryptographicHash::Sha1).toHex());
    QProcess py;
    // The script follows the cid in the body's background attribute to the part with that
    // Content-ID, so a picture that is merely attached would not do. It prints the picture's type
    // and hash and the card's fields on one line.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, email, email.policy, re, hashlib, vobject
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
html = [p for p in m.walk() if p.get_content_type() == 'text/html'][0].get_content()
bg = re.search(r'<body[^>]*background="cid:([^"]+)"', html, re.I).group(1)
pic = [p for p in m.walk() if (p['Content-ID'] or '').strip('<> ') == bg][0]
cards = [p for p in m.walk() if (p.get_filename() or '').endswith('.vcf')]
c = vobject.readOne(cards[0].get_payload(decode=True).decode('utf-8'))
print(pic.get_content_type(), hashlib.sha1(pic.get_payload(decode=True)).hexdigest(), cards[0].get_filename(),
      c.fn.value, c.email.value, c.tel.value)
)PY")});
    py.write(got[0].data);
    py.closeWriteChannel();
    ASSERT_TRUE(finishProcess(py, {}, 20000));
    // One comparison covers everything: the picture must match the source tree's file byte for
    // byte by its SHA-1, and the card must keep its file name and values.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              QStringLiteral("image/jpeg %1 anna.vcf Anna Berg anna@tolvar.test +49 30 1234").arg(leavesSha))
        << py.readAllStandardError().toStdString();
}
