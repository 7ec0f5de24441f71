#include "support/TestTime.h"
#include "store/SpoolStore.h"
#include "store/MailFolder.h"
#include "platform/Durability.h"

#include "KilledImport.h"
#include "OutlookStandIn.h"
#include "StoreTestTree.h"
#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "store/FolderTreeFile.h"
#include "store/MailImport.h"
#include "platform/WindowMessages.h"
#include "store/MailIndex.h"
#include "store/OutlookImport.h"

#include "store/Compaction.h"
#include "store/MoveJournal.h"
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QXmlStreamReader>

#include <csignal>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray mail(const QString &subject, const QByteArray &to = "empfaenger@example.de")
{
    return "From: absender@example.de\r\nTo: " + to + "\r\nSubject: " + subject.toLatin1() + "\r\n\r\nHallo\r\n";
}

class Spool : public StoreTestTree
{
protected:
    void waitForStoreThreads()
    {
        ASSERT_TRUE(waitScaled([] { return SpoolThreadRunning.load() == 0; }, 10000));
    }
    QStringList spoolFiles(const QString &pattern = QStringLiteral("*.eml")) const
    {
        return QDir(GetSpoolFolder()).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

TEST(SpoolNames, PlainNamesKeepThePatternOthersRoundTrip)
{
    EXPECT_EQ(MakeSpoolFileName("REC", "Konto1", "Posteingang", 1234, 7), QStringLiteral("REC.Konto1.Posteingang.1234.7.EML"));
    const struct {
        QString account, folder;
    } cases[] = {
        {"max.muster@example.de", "Kunden.2024"},
        {"../../etc", "a/b\\c"},
        {"100%", "Grüße: *?"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString name = MakeSpoolFileName("REC", c.account, c.folder, 4711, 3);
        EXPECT_EQ(name.count(u'.'), 5) << name.toStdString();
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\')) << name.toStdString();
        const SpoolFileName parsed = ParseSpoolFileName("/x/temp/" + name);
        EXPECT_EQ(parsed.kind, QStringLiteral("REC"));
        EXPECT_EQ(parsed.account, c.account);
        EXPECT_EQ(parsed.folderBase, c.folder);
        EXPECT_EQ(parsed.size, 4711);
    }
    EXPECT_EQ(ParseSpoolFileName("SEND.Konto.Entwurf.abc.1.EML").size, -1);
}

TEST(SpoolNames, LinesEndInCrLfAndByteOrderMarksAreRead)
{
    EXPECT_EQ(SpoolTextToLines("a\r\nb\nc\rd"), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    EXPECT_EQ(SpoolTextToLines("a\r\n\r\nb\r\n"), QByteArray("a\r\n\r\nb\r\n"));
    EXPECT_EQ(SpoolTextToLines("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e"), QByteArray("Gr\xFC\xDF" "e\r\n"));
    EXPECT_EQ(SpoolTextToLines(QByteArray("\xFF\xFEG\0r\0\xFC\0", 8)), QByteArray("Gr\xFC\r\n"));
}

TEST_F(Spool, ThreeForTheInboxOneForAnotherFolder)
{
    TTreeNode *kunden = addNode(NodeLocalFolders, "Kunden");
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files << WriteSpoolFile("REC", "Konto", "Posteingang", -1, i, mail(QStringLiteral("Eingang %1").arg(i)));
    files.insert(1, WriteSpoolFile("REC", "Konto", "Kunden", -1, 4, mail("Kunde")));
    for (const QString &f : files)
        ASSERT_FALSE(f.isEmpty());
    EXPECT_TRUE(spoolFiles("*.part").isEmpty()) << "no temporary file stays behind";

    StartSpoolStore(files, &tree, false, true);
    waitForStoreThreads();

    const std::vector<std::pair<int, TTreeNode *>> expected = {
        {132, NodeInbox}, {132, kunden}, {132, NodeInbox}, {132, NodeInbox}, {129, NodeInbox}, {129, kunden}};
    EXPECT_EQ(takeMessages(), expected);
    const auto inbox = records(NodeInbox);
    ASSERT_EQ(inbox.size(), 3u);
    EXPECT_TRUE(inbox[0].text.contains("Subject: Eingang 1"));
    EXPECT_TRUE(inbox[2].text.contains("Subject: Eingang 3"));
    EXPECT_EQ(inbox[0].accountName, QStringLiteral("Konto"));
    EXPECT_EQ(records(kunden).size(), 1u);
    EXPECT_TRUE(spoolFiles().isEmpty());
    const TMIdx *entry = MailIndexOf(OrdnerDataOf(NodeInbox))->FindEntryByPosition(inbox[1].position);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Size, inbox[1].text.size()) << "no size in the name: the characters are counted";
}

TEST_F(Spool, UnknownFolderGoesToTheInboxAndDottedNamesToTheirFolder)
{
    TTreeNode *dotted = addNode(NodeLocalFolders, "Kunden.2024");
    const QString account = "max.muster@example.de";
    const QString a = WriteSpoolFile("REC", account, "Kunden.2024", 4711, 1, mail("Punkt"));
    const QString b = WriteSpoolFile("REC", "Konto", "gibt es nicht", 10, 2, mail("Weg"));
    EXPECT_EQ(ParseSpoolFileName(a).size, 4711);

    StartSpoolStore({a, b}, &tree, false, true);
    waitForStoreThreads();

    const std::vector<std::pair<int, TTreeNode *>> expected = {
        {132, dotted}, {132, NodeInbox}, {129, dotted}, {129, NodeInbox}};
    EXPECT_EQ(takeMessages(), expected);
    const auto filed = records(dotted);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].accountName, account);
    EXPECT_EQ(filed[0].text, mail("Punkt"));
    const TMIdx *entry = MailIndexOf(OrdnerDataOf(dotted))->FindEntryByPosition(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Size, 4711) << "the size the server reported";
    EXPECT_EQ(entry->textString(TMIdx::Account), account);
    EXPECT_EQ(records(NodeInbox).size(), 1u);
}

TEST_F(Spool, SentFolderGetsNoOneMoreMailMessage)
{
    const QString f = WriteSpoolFile("SEND", "Konto", "gesendete Mails", -1, 1, mail("Raus"));
    StartSpoolStore({f}, &tree, true, true);
    waitForStoreThreads();
    const std::vector<std::pair<int, TTreeNode *>> expected = {{427, NodeSent}};
    EXPECT_EQ(takeMessages(), expected);
    ASSERT_EQ(records(NodeSent).size(), 1u);
    EXPECT_EQ(records(NodeSent)[0].status, msRead);
}

TEST_F(Spool, FileThatCannotBeFiledStaysAndIsLogged)
{
    TTreeNode *secret = addNode(NodeLocalFolders, "Geheim");
    ASSERT_TRUE(WritePasswordCheckFile(root + "Geheim.msc", "pw"));
    const QString f = WriteSpoolFile("REC", "Konto", "Geheim", -1, 1, mail("Geheim"));
    const QString missing = GetSpoolFolder() + "REC.Konto.Posteingang.1.9.EML";

    StartSpoolStore({f, missing}, &tree, false, true);
    waitForStoreThreads();

    EXPECT_TRUE(QFile::exists(f));
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(records(secret).empty());
    const QString log = LogLines(LogGeneral).join('\n');
    EXPECT_TRUE(log.contains("ERROR RECEIVE")) << log.toStdString();
    EXPECT_TRUE(log.contains("Can not write file: " + f)) << log.toStdString();
    EXPECT_TRUE(log.contains("Missing file: " + missing)) << log.toStdString();
    EXPECT_TRUE(services->callsOf("msg").isEmpty()) << "no dialog from the store thread";
    EXPECT_TRUE(services->callsOf("askPassword").isEmpty());
}

TEST_F(Spool, LeftoverFromACrashIsFiledAtTheNextStart)
{
    const QString rec = WriteSpoolFile("REC", "Konto", "Posteingang", -1, 1, mail("Vor dem Absturz"));
    const QString send = WriteSpoolFile("SEND", "Konto", "gesendete Mails", -1, 1, mail("Gesendet"));
    QFile half(GetSpoolFolder() + "~spool-halb.part");
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write("From: halb");
    half.close();

    services->addMessageAnswer(mrYes);
    RecoverSpoolFiles(&tree);
    waitForStoreThreads();

    const auto asked = services->callsOf("msg");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith("Seit dem letzten Start sind empfangene Mails"));
    EXPECT_EQ(records(NodeInbox).size(), 1u);
    EXPECT_EQ(records(NodeSent).size(), 1u);
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(half.fileName())) << "a half-written file is removed, never filed";
}

