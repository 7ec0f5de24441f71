// Removing an attachment from a stored message and writing a folder into a text file, driven from the
// main window; the folder file, the saved attachment and the text file are read back by Python.
#include "support/TestTime.h"
#include "ActionsFixture.h"

#include "core/MessageCipher.h"
#include "core/ServiceHook.h"
#include "shell/actions/AttachDelete.h"
#include "shell/actions/DecryptedCopy.h"
#include "shell/actions/SafeNames.h"
#include "store/MailExport.h"
#include "store/MailIndex.h"
#include "transport/SharpLibrary.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <ctime>

using namespace actions_test;

namespace {

// Drives two window actions on stored messages, deleting an attachment and exporting a folder to
// text, and checks what they leave on disk. The dialogs are answered by the fixture: a test sets
// answer, answerFor or savePath before it triggers an action and then reads the recorded
// questions. Messages go into a folder first, then the folder is opened and rows are picked by
// their file position. Further tests cover the file names derived from mail text and the export of
// S/MIME and password-encrypted messages.
const QByteArray kWithAttachments =
    "From: Anna <anna@tolvar.test>\r\nTo: ich@example.org\r\nSubject: Unterlagen\r\n"
    "Message-ID: <unterlagen@tolvar.test>\r\nDate: Mon, 14 Dec 2026 11:00:00 +0100\r\nX-Marke: bleibt\r\n"
    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
    "--XX\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHallo Welt\r\n"
    "--XX\r\nContent-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\nInhalt A\r\n"
    "--XX\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"b.bin\"\r\n\r\nAAECAwQ=\r\n"
    "--XX--\r\n";

// Writes bytes to a file of the dir and gives its path.
QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // The name may contain a subfolder, which must exist already, since QFile creates no
    // directories. An existing file is overwritten. The file is closed when f goes out of scope,
    // so its bytes are written by the time the caller uses the path.
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
}

// Runs openssl in the folder with that input; its standard output (empty on failure).
QByteArray openssl(const QTemporaryDir &dir, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("openssl"), args);
    p.write(input);
    // Closing the channel gives openssl the end of its input; a command that reads standard input
    // would otherwise wait until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(scaledMs(60000)) || p.exitCode() != 0) {
        // Recorded as a non-fatal failure because the function returns a value: the caller goes on
        // with empty output.
        ADD_FAILURE() << "openssl " << args.join(u' ').toStdString() << ": " << p.readAllStandardError().constData();
        return {};
    }
    return p.readAllStandardOutput();
}

class AttachTextWindow : public ActionsWindow
{
protected:
    // Found by object name among the window's children; null when the window has none of that
    // name.
    TAttachDelete *attachDelete() { return w->findChild<TAttachDelete *>(QStringLiteral("AttachDelete")); }
    // Each test gets a fresh fixture and so its own empty directory, which is removed with it.
    QTemporaryDir dir;
};

