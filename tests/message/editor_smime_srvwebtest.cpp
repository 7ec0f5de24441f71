// The editor's S/MIME page, the certificate dialogs, the signature dialog and the template page driven
// from the window against the test SMTP server: what aiosmtpd receives is checked by openssl cms and
// Python's email package.
#include "support/WebScript.h"
#include "support/TestTime.h"
#include "EditorWindows.h"
#include "ComposeFixtures.h"
#include "transport/CompanionFixture.h"

#include "core/UnitStates.h"
#include "core/ServiceHook.h"
#include "core/uToolsCompStyle.h"
#include "message/compose/EditorStore.h"
#include "message/compose/Signatures.h"
#include "message/compose/Templates.h"
#include "message/write/SettingsDialogs.h"
#include "message/write/TfmXEDialogTemplateSelect.h"
#include "message/write/TfmXESettingsTemplates.h"
#include "message/write/web/TfmMainWrite7.h"
#include "message/write/web/TfmXEDialogSignatureAdd.h"
#include "platform/web/WebView.h"
#include "support/TestFolders.h"
#include "transport/TfmCertDialogs.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace compose_fixtures;

namespace {

class EditorSmime : public Companion
{
protected:
    void SetUp() override
    {
        Companion::SetUp();
        if (!srv)
            return;
        States = TStates{};
        States.SendformatIndex = 1;
        States.HistoryTo = false;
        States.Automatic = false;
        Konten[0].Standard = true;
        Konten[0].SignOn = QStringLiteral("Anna Beispiel");
        // The main window as the editor meets it: online, and the outbox replies of the fixture.
        Platform::unregisterWindow(window);
        window = Platform::registerWindow(
            nullptr,
            [](const Platform::Message &m) -> Platform::MessageResult {
                return m.id == Platform::WM_MAINCOMMAND && m.code() == 425 ? 1 : 0;
            },
            QStringLiteral("TfmBrisel"));
        NkDlg::setTestHook([this](const DialogQuestion &q) {
            asked << q.text;
            DialogAnswer a;
            a.result = q.buttons & mbYes ? mrYes : mrOk;
            if (q.kind == DialogQuestion::Kind::InputQuery) {
                a.result = mrOk;
                a.text = inputAnswer;
            }
            return a;
        });
        makePki();
    }
    void TearDown() override
    {
        NkDlg::setTestHook({});
        closeEditorWindows();
        Companion::TearDown();
    }

    int ssl(const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(pki.path());
        p.start(QStringLiteral("openssl"), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(scaledMs(60000)))
            return -1;
        if (output)
            *output = p.readAllStandardOutput();
        return p.exitCode();
    }