// The state files the start reads (move journals, filing journals, batch files) are read as the
// program wrote them or not at all: a link (here to an endless device) or a file with a second name
// elsewhere is set aside under its own name, and neither what a link names nor the other name of a
// file changes, not even its rights when the start narrows the mail folder's.
TEST_F(Spool, TheStartReadsNoStateFileThroughALinkOrASecondName)
{
    const QString root = GetMailRootFolder();
    const QString spool = GetSpoolFolder();
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("fremd.txt"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nicht von Tolvar\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0644), 0);
    const struct
    {
        QString path;
        bool hardLink; // else a symbolic link to /dev/zero
    } planted[] = {
        {root + QStringLiteral("move-1-1.mvj"), false},
        {root + QStringLiteral("move-1-2.mvj"), true},
        {spool + QStringLiteral("~filing-a.jnl"), false},
        {spool + QStringLiteral("~filing-b.jnl"), true},
        {spool + QStringLiteral("~batch-a.spl"), false},
        {spool + QStringLiteral("~batch-b.spl"), true},
    };
    for (const auto &p : planted) {
        const QByteArray name = QFile::encodeName(p.path);
        ASSERT_EQ(p.hardLink ? ::link(QFile::encodeName(outside).constData(), name.constData())
                             : ::symlink("/dev/zero", name.constData()),
                  0)
            << qPrintable(p.path);
    }

    Platform::tightenFolderTree(root);
    RecoverMoveJournals(root);
    SettleSpoolFolder();

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the other name keeps its rights";
    EXPECT_EQ(st.st_nlink, nlink_t(1 + 3)) << "its three links were moved, not removed or copied";
    QFile other(outside);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("nicht von Tolvar\n"));
    for (const auto &p : planted) {
        EXPECT_FALSE(QFileInfo(p.path).exists() || QFileInfo(p.path).isSymLink()) << "set aside: " << qPrintable(p.path);
        const QFileInfo where(p.path);
        const QStringList aside = where.dir().entryList({where.fileName() + QStringLiteral("*")}, QDir::Files | QDir::System);
        EXPECT_EQ(aside.size(), 1) << qPrintable(p.path);
    }
    EXPECT_TRUE(records(NodeInbox).empty());

    // Set aside once: the next start finds nothing to read.
    RecoverMoveJournals(root);
    SettleSpoolFolder();
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, nlink_t(1 + 3));
}

TEST_F(Spool, RecoveryDeclinedTwiceKeepsDeclinedThenConfirmedDeletes)
{
    WriteSpoolFile("SEND", "Konto", "gesendete Mails", -1, 1, mail("a"));
    QFile other(GetSpoolFolder() + "XYZ.Konto.Posteingang.1.1.EML");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    services->addMessageAnswer(mrNo);
    services->addMessageAnswer(mrNo);
    RecoverSpoolFiles(&tree);
    EXPECT_EQ(spoolFiles().size(), 2);
    EXPECT_TRUE(services->callsOf("msg")[0].text.startsWith("Eine Nachricht wurde beim letzten Start nicht versendet."));

    services->addMessageAnswer(mrNo);
    services->addMessageAnswer(mrYes);
    RecoverSpoolFiles(&tree);
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_EQ(SpoolThreadRunning.load(), 0);
}

TEST_F(Spool, TwoThreadsScanningTheFolderFileEachMessageOnce)
{
    for (int i = 1; i <= 20; ++i)
        WriteSpoolFile("REC", "Konto", "Posteingang", -1, i, mail(QString::number(i)));
    StartSpoolStore({}, &tree, false, false);
    StartSpoolStore({}, &tree, false, false);
    waitForStoreThreads();
    EXPECT_EQ(records(NodeInbox).size(), 20u);
    EXPECT_TRUE(spoolFiles().isEmpty());
}

TEST_F(Spool, ImportFilesFromThePrivateTempFolder)
{
    const QString temp = GetTempDir();
    ASSERT_FALSE(temp.isEmpty());
    QFile file(temp + "Import1.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Neu:Ordner\r\nDummyname\r\n" + mail("Import", "ziel@example.de"));
    file.close();

    StoreImportFiles(&tree);

    EXPECT_FALSE(file.exists());
    TTreeNode *created = nullptr;
    for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext())
        if (n->text() == "NeuOrdner")
            created = n;
    ASSERT_NE(created, nullptr);
    const auto filed = records(created);
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed[0].text, mail("Import", "ziel@example.de"));

    // The new folder is in the tree file at once (read here by Qt's own XML reader).
    QFile treeFile(GetFolderTreeFile(false));
    ASSERT_TRUE(treeFile.open(QIODevice::ReadOnly)) << "no folder tree file after the import";
    QXmlStreamReader xml(&treeFile);
    QStringList names;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
            names << xml.attributes().value(QLatin1String("sFileName")).toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(names.contains(created->data()->sFileName)) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Posteingang"))) << names.join(u',').toStdString();
    // The window is asked to count the folder again from what it holds.
    bool recounted = false;
    for (const auto &call : services->callsOf("main"))
        recounted = recounted || (call.code == 712 && call.param == reinterpret_cast<qintptr>(created));
    EXPECT_TRUE(recounted);
}