TEST_F(AttachTextWindow, DeletedAttachmentLeavesACopyWithEverythingElse)
{
    // Stored with the attachment bit set, so that the check of the copy's status further down can
    // see it cleared.
    const qint32 old = AddMailToOrdner(OrdnerDataOf(NodeInbox), kWithAttachments, QStringLiteral("K"), 0, nullptr, 1 | msAttachments);
    w->treePane()->OrdnerChange(NodeInbox);

    // Nothing marked: only the hint.
    selectPositions({old});
    action("cAttachDelete")->trigger();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Sie müssen zuerst den zu löschenden Anhang markieren."));

    // "Nein" to the warning changes nothing.
    answer = mrNo;
    // Called directly with the attachment's name, which skips marking it in the preview.
    attachDelete()->DeleteAttach({QStringLiteral("a.txt")});
    EXPECT_EQ(liveTexts(NodeInbox).size(), 4u);
    EXPECT_TRUE(liveTexts(NodeInbox).contains(kWithAttachments));

    // Yes, saved first into the chosen folder where a.txt exists already.
    const QString saveDir = dir.filePath(QStringLiteral("anh"));
    // The folder already holds an a.txt, so saving has to find a free name and must leave the
    // older file alone.
    QDir().mkpath(saveDir);
    writeTemp(dir, QStringLiteral("anh/a.txt"), "alt");
    questions.clear();
    // The folder dialog needs a path and mrOk, every other question gets "Ja". The lambda refers
    // to saveDir, so it is replaced before the refusal part asks again.
    answerFor = [&](const DialogQuestion &q) {
        return q.kind == DialogQuestion::Kind::Folder ? DialogAnswer{mrOk, false, saveDir} : DialogAnswer{mrYes, false, {}};
    };
    selectPositions({old});
    attachDelete()->DeleteAttach({QStringLiteral("a.txt")});
    // At least the warning, the offer to save and the choice of folder.
    ASSERT_GE(questions.size(), 3u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Anhang löschen"));
    EXPECT_EQ(questions[0].instruction, QStringLiteral("Der markierte Anhang wird gelöscht."));
    EXPECT_EQ(questions[1].text, QStringLiteral("Wollen Sie den Anhang vor dem Löschen speichern?"));
    // The chosen folder is remembered in the global state.
    EXPECT_EQ(States.AttachDir, saveDir);

    // The old record is marked deleted, the count stays, the copy lacks a.txt only.
    int deleted = 0, copyStatus = -1;
    QByteArray copy;
    // The old record is recognised by its full text, whatever its mark; the copy is the live
    // record that differs from it but still carries the subject.
    for (const FolderFileRecord &r : records(NodeInbox)) {
        if (r.text == kWithAttachments)
            deleted = r.deleted;
        else if (r.deleted == 0 && r.text.contains("Unterlagen"))
            copy = r.text, copyStatus = r.status;
    }
    // copyStatus starts at -1, which has all bits set, so this fails too when no copy was found.
    EXPECT_EQ(copyStatus & msAttachments, 0);
    EXPECT_NE(deleted, 0);
    // One record was marked deleted and one added, so the live ones are still four: this message
    // and three others.
    EXPECT_EQ(liveTexts(NodeInbox).size(), 4u);
    ASSERT_FALSE(copy.isEmpty());
    // Python's own mail parser judges the copy, so a broken boundary or a lost header shows up
    // here. Text parts are printed as text, others as hex, each behind its file name; the body has
    // none and appears as "None=".
    const QString parsed = ShellTestEnv::python(QStringLiteral(R"(
import sys, email
m = email.message_from_bytes(open(sys.argv[1], 'rb').read())
parts = [p for p in m.walk() if not p.is_multipart()]
print('|'.join([m['Subject'], m['Message-ID'], m['From'], m['X-Marke'], m['Date'], str(len(parts))]
               + [str(p.get_filename()) + '=' + (p.get_payload(decode=True).decode().strip() if p.get_content_maintype() == 'text'
                                                  else p.get_payload(decode=True).hex()) for p in parts]))
)"),
                                                writeTemp(dir, QStringLiteral("copy.eml"), copy));
    // Two parts are left of three: the body and b.bin with its five bytes unchanged. The headers,
    // X-Marke and the Message-ID among them, must survive as well.
    EXPECT_EQ(parsed, QStringLiteral("Unterlagen|<unterlagen@tolvar.test>|Anna <anna@tolvar.test>|bleibt|"
                                     "Mon, 14 Dec 2026 11:00:00 +0100|2|None=Hallo Welt|b.bin=0001020304"));
    // The removed attachment went beside the older file under a new name.
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import os,sys; print(sorted(os.listdir(sys.argv[1])), open(os.path.join(sys.argv[1],'a(1).txt')).read().strip() if os.path.exists(os.path.join(sys.argv[1],'a(1).txt')) else '')"), saveDir),
              QStringLiteral("['a(1).txt', 'a.txt'] Inhalt A"));
    // The list shows the copy.
    const int row = list()->currentRow();
    ASSERT_GE(row, 0);
    const TMIdx *shown = MailList->model().entryAt(row);
    ASSERT_TRUE(shown);
    // The copy is written behind the old record, so its position in the folder file is greater.
    EXPECT_GT(shown->Position, old);
    EXPECT_EQ(shown->textString(TMIdx::Subject), QStringLiteral("Unterlagen"));
    // The position identifies the copy for the next selection, because selectPositions takes file
    // positions and not rows.
    const qint32 copyPosition = shown->Position;

    // A name the message does not hold: the refusal, nothing changes.
    questions.clear();
    // Yes to the warning, No to saving first.
    answerFor = [](const DialogQuestion &q) {
        // The offer to save starts with "Wollen Sie" and is declined; the warning gets "Ja", so
        // the run gets as far as the deletion itself.
        return DialogAnswer{q.text.startsWith(QStringLiteral("Wollen Sie")) ? mrNo : mrYes, false, {}};
    };
    const QList<QByteArray> before = liveTexts(NodeInbox);
    selectPositions({copyPosition});
    attachDelete()->DeleteAttach({QStringLiteral("fehlt.pdf")});
    ASSERT_FALSE(questions.empty());
    // The refusal is the last dialog; the comparison after it shows that not a single record was
    // touched.
    EXPECT_EQ(questions.back().text, QStringLiteral("Kann Anhang nicht löschen."));
    EXPECT_EQ(liveTexts(NodeInbox), before);
}