    // A key and certificate for the address, issued by the given CA for the given days.
    void issue(const QString &name, const QString &address, const QString &ca, const QString &days)
    {
        QFile ext(pki.filePath(name + ".ext"));
        ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
        ext.write(("subjectAltName=email:" + address + "\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=emailProtection\n").toUtf8());
        ext.close();
        ASSERT_EQ(ssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name}), 0);
        ASSERT_EQ(ssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key", "-CAcreateserial", "-out",
                       name + ".pem", "-days", days, "-extfile", name + ".ext"}),
                  0);
    }

    void makePki()
    {
        for (const QString &ca : {QStringLiteral("ca"), QStringLiteral("fremd")})
            ASSERT_EQ(ssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem", "-subj",
                           "/CN=" + ca, "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                           "keyUsage=critical,keyCertSign,cRLSign"}),
                      0);
        bob = TestServers::uniqueRecipient(QStringLiteral("bob"));
        carl = TestServers::uniqueRecipient(QStringLiteral("carl"));
        dave = TestServers::uniqueRecipient(QStringLiteral("dave"));
        issue(QStringLiteral("anna"), QStringLiteral("anna@tolvar.test"), QStringLiteral("ca"), QStringLiteral("2"));
        issue(QStringLiteral("bob"), bob, QStringLiteral("ca"), QStringLiteral("2"));
        issue(QStringLiteral("carl"), carl, QStringLiteral("fremd"), QStringLiteral("2")); // not from a trusted CA
        issue(QStringLiteral("dave"), dave, QStringLiteral("ca"), QStringLiteral("0"));    // ends at once
        ASSERT_EQ(ssl({"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"}), 0);
        QFile trusted(pki.filePath("trusted.pem"));
        ASSERT_TRUE(trusted.open(QIODevice::WriteOnly));
        trusted.write(ServerTest::fileBytes(pki.filePath("ca.pem")) + ServerTest::fileBytes(srv->caFile));
        trusted.close();
        Platform::NetStream::setExtraCaFile(trusted.fileName());
    }

    TfmMainWrite7 *openEditor(const QString &to, const QString &subject, const QString &html = QString())
    {
        auto *e = new TfmMainWrite7;
        e->NewMailTo(to);
        if (!html.isEmpty())
            e->SetBodyHtml(html);
        e->InitWindow(false, false);
        e->edtSubject->setText(subject);
        e->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(e));
        EXPECT_TRUE(e->waitForBody(scaledMs(30000)));
        return e;
    }
    static QAction *action(QWidget *w, const char *name) { return w->findChild<QAction *>(QLatin1String(name)); }
    static void typeInto(TfmMainWrite7 *e, const QString &text)
    {
        // Back from a dialog the window is active again only once the platform says so; the page takes
        // keys only with the keyboard.
        e->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e, scaledMs(10000))) << "the editor never became active again";
        e->EWB->setFocus();
        QWidget *target = e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB;
        ASSERT_TRUE(waitScaled([target] { return target->hasFocus(); }, 5000, QStringLiteral("the keyboard in the body")));
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the focus to reach the page")));
        QTest::keyClicks(e->EWB->focusProxy() ? e->EWB->focusProxy() : e->EWB, text);
        ASSERT_TRUE(waitScaled([&] { return scriptResult(e->EWB, QStringLiteral("document.body ? document.body.innerText : ''")).toString().contains(text); },
                               15000, QStringLiteral("the typed text in the page")));
    }
    // "Senden" and the wait until the window has closed after the library's reply.
    void sendAndWaitForClose(TfmMainWrite7 *e)
    {
        QPointer<TfmMainWrite7> editor(e);
        action(e, "cMsgSendTread")->trigger();
        ASSERT_TRUE(waitScaled(
            [&] { return (!editor || !editor->isVisible()) && SharpSMTPThreadRunning.load() == 0 && EditorFilingRunning == 0; }, 60000))
            << "the editor did not close after sending";
    }
    QByteArray writePki(const QString &name, const QByteArray &bytes)
    {
        QFile f(pki.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return bytes;
    }
    QStringList messages()
    {
        QStringList out;
        for (const HeadlessServices::Call &c : services->callsOf(QStringLiteral("msg")))
            out << c.text;
        return out;
    }

    ScopedDataFolder data;
    QTemporaryDir pki;
    QString bob, carl, dave, inputAnswer;
    QStringList asked;
};

} // namespace