// Many import files land in the order they were written, with one flush per batch, not per message.
TEST_F(Spool, ImportFilesInTheirOrderWithOneFlushPerBatch)
{
    const QString temp = GetTempDir();
    for (int i = 1; i <= 12; ++i) {
        QFile file(temp + QStringLiteral("Import0(%1).txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Posteingang\r\nDummyname\r\n" + mail(QString::number(i), "ziel@example.de"));
    }
    const quint64 syncs = Platform::syncCount();
    StoreImportFiles(&tree);
    EXPECT_LE(Platform::syncCount() - syncs, 3u);
    const auto filed = records(NodeInbox);
    ASSERT_EQ(filed.size(), 12u);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(filed[size_t(i - 1)].text, mail(QString::number(i), "ziel@example.de")) << i;
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("Import*.txt")}, QDir::Files).isEmpty());
}

// An import of many folders (here 450, one message each) writes the tree file and makes the filed
// messages durable once per batch, not once per new folder: the disk barriers of the whole run stay a
// handful. Every folder is in the tree file, with its one message.
TEST_F(Spool, ImportOfManyFoldersWritesTheTreeOncePerBatch)
{
    constexpr int kFolders = 450;
    const QString temp = GetTempDir();
    for (int i = 0; i < kFolders; ++i) {
        QFile file(temp + QStringLiteral("Import%1.txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Outlook Ordner " + QByteArray::number(i) + "\r\nDummyname\r\n" + mail(QString::number(i)));
    }
    const quint64 syncs = Platform::syncCount();
    StoreImportFiles(&tree);
    const quint64 barriers = Platform::syncCount() - syncs;
    // Three batches of up to 200: a tree file (with its copies) and one barrier for the messages each.
    EXPECT_LE(barriers, 15u);
    EXPECT_TRUE(QDir(temp).entryList({QStringLiteral("Import*.txt")}, QDir::Files).isEmpty());

    QFile treeFile(GetFolderTreeFile(false));
    ASSERT_TRUE(treeFile.open(QIODevice::ReadOnly)) << "no folder tree file after the import";
    QXmlStreamReader xml(&treeFile);
    QSet<QString> saved;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("item"))
            saved << xml.attributes().value(QLatin1String("sOrgText")).toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    for (int i = 0; i < kFolders; ++i) {
        const QString name = QStringLiteral("Outlook Ordner %1").arg(i);
        SCOPED_TRACE(qPrintable(name));
        EXPECT_TRUE(saved.contains(name));
        TTreeNode *node = FindNodeByFolderName(&tree, name);
        ASSERT_TRUE(node);
        const auto filed = records(node);
        ASSERT_EQ(filed.size(), 1u);
        EXPECT_EQ(filed[0].text, mail(QString::number(i)));
    }
}

// The filing tells how far it is, of all the files, and stops when told: what is filed by then is
// on the disk and its spool files gone, the rest stays as it was.
TEST_F(Spool, ImportFilingReportsItsProgressAndStopsWhenAsked)
{
    const QString temp = GetTempDir();
    for (int i = 0; i < 300; ++i) {
        QFile file(temp + QStringLiteral("Import%1.txt").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Posteingang\r\nDummyname\r\n" + mail(QString::number(i)));
    }
    QList<int> seen;
    int totalSeen = 0;
    EXPECT_FALSE(StoreImportFiles(&tree, {}, [&](int done, int total) {
        seen << done;
        totalSeen = total;
        return done < 120;
    }));
    EXPECT_EQ(totalSeen, 300);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), 0);
    EXPECT_EQ(seen.last(), 120);
    const auto filed = records(NodeInbox);
    ASSERT_EQ(filed.size(), 120u);
    EXPECT_EQ(filed[119].text, mail(QStringLiteral("119")));
    const QStringList left = QDir(temp).entryList({QStringLiteral("Import*.txt")}, QDir::Files);
    EXPECT_EQ(left.size(), 180);
    EXPECT_FALSE(left.contains(QStringLiteral("Import119.txt")));
    EXPECT_TRUE(left.contains(QStringLiteral("Import120.txt")));

    // Told nothing, the rest is filed.
    EXPECT_TRUE(StoreImportFiles(&tree));
    EXPECT_EQ(records(NodeInbox).size(), 300u);
}

} // namespace

