// S/MIME through the sending library against a real outside peer: certificates made and messages
// signed, verified, encrypted and decrypted by the openssl command line tool.
#include "support/TestTime.h"
#include "CompanionFixture.h"

#include "core/ServiceHook.h"
#include "transport/SmimeVerify.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>

namespace {

// Adds a small certificate authority and its users to the mail servers and accounts of the base
// fixture. The PKI is made anew for each test in a temporary folder, and its certificates last two
// days, so no key or expiry date is stored with the tests.
class Smime : public Companion
{
protected:
    void SetUp() override
    {
        // Runs first because srv, read further down, comes from the base fixture.
        Companion::SetUp();
        ASSERT_TRUE(pki.isValid());
        // A CA and two users, made by openssl alone.
        ssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-subj",
             "/CN=Tolvar Test CA", "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"});
        // The CA files must exist by now, since signing a user reads ca.pem and ca.key.
        user("anna", "anna@tolvar.test", true);
        user("bob", "bob@tolvar.test", true);
        user("eve", "eve@tolvar.test", false); // self-signed: nobody trusts her
        // Anna alone gets a PKCS#12 file with her private key. She is the sender in these tests,
        // and "geheim" is the password the import has to be given.
        ssl({"pkcs12", "-export", "-in", "anna.pem", "-inkey", "anna.key", "-out", "anna.p12", "-passout", "pass:geheim"});
        // Trusted besides the system store: this CA and, for TLS to the test servers, theirs.
        QFile both(file("trusted.pem"));
        ASSERT_TRUE(both.open(QIODevice::WriteOnly));
        both.write(ServerTest::fileBytes(file("ca.pem")));
        // Without test servers srv is null. The tests that need no server still run then, with
        // this CA as the one extra trusted certificate.
        if (srv)
            both.write(ServerTest::fileBytes(srv->caFile));
        // Closing flushes the certificates to disk before the path is handed to the TLS code.
        both.close();
        Platform::NetStream::setExtraCaFile(file("trusted.pem"));
    }

    // The same folder is openssl's working directory, so file("bob.pem") and a bare "bob.pem" in
    // an argument list mean the same file.
    QString file(const char *name) const { return pki.filePath(QString::fromLatin1(name)); }

    // Runs openssl in the PKI folder; its exit code.
    int ssl(const QStringList &args, const QByteArray &input = QByteArray(), QByteArray *output = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(pki.path());
        p.start(QStringLiteral("openssl"), args);
        p.write(input);
        // Signals end of input. Commands that read the message from standard input would otherwise
        // wait for more until the time limit.
        p.closeWriteChannel();
        EXPECT_TRUE(finishProcess(p, {}, 60000));
        if (output)
            *output = p.readAllStandardOutput();
        // Handed back unchecked, since some tests expect openssl to fail.
        return p.exitCode();
    }
    // A braced list of plain literals as the single argument picks this overload, which demands
    // exit code 0. Calls that expect a failure write QStringList{...} and calls that read output
    // pass more arguments; both end in the overload above, which leaves the code to the caller.
    int ssl(std::initializer_list<const char *> args)
    {
        QStringList list;
        for (const char *a : args)
            list << QString::fromLatin1(a);
        const int code = ssl(list);
        EXPECT_EQ(code, 0) << list.join(u' ').toStdString();
        return code;
    }

    // Leaves name.key and name.pem in the PKI folder, with the address both in the subject and as
    // an alternative name. With byCa the certificate comes from the test CA, otherwise it is
    // self-signed and does not chain to it.
    void user(const char *name, const char *address, bool byCa)
    {
        const QString n = QString::fromLatin1(name);
        QFile ext(pki.filePath(n + ".ext"));
        ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
        ext.write(QByteArray("subjectAltName=email:") + address
                  + "\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=emailProtection\n");
        ext.close();
        const QByteArray subj = QByteArray("/CN=") + name + "/emailAddress=" + address;
        if (byCa) {
            // Two steps: a request with a new key, then the CA's signature on it. The extensions
            // are passed with -extfile in the second step, as x509 -req takes none from the
            // request by default.
            ssl(QStringList{"req", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out", n + ".csr", "-subj",
                            QString::fromLatin1(subj)});
            ssl(QStringList{"x509", "-req", "-in", n + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                            "-out", n + ".pem", "-days", "2", "-extfile", n + ".ext"});
        } else {
            ssl(QStringList{"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out", n + ".pem",
                            "-subj", QString::fromLatin1(subj), "-days", "2", "-addext",
                            QStringLiteral("subjectAltName=email:") + QString::fromLatin1(address)});
        }
    }

    // Sends one mail the way the outbox does: the mail is put into the outbox, the connection and
    // the message are described in two XML files, and a sending thread works from these. Returns
    // the newest mail the server holds for the address, or an empty array if there is none. After
    // a second send to the same address that did not arrive, this would still be the earlier mail.
    QByteArray sendStored(const QByteArray &message, bool sign, bool encrypt, const QString &to)
    {
        // Ties the thread's work to the stored mail: the same position names the copy on disk and
        // goes into the message description.
        const qint32 position = append(NodeOutbox, message);
        auto *thread = new TSharpSMTPThread;
        thread->FMode = TSharpSMTPThread::OutboxSend;
        SharpWriteConnectionXml(thread->FConnectionFile, QStringLiteral("SourceConnect"), Konten[0], window,
                                QStringLiteral("TfmBrisel"), Konten[0].HostSMTP, Konten[0].HostSMTPPort, kReplyOutbox);
        const QString copy = pki.filePath(QStringLiteral("out%1.eml").arg(position));
        QFile f(copy);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(message);
        // The copy must be complete on disk before the thread starts, as the thread is given its
        // path and not the bytes.
        f.close();
        TSharpStoredMessage stored;
        stored.messageFile = copy;
        stored.filePos = position;
        stored.sign = sign;
        stored.encrypt = encrypt;
        SMIMEWriteStoredMessageXml(thread->FMessageFile, stored);
        // Both XML files have to be written by now, since they are the thread's input.
        thread->start();
        waitForSends();
        const auto got = TestServers::receivedMails(to);
        return got.isEmpty() ? QByteArray() : got.last().data;
    }

    QTemporaryDir pki;
};