// The own certificate through the certificate page from "Signieren (S/MIME)": a wrong password stores
// nothing; the right one stores the key owner-only. The signed mail verifies against the CA; a recipient
// certificate imported from the window encrypts one that the recipient's key decrypts.
TEST_F(EditorSmime, SignAndEncryptFromTheWindow)
{
    SERVERS_OR_SKIP();
    TfmMainWrite7 *e = openEditor(bob, QStringLiteral("Signiert"));
    typeInto(e, QStringLiteral("Vertraulicher Text"));
    EXPECT_EQ(e->MenuPager->tabText(6), QStringLiteral("S/MIME"));
    EXPECT_EQ(e->LblSMimeAccount->text(), QStringLiteral("Absender: Versand"));
    EXPECT_FALSE(e->BtnSMime->isVisible());
    const QString ownFolder = QDir(GetMailRootFolder()).filePath(QStringLiteral("Certificates/own"));

    bool wrongRefused = false, pageHadCertificate = false;
    QStringList storedAfterWrong;
    whenModal<TfmCertProperty>([&](TfmCertProperty *page) {
        EXPECT_FALSE(page->aOk->isEnabled());
        whenModal<TfmCertImport>([&](TfmCertImport *import) {
            import->edFile->setText(pki.filePath("anna.p12"));
            import->edPassword->setText(QStringLiteral("falsch"));
            import->aImport->click();
            wrongRefused = import->isVisible() && !Konten[0].OwnCertImported;
            storedAfterWrong = QDir(ownFolder).entryList(QDir::Files);
            import->edPassword->setText(QStringLiteral("geheim"));
            import->aImport->click();
        });
        page->aImport->click();
        pageHadCertificate = page->reInfo->toPlainText().contains(QStringLiteral("anna@tolvar.test"));
        page->cbSign->setChecked(true); // "immer signieren"
        page->aOk->click();
    });
    action(e, "cCertSign")->trigger();
    EXPECT_TRUE(wrongRefused);
    EXPECT_TRUE(storedAfterWrong.isEmpty()) << storedAfterWrong.join(u' ').toStdString();
    EXPECT_TRUE(messages().join(u'\n').contains(QStringLiteral("Kann Zertifikat nicht importieren")));
    EXPECT_TRUE(pageHadCertificate);
    ASSERT_TRUE(Konten[0].OwnCertImported);
    EXPECT_TRUE(Konten[0].PermanentSign);
    EXPECT_TRUE(action(e, "cCertSign")->isChecked());
    EXPECT_TRUE(action(e, "cCertSignPermanent")->isChecked());
    EXPECT_TRUE(e->BtnSMime->isVisible());
    const QFileInfoList own = QDir(ownFolder).entryInfoList(QDir::Files);
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(own[0].permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), QFile::Permissions());
    // The outbox refuses a message to be signed, before any other question.
    asked.clear();
    action(e, "cSaveInAusgang")->trigger();
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Zu signierende oder zu verschlüsselnde E-Mails")));
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    sendAndWaitForClose(e);

    // A second editor: permanent signing holds; the recipient's certificate is imported from the page.
    e = openEditor(bob, QStringLiteral("Verschlüsselt"));
    typeInto(e, QStringLiteral("Geheimer Inhalt"));
    EXPECT_TRUE(action(e, "cCertSign")->isChecked());
    whenModal<TfmCertImportPublic>([&](TfmCertImportPublic *d) {
        d->edFile->setText(pki.filePath("bob.pem"));
        d->aImport->click();
        d->aClose->click();
    });
    action(e, "cCertImportPublic")->trigger();
    action(e, "cCertEncrypt")->trigger();
    EXPECT_TRUE(action(e, "cCertEncrypt")->isChecked());
    EXPECT_TRUE(Konten[0].PermanentEncrypt);
    sendAndWaitForClose(e);

    const QList<TestServers::SentMail> got = TestServers::receivedMails(bob);
    ASSERT_EQ(got.size(), 2);
    writePki(QStringLiteral("signed.eml"), got[0].data);
    QByteArray content;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "signed.eml", "-CAfile", "ca.pem"}, &content), 0);
    EXPECT_TRUE(content.contains("Vertraulicher Text")) << content.constData();
    EXPECT_FALSE(got[1].data.contains("Geheimer Inhalt"));
    writePki(QStringLiteral("enc.eml"), got[1].data);
    // Signed, then encrypted: the decrypted entity verifies too.
    EXPECT_EQ(ssl({"cms", "-decrypt", "-in", "enc.eml", "-recip", "bob.pem", "-inkey", "bob.key", "-out", "dec.eml"}), 0);
    QByteArray plain;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "dec.eml", "-CAfile", "ca.pem"}, &plain), 0);
    EXPECT_TRUE(plain.contains("Geheimer Inhalt")) << plain.left(2000).constData();
}

// Recipients whose certificate is from an untrusted CA or has expired: nothing is sent, the Part's
// message names the address, and "Verschlüsseln (S/MIME)" is unchecked so the user may send without.
TEST_F(EditorSmime, UntrustedOrExpiredRecipientCertificateIsRefused)
{
    SERVERS_OR_SKIP();
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    Konten[0].PermanentEncrypt = true;
    // The certificate of dave ended the second it was made.
    QTest::qWait(scaledMs(1100));
    for (const QString &to : {carl, dave}) {
        SCOPED_TRACE(to.toStdString());
        TfmMainWrite7 *e = openEditor(to, QStringLiteral("Nicht verschlüsselbar"));
        whenModal<TfmCertImportPublic>([&](TfmCertImportPublic *d) {
            d->edFile->setText(pki.filePath(to == carl ? "carl.pem" : "dave.pem"));
            d->aImport->click();
            d->aClose->click();
        });
        action(e, "cCertImportPublic")->trigger();
        ASSERT_TRUE(action(e, "cCertEncrypt")->isChecked());
        typeInto(e, QStringLiteral("Text"));
        services->clear();
        action(e, "cMsgSendTread")->trigger();
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_EQ(messages().last(), QStringLiteral("Für die Mailaddresse %1 ist kein öffentlicher Schlüssel vorhanden. Diese "
                                                    "Nachricht kann nicht verschlüsselt versendet werden.")
                                         .arg(to));
        EXPECT_FALSE(action(e, "cCertEncrypt")->isChecked());
        EXPECT_TRUE(e->isVisible());
        EXPECT_TRUE(TestServers::receivedMails(to).isEmpty());
    }
}