namespace {

// The texts of a folder file's records, read by the record layout alone: deleted byte, length, start
// marker, 24-byte account, status, text, end marker.
QList<QByteArray> folderTexts(const QString &path, bool *clean)
{
    QFile f(path);
    QList<QByteArray> texts;
    *clean = true;
    if (!f.open(QIODevice::ReadOnly))
        return texts;
    const QByteArray all = f.readAll();
    const QByteArray start = "\r\nBrisel----<\r\n", end = "\r\nBrisel---->\r\n";
    qsizetype pos = 0;
    while (pos < all.size()) {
        if (pos + 60 > all.size() || all.mid(pos + 5, 15) != start) {
            *clean = false;
            break;
        }
        const qint32 n = qFromLittleEndian<qint32>(all.constData() + pos + 1);
        if (n < 0 || pos + 60 + n > all.size() || all.mid(pos + 45 + n, 15) != end) {
            *clean = false;
            break;
        }
        texts << all.mid(pos + 45, n);
        pos += 60 + n;
    }
    return texts;
}

// A message of about the given size, CR LF lines of random letters.
QByteArray bigMail(int number, qsizetype bytes, QRandomGenerator &random)
{
    QByteArray text = "From: absender@example.de\r\nTo: empfaenger@example.de\r\nSubject: Gross "
        + QByteArray::number(number) + "\r\nMessage-ID: <gross-" + QByteArray::number(number)
        + "@example.de>\r\n\r\n";
    QByteArray line(76, 'x');
    while (text.size() < bytes) {
        for (char &c : line)
            c = char('a' + random.bounded(26));
        text += line + "\r\n";
    }
    return text;
}

// Files every spool file in a child process that is killed after the delay (never when negative).

// Kills the forked child after that many microseconds (never when negative) and reaps it; whether the
// kill ended it.
bool killedAfter(pid_t pid, int killAfterUs)
{
    if (pid < 0) { // no child: a kill of -1 would reach every process we may signal
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    if (killAfterUs >= 0) {
        ::usleep(useconds_t(killAfterUs));
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}
bool fileInChild(TFolderTree *tree, int killAfterUs)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SettleSpoolFolder();
        const QDir dir(GetSpoolFolder());
        QStringList files;
        for (const QString &name : dir.entryList({"REC.*.EML"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        StoreSpoolFilesNow(files, tree, false);
        MailIndexOf(OrdnerDataOf(NodeInbox))->Flush();
        ::_exit(0);
    }
    return killedAfter(pid, killAfterUs);
}

} // namespace

// Filing killed at random points, messages of 0.25 to 8 MB: in the end every message is in the folder
// exactly once, the index matches a fresh rebuild and compaction takes the folder.
TEST_F(Spool, KilledFilingFilesEveryMessageOnce)
{
    QRandomGenerator random(2026);
    const qsizetype sizes[] = {256 << 10, 512 << 10, 1 << 20, 2 << 20, 4 << 20, 8 << 20};
    std::map<QByteArray, int> expected;
    int number = 0;
    auto writeSet = [&] {
        for (const qsizetype size : sizes) {
            const QByteArray text = bigMail(++number, size, random);
            ASSERT_FALSE(WriteSpoolFile("REC", "Konto", "Posteingang", -1, number, text, false).isEmpty());
            ++expected[text];
        }
    };
    writeSet();
    QElapsedTimer timer;
    timer.start();
    // One set filed in a child that is not killed gives the time scale of the kills.
    ASSERT_FALSE(fileInChild(&tree, -1));
    const qint64 fullUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 2000);
    // Fifty filings cut off (one that ends before its kill does not count), then a normal one.
    // A filing that ended before its kill halves the scale: on a loaded machine the first timing can be
    // slow, and kills that come late file everything before fifty are counted.
    int kills = 0, sets = 1;
    qint64 scaleUs = fullUs;
    for (int attempt = 0; kills < 50 && attempt < 200; ++attempt) {
        if (spoolFiles().isEmpty() && sets < 12) {
            writeSet();
            ++sets;
        }
        if (fileInChild(&tree, int(random.bounded(scaleUs / 4))))
            ++kills;
        else
            scaleUs = qMax<qint64>(scaleUs / 2, 2000);
    }
    ASSERT_FALSE(fileInChild(&tree, -1));
    EXPECT_EQ(kills, 50);
    EXPECT_TRUE(spoolFiles().isEmpty());
    EXPECT_TRUE(spoolFiles("~*").isEmpty()) << "no journal or half-written file stays";

    const QString path = GetFolderFilePath(NodeInbox);
    bool clean = false;
    std::map<QByteArray, int> found;
    for (const QByteArray &text : folderTexts(path, &clean))
        ++found[text];
    EXPECT_TRUE(clean) << "no torn record";
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected) << "every message exactly once";

    TMailIndex loaded(OrdnerDataOf(NodeInbox), false);
    std::vector<std::tuple<qint32, qint32, QByteArray>> a, b;
    loaded.forEachEntry([&](const TMIdx &e) { a.emplace_back(e.Position, e.Size, e.text(TMIdx::MsgId)); });
    TMailIndex fresh(OrdnerDataOf(NodeInbox), true);
    fresh.forEachEntry([&](const TMIdx &e) { b.emplace_back(e.Position, e.Size, e.text(TMIdx::MsgId)); });
    EXPECT_EQ(a, b) << "the index equals a fresh rebuild";
    EXPECT_EQ(int(a.size()), number);
    EXPECT_EQ(CompactFolderFile(path).result, CompactResult::Done);
}

namespace {

// Runs the work in a forked child that the program ends at the kill point named (TOLVAR_KILL_AT, none
// when empty); whether it was killed.
bool killedInChildAt(const QByteArray &step, const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!step.isEmpty())
            qputenv("TOLVAR_KILL_AT", step);
        work();
        ::_exit(0);
    }
    return killedAfter(pid, -1);
}

// Removes a folder's file and index, as a new mail folder is without them.
void removeFolderFiles(TTreeNode *node)
{
    FreeFolderIndex(OrdnerDataOf(node));
    const QFileInfo file(GetFolderFilePath(node));
    for (const QString &name : file.dir().entryList({file.completeBaseName() + QStringLiteral(".*")}, QDir::Files))
        QFile::remove(file.dir().filePath(name));
}

} // namespace

// Filing of messages of several megabytes, which go to the folder file a megabyte a call, killed
// between each two of those calls, one kill point after the other. As the kill leaves it, every message
// is whole in the folder file or still a spool file, and the folder holds nothing else; the next start
// files the rest, each message once, with no torn record left.
TEST_F(Spool, FilingKilledBetweenTheMegabytesOfItsWritesKeepsEveryMessageOnce)
{
    QRandomGenerator random(1723);
    int number = 0;
    int step = 1;
    for (; step < 40; ++step) {
        SCOPED_TRACE("killed before the continuing write call " + std::to_string(step));
        removeFolderFiles(NodeInbox);
        for (const QString &f : QDir(GetSpoolFolder()).entryList(QDir::Files))
            QFile::remove(QDir(GetSpoolFolder()).filePath(f));
        // The first two go out as one chunk of the folder file, the third in one of its own.
        std::map<QByteArray, int> expected;
        std::vector<std::pair<QString, QByteArray>> spooled;
        for (const qsizetype size : {qsizetype(3.5 * (1 << 20)), qsizetype(1.2 * (1 << 20)), qsizetype(3.3 * (1 << 20))}) {
            const QByteArray text = bigMail(++number, size, random);
            spooled.emplace_back(WriteSpoolFile("REC", "Konto", "Posteingang", -1, number, text, false), text);
            ASSERT_FALSE(spooled.back().first.isEmpty());
            ++expected[text];
        }
        const auto file = [&] {
            SettleSpoolFolder();
            QStringList files;
            for (const auto &[path, text] : spooled)
                if (QFile::exists(path))
                    files << path;
            StoreSpoolFilesNow(files, &tree, false);
            MailIndexOf(OrdnerDataOf(NodeInbox))->Flush();
        };
        if (!killedInChildAt("write-call-" + QByteArray::number(step), file))
            break; // the filing made fewer calls: every point between them was taken

        const QString path = GetFolderFilePath(NodeInbox);
        bool clean = false;
        const QList<QByteArray> whole = folderTexts(path, &clean);
        for (const QByteArray &text : whole)
            EXPECT_EQ(expected.count(text), 1u) << "a record that is no message of the run, " << text.size() << " bytes";
        for (const auto &[spool, text] : spooled)
            EXPECT_TRUE(whole.contains(text) || QFile::exists(spool)) << "lost: " << spool.toStdString();

        // The next start.
        EXPECT_FALSE(killedInChildAt({}, file));
        std::map<QByteArray, int> found;
        for (const QByteArray &text : folderTexts(path, &clean))
            ++found[text];
        EXPECT_TRUE(clean) << "a torn record stayed";
        EXPECT_TRUE(found == expected) << "not every message exactly once: " << found.size() << " texts";
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(u' ').toStdString();
        EXPECT_TRUE(spoolFiles("~*").isEmpty()) << spoolFiles("~*").join(u' ').toStdString();
    }
    // Five megabyte calls for the first chunk, four for the second: seven points between calls.
    EXPECT_GE(step, 8) << "fewer kill points than megabytes written";
}