TEST(SafeAttachmentNames, StayInsideTheChosenFolder)
{
    // Both kinds of slash cut the name to its last part, leading dots and dashes go, and ".."
    // inside a name becomes "_". When nothing is left, as with "..", the name is "Anhang"; an
    // ordinary name comes back unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("..\\boot.ini"), QStringLiteral("boot.ini")},
        {QStringLiteral(".profile"), QStringLiteral("profile")},
        {QStringLiteral("-rf"), QStringLiteral("rf")},
        {QStringLiteral("a..b.txt"), QStringLiteral("a_b.txt")},
        {QStringLiteral(".."), QStringLiteral("Anhang")},
        {QStringLiteral("Brief.pdf"), QStringLiteral("Brief.pdf")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(SafeAttachmentFileName(in), out) << in.toStdString();
    // The limit counts bytes, not characters: "ä" takes two in UTF-8, so this name would need 300
    // * 2 + 4 = 604 bytes. 255 is the usual limit for a file name on Linux file systems.
    EXPECT_LE(SafeAttachmentFileName(QString(300, QChar(0xe4)) + QStringLiteral(".pdf")).toUtf8().size(), 255);
    // The extension survives the cut; the characters are taken from the part before it.
    EXPECT_TRUE(SafeAttachmentFileName(QString(300, QChar(0xe4)) + QStringLiteral(".pdf")).endsWith(QStringLiteral(".pdf")));
    // A name of 400,000 characters from a mail, and one behind 200,000 dots: cut in one step.
    const QString huge = SafeAttachmentFileName(QString(400000, QChar(0xe4)) + QStringLiteral(".pdf"));
    // 125 * 2 + 4 = 254 bytes; one more "ä" would make 256 and pass the limit.
    EXPECT_EQ(huge, QString(125, QChar(0xe4)) + QStringLiteral(".pdf"));
    EXPECT_EQ(SafeAttachmentFileName(QString(200000, u'.') + QStringLiteral("Brief.pdf")), QStringLiteral("Brief.pdf"));
    const QString subject = MailExport::SafeBaseName(QString(400000, QChar(0xe4)), 4);
    // 250 bytes leave room for a four-byte extension within 255; 126 characters would take 252 and
    // with the extension 256.
    EXPECT_EQ(subject.toUtf8().size(), 250);
    EXPECT_EQ(subject, QString(125, QChar(0xe4)));
}

TEST_F(AttachTextWindow, TextFileHoldsHeaderLinesBodyAndAttachmentNames)
{
    // Index dates are local time: the expected lines are written for UTC.
    const QByteArray oldTz = qgetenv("TZ");
    // tzset makes the C library read the changed TZ; setting the variable alone need not affect
    // conversions to local time.
    qputenv("TZ", "UTC");
    tzset();
    struct RestoreTz {
        QByteArray tz;
        // Runs on every way out, a failed ASSERT included. A null value means TZ was not set
        // before, and then it is removed again instead of being set to empty.
        ~RestoreTz() { tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", tz); tzset(); }
    } restoreTz{oldTz};
    TTreeNode *folder = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Text"));
    ASSERT_TRUE(folder);
    // Covers the two ways umlauts arrive, an encoded word in the subject and raw UTF-8 bytes in
    // the body; both have to come out as plain text.
    const QByteArray plain = "From: Bernd <bernd@tolvar.test>\r\nTo: ich@example.org\r\nCc: c@tolvar.test\r\n"
                             "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\nDate: Mon, 14 Dec 2026 09:30:00 +0000\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                             "Zeile eins\r\nZeile zw\xc3\xb6lf\r\n";
    // The text is offered as plain and as HTML, and only the plain one may appear in the export.
    // The attachment's name tries to climb out of the target folder with "../".
    const QByteArray mixed = "From: Anna <anna@tolvar.test>\r\nTo: ich@example.org\r\nSubject: Anlage\r\n"
                             "Date: Mon, 14 Dec 2026 11:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                             "--XX\r\nContent-Type: multipart/alternative; boundary=\"YY\"\r\n\r\n"
                             "--YY\r\nContent-Type: text/plain\r\n\r\nNur Text\r\n"
                             "--YY\r\nContent-Type: text/html\r\n\r\n<p>Nur HTML</p>\r\n--YY--\r\n"
                             "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"../plan.txt\"\r\n\r\nGeheimplan\r\n"
                             "--XX--\r\n";
    // Stored in the other order: the text file follows the dates.
    const qint32 second = AddMailToOrdner(OrdnerDataOf(folder), mixed, QStringLiteral("K"), 0, nullptr, 1);
    AddMailToOrdner(OrdnerDataOf(folder), plain, QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(select(folder));
    ASSERT_EQ(MailList->count(), 2);
    // One of two messages is selected on purpose, which brings up the question whether all are to
    // be exported.
    selectPositions({second});
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    // Occupies the attachment's name, so the export has to choose plan(1).txt and print that name.
    writeTemp(dir, QStringLiteral("out/plan.txt"), "vorher");
    const QString target = dir.filePath(QStringLiteral("out/export.txt"));
    savePath = target;
    answer = mrYes;
    // The "Datum" lines follow the default locale: 14.12.26 is the German short form. It is set
    // back to the C locale right after the export.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Offered in the tree's popup of the folder.
    QMenu *popup = menu("PMFolder");
    ASSERT_TRUE(popup);
    // Emitting the signal runs what is connected to the menu's opening without putting a popup on
    // the screen.
    emit popup->aboutToShow();
    ASSERT_TRUE(popup->actions().contains(action("cExportText")));
    ASSERT_TRUE(action("cExportText")->isEnabled());
    action("cExportText")->trigger();
    QLocale::setDefault(QLocale::c());
    ASSERT_GE(questions.size(), 2u);
    // The question about the unselected messages comes before the one for the file, so "Ja" here
    // exports both.
    EXPECT_EQ(questions[0].text, QStringLiteral("Sie haben nicht alle Nachrichten dieses Ordners markiert.\nWollen Sie alle Nachrichten exportieren?"));
    EXPECT_EQ(questions[1].kind, DialogQuestion::Kind::SaveFile);
    const QString eq(70, QLatin1Char('='));
    // A block holds a rule of 70 signs, five header lines, an empty line and the body; attachment
    // names follow after another empty line. "Kopie" is printed even without a Cc. The very last
    // empty string is what split gives after the final line break.
    const QStringList expected = {
        eq, QStringLiteral("Von    : Bernd <bernd@tolvar.test>"), QStringLiteral("An     : ich@example.org"),
        QStringLiteral("Kopie  : c@tolvar.test"), QStringLiteral("Betreff: Grüße"), QStringLiteral("Datum  : 14.12.26 09:30"),
        QString(), QStringLiteral("Zeile eins"), QStringLiteral("Zeile zwölf"), QString(), QString(), QString(),
        eq, QStringLiteral("Von    : Anna <anna@tolvar.test>"), QStringLiteral("An     : ich@example.org"),
        QStringLiteral("Kopie  : "), QStringLiteral("Betreff: Anlage"), QStringLiteral("Datum  : 14.12.26 11:00"),
        QString(), QStringLiteral("Nur Text"), QString(), QStringLiteral("plan(1).txt"), QString(), QString(), QString()};
    // JSON carries the empty lines and the umlauts through standard output unharmed. Python's text
    // mode turns CRLF into LF on reading, so the kind of line ending is not tested here.
    const QString read = ShellTestEnv::python(QStringLiteral("import sys, json; print(json.dumps(open(sys.argv[1], encoding='utf-8').read().split('\\n')))"), target);
    QStringList lines;
    for (const QJsonValue &v : QJsonDocument::fromJson(read.toUtf8()).array())
        lines << v.toString();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1]).read().strip())"), dir.filePath(QStringLiteral("out/plan(1).txt"))),
              QStringLiteral("Geheimplan"));

    // A second run into the same file appends after "Ja"; "Nein" leaves it alone.
    questions.clear();
    // "Nein" now answers every question of this run, and the file keeps its two subject lines.
    answer = mrNo;
    selectPositions({second});
    action("cExportText")->trigger();
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1], encoding='utf-8').read().count('Betreff:'))"), target),
              QStringLiteral("2"));
    // With "Ja" all messages are exported again and appended: two subject lines there already and
    // two new ones make four.
    answer = mrYes;
    action("cExportText")->trigger();
    EXPECT_TRUE(std::any_of(questions.begin(), questions.end(), [&](const DialogQuestion &q) {
        return q.text == target + QStringLiteral(" existiert schon.\n\nSollen die Nachrichten angehängt werden?");
    }));
    EXPECT_EQ(ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1], encoding='utf-8').read().count('Betreff:'))"), target),
              QStringLiteral("4"));
}

} // namespace