// A failed import returns an empty address, shows one message that begins with the given text and
// leaves no certificate behind. After good imports the test looks at what the store keeps on disk.
TEST_F(Smime, CertificateStoreKeepsNoKeyInClear)
{
    // Records the messages the library would show, so that the test can count and read them
    // without a window.
    ScopedHeadlessServices services;
    EXPECT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("falsch"), QStringLiteral("Kann Zertifikat nicht importieren")),
              QString());
    ASSERT_EQ(services->callsOf(QStringLiteral("msg")).size(), 1);
    EXPECT_TRUE(services->callsOf(QStringLiteral("msg"))[0].text.startsWith(QStringLiteral("Kann Zertifikat nicht importieren")));
    EXPECT_FALSE(SMIMEIsCertificate(QStringLiteral("anna@tolvar.test")));

    EXPECT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QStringLiteral("x")),
              QStringLiteral("anna@tolvar.test"));
    EXPECT_EQ(SMIMECertImportPublic(file("bob.pem"), QStringLiteral("x")), QStringLiteral("bob@tolvar.test"));
    EXPECT_TRUE(SMIMEIsCertificate(QStringLiteral("anna@tolvar.test")));
    EXPECT_TRUE(SMIMECertVerify(QStringLiteral("anna@tolvar.test"), false));
    // Just Bob's public certificate was imported. It verifies all the same, because the check
    // needs the chain to the test CA and not a private key.
    EXPECT_TRUE(SMIMECertVerify(QStringLiteral("bob@tolvar.test"), false));
    EXPECT_FALSE(SMIMECertVerify(QStringLiteral("niemand@tolvar.test"), false));
    EXPECT_TRUE(SMIMECertRawData(QStringLiteral("anna@tolvar.test")).contains(QStringLiteral("anna@tolvar.test")));
    {
        // The dates in German local time, as openssl reads them from the file (never "Dec  1 ... GMT").
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-startdate"),
                                                  QStringLiteral("-enddate"), QStringLiteral("-in"), file("bob.pem")});
        ASSERT_TRUE(openssl.waitForFinished(scaledMs(10000))) << "openssl reading the certificate";
        QStringList dates;
        for (const QString &line : QString::fromLatin1(openssl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
            // openssl pads a one-digit day with a second space, as in "Dec  1", and simplified()
            // reduces that to the single space the format expects. The C locale reads the English
            // month names whatever the system language is.
            QDateTime t = QLocale::c().toDateTime(line.section(u'=', 1).simplified(), QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
            // The format treats GMT as literal text, so the parsed time counts as local until this
            // line. Setting the zone keeps the clock reading, and toLocalTime below then converts
            // it: 10:00 GMT becomes 11:00 in German winter time.
            t.setTimeSpec(Qt::UTC);
            ASSERT_TRUE(t.isValid()) << line.toStdString();
            dates << t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        ASSERT_EQ(dates.size(), 2);
        const QString shown = SMIMECertRawData(QStringLiteral("bob@tolvar.test"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Gültig von: ") + dates[0])) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Gültig bis: ") + dates[1])) << shown.toStdString();
    }

    // The key file is owner-only, protected by the program's secret (not the import password), and no
    // key lies anywhere in clear.
    const QString kept = root + QStringLiteral("Certificates/own/anna@tolvar.test.p12");
    ASSERT_TRUE(QFile::exists(kept)) << kept.toStdString();
    // In Qt's permission flags the last two hex digits are the group's and everybody else's
    // rights, 7 being read, write and execute together. The mask 0x0077 therefore finds any right
    // given to someone other than the owner.
    EXPECT_EQ(QFile::permissions(kept) & 0x0077, 0);
    // Opening the kept file with the import password must fail, which shows that it was packed
    // again under another one.
    EXPECT_NE(ssl(QStringList{"pkcs12", "-in", kept, "-passin", "pass:geheim", "-nodes"}), 0);
    // Walks the whole store with its subfolders. "PRIVATE KEY" is part of the PEM header of a key,
    // so a key stored as PEM text would show in any file.
    QDirIterator it(root + QStringLiteral("Certificates"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(ServerTest::fileBytes(it.next()).contains("PRIVATE KEY")) << it.filePath().toStdString();
}

// Sends the same text once signed and once encrypted, and has openssl, which shares no code or
// store with the program, verify the one and decrypt the other.
TEST_F(Smime, SignedAndEncryptedMailInteroperatesWithOpenssl)
{
    SERVERS_OR_SKIP();
    ASSERT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    ASSERT_EQ(SMIMECertImportPublic(file("bob.pem"), QString()), QStringLiteral("bob@tolvar.test"));
    // A new address for each run keeps mails from earlier runs out of what sendStored fetches.
    const QString to = TestServers::uniqueRecipient(QStringLiteral("smime"));
    // The outside address stands for Bob: his certificate is filed under it.
    ASSERT_TRUE(QFile::copy(root + QStringLiteral("Certificates/public/bob@tolvar.test.pem"),
                            root + QStringLiteral("Certificates/public/") + to.toLower() + QStringLiteral(".pem")));
    const QByteArray message = "From: Anna <anna@tolvar.test>\r\nTo: " + to.toUtf8()
                               + "\r\nSubject: signiert\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nVertraulicher Text\r\n";

    const QByteArray signedMail = sendStored(message, true, false, to);
    ASSERT_FALSE(signedMail.isEmpty()) << errors.join(u'|').toStdString();
    QFile s(file("signed.eml"));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(signedMail);
    s.close();
    QByteArray content;
    // Verification is given the test CA as its trust anchor, so exit code 0 means both an intact
    // signature and a chain to that CA.
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "signed.eml", "-CAfile", "ca.pem"}, {}, &content), 0) << signedMail.constData();
    EXPECT_TRUE(content.contains("Vertraulicher Text"));
    // Our own check agrees, and one changed byte breaks both.
    EXPECT_TRUE(SMIMEVerifyMessage(signedMail, QStringLiteral("Anna <anna@tolvar.test>")).valid());
    QByteArray tampered = signedMail;
    tampered.replace("Vertraulicher", "Vertraulichet");
    // Makes sure the replacement found its word. If the body had been sent as base64, nothing
    // would have changed and the failures expected below would prove nothing.
    ASSERT_NE(tampered, signedMail);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
    s.write(tampered);
    s.close();
    EXPECT_NE(ssl(QStringList{"cms", "-verify", "-in", "signed.eml", "-CAfile", "ca.pem"}), 0);
    // Checks intact rather than valid(), because valid() also turns false for a wrong address or
    // an untrusted signer.
    EXPECT_FALSE(SMIMEVerifyMessage(tampered, QStringLiteral("anna@tolvar.test")).intact);

    // This is the second mail to the same address. Had it not gone out, sendStored would return
    // the signed one, and the search for the clear text below would catch that.
    const QByteArray encrypted = sendStored(message, false, true, to);
    ASSERT_FALSE(encrypted.isEmpty()) << errors.join(u'|').toStdString();
    EXPECT_FALSE(encrypted.contains("Vertraulicher Text"));
    QFile e(file("enc.eml"));
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.write(encrypted);
    e.close();
    QByteArray plain;
    // Bob's private key was never imported into the program, so this reads the mail as an outside
    // recipient would.
    EXPECT_EQ(ssl({"cms", "-decrypt", "-in", "enc.eml", "-recip", "bob.pem", "-inkey", "bob.key"}, {}, &plain), 0);
    EXPECT_TRUE(plain.contains("Vertraulicher Text")) << plain.constData();
}