// A message of 3.5 MB appended to a folder that holds one, killed between each two of its megabyte
// calls: the folder file keeps its bytes before the append; the next start's append cuts the torn
// record off and its record follows the old one directly, found by the record layout alone.
TEST_F(Spool, AppendKilledBetweenItsMegabytesLeavesTheRecordsBefore)
{
    QRandomGenerator random(5);
    const QByteArray first = mail(QStringLiteral("=?UTF-8?Q?Gr=C3=BC=C3=9Fe?="));
    const QByteArray big = bigMail(1, qsizetype(3.5 * (1 << 20)), random), after = mail(QStringLiteral("Danach"));
    const QString path = GetFolderFilePath(NodeInbox);
    int step = 1;
    for (; step < 20; ++step) {
        SCOPED_TRACE("killed before the continuing write call " + std::to_string(step));
        removeFolderFiles(NodeInbox);
        ASSERT_FALSE(killedInChildAt({}, [&] { AddMailToOrdner(OrdnerDataOf(NodeInbox), first, QStringLiteral("Konto"), -1, nullptr, 0); }));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        const auto append = [&](const QByteArray &text) {
            return [text] { AddMailToOrdner(OrdnerDataOf(NodeInbox), text, QStringLiteral("Konto"), -1, nullptr, 0); };
        };
        if (!killedInChildAt("write-call-" + QByteArray::number(step), append(big))) {
            bool clean = false;
            EXPECT_EQ(folderTexts(path, &clean), (QList<QByteArray>{first, big}));
            EXPECT_TRUE(clean);
            break;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray left = f.readAll();
        f.close();
        EXPECT_TRUE(left.startsWith(before));
        EXPECT_GT(left.size(), before.size() + qsizetype(step) * (1 << 20) - 1) << "the kill came before the megabytes it names";

        EXPECT_FALSE(killedInChildAt({}, append(after)));
        bool clean = false;
        EXPECT_EQ(folderTexts(path, &clean), (QList<QByteArray>{first, after}));
        EXPECT_TRUE(clean) << "a torn record stayed";
    }
    EXPECT_EQ(step, 4) << "a record of 3.5 MB is written in four calls";
}

// The attachment bit of filed messages: a quick look settles most, the rest is parsed.
TEST_F(Spool, AttachmentBitOfFiledMessages)
{
    const struct {
        const char *what;
        QByteArray message;
        bool attachment;
    } cases[] = {
        {"plain text mentioning attachments", "Subject: a\r\nContent-Type: text/plain\r\n\r\nSee the attachment.\r\n", false},
        {"alternative without attachment",
         "Subject: b\r\nContent-Type: multipart/alternative; boundary=\"x\"\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\n"
         "Hallo\r\n--x\r\nContent-Type: text/html\r\n\r\n<p>Hallo</p>\r\n--x--\r\n",
         false},
        {"mixed with an attachment, folded type, upper-case disposition",
         "Subject: c\r\nContent-Type: multipart/mixed;\r\n boundary=\"y\"\r\n\r\n--y\r\nContent-Type: text/plain\r\n\r\nText\r\n"
         "--y\r\nContent-Type: application/pdf\r\nContent-Disposition: ATTACHMENT; filename=\"a.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--y--\r\n",
         true},
        {"mixed, the word only in the text",
         "Subject: d\r\nContent-Type: multipart/mixed; boundary=\"z\"\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\n"
         "No attachment here\r\n--z--\r\n",
         false},
    };
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << WriteSpoolFile("REC", "Konto", "Posteingang", -1, i + 1, cases[i].message, false);
    EXPECT_EQ(StoreSpoolFilesNow(files, &tree, false).size(), 4);
    const auto filed = records(NodeInbox);
    ASSERT_EQ(filed.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((filed[size_t(i)].status & msAttachments) != 0, cases[i].attachment) << cases[i].what;
}

namespace {

// The notes of a list file in the mail root, one a line.
QSet<QByteArray> noteLinesOf(const QString &listFile)
{
    QFile f(GetMailRootFolder() + listFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    return QSet<QByteArray>(lines.begin(), lines.end());
}

SpooledMessage batchMessage(const QString &folder, int number, const QByteArray &text)
{
    return {MakeSpoolFileName("REC", "Konto", folder, qint32(text.size()), number), text,
            {QStringLiteral("Konto.stored"), "uid-" + QByteArray::number(number) + '\n'}};
}

} // namespace

// A batch file left by a killed run: its messages come back as spool files of their own, with the
// bytes, names and notes they were received with, and are filed and noted like any other.
TEST_F(Spool, BatchFileLeftOverBecomesSpoolFilesAtTheNextStart)
{
    TTreeNode *customers = addNode(NodeLocalFolders, "Kunden");
    const QList<SpooledMessage> batch = {
        batchMessage("Posteingang", 1, mail("Erste")),
        batchMessage("Kunden", 1, mail("Erste")), // the same message for a second folder
        batchMessage("Posteingang", 2, "Subject: ohne CR\nTo: x@example.de\n\nZeile\n"),
    };
    const QString path = WriteSpoolBatch(batch);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(spoolFiles().isEmpty()) << "a batch file is no spool file of its own";

    SettleSpoolFolder();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(spoolFiles().size(), 3);
    for (const SpooledMessage &m : batch) {
        QFile single(GetSpoolFolder() + m.name);
        ASSERT_TRUE(single.open(QIODevice::ReadOnly)) << m.name.toStdString();
        EXPECT_EQ(single.readAll(), m.bytes);
        QFile note(single.fileName() + ".id");
        ASSERT_TRUE(note.open(QIODevice::ReadOnly));
        EXPECT_EQ(note.readAll(), "Konto.stored\n" + m.note.line);
    }
    SettleSpoolFolder();
    EXPECT_EQ(spoolFiles().size(), 3) << "a second settle adds nothing";

    QStringList files;
    for (const QString &name : spoolFiles())
        files << GetSpoolFolder() + name;
    EXPECT_EQ(StoreSpoolFilesNow(files, &tree, false).size(), 3);
    EXPECT_EQ(records(NodeInbox).size(), 2u);
    ASSERT_EQ(records(customers).size(), 1u);
    EXPECT_EQ(records(customers)[0].text, mail("Erste"));
    EXPECT_TRUE(noteLinesOf("Konto.stored").contains("uid-2"));
    EXPECT_TRUE(spoolFiles().isEmpty());
}

// A batch file whose end is damaged: what can be read comes back, the file is set aside (not filed
// again at every start) and logged.
TEST_F(Spool, DamagedBatchFileGivesBackWhatCanBeRead)
{
    const QString path = WriteSpoolBatch({batchMessage("Posteingang", 1, mail("Ganz")),
                                          batchMessage("Posteingang", 2, mail("Halb"))});
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() - 10));
    file.close();

    SettleSpoolFolder();
    EXPECT_EQ(spoolFiles(), QStringList{MakeSpoolFileName("REC", "Konto", "Posteingang", qint32(mail("Ganz").size()), 1)});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + ".defekt"));
    const QString log = LogLines(LogGeneral).join('\n');
    EXPECT_TRUE(log.contains(QString::fromUtf8("Beschädigte Spooldatei"))) << log.toStdString();
}