// A signature made in its dialog (automatic, with separator) and a template made on the template page
// come out in the mail the server receives: the template's fields filled, the signature once in each
// text part.
TEST_F(EditorSmime, SignatureAndTemplateMadeInTheWindowReachTheServer)
{
    SERVERS_OR_SKIP();
    whenModal<TfmXEDialogSignatureAdd>([](TfmXEDialogSignatureAdd *d) {
        EXPECT_TRUE(d->EWBSignature->waitForLoad(scaledMs(30000)));
        d->InsertHtml(QStringLiteral("<b>Anna Beispiel</b><br>Telefon 0123-456"));
        d->rbAutomatic->setChecked(true);
        d->cbSignaturSeparator->setChecked(true);
        d->btnOk->click();
    });
    ASSERT_TRUE(EditSignature(QStringLiteral("Versand"), nullptr));
    const TSignatureInfo info = GetSignatureInfo(QStringLiteral("Versand"));
    EXPECT_EQ(info.insertPosition, 1);
    EXPECT_TRUE(info.separator);

    // The template page: "Neu" asks the name, the editor takes the text and saves it on "Ja".
    {
        TfmXESettingsTemplates page;
        inputAnswer = QStringLiteral("Antwort Kunde");
        whenModal<TfmXEDialogTemplateAdd>([](TfmXEDialogTemplateAdd *d) {
            EXPECT_GT(d->lvTemplate->topLevelItemCount(), 5);
            d->re->setPlainText(QStringLiteral("Hallo %TFromName%,\nzu Ihrer Nachricht \"%TSubject%\" vom %TDay%:"));
            d->setModified(true);
            d->reject(); // "Wollen Sie die Änderungen speichern?" – Ja
        });
        page.aNewExecute();
        ASSERT_EQ(page.lvTemplates->count(), 1);
        EXPECT_EQ(page.lvTemplates->item(0)->text(), QStringLiteral("Antwort Kunde"));
    }
    const QByteArray source = "From: Max Muster <max@example.org>\r\nTo: anna@tolvar.test\r\nSubject: Angebot\r\n"
                              "Date: Sun, 14 Jul 2024 10:00:00 +0200\r\n\r\nText\r\n";
    whenModal<TfmXEDialogTemplateSelect>([](TfmXEDialogTemplateSelect *d) {
        EXPECT_FALSE(d->btnOk->isEnabled());
        d->lbTemplate->setCurrentRow(0);
        d->btnOk->click();
    });
    const QString html = SelectAndGenerateTemplate(nullptr, source);
    ASSERT_FALSE(html.isEmpty());

    const QString to = TestServers::uniqueRecipient(QStringLiteral("vorlage"));
    TfmMainWrite7 *e = openEditor(to, QStringLiteral("Ihr Angebot"), html);
    ASSERT_TRUE(waitScaled(
        [&] { return scriptResult(e->EWB, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("Telefon")); },
        15000))
        << "the signature was not inserted";
    sendAndWaitForClose(e);
    const QList<TestServers::SentMail> got = TestServers::receivedMails(to);
    ASSERT_EQ(got.size(), 1);
    const QJsonObject o = readWithPython(got[0].data);
    ASSERT_EQ(o["texts"].toArray().size(), 2) << o["tree"].toString().toStdString();
    for (const QJsonValue &t : o["texts"].toArray()) {
        const QString text = t["text"].toString();
        SCOPED_TRACE(t["type"].toString().toStdString());
        EXPECT_TRUE(text.contains(QStringLiteral("Hallo Max Muster,"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Angebot\" vom Sonntag:")) || text.contains(QStringLiteral("Angebot&quot; vom Sonntag:")))
            << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("Telefon 0123-456")), 1);
        EXPECT_TRUE(text.indexOf(QStringLiteral("-- ")) < text.indexOf(QStringLiteral("Anna Beispiel")));
    }
}