TEST_F(AttachTextWindow, TextFileOffersToDecryptAnSmimeMessage)
{
    // A key of the user's own, made and used by openssl alone; the program gets it as its users do.
    QDir().mkpath(dir.filePath(QStringLiteral("pki")));
    // QTemporaryDir replaces the X characters of the template but does not create missing parents,
    // hence the mkpath before it.
    QTemporaryDir pki(dir.filePath(QStringLiteral("pki/XXXXXX")));
    // A self-signed certificate, valid for two days. "-nodes" leaves the key file without a
    // passphrase, so openssl does not stop to ask for one.
    openssl(pki, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ich.key"), QStringLiteral("-out"),
                  QStringLiteral("ich.pem"), QStringLiteral("-subj"), QStringLiteral("/CN=Ich/emailAddress=ich@example.org"),
                  QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-addext"),
                  QStringLiteral("subjectAltName=email:ich@example.org")});
    // Certificate and key go into one password-protected PKCS#12 file, the form the import takes.
    openssl(pki, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), QStringLiteral("ich.pem"),
                  QStringLiteral("-inkey"), QStringLiteral("ich.key"), QStringLiteral("-out"), QStringLiteral("ich.p12"),
                  QStringLiteral("-passout"), QStringLiteral("pass:geheim")});
    // The import answers with the address of the certificate; without the imported key the "Ja"
    // run below could not open the message.
    ASSERT_EQ(SMIMEImportCertificate(pki.filePath(QStringLiteral("ich.p12")), QStringLiteral("geheim"), QString()),
              QStringLiteral("ich@example.org"));
    // The encrypted content has its own Content-Type header and blank line, so what comes out
    // after decryption is a complete MIME part with its charset.
    QByteArray smime = openssl(pki, {QStringLiteral("smime"), QStringLiteral("-encrypt"), QStringLiteral("-aes256"), QStringLiteral("ich.pem")},
                               "Content-Type: text/plain; charset=utf-8\r\n\r\nStreng vertraulich\r\n");
    ASSERT_TRUE(smime.contains("application/"));
    // Two steps on purpose: changing LF to CRLF at once would turn an existing CRLF into CR CR LF.
    smime.replace("\r\n", "\n");
    smime.replace("\n", "\r\n");
    // The openssl output starts with MIME headers of its own, so it is joined straight to the
    // mail's header lines; a blank line between them would push those headers into the body.
    const QByteArray encrypted = "From: Anna <anna@tolvar.test>\r\nTo: ich@example.org\r\nSubject: Geheim\r\n"
                                 "Date: Mon, 14 Dec 2026 11:00:00 +0000\r\n" + smime;
    // Makes sure that the plain text can reach the export only through decryption.
    ASSERT_FALSE(encrypted.contains("Streng vertraulich"));
    TTreeNode *folder = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Verschluesselt"));
    ASSERT_TRUE(folder);
    AddMailToOrdner(OrdnerDataOf(folder), encrypted, QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(select(folder));
    ASSERT_EQ(MailList->count(), 1);

    const QString question = QStringLiteral("\"Geheim\"\n\nDiese Nachricht ist verschlüsselt.\nWollen Sie die Nachricht öffnen?");
    const QString readText = QStringLiteral("import sys; print(open(sys.argv[1], encoding='utf-8').read())");
    // "Ja": the body as the key opens it; "Nein": the message as it is stored, its cipher beside the file.
    for (const int reply : {int(mrYes), int(mrNo)}) {
        questions.clear();
        // Each answer writes to its own file, so the second run does not meet an existing one and
        // neither output can hide the other.
        const QString target = dir.filePath(reply == mrYes ? QStringLiteral("offen.txt") : QStringLiteral("zu.txt"));
        answerFor = [&](const DialogQuestion &q) {
            // Only the decryption question gets the reply under test. The others are answered with
            // "Ja", and the target goes along for the file dialog.
            return DialogAnswer{q.text == question ? reply : int(mrYes), false, target};
        };
        selectPositions({MailList->item(0)->Position});
        action("cExportText")->trigger();
        EXPECT_TRUE(asked(question)) << reply;
        const QString text = ShellTestEnv::python(readText, target);
        EXPECT_TRUE(text.contains(QStringLiteral("Betreff: Geheim"))) << text.toStdString();
        // The two checks mirror each other: "Ja" gives the plain text and no smime.p7m, "Nein"
        // gives the name smime.p7m and no plain text.
        EXPECT_EQ(text.contains(QStringLiteral("Streng vertraulich")), reply == mrYes) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("smime.p7m")), reply == mrNo) << text.toStdString();
    }
    // The folder keeps the encrypted message as it was.
    EXPECT_EQ(liveTexts(folder), QList<QByteArray>{encrypted});
}