// A settle cut off after it split a batch file, where a message had to take a counter name (a note
// left by an earlier kill held its own): the next settle finds it under that name, writes no second
// copy, and every message is filed once.
TEST_F(Spool, SettleAgainFindsASplitMessageUnderItsCounterName)
{
    const QList<SpooledMessage> batch = {batchMessage("Posteingang", 1, mail("Eins")),
                                         batchMessage("Posteingang", 2, mail("Zwei"))};
    const QString path = WriteSpoolBatch(batch);
    ASSERT_FALSE(path.isEmpty());
    const QString spool = GetSpoolFolder();
    const QString first = batch[0].name;
    const QString counted = QString(first).insert(first.size() - 4, QStringLiteral(".1"));
    // What the first settle left: the old note under the plain name, the message under the counter name.
    for (const QString &note : {first + ".id", counted + ".id"}) {
        QFile f(spool + note);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Konto.stored\nuid-1\n");
    }
    {
        QFile f(spool + counted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(batch[0].bytes);
    }

    SettleSpoolFolder();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(spoolFiles(), (QStringList{counted, batch[1].name}));
    QStringList files;
    for (const QString &name : spoolFiles())
        files << spool + name;
    StoreSpoolFilesNow(files, &tree, false);
    bool clean = false;
    QList<QByteArray> texts = folderTexts(GetFolderFilePath(NodeInbox), &clean);
    QList<QByteArray> expected{mail("Eins"), mail("Zwei")};
    std::sort(texts.begin(), texts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(clean);
}

// A batch whose message for one folder cannot be filed: the others are filed and noted, that one
// stays as a spool file of its own with its note, and the batch file goes.
TEST_F(Spool, BatchMessageThatCannotBeFiledStaysAsSpoolFile)
{
    addNode(NodeLocalFolders, "Geheim");
    ASSERT_TRUE(WritePasswordCheckFile(root + "Geheim.msc", "pw"));
    const QList<SpooledMessage> batch = {batchMessage("Posteingang", 1, mail("Offen")),
                                         batchMessage("Geheim", 2, mail("Geheim"))};
    const QString path = WriteSpoolBatch(batch);
    ASSERT_FALSE(path.isEmpty());
    QStringList stored;
    {
        SpoolFeed feed(&tree, false);
        stored = feed.waitStored(feed.submitBatch(path, batch));
    }
    EXPECT_EQ(stored, QStringList{SpoolBatchKey(path, 0)});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(spoolFiles(), QStringList{batch[1].name});
    QFile note(GetSpoolFolder() + batch[1].name + ".id");
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "Konto.stored\nuid-2\n");
    ASSERT_EQ(records(NodeInbox).size(), 1u);
    EXPECT_EQ(records(NodeInbox)[0].text, mail("Offen"));
    const QSet<QByteArray> noted = noteLinesOf("Konto.stored");
    EXPECT_TRUE(noted.contains("uid-1"));
    EXPECT_FALSE(noted.contains("uid-2"));
}

// A batch into an enciphered folder whose password is known: the records are enciphered, read back
// whole, and the index points at each of them.
TEST_F(Spool, BatchIntoAnEncipheredFolder)
{
    ClearFolderPassword = false;
    TTreeNode *secret = addNode(NodeLocalFolders, "Geheim");
    ASSERT_TRUE(WritePasswordCheckFile(root + "Geheim.msc", "pw"));
    OrdnerDataOf(secret)->FolderPassword = "pw";
    const QList<SpooledMessage> batch = {batchMessage("Geheim", 1, mail("Eins")),
                                         batchMessage("Geheim", 2, mail("Zwei, etwas laenger als die erste")),
                                         batchMessage("Geheim", 3, mail("Drei"))};
    const QString path = WriteSpoolBatch(batch);
    {
        SpoolFeed feed(&tree, false);
        EXPECT_EQ(feed.waitStored(feed.submitBatch(path, batch)).size(), 3);
    }
    const auto filed = records(secret, "pw");
    ASSERT_EQ(filed.size(), 3u);
    std::vector<qint32> positions;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(filed[i].text, batch[int(i)].bytes);
        positions.push_back(filed[i].position);
    }
    EXPECT_NE(records(secret)[0].text, batch[0].bytes) << "stored enciphered";
    std::vector<qint32> indexed;
    MailIndexOf(OrdnerDataOf(secret))->forEachEntry([&](const TMIdx &e) { indexed.push_back(e.Position); });
    std::sort(indexed.begin(), indexed.end());
    EXPECT_EQ(indexed, positions);
}

namespace {

// Files staged batch files in a child process that is killed after the delay (never when negative):
// the start-up settle and the leftover spool files first, then each staged batch is moved into the
// spool folder and filed by the store thread, as a receive run hands it on.
bool fileBatchesInChild(TFolderTree *tree, const QString &staging, int killAfterUs)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SettleSpoolFolder();
        const QDir dir(GetSpoolFolder());
        QStringList files;
        for (const QString &name : dir.entryList({"REC.*.EML"}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
        StoreSpoolFilesNow(files, tree, false);
        {
            SpoolFeed feed(tree, false);
            for (const QString &name : QDir(staging).entryList({"~batch-*.spl"}, QDir::Files, QDir::Name)) {
                QList<SpooledMessage> messages;
                if (!ReadSpoolBatch(staging + name, messages) || !QFile::rename(staging + name, dir.filePath(name)))
                    ::_exit(2);
                feed.waitStored(feed.submitBatch(dir.filePath(name), messages));
            }
        }
        MailIndexOf(OrdnerDataOf(NodeInbox))->Flush();
        ::_exit(0);
    }
    return killedAfter(pid, killAfterUs);
}

} // namespace