// The main menu's "S/MIME" entries are the page's: signing switched on there with the own certificate
// in place marks the ribbon's check box and shows the S/MIME button; the mail that goes out verifies.
TEST_F(EditorSmime, SigningFromTheMainMenu)
{
    SERVERS_OR_SKIP();
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    TfmMainWrite7 *e = openEditor(bob, QStringLiteral("Aus dem Menü"));
    typeInto(e, QStringLiteral("Signiert aus dem Menue"));
    QMenu *smime = nullptr;
    for (QAction *a : e->PMMainMenu->actions())
        if (a->text() == QStringLiteral("S/MIME"))
            smime = a->menu();
    ASSERT_TRUE(smime);
    QAction *sign = nullptr;
    for (QAction *a : smime->actions())
        if (a->text() == QStringLiteral("Signieren (S/MIME)"))
            sign = a;
    ASSERT_TRUE(sign && sign->isEnabled());
    sign->trigger();
    EXPECT_TRUE(action(e, "cCertSign")->isChecked());
    EXPECT_TRUE(e->BtnSMime->isVisible());
    sendAndWaitForClose(e);
    const QList<TestServers::SentMail> got = TestServers::receivedMails(bob);
    ASSERT_EQ(got.size(), 1);
    writePki(QStringLiteral("menu-signed.eml"), got[0].data);
    QByteArray content;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "menu-signed.eml", "-CAfile", "ca.pem"}, &content), 0);
    EXPECT_TRUE(content.contains("Signiert aus dem Menue")) << content.constData();
}

// The own certificate imported on the page that "Einstellungen" opens, whose "immer signieren" stood
// ticked from the start: the page's OK keeps that tick, and a message then encrypted in the editor goes
// out signed as well (decrypted with the recipient's key, the content verifies against the CA).
TEST_F(EditorSmime, AlwaysSignTickedOnThePageSignsTheEncryptedMessage)
{
    SERVERS_OR_SKIP();
    TfmMainWrite7 *e = openEditor(bob, QStringLiteral("Immer signiert"));
    typeInto(e, QStringLiteral("Signiert und verschluesselt"));
    bool tickedBefore = false, tickedAfter = false;
    whenModal<TfmCertProperty>([&](TfmCertProperty *page) {
        tickedBefore = page->cbSign->isChecked();
        whenModal<TfmCertImport>([&](TfmCertImport *import) {
            import->edFile->setText(pki.filePath("anna.p12"));
            import->edPassword->setText(QStringLiteral("geheim"));
            import->aImport->click();
        });
        page->aImport->click();
        tickedAfter = page->cbSign->isChecked();
        page->aOk->click();
    });
    action(e, "cCertProperty")->trigger();
    EXPECT_TRUE(tickedBefore);
    EXPECT_TRUE(tickedAfter) << "the person's tick taken back by the import";
    whenModal<TfmCertImportPublic>([&](TfmCertImportPublic *d) {
        d->edFile->setText(pki.filePath("bob.pem"));
        d->aImport->click();
        d->aClose->click();
    });
    action(e, "cCertImportPublic")->trigger();
    action(e, "cCertEncrypt")->trigger();
    ASSERT_TRUE(action(e, "cCertEncrypt")->isChecked());
    sendAndWaitForClose(e);

    const QList<TestServers::SentMail> got = TestServers::receivedMails(bob);
    ASSERT_EQ(got.size(), 1);
    EXPECT_FALSE(got[0].data.contains("Signiert und verschluesselt"));
    writePki(QStringLiteral("always.eml"), got[0].data);
    ASSERT_EQ(ssl({"cms", "-decrypt", "-in", "always.eml", "-recip", "bob.pem", "-inkey", "bob.key", "-out", "always-dec.eml"}), 0);
    QByteArray plain;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "always-dec.eml", "-CAfile", "ca.pem"}, &plain), 0) << "the encrypted message is not signed";
    EXPECT_TRUE(plain.contains("Signiert und verschluesselt")) << plain.left(2000).constData();
}