TEST_F(AttachTextWindow, TextFileDecryptsAPasswordFramedBodyWhenAsked)
{
    // Has to be in place before the export, since the request for the password is answered from
    // here and not by a real dialog.
    ScopedHeadlessServices services;
    QByteArray cipher = "Treffen um acht";
    // Encrypts in place: from here on the variable holds the cipher and no longer the sentence.
    EncryptText(cipher, QStringLiteral("geheim"));
    // The cipher stands between a start and an end marker inside an ordinary text/plain body, so
    // the message is known as encrypted by the frame and not by its Content-Type.
    const QByteArray framed = "From: Anna <anna@tolvar.test>\r\nTo: ich@example.org\r\nSubject: Termin\r\n"
                              "Date: Mon, 14 Dec 2026 11:00:00 +0000\r\nContent-Type: text/plain\r\n\r\n"
                              + QByteArray(kCipherFrameStart) + "\r\n\r\n" + cipher + "\r\n\r\n" + kCipherFrameEnd + "\r\n";
    TTreeNode *folder = AddUserFolderNodeFirst(NodeAblage, QStringLiteral("Termine"));
    ASSERT_TRUE(folder);
    AddMailToOrdner(OrdnerDataOf(folder), framed, QStringLiteral("K"), 0, nullptr, 1);
    ASSERT_TRUE(select(folder));
    const QString target = dir.filePath(QStringLiteral("termin.txt"));
    // "Yes to all" opens the message just as a plain "Ja" does; the same answer carries the path
    // for the file dialog.
    answerFor = [&](const DialogQuestion &) { return DialogAnswer{mrYesToAll, false, target}; };
    services->addPasswordAnswer(QStringLiteral("geheim"));
    selectPositions({MailList->item(0)->Position});
    action("cExportText")->trigger();
    EXPECT_TRUE(asked(QStringLiteral("\"Termin\"\n\nDiese Nachricht ist verschlüsselt.\nWollen Sie die Nachricht öffnen?")));
    // The password is asked for exactly once for the one message.
    EXPECT_EQ(services->callsOf("askPassword").size(), 1);
    const QString text = ShellTestEnv::python(QStringLiteral("import sys; print(open(sys.argv[1], encoding='utf-8').read())"), target);
    EXPECT_TRUE(text.contains(QStringLiteral("Treffen um acht"))) << text.toStdString();
    // The decrypted text takes the place of the frame: the start marker must not be left in the
    // file.
    EXPECT_FALSE(text.contains(QLatin1String(kCipherFrameStart))) << text.toStdString();
}