// A CMS message lists its recipients by certificate serial number, so one copy shared by everybody
// would give the Bcc recipients away. The test looks for this in the encrypted structure, in the
// envelope and in the raw text.
TEST_F(Smime, EncryptedMailNamesNoBccRecipient)
{
    SERVERS_OR_SKIP();
    user("carol", "carol@tolvar.test", true);
    user("dave", "dave@tolvar.test", true);
    ASSERT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    // Outside addresses of the test server stand for Bob (To), Eve (Cc), Carol and Dave (Bcc): their
    // certificates are filed under them.
    struct Party
    {
        const char *name;
        QString address;
        // In hexadecimal with "0x" in front, the form in which it is searched for in openssl's
        // printout.
        QByteArray serial;
    };
    QList<Party> parties;
    // The order fixes the numbers used below: 0 Bob, 1 Eve, 2 Carol, 3 Dave, 4 Anna. Anna is the
    // sender and gets no outside address.
    for (const char *name : {"bob", "eve", "carol", "dave", "anna"}) {
        const QString n = QString::fromLatin1(name);
        const QString address = n == u"anna" ? QString() : TestServers::uniqueRecipient(QStringLiteral("smime") + n);
        QByteArray serial;
        ASSERT_EQ(ssl(QStringList{"x509", "-in", n + ".pem", "-noout", "-serial"}, {}, &serial), 0);
        // openssl prints "serial=4F2A", for example. Cutting the 7 characters of "serial=" and
        // adding the prefix gives "0x4F2A".
        parties.append({name, address, "0x" + serial.trimmed().mid(7)});
        if (!address.isEmpty()) {
            ASSERT_TRUE(QFile::copy(file(name) + QStringLiteral(".pem"),
                                    root + QStringLiteral("Certificates/public/") + address.toLower() + QStringLiteral(".pem")));
        }
    }
    const QByteArray message = "From: Anna <anna@tolvar.test>\r\nTo: Bob <" + parties[0].address.toUtf8() + ">\r\nCc: "
                               + parties[1].address.toUtf8() + "\r\nBcc: " + parties[2].address.toUtf8() + ", "
                               + parties[3].address.toUtf8() + ", " + parties[0].address.toUtf8() // Bob twice: one copy
                               + "\r\nSubject: Geheim\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr Euch\r\n";
    // The returned mail is not needed, as the copies are fetched one by one below.
    sendStored(message, true, true, parties[0].address);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();

    // Who each copy went to, and whose certificates it names: To and Cc share one, each Bcc has its own;
    // the sender can read every copy.
    const struct
    {
        // Index of the party whose mailbox is read for this copy. Eve has no entry of her own,
        // since she shares Bob's copy and shows up in its envelope.
        int party;
        QStringList envelope;
        QList<int> named;
    } copies[] = {
        {0, {parties[0].address, parties[1].address}, {0, 1, 4}},
        {2, {parties[2].address}, {2, 4}},
        {3, {parties[3].address}, {3, 4}},
    };
    for (const auto &copy : copies) {
        const Party &p = parties[copy.party];
        SCOPED_TRACE(p.name);
        const QList<TestServers::SentMail> got = TestServers::receivedMails(p.address);
        // Exactly one, also for Bob, who stands in both To and Bcc.
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].rcptTos.join(u',').toLower().toStdString(), copy.envelope.join(u',').toLower().toStdString());
        QFile f(file("copy.eml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(got[0].data);
        f.close();
        QByteArray printed;
        // Prints the outer structure without decrypting. The signature lies inside the encryption,
        // so Anna's serial can appear here just because she is a recipient too.
        ASSERT_EQ(ssl(QStringList{"cms", "-cmsout", "-print", "-in", "copy.eml"}, {}, &printed), 0);
        // Compares in both directions: a serial that is missing fails as well as one that should
        // not be there.
        for (int i = 0; i < parties.size(); ++i)
            EXPECT_EQ(printed.contains(parties[i].serial), copy.named.contains(i)) << parties[i].name;
        // The indices of Carol and Dave. Their addresses must not appear in the raw text of a copy
        // that went to someone else, headers included.
        for (int bcc : {2, 3}) {
            if (bcc != copy.party) {
                EXPECT_FALSE(got[0].data.contains(parties[bcc].address.toUtf8())) << parties[bcc].name;
            }
        }
        QByteArray plain;
        const QString n = QString::fromLatin1(p.name);
        ASSERT_EQ(ssl(QStringList{"cms", "-decrypt", "-in", "copy.eml", "-recip", n + ".pem", "-inkey", n + ".key"}, {}, &plain), 0);
        // The decrypted content is itself a signed message, which shows that the mail was signed
        // first and then encrypted.
        EXPECT_TRUE(plain.contains("application/pkcs7-signature")) << plain.constData();
    }
}

