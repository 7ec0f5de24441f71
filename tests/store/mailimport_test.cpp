// Import: mbox files written by Python's mailbox module split into spool files with the same count and
// Message-IDs, message files filed with their account, and a re-import that files nothing twice.
#include "support/TestTime.h"
#include "StoreFixture.h"
#include "store/MailImport.h"
#include "store/MailIndex.h"

#include <QProcess>

namespace {

// A script that fails is reported with its error output, but whatever it printed is still
// returned, so the caller's own checks run as well.
QByteArray py(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", script} + args);
    finishProcess(p, {}, 60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Makes the parent folders too, so tests can name nested paths such as "wm/1.eml" directly. An
// existing file is replaced.
void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct Spool
{
    QString folder;
    QByteArray message;
};

// Takes a spool file apart: the first line is the folder name, the second holds words about the
// format, and the message starts at the third.
Spool readSpool(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    // With "MBOX Posteingang" as first line a is 16, so the second line starts at 18. Were that
    // line "Dummyname utf-8", b would be 33 and the message would start at 35.
    const qsizetype a = all.indexOf("\r\n"), b = all.indexOf("\r\n", a + 2);
    // The placeholder first, then the words that say how to read the file: the name is UTF-8.
    const QList<QByteArray> words = all.mid(a + 2, b - a - 2).split(' ');
    EXPECT_EQ(words.value(0), "Dummyname");
    EXPECT_TRUE(words.contains("utf-8"));
    return {QString::fromUtf8(all.left(a)), all.mid(b + 2)};
}

// Stops at the first empty line, so a Message-ID inside the body is not taken. Splitting at "\n"
// leaves a "\r" on the line, which trimmed() removes; 11 is the length of "message-id:".
QString messageIdOf(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            break;
        if (line.toLower().startsWith("message-id:"))
            return QString::fromLatin1(line.mid(11).trimmed());
    }
    return {};
}

class MailImportTest : public StoreFixture
{
protected:
    QString spoolDir() { return dir.filePath("spool"); }
    // Sorted by name, which is not the order of writing: "Import0(1).txt" comes before
    // "Import0.txt", because "(" sorts before ".".
    QStringList spoolFiles()
    {
        return QDir(spoolDir()).entryList({"Import*.txt"}, QDir::Files, QDir::Name);
    }
};

TEST_F(MailImportTest, MboxFromPythonSplitsIntoTheSameMessages)
{
    const QString mbox = dir.filePath("Posteingang.mbox");
    // Bodies with "From " lines that only a separator after an empty line may end.
    const QByteArray ids = py("import sys, mailbox, email.message\n"
                              "box = mailbox.mbox(sys.argv[1])\n"
                              "bodies = ['From here on\\nfrom low\\n', 'Hallo\\n\\n>From quoted\\n', '\\n\\nEnde\\n', 'x\\nFrom y\\n']\n"
                              "for n, body in enumerate(bodies):\n"
                              "    m = email.message.Message()\n"
                              "    m['Message-ID'] = '<m%d@example.org>' % n\n"
                              "    m['Subject'] = 'Nachricht %d' % n\n"
                              "    m.set_payload(body)\n"
                              "    box.add(m)\n"
                              "box.close()\n"
                              "print('\\n'.join(m['Message-ID'] for m in mailbox.mbox(sys.argv[1])))\n",
                              {mbox});
    QDir().mkpath(spoolDir());
    // The same writer serves both runs of this test, so the second run meets the names the first
    // has used.
    MailImport::SpoolWriter writer(spoolDir());
    int counted = 0;
    const MailImport::SplitResult result = MailImport::SplitMailboxToSpool(
        mbox, MailImport::MboxFolderName("MBOX", mbox), -1, writer, [&](int n) { counted = n; });
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.messages, 4);
    EXPECT_EQ(counted, 4);
    QStringList found;
    for (const QString &name : spoolFiles()) {
        const Spool spool = readSpool(spoolDir() + "/" + name);
        EXPECT_EQ(spool.folder, "MBOX Posteingang");
        found << messageIdOf(spool.message);
    }
    // The ids are those Python finds when it reads its own file again, one to a line; trimmed()
    // drops the line end after the last, which would otherwise give an empty fifth id.
    QStringList expected = QString::fromLatin1(ids).trimmed().split('\n');
    // Both lists are sorted because spool files come in the order of their names, not of the
    // messages.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    // A body's "From " line stays in its message.
    EXPECT_TRUE(readSpool(spoolDir() + "/Import0.txt").message.contains("From here on\r\nfrom low\r\n"));

    // A second file in the same run never overwrites the spool files of the first.
    const MailImport::SplitResult again =
        MailImport::SplitMailboxToSpool(mbox, MailImport::MboxFolderName("MBOX", mbox), -1, writer);
    EXPECT_EQ(again.messages, 4);
    EXPECT_EQ(spoolFiles().size(), 8);
    EXPECT_TRUE(spoolFiles().contains("Import0(1).txt"));
}

TEST_F(MailImportTest, TextBeforeTheFirstSeparatorIsAMessageAndThunderbirdNames)
{
    const QString file = dir.filePath("Profile/Mail/Local Folders/Inbox");
    // Two messages with bare "\n" line ends: the first has no separator line before it, the second
    // starts after a "From " line that follows an empty line.
    put(file, "Subject: vorher\n\nText\n\nFrom a@b Mon Dec 14 08:00:00 2026\nSubject: danach\n\nBody\n");
    put(dir.filePath("Profile/Mail/Local Folders/Inbox.msf"), "summary");
    put(dir.filePath("Profile/Mail/Local Folders/leer"), "");
    QDir().mkpath(dir.filePath("Profile/Mail/Local Folders/Inbox.sbd"));
    const QList<MailImport::NamedPath> profiles = MailImport::ListProfiles(dir.path(), "Mail");
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles[0].name, "Profile");
    // The path found for a profile reaches into its "Mail" folder and ends with a slash, so a sub
    // folder's name can be put straight behind it.
    const QList<MailImport::NamedPath> boxes = MailImport::ListMozillaMailboxes(profiles[0].path + "Local Folders");
    ASSERT_EQ(boxes.size(), 1); // no summary file, no empty file, no sub folder container
    EXPECT_EQ(boxes[0].name, "Inbox");