// Batch filing killed at random points: every message ends up in the folder exactly once, with its
// note, and nothing is left in the spool folder.
TEST_F(Spool, KilledBatchFilingFilesEveryMessageOnce)
{
    QRandomGenerator random(1860);
    const QString staging = dir.path() + "/staging/";
    ASSERT_TRUE(QDir().mkpath(staging));
    std::map<QByteArray, int> expected;
    QSet<QByteArray> notes;
    int number = 0;
    auto stageBatch = [&] {
        QList<SpooledMessage> batch;
        for (int i = 0; i < 40; ++i) {
            const QByteArray text = bigMail(++number, 4096 + random.bounded(256 << 10), random);
            batch << batchMessage("Posteingang", number, text);
            ++expected[text];
            notes.insert("uid-" + QByteArray::number(number));
        }
        ASSERT_FALSE(WriteSpoolBatch(batch, staging).isEmpty());
    };
    auto idle = [&] {
        return QDir(staging).entryList(QDir::Files).isEmpty() && QDir(GetSpoolFolder()).entryList(QDir::Files).isEmpty();
    };
    stageBatch();
    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(fileBatchesInChild(&tree, staging, -1));
    const qint64 fullUs = qMax<qint64>(timer.nsecsElapsed() / 1000, 2000);
    int kills = 0, batches = 1;
    qint64 scaleUs = fullUs;
    for (int attempt = 0; kills < 40 && attempt < 200; ++attempt) {
        if (idle() && batches < 10) {
            stageBatch();
            stageBatch();
            batches += 2;
        }
        if (fileBatchesInChild(&tree, staging, int(random.bounded(scaleUs))))
            ++kills;
        else
            scaleUs = qMax<qint64>(scaleUs / 2, 2000);
    }
    ASSERT_FALSE(fileBatchesInChild(&tree, staging, -1));
    EXPECT_EQ(kills, 40);
    EXPECT_TRUE(idle()) << QDir(GetSpoolFolder()).entryList(QDir::Files).join(u' ').toStdString();

    bool clean = false;
    std::map<QByteArray, int> found;
    for (const QByteArray &text : folderTexts(GetFolderFilePath(NodeInbox), &clean))
        ++found[text];
    EXPECT_TRUE(clean) << "no torn record";
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected) << "every message exactly once";
    const QSet<QByteArray> noted = noteLinesOf("Konto.stored");
    for (const QByteArray &note : std::as_const(notes))
        EXPECT_TRUE(noted.contains(note)) << note.constData();
}

namespace {

// An imported message: every tenth has no Message-ID (the import knows it by its header).
QByteArray importMail(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "From: =?UTF-8?Q?J=C3=BCrgen?= <j@example.de>\r\nTo: a@example.de\r\nSubject: Nachricht " + n + "\r\n"
         + (i % 10 == 0 ? QByteArray() : "Message-ID: <imp" + n + "@example.de>\r\n")
         + "Date: Mon, 7 Dec 2026 10:00:00 +0100\r\n\r\nGr\xC3\xBC\xC3\x9F" "e " + n + "\r\n" + QByteArray(400, 'x') + "\r\n";
}

// What a program start sees: the tree as its file has it, the seven special folders first.

} // namespace

// An import ended by kill -9 while it files, again and again: each start files what it left, from the
// tree file and the spool files alone; the import run once more files nothing it filed before. An
// outside reader of the tree file and the folder files finds every message once, in the folder the
// tree file names, with its read mark.
TEST_F(Spool, ImportKilledWhileFilingEndsWithEveryMessageOnceAndItsReadMark)
{
    constexpr int kMessages = 900;
    const QString temp = GetTempDir();
    for (const QString &f : QDir(temp).entryList({"Import*.txt"}, QDir::Files))
        QFile::remove(temp + f);
    const QByteArray folders[] = {"Outlook \xD0\xA1\xD0\xB8\xD1\x81\xD1\x82\xD0\xB5\xD0\xBC\xD0\xB0", // Система
                                  "Outlook Posteingang"};
    ASSERT_TRUE(SaveTreeToXml(&tree));
    // The spool files as the Outlook import writes them; the read ones also named as the window does.
    const auto spoolAll = [&](const QString &suffix, const QByteArray &run) {
        QSet<QString> read;
        for (int i = 0; i < kMessages; ++i) {
            const QString name = QStringLiteral("Import%1%2.txt").arg(i).arg(suffix);
            QFile f(temp + name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(folders[i % 2] + "\r\nDummyname utf-8 run=" + run + (i % 3 == 0 ? " read" : "") + "\r\n" + importMail(i));
            if (i % 3 == 0)
                read << name;
        }
        return read;
    };
    const auto left = [&] { return int(QDir(temp).entryList({"Import*.txt"}, QDir::Files).size()); };
    const auto folderBytes = [&] {
        qint64 bytes = 0;
        for (const QFileInfo &f : QDir(root).entryInfoList({"*.ms1"}, QDir::Files))
            bytes += f.size();
        return bytes;
    };
    // One program run in a child: the import's filing (read names given) or a start. With a number of
    // bytes it is killed once the folder files have grown by more than that: a point in the filing,
    // not a time, so a fast or a busy machine kills it at the same step.
    int killedWhileFiling = 0;
    const auto run = [&](qint64 killAfterBytes, const QSet<QString> *importRead) {
        const int status = KilledImport::runFiling(killAfterBytes, importRead, folderBytes);
        if (WIFSIGNALED(status) && left() > 0)
            ++killedWhileFiling;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended otherwise: " << status;
    };

    // Killed at once and later in a batch, before and after a batch's files are removed (a message
    // takes about 640 bytes of the folder files, the 900 about 570 kB).
    const QSet<QString> read1 = spoolAll(QString(), "a1");
    run(0, &read1);
    for (const qint64 bytes : {60000, 5000, 120000})
        run(bytes, nullptr);
    // The person imports the same file again.
    const QSet<QString> read2 = spoolAll(QStringLiteral("(1)"), "b2");
    run(30000, &read2);
    run(90000, nullptr);
    run(-1, nullptr);
    EXPECT_GE(killedWhileFiling, 4) << "the runs ended before the kills";
    EXPECT_EQ(left(), 0);

    static const char *const oracle = R"py(
import collections, re, struct, sys, xml.etree.ElementTree as ET
root = sys.argv[1]
tree = ET.parse(root + 'Folder7.xml')
names = {i.get('sFileName'): i.get('sOrgText') for i in tree.iter('item')}
seen = collections.Counter()
wrong = []
import os
for f in sorted(os.listdir(root)):
    if not f.endswith('.ms1'):
        continue
    base = f[:-4]
    b = open(root + f, 'rb').read()
    pos = 0
    while pos + 60 <= len(b):
        n = struct.unpack('<i', b[pos+1:pos+5])[0]
        if n < 0 or pos + 60 + n > len(b):
            wrong.append('torn:' + base)
            break
        if b[pos] == 0:
            text = b[pos+45:pos+45+n]
            i = int(re.search(rb'(?m)^Subject: Nachricht (\d+)\r$', text).group(1))
            seen[i] += 1
            folder = names.get(base)
            want = ['Outlook Система', 'Outlook Posteingang'][i % 2]
            if folder != want:
                wrong.append('%d:in:%s' % (i, folder))
            if bool(b[pos+44] & 1) != (i % 3 == 0):
                wrong.append('%d:read:%d' % (i, b[pos+44] & 1))
        pos += 60 + n
missing = [i for i in range(int(sys.argv[2])) if seen[i] == 0]
twice = [i for i, c in seen.items() if c > 1]
print('missing', len(missing), 'twice', len(twice), 'wrong', len(wrong), ' '.join(wrong[:12]))
)py";
    const QByteArray out = runPythonOracle(QString::fromUtf8(oracle), {root, QString::number(kMessages)});
    EXPECT_EQ(out.trimmed(), "missing 0 twice 0 wrong 0") << out.constData();
}