// One Bcc copy of an encrypted mail refused by the server: the others still go; the person learns who
// got it and who did not; "gesendete Mails" holds a copy that says so, the outbox keeps the mail; sent
// again, it goes only to the one who did not get it.
TEST_F(Smime, RefusedBccCopyIsToldFiledAndSentAgainAlone)
{
    SERVERS_OR_SKIP();
    user("carol", "carol@tolvar.test", true);
    user("dave", "dave@tolvar.test", true);
    // The refused address gets a valid certificate too, so that its copy fails at the server and
    // not earlier for want of a key.
    user("zoe", srv->refusedRecipient.toUtf8().constData(), true);
    ASSERT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    const QString bob = TestServers::uniqueRecipient(QStringLiteral("teilbob"));
    const QString carol = TestServers::uniqueRecipient(QStringLiteral("teilcarol"));
    const QString dave = TestServers::uniqueRecipient(QStringLiteral("teildave"));
    const QString refused = srv->refusedRecipient;
    for (const auto &[name, address] : {std::pair{"bob", bob}, {"carol", carol}, {"dave", dave}, {"zoe", refused}})
        ASSERT_TRUE(QFile::copy(file(name) + QStringLiteral(".pem"),
                                root + QStringLiteral("Certificates/public/") + address.toLower() + QStringLiteral(".pem")));
    // The refused address stands between two good ones, so Dave's copy shows that sending goes on
    // after a refusal.
    const QByteArray message = "From: Anna <anna@tolvar.test>\r\nTo: Bob <" + bob.toUtf8() + ">\r\nBcc: " + carol.toUtf8()
                               + ", " + refused.toUtf8() + ", " + dave.toUtf8()
                               + "\r\nSubject: Teilweise\r\nMessage-ID: <teilweise@tolvar.test>\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\n\r\nNur f\xc3\xbcr Euch\r\n";
    sendStored(message, false, true, bob);

    // What went out, read by openssl: every copy but the refused one, each readable by its recipient.
    for (const auto &[name, address] : {std::pair{"bob", bob}, {"carol", carol}, {"dave", dave}}) {
        SCOPED_TRACE(name);
        const QList<TestServers::SentMail> got = TestServers::receivedMails(address);
        ASSERT_EQ(got.size(), 1);
        QFile f(file("copy.eml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(got[0].data);
        f.close();
        QByteArray plain;
        const QString n = QString::fromLatin1(name);
        ASSERT_EQ(ssl(QStringList{"cms", "-decrypt", "-in", "copy.eml", "-recip", n + ".pem", "-inkey", n + ".key"}, {}, &plain), 0);
        EXPECT_TRUE(plain.contains("Nur f\xc3\xbcr Euch")) << plain.constData();
    }
    EXPECT_TRUE(TestServers::receivedMails(refused).isEmpty());

    // The person is told who got it and who did not.
    ASSERT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
    const QString told = errors[0];
    EXPECT_TRUE(told.contains(QStringLiteral("nicht an alle Empfänger"))) << told.toStdString();
    // The message has a heading in its first line, the recipients reached in the second and those
    // missed in the third. Splitting it lets each address be checked for the right line and
    // against the wrong one.
    const QString gotLine = told.section(u'\n', 1, 1), missedLine = told.section(u'\n', 2, 2);
    for (const QString &address : {bob, carol, dave}) {
        EXPECT_TRUE(gotLine.contains(address, Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_FALSE(missedLine.contains(address, Qt::CaseInsensitive)) << told.toStdString();
    }
    EXPECT_TRUE(missedLine.contains(refused, Qt::CaseInsensitive)) << told.toStdString();
    EXPECT_FALSE(gotLine.contains(refused, Qt::CaseInsensitive)) << told.toStdString();

    // "gesendete Mails" holds a copy that says so; the outbox keeps the mail.
    auto sentCopies = records(NodeSent);
    ASSERT_EQ(sentCopies.size(), 1u);
    const QByteArray filed = sentCopies[0].text;
    // Neither header name contains the other, because "NOT-" comes right after the common prefix.
    // The two searches therefore cannot hit the wrong header.
    const qsizetype notAt = filed.indexOf("X-TOLVAR-NOT-DELIVERED-TO:");
    ASSERT_GE(notAt, 0) << filed.constData();
    EXPECT_TRUE(filed.mid(notAt, filed.indexOf("\r\n", notAt) - notAt).contains(refused.toUtf8())) << filed.constData();
    const qsizetype gotAt = filed.indexOf("X-TOLVAR-DELIVERED-TO:");
    ASSERT_GE(gotAt, 0) << filed.constData();
    // The slice runs from the one header to the other, so this relies on the delivered header
    // standing first.
    EXPECT_TRUE(filed.mid(gotAt, notAt - gotAt).contains(dave.toLower().toUtf8())) << filed.constData();
    EXPECT_TRUE(filed.contains("Subject: Teilweise"));
    ASSERT_EQ(records(NodeOutbox).size(), 1u);
    // The mail still waits in the outbox without a deletion mark, because one recipient is
    // outstanding.
    EXPECT_EQ(records(NodeOutbox).at(0).deleted, 0);

    // Sent again: only the refused recipient is tried; nobody gets it twice, and no second copy is filed.
    errors.clear();
    // The same bytes with the same Message-ID are sent again. Counts that stay at 1 for the others
    // show that the earlier delivery was remembered.
    sendStored(message, false, true, bob);
    for (const QString &address : {bob, carol, dave})
        EXPECT_EQ(TestServers::receivedMails(address).size(), 1) << address.toStdString();
    // The list was cleared before, so this one message belongs to the second attempt, which the
    // server refuses again.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].section(u'\n', 2, 2).contains(refused, Qt::CaseInsensitive)) << errors[0].toStdString();
    EXPECT_EQ(records(NodeSent).size(), 1u);
}

// Mail servers on the way may re-encode 8-bit text or break long lines, and either would spoil a
// signature. The parts must therefore be encoded to 7 bits before they are signed.
TEST_F(Smime, SignedMailIsSevenBitAndVerifiesWithOpenssl)
{
    SERVERS_OR_SKIP();
    ASSERT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    const QString to = TestServers::uniqueRecipient(QStringLiteral("smime7bit"));
    // 8-bit UTF-8 text in both parts, as the editor writes it; one line longer than mail allows.
    const QByteArray longLine = QByteArray(1200, 'x');
    const QByteArray message = "From: Anna <anna@tolvar.test>\r\nTo: " + to.toUtf8()
                               + "\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\nContent-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
                                 "--b1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                                 "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln\r\n" + longLine + "\r\n"
                                 "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                                 "<p>Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln</p>\r\n--b1--\r\n";
    const QByteArray signedMail = sendStored(message, true, false, to);
    ASSERT_FALSE(signedMail.isEmpty()) << errors.join(u'|').toStdString();
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // the comparison.
    for (char c : signedMail)
        ASSERT_LT(uchar(c), 0x80) << "an 8-bit byte in the signed mail";
    QFile s(file("signed7.eml"));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write(signedMail);
    s.close();
    QByteArray content;
    EXPECT_EQ(ssl({"cms", "-verify", "-in", "signed7.eml", "-CAfile", "ca.pem"}, {}, &content), 0) << signedMail.constData();

    // Every signed part says how it is encoded, and the text reads as written.
    const QString script = QStringLiteral(R"(
import sys, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.default)
signed = m.get_payload()[0]
for part in signed.walk():
    if not part.is_multipart():
        text = part.get_content()
        print(part.get_content_type(), part["content-transfer-encoding"] in ("quoted-printable", "base64"),
              text.count("Grüße aus Köln"), max(len(l) for l in text.splitlines()))
)");
    QProcess py;
    // Python's mail parser serves as a second outside reader. It takes the first part of the
    // signed message, the second being the signature, and prints a line for each text part in it.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    py.write(signedMail);
    py.closeWriteChannel();
    ASSERT_TRUE(finishProcess(py, {}, 10000));
    // Each line gives the type, whether the encoding is a 7-bit one, how often the greeting occurs
    // and the longest decoded line. 1200 is the long line, whole again after decoding; 21 is
    // "<p>Grüße aus Köln</p>", with 3 + 14 + 4 characters.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()),
              QStringLiteral("text/plain True 1 1200\ntext/html True 1 21\n"))
        << py.readAllStandardError().constData();
}

// The opposite direction: openssl signs and encrypts, the program verifies and decrypts. No mail
// server takes part, so this runs without one.
TEST_F(Smime, MessagesMadeByOpensslAreCheckedHere)
{
    // Brings in Anna's private key, which decryption at the end needs.
    ASSERT_EQ(SMIMEImportCertificate(file("anna.p12"), QStringLiteral("geheim"), QString()), QStringLiteral("anna@tolvar.test"));
    const QByteArray body = "Content-Type: text/plain\r\n\r\nVon draussen\r\n";
    QByteArray signedByAnna, signedByEve, encrypted;
    // Without -nodetach the text stays readable beside the signature, which lets the test change
    // it further down. -crlfeol gives the line ends that mail uses.
    ASSERT_EQ(ssl({"cms", "-sign", "-signer", "anna.pem", "-inkey", "anna.key", "-crlfeol"}, body, &signedByAnna), 0);
    ASSERT_EQ(ssl({"cms", "-sign", "-signer", "eve.pem", "-inkey", "eve.key", "-crlfeol"}, body, &signedByEve), 0);
    ASSERT_EQ(ssl({"cms", "-encrypt", "-aes256", "anna.pem"}, body, &encrypted), 0);

    const TSmimeCheck good = SMIMEVerifyMessage(signedByAnna, QStringLiteral("anna@tolvar.test"));
    EXPECT_TRUE(good.valid()) << good.error.toStdString();
    EXPECT_EQ(good.signerAddress, QStringLiteral("anna@tolvar.test"));
    EXPECT_TRUE(good.content.contains("Von draussen"));

    // A sound signature by a trusted signer is not enough: valid() also needs the signer's address
    // to be the sender's.
    const TSmimeCheck otherAddress = SMIMEVerifyMessage(signedByAnna, QStringLiteral("chef@tolvar.test"));
    EXPECT_TRUE(otherAddress.intact);
    EXPECT_FALSE(otherAddress.addressMatches);
    EXPECT_FALSE(otherAddress.valid());

    // The From text is parsed as a header: a comment or a second bracket naming anna is no address of hers.
    for (const char *from : {"mallory@evil.example (<anna@tolvar.test>)", "Mallory <mallory@evil.example> <anna@tolvar.test>",
                             "\"anna@tolvar.test\" <mallory@evil.example>", "anna@tolvar.test, mallory@evil.example"})
        EXPECT_FALSE(SMIMEVerifyMessage(signedByAnna, QString::fromUtf8(from)).addressMatches) << from;
    // Here the brackets are inside a quoted name and so are no comment, and the address is
    // compared without regard to case.
    EXPECT_TRUE(SMIMEVerifyMessage(signedByAnna, QStringLiteral("\"Anna (Büro)\" <Anna@Tolvar.test>")).addressMatches);

    // Eve's signature fits her text and address, but her self-signed certificate does not lead to
    // the trusted CA, so trust alone is what fails.
    const TSmimeCheck untrusted = SMIMEVerifyMessage(signedByEve, QStringLiteral("eve@tolvar.test"));
    EXPECT_TRUE(untrusted.intact);
    EXPECT_FALSE(untrusted.trusted);
    EXPECT_FALSE(untrusted.valid());

    QByteArray tampered = signedByAnna;
    // Both texts have 12 characters, so the structure and lengths of the mail stay the same and
    // just the signed content differs.
    tampered.replace("Von draussen", "Von drinnen!");
    EXPECT_FALSE(SMIMEVerifyMessage(tampered, QStringLiteral("anna@tolvar.test")).intact);
    EXPECT_FALSE(SMIMEVerifyMessage("From: x\r\n\r\nnicht signiert\r\n", QString()).isSigned);

    QFile p7m(file("smime.p7m"));
    ASSERT_TRUE(p7m.open(QIODevice::WriteOnly));
    p7m.write(encrypted);
    p7m.close();
    // Takes a file path and finds the key by itself: the imported certificate of Anna is the one
    // the message was encrypted for.
    EXPECT_TRUE(SMIMECertDecrypt(file("smime.p7m")).contains(QStringLiteral("Von draussen")));
}

} // namespace