    QDir().mkpath(spoolDir());
    MailImport::SpoolWriter writer(spoolDir());
    const MailImport::SplitResult result =
        MailImport::SplitMailboxToSpool(boxes[0].path, MailImport::ThunderbirdFolderName(boxes[0].path), 0, writer);
    EXPECT_EQ(result.messages, 2);
    // Both messages carry the number 0 here, and the second gets "(1)" to stay apart. In the
    // sorted list it stands first.
    EXPECT_EQ(spoolFiles(), QStringList({"Import0(1).txt", "Import0.txt"}));
    const Spool first = readSpool(spoolDir() + "/Import0.txt");
    EXPECT_EQ(first.folder, "Thunderbird  Inbox");
    // The source had bare "\n" line ends; the spool file has "\r\n".
    EXPECT_TRUE(first.message.startsWith("Subject: vorher\r\n"));
    EXPECT_TRUE(readSpool(spoolDir() + "/Import0(1).txt").message.startsWith("Subject: danach\r\n"));
}

TEST_F(MailImportTest, MessageKeyIsTrimmed)
{
    // The header's name may be in capitals and the value may have spaces around it. In the third
    // case the Message-ID stands in the body and does not count: the key is the hash of the
    // header, with its last line end but without the empty line.
    const struct { QByteArray lines; QString key; } cases[] = {
        {"Message-ID: <a@x>\r\nSubject: s\r\n\r\nbody", "<a@x>"},
        {"MESSAGE-ID:<b@x>  \r\n\r\n", "<b@x>"},
        {"Subject: s\r\n\r\nMessage-ID: <late@x>\r\n", GetHashId("Subject: s\r\n")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MailImport::GetImportMessageKey(c.lines), c.key) << c.lines.constData();
}

TEST_F(MailImportTest, FolderImportSkipsWhatTheLoadedIndexHolds)
{
    writeFolder(root + "Import.ms1", {});
    TTreeNode *target = addFolder(nullptr, "Import", "Import");
    put(dir.filePath("wm/1.eml"), "Message-ID: <one@x>\r\nSubject: eins\r\n\r\nText\r\n");
    put(dir.filePath("wm/2.eml"), "Message-ID: <two@x>\r\nSubject: zwei\r\n\r\nText\r\n");
    // The pattern is in capitals and the files are not: both must be found, so matching ignores
    // case.
    const QStringList files = MailImport::ListFilesByPattern(dir.filePath("wm"), "*.EML");
    ASSERT_EQ(files.size(), 2);
    MailIndexOf(target->data()); // loaded
    // The result is the number of messages filed. The second run gives 0 because the first one put
    // both Message-IDs into the loaded index.
    EXPECT_EQ(MailImport::ImportWindowsMailFolder(target, files), 2);
    EXPECT_EQ(MailImport::ImportWindowsMailFolder(target, files), 0);
    EXPECT_EQ(live(readFolder(root + "Import.ms1")).size(), 2);
}

TEST_F(MailImportTest, MessageFilesFiledWithTheirAccountOrLeft)
{
    writeFolder(root + "Posteingang.ms1", {});
    TTreeNode *inbox = addFolder(nullptr, "Posteingang", "Posteingang");
    // Konten is global. It is put back right after the import, before an ASSERT can leave the test
    // and pass this account on to others.
    const KontenTyp saved = Konten;
    TKonto k;
    k.AccountName = "Mein Konto";
    k.Address = "ich@example.org";
    Konten = {k};
    // The address differs from the account's in case alone and still has to match. The second file
    // names no known address and is filed under the folder's name; the third has no header and
    // comes back as left over.
    put(dir.filePath("a.eml"), "To: Ich <ICH@example.org>\nSubject: a\n\nText\n");
    put(dir.filePath("b.eml"), "To: fremd@example.org\nSubject: b\n\nText\n");
    put(dir.filePath("c.txt"), "\n\nkein Kopf\n");
    const QStringList left = MailImport::ImportMessageFiles(
        {dir.filePath("a.eml"), dir.filePath("b.eml"), dir.filePath("c.txt")}, inbox);
    Konten = saved;
    EXPECT_EQ(left, QStringList({dir.filePath("c.txt")}));
    const QList<StoredMail> mails = readFolder(root + "Posteingang.ms1");
    ASSERT_EQ(mails.size(), 2); // filed from the last to the first
    // The first record is b.eml, as the list is worked from its end.
    EXPECT_EQ(mails[0].account, "Posteingang");
    EXPECT_EQ(mails[1].account, "Mein Konto");
    EXPECT_TRUE(mails[1].text.startsWith("To: Ich <ICH@example.org>\r\nSubject: a\r\n"));
    ASSERT_EQ(services->callsOf("msg").size(), 1);
    EXPECT_TRUE(services->callsOf("msg")[0].text.contains("Kein gültiger Mailheader"));
}

// Importing the same message files again files nothing again, as the mbox import; a file without a
// Message-ID is known by its header; two copies within one import are both filed.
TEST_F(MailImportTest, MessageFilesImportedTwiceAreFiledOnce)
{
    writeFolder(root + "Posteingang.ms1", {});
    TTreeNode *inbox = addFolder(nullptr, "Posteingang", "Posteingang");
    put(dir.filePath("a.eml"), "Message-ID: <a@x>\r\nTo: a@example.org\r\nSubject: =?UTF-8?Q?Gr=C3=BC=C3=9Fe?=\r\n\r\nText\r\n");
    put(dir.filePath("b.eml"), "To: b@example.org\r\nSubject: ohne Kennung\r\n\r\nText\r\n");
    put(dir.filePath("a2.eml"), "Message-ID: <a2@x>\r\nTo: a@example.org\r\nSubject: zwei\r\n\r\nText\r\n");
    put(dir.filePath("a2copy.eml"), "Message-ID: <a2@x>\r\nTo: a@example.org\r\nSubject: zwei\r\n\r\nText\r\n");
    const QStringList files{dir.filePath("a.eml"), dir.filePath("b.eml")};
    EXPECT_TRUE(MailImport::ImportMessageFiles(files, inbox).isEmpty());
    EXPECT_TRUE(MailImport::ImportMessageFiles(files, inbox).isEmpty()) << "a known message is done, not left";
    // a.eml is known from the first import and is skipped. The two a2 files share a Message-ID but
    // are both new to the folder, so both are filed: files are compared with what was there
    // before, not with each other.
    EXPECT_TRUE(MailImport::ImportMessageFiles({dir.filePath("a.eml"), dir.filePath("a2.eml"), dir.filePath("a2copy.eml")}, inbox)
                    .isEmpty());
    QStringList subjects;
    // Cuts out the subject as stored: 9 is the length of "Subject: ", and the text runs up to the
    // "\r". It is still encoded, as the first expected subject shows.
    for (const StoredMail &mail : live(readFolder(root + "Posteingang.ms1")))
        subjects << QString::fromLatin1(mail.text.mid(mail.text.indexOf("Subject: ") + 9).split('\r').first());
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{"=?UTF-8?Q?Gr=C3=BC=C3=9Fe?=", "ohne Kennung", "zwei", "zwei"}));
    // Skipping a known message must not tell the user that something went wrong.
    EXPECT_TRUE(services->callsOf("msg").isEmpty());
}

} // namespace