// Folder names of any script: each source folder gets a folder of its own under its own name, read
// back from the spool files the import writes; a spool file of the older kind (name in the code page,
// no words after the placeholder) is still read.
TEST_F(Spool, ImportFolderNamesOfAnyScriptKeepTheirOwnFolders)
{
    const QString temp = GetTempDir();
    for (const QString &f : QDir(temp).entryList({"Import*.txt"}, QDir::Files))
        QFile::remove(temp + f);
    const struct {
        QString name;
        int count;
    } cases[] = {
        {QStringLiteral("Outlook Система"), 3},
        {QStringLiteral("Outlook Отправлено"), 2},
        {QStringLiteral("Outlook 受信トレイ"), 1},
        {QStringLiteral("Outlook Grüße"), 1},
    };
    MailImport::SpoolWriter writer;
    int n = 0;
    for (const auto &c : cases)
        for (int i = 0; i < c.count; ++i, ++n)
            ASSERT_FALSE(writer.write(c.name, importMail(n), n, i == 0).isEmpty()) << qPrintable(writer.error());
    {
        QFile old(temp + "Import99.txt");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("Outlook Entw\xFCrfe\r\nDummyname\r\n" + importMail(99)); // Windows-1252
    }
    StoreImportFiles(&tree);

    std::map<QString, std::pair<int, int>> found; // caption -> messages, read ones
    for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
        if (node->text().startsWith("Outlook "))
            for (const MailRecord &r : records(node)) {
                ++found[node->text()].first;
                found[node->text()].second += r.status & msRead;
            }
    const std::map<QString, std::pair<int, int>> expected = {
        {QStringLiteral("Outlook Система"), {3, 1}},   {QStringLiteral("Outlook Отправлено"), {2, 1}},
        {QStringLiteral("Outlook 受信トレイ"), {1, 1}}, {QStringLiteral("Outlook Grüße"), {1, 1}},
        {QStringLiteral("Outlook Entwürfe"), {1, 0}},
    };
    EXPECT_EQ(found, expected);
}

// Folder names from outside files with line breaks in them (a folder of an Outlook file, mbox and
// Thunderbird mailbox files, a Windows Mail folder) lose them: each import gets one folder of the name
// without them, and the name cannot write the spool file's next lines: the message is filed as it came,
// not marked read, in that folder. The folder files the import makes are the user's alone (0600).
TEST_F(Spool, OutsideFolderNamesCannotWriteTheSpoolLines)
{
    const QString temp = GetTempDir();
    for (const QString &f : QDir(temp).entryList({"Import*.txt"}, QDir::Files))
        QFile::remove(temp + f);
    const QString forged = QStringLiteral("x\r\nDummyname utf-8 run=forged read\r\nFrom: forged@example.de");
    const QString plain = QStringLiteral("x Dummyname utf-8 run=forged read From: forged@example.de");
    const QString folder = QStringLiteral("x Dummyname utf-8 run=forged read From forged@example.de"); // no ":" in folders
    const QByteArray message = "From: echt@example.de\r\nTo: leser@example.de\r\nSubject: Echt\r\n"
                               "Message-ID: <echt-1@example.de>\r\n\r\nDer echte Text.\r\n";
    QTemporaryDir work;
    {
        Outlook::Limits limits;
        limits.program = OutlookStandIn::program(work.path(), "forged-name");
        Outlook::Reader reader(limits);
        QString error;
        ASSERT_TRUE(reader.open(OutlookStandIn::dataFile(work.path()), &error)) << qPrintable(error);
        ASSERT_EQ(reader.folders().size(), 1);
        const OutlookImport::Result result = OutlookImport::ImportFolders(reader, {reader.folders()[0].id}, QString(), nullptr);
        ASSERT_EQ(result.written, 1) << qPrintable(result.error);
    }
    const QString mbox = work.filePath(forged + ".mbx");
    {
        QFile f(mbox);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("From echt@example.de Mon Jan  1 00:00:00 2024\n" + QByteArray(message).replace("\r\n", "\n"));
    }
    MailImport::SpoolWriter writer;
    EXPECT_EQ(MailImport::SplitMailboxToSpool(mbox, MailImport::MboxFolderName("MBOX", mbox), -1, writer).messages, 1);
    EXPECT_EQ(MailImport::SplitMailboxToSpool(mbox, MailImport::ThunderbirdFolderName(mbox), -1, writer).messages, 1);

    const mode_t umaskBefore = ::umask(022);
    StoreImportFiles(&tree);
    ::umask(umaskBefore);

    QStringList made;
    for (TTreeNode *node = tree.getFirstNode(); node; node = node->getNext())
        made << node->text();
    for (const QString &name : {"Outlook " + folder, "MBOX " + folder, "Thunderbird  " + folder}) {
        SCOPED_TRACE(qPrintable(name));
        TTreeNode *node = FindNodeByFolderName(&tree, name);
        ASSERT_TRUE(node) << "folders: " << qPrintable(made.join(" | "));
        const std::vector<MailRecord> got = records(node);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].text.startsWith(message.left(message.indexOf("\r\n") + 2))) << got[0].text.left(200).constData();
        EXPECT_TRUE(got[0].text.contains("\r\n\r\nDer echte Text.\r\n"));
        EXPECT_EQ(got[0].status & msRead, 0);
        struct stat info{};
        ASSERT_EQ(::stat(QFile::encodeName(GetFolderFilePath(node)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(made.size(), 7 + 3) << qPrintable(made.join(" | ")); // the special folders and those three

    // A Windows Mail folder of that name is listed, and becomes a folder, without them.
    ASSERT_TRUE(QDir().mkpath(work.filePath("Windows Mail/" + forged)));
    const QList<MailImport::NamedPath> folders = MailImport::ListSubEntries(work.filePath("Windows Mail"));
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].name, plain);
    EXPECT_TRUE(QFileInfo(folders[0].path).isDir());
}
