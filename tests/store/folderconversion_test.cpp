/*
 * Converts folder files between their plain form (.ms1) and their enciphered form (.msc), and
 * checks the index beside them, the undeleting of records, the search for folder files unknown to
 * the tree, and the walks that visit or free tree nodes. The file tests write records through the
 * StoreFixture helpers, run the store function and then compare the files on disk with the node's
 * flags and icons. ConvertOrdnerCrypt works on a tree node and takes a new password from the
 * queued answers, while ConvertFolderFile works on a path without extension, is handed the
 * passwords and leaves the node alone.
 */
#include "store/AdvancedSearch.h"
#include "store/FolderConversion.h"
#include "store/FolderRewrite.h"
#include "store/MailIndex.h"
#include "store/TreeWalks.h"

#include "StoreFixture.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QThread>
#include <thread>
#include <sys/stat.h>

namespace {

// One top-level folder, with both names its file can have. A finished conversion leaves just one
// of the two files, so tests check which one exists and not only its content.
class Conversion : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        node = addFolder(nullptr, "Projekte", "Projekte");
        ms1 = root + "Projekte.ms1";
        msc = root + "Projekte.msc";
    }
    TTreeNode *node = nullptr;
    QString ms1, msc;
};

TEST_F(Conversion, EncryptThenDecryptGivesTheSameMessages)
{
    const QList<StoredMail> mails = sampleMails(7);
    writeFolder(ms1, mails);
    int rebuilt = 0;
    // The handler captures a local counter by reference, so it has to be cleared before the test
    // ends.
    SetFolderRewrittenHandler([&](TOrdnerData *, bool) { ++rebuilt; });

    services->addPasswordAnswer(QStringLiteral("geheim"));
    ASSERT_TRUE(ConvertOrdnerCrypt(node, true));
    EXPECT_FALSE(QFileInfo::exists(ms1));
    EXPECT_TRUE(node->data()->bEnCrypted);
    EXPECT_EQ(node->imageIndex(), 8);
    EXPECT_TRUE(VerifyPasswordCheckFile(msc, "geheim"));
    // Read without a password, the records still come out one by one with their texts enciphered:
    // the record structure stays readable and only the text is changed.
    const QList<StoredMail> encrypted = readFolder(msc);
    // The comparison is with live(mails), because records marked as deleted are not carried into
    // the new file.
    ASSERT_EQ(encrypted.size(), live(mails).size());
    EXPECT_NE(encrypted[0].text, live(mails)[0].text) << "texts are enciphered";
    EXPECT_EQ(readFolder(msc, "geheim"), live(mails));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.msc"});

    // No second password answer is queued, so the one given for encrypting must still be known to
    // the folder.
    ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
    EXPECT_FALSE(node->data()->bEnCrypted);
    // An encrypted folder shows icon 8, a plain one shows 15, and 9 while it is selected. The
    // icons have to change together with the flag.
    EXPECT_EQ(node->imageIndex(), 15);
    EXPECT_EQ(node->selectedIndex(), 9);
    EXPECT_EQ(readFolder(ms1), live(mails));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});
    EXPECT_EQ(rebuilt, 2);
    SetFolderRewrittenHandler({});
}

// A locked folder keeps none of its messages' header texts in clear: not in its index, not in a file
// left beside it. Its index stays on disk enciphered (it carries the colour marks) and reads back only
// with the folder's password; unlocking leaves the two files of a plain folder and nothing else.
TEST_F(Conversion, LockedFolderKeepsNoHeaderTextInClear)
{
    // The search compares raw bytes, so the list also holds spellings as they stand in the
    // headers: "J=FCrgen" from an encoded word and a subject word with its Latin-1 byte 0xC4.
    // Looking for decoded names alone would miss such copies.
    const QList<QByteArray> secrets = {"Quartalszahlen", "juergen.mueller@beispiel.test", "J=FCrgen",
                                       "erika@beispiel.test", "geheim-4711@beispiel.test", "Gehaltsliste",
                                       "Vorstandssitzung", "\xC4nderungen"};
    const QList<StoredMail> mails = {
        {false,
         "From: =?ISO-8859-1?Q?J=FCrgen_M=FCller?= <juergen.mueller@beispiel.test>\r\n"
         "To: Erika Musterfrau <erika@beispiel.test>\r\n"
         "Subject: Quartalszahlen und Gehaltsliste, bitte vertraulich behandeln und nicht\r\n"
         " weitergeben\r\n"
         "Message-ID: <geheim-4711@beispiel.test>\r\n"
         "Date: Tue, 3 Mar 2026 10:00:00 +0100\r\n\r\nText\r\n",
         QStringLiteral("Konto"), 0},
        {false,
         "From: erika@beispiel.test\r\nSubject: \xC4nderungen zur Vorstandssitzung\r\n"
         "Content-Type: text/plain; charset=ISO-8859-1\r\n\r\n\xE4\xF6\xFC\r\n",
         QStringLiteral("Konto"), 1},
    };
    writeFolder(ms1, mails);
    TOrdnerData *data = node->data();
    // Looks through every file below root, hidden ones and subfolders included, and returns
    // "file:secret" for each hit, so a failed comparison names both the file and the text that
    // leaked.
    const auto clearCopies = [&] {
        QStringList found;
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            for (const QByteArray &secret : secrets)
                if (bytes.contains(secret))
                    found << it.fileName() + u':' + QString::fromLatin1(secret);
        }
        return found;
    };
    // Dropping the index object makes the next MailIndexOf start from the disk with the given
    // password. The pointer must be null by then, or it would still refer to the deleted object.
    const auto reload = [&](const QString &password) {
        delete data->MailIndex;
        data->MailIndex = nullptr;
        data->FolderPassword = password;
        return MailIndexOf(data);
    };
    const auto subjects = [](TMailIndex *index) {
        QStringList list;
        index->forEachEntry([&](const TMIdx &e) { list << e.headerText(TMIdx::Subject); });
        return list;
    };
    // The folded subject line is joined with a single space, and the raw byte 0xC4 is decoded to
    // Ä.
    const QStringList wanted = {QStringLiteral("Quartalszahlen und Gehaltsliste, bitte vertraulich behandeln und "
                                               "nicht weitergeben"),
                                QStringLiteral("Änderungen zur Vorstandssitzung")};

    TMailIndex *index = MailIndexOf(data);
    ASSERT_EQ(subjects(index), wanted);
    // These bytes are also kept to be planted beside the locked folder further down.
    const QByteArray clearIndex = [&] {
        QFile f(root + "Projekte.idx");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Without this check the empty results of clearCopies would prove little, since the secrets
    // might never have been in an index at all.
    ASSERT_TRUE(clearIndex.contains("Quartalszahlen")) << "the plain folder's index names its subjects";

    services->addPasswordAnswer(QStringLiteral("geheim"));
    ASSERT_TRUE(ConvertOrdnerCrypt(node, true));
    EXPECT_EQ(clearCopies(), QStringList());
    EXPECT_EQ(folderFiles(), (QStringList{"Projekte.idx", "Projekte.msc"}));

    // Without the password the index shows nothing and leaves its file alone; with it, everything.
    index = reload(QString());
    // An empty index must not be written back over the enciphered file, or the next load with the
    // password would have to rebuild it and the colour marks would be lost.
    EXPECT_EQ(index->count(), 0);
    index = reload(QStringLiteral("geheim"));
    EXPECT_FALSE(index->wasRebuilt()) << "read from the enciphered file";
    EXPECT_EQ(subjects(index), wanted);
    index->SetEntryMark(index->entry(1), 4);
    // reload throws the object away, so the mark has to reach the disk first.
    ASSERT_TRUE(index->Flush());
    EXPECT_EQ(clearCopies(), QStringList());
    index = reload(QStringLiteral("geheim"));
    ASSERT_EQ(index->count(), 2);
    EXPECT_EQ(index->entry(1)->Mark, 4) << "the colour mark lives in the enciphered index";
    EXPECT_EQ(QString::fromLatin1(index->entry(0)->Texts[TMIdx::MsgId]), QStringLiteral("<geheim-4711@beispiel.test>"));

    // An index in clear beside a locked folder (an older version's) is enciphered once the folder is read.
    {
        delete data->MailIndex;
        data->MailIndex = nullptr;
        QFile f(root + "Projekte.idx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(clearIndex);
    }
    index = reload(QStringLiteral("geheim"));
    EXPECT_EQ(subjects(index), wanted);
    EXPECT_EQ(clearCopies(), QStringList());

    // A search's result lists the hit without writing its texts in clear beside the folder.
    {
        FolderTree = &tree;
        // The guard also runs when an ASSERT leaves the block early. It deletes the result files
        // while FolderTree is still set. search is declared after it and is therefore destroyed
        // before it.
        const auto noTree = qScopeGuard([] {
            DeleteSearchResultFiles();
            FolderTree = nullptr;
        });
        TAdvancedSearch search;
        search.Criteria.Subject = QStringLiteral("Quartalszahlen");
        ASSERT_EQ(search.StartFind(node), 1);
        EXPECT_EQ(subjects(MailIndexOf(search.ResultNode->data())), wanted.mid(0, 1));
        // Flushing puts the result's index on disk. The check that it exists makes sure that
        // clearCopies really has that file to look at.
        ASSERT_TRUE(MailIndexOf(search.ResultNode->data())->Flush());
        EXPECT_TRUE(QFileInfo::exists(root + OrdnerDataOf(search.ResultNode)->sFileName + ".idx"));
        EXPECT_EQ(clearCopies(), QStringList());
    }

    ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
    EXPECT_EQ(folderFiles(), (QStringList{"Projekte.idx", "Projekte.ms1"}));
    EXPECT_EQ(readFolder(ms1), mails);
    // A plain folder's index needs no password, so it reads back with an empty one.
    index = reload(QString());
    EXPECT_EQ(subjects(index), wanted);
}

TEST_F(Conversion, RefusedWithoutPasswordOrWithAWrongOne)
{
    const QList<StoredMail> mails = sampleMails(3);
    writeFolder(ms1, mails);
    services->addPasswordAnswer(std::nullopt); // cancelled
    EXPECT_FALSE(ConvertOrdnerCrypt(node, true));
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});

    // Encrypting needs a new password, the last argument; with an empty one the conversion is
    // refused and the plain file stays.
    EXPECT_FALSE(ConvertFolderFile(root + "Projekte", true, {}, {}).ok);
    ASSERT_TRUE(ConvertFolderFile(root + "Projekte", true, {}, "richtig").ok);
    // Decrypting checks the old password before anything is replaced. With the wrong one the .msc
    // file remains and still opens with the right one.
    EXPECT_FALSE(ConvertFolderFile(root + "Projekte", false, "falsch", {}).ok);
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.msc"});
    EXPECT_EQ(readFolder(msc, "richtig"), live(mails));
}

TEST_F(Conversion, MessageAppendedDuringConversionSurvives)
{
    writeFolder(ms1, sampleMails(400, 3000));
    TOrdnerData *data = node->data();
    // Tells the appender that the main thread holds the folder's mark. It is set only after the
    // lock is taken; otherwise the appender could get in first and nothing would be tested.
    std::atomic<bool> converting{false};
    std::thread appender([&] {
        while (!converting)
            std::this_thread::yield();
        // An appender takes the mark, then finds the folder's current file.
        OrdnerLock lock(data);
        // The path is chosen under the lock because the conversion swaps the files while holding
        // it. A path picked earlier could name the .ms1 file that has gone by the time the record
        // is written.
        const QString path = QFileInfo::exists(msc) ? msc : ms1;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text("Subject: neu\r\n\r\nwährend der Umwandlung\r\n");
        // In the .msc file the new text must be enciphered with the folder's password, like the
        // records around it.
        if (path == msc)
            EncryptData(text, "geheim");
        ASSERT_TRUE(WriteMailRecord(file, nullptr, text, 0, "spool", false));
    });
    RewriteOutcome outcome;
    {
        // The block releases the lock before join. Joining while holding it would hang, with the
        // appender waiting for the lock and this thread waiting for the appender.
        OrdnerLock lock(data);
        converting = true;
        QThread::msleep(20); // the appender is waiting for the mark now
        outcome = ConvertFolderFile(root + "Projekte", true, {}, "geheim");
    }
    appender.join();
    ASSERT_TRUE(outcome.ok);
    const QList<StoredMail> after = readFolder(msc, "geheim");
    ASSERT_EQ(after.size(), live(sampleMails(400, 3000)).size() + 1);
    EXPECT_EQ(after.last().text, QByteArray("Subject: neu\r\n\r\nwährend der Umwandlung\r\n"));
}

// One damaged record does not hold the folder hostage: every whole record is deciphered, and the
// damaged bytes are kept, unchanged, in a private file beside the folder whose name the user is told.
TEST_F(Conversion, DecryptingKeepsTheBytesOfADamagedRecordAside)
{
    const QList<StoredMail> mails = {
        {false, "Subject: eins\r\n\r\nerste\r\n", "konto", 0},
        {false, "Subject: zwei\r\n\r\nzweite\r\n", "konto", 1},
        {false, "Subject: drei\r\n\r\ndritte\r\n", "konto", 0},
        {false, "Subject: vier\r\n\r\nvierte\r\n", "konto", 1},
    };
    writeFolder(ms1, mails);
    ASSERT_TRUE(ConvertFolderFile(root + "Projekte", true, {}, "geheim").ok);
    // The second record: 32 bytes of check block, then records of 60 bytes plus their text.
    QFile file(msc);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The first text has 24 bytes, so the second record starts at 32 + 60 + 24 = 116. Its own text
    // has 25, so the third starts at 116 + 60 + 25 = 201, and the damaged piece is 85 bytes long.
    // Plain sizes can be used because enciphering keeps the length of a text.
    const qint64 second = 32 + 60 + mails[0].text.size();
    const qint64 third = second + 60 + mails[1].text.size();
    ASSERT_EQ(bytes.mid(int(second) + 5, 12), QByteArray("\r\nBrisel----"));
    // Offset 5 holds CR and offset 7 the B, so offset 9 is the first i of the marker, which now
    // reads "BrXsel". The length stays the same and the later records keep their places.
    bytes[int(second) + 9] = 'X'; // its start marker is broken
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    const QByteArray damaged = bytes.mid(int(second), int(third - second));

    // ConvertFolderFile changed just the file, so the node gets the flag and the password by hand
    // before it is decrypted.
    node->data()->bEnCrypted = true;
    node->data()->FolderPassword = QStringLiteral("geheim");
    SetFolderRewrittenHandler([](TOrdnerData *, bool) {});
    ASSERT_TRUE(ConvertOrdnerCrypt(node, false));
    SetFolderRewrittenHandler({});
    EXPECT_FALSE(node->data()->bEnCrypted);
    EXPECT_EQ(readFolder(ms1), (QList<StoredMail>{mails[0], mails[2], mails[3]}));
    const QStringList kept = QDir(root).entryList({QStringLiteral("Projekte*")}, QDir::Files);
    EXPECT_EQ(kept, (QStringList{"Projekte.ms1", "Projekte.msc.damaged"}));
    const QString aside = root + "Projekte.msc.damaged";
    QFile keptFile(aside);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    // lstat does not follow a link, so this is the mode of the entry itself: readable and writable
    // by its owner and nobody else.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto boxes = services->callsOf(QStringLiteral("msg"));
    // A single box tells the user about the damage, with the full path of the file that was kept.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(aside)) << qPrintable(boxes[0].text);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("beschädigt"))) << qPrintable(boxes[0].text);
    // It never comes back as a lost folder.
    for (const QString &lost : FindLostFolderFiles(root, nullptr))
        EXPECT_FALSE(lost.contains(QStringLiteral(".damaged"))) << qPrintable(lost);
}

// A kill after the new form took its place and before the tree file was written leaves the tree's
// flag contrary to the file: the start takes the form from the file before any folder is read.
TEST_F(Conversion, TheStartTakesTheFolderFormFromItsFile)
{
    writeFolder(ms1, sampleMails(3));
    ASSERT_TRUE(ConvertFolderFile(root + "Projekte", true, {}, "geheim").ok);
    {
        // Stands for the index of the former plain file. It no longer fits the .msc file, so
        // correcting the form must remove it.
        QFile index(root + "Projekte.idx");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("an index of the plain file");
    }
    // The opposite case: the file is plain, but the node is flagged and drawn as encrypted.
    TTreeNode *plain = addFolder(nullptr, "Offen", "Offen");
    writeFolder(root + "Offen.ms1", sampleMails(2));
    plain->data()->bEnCrypted = true;
    plain->setImageIndex(8);
    plain->setSelectedIndex(8);
    ASSERT_FALSE(node->data()->bEnCrypted);

    // The return value counts the corrected nodes, one for each direction.
    EXPECT_EQ(SettleFolderForms(&tree), 2);
    EXPECT_TRUE(node->data()->bEnCrypted);
    EXPECT_EQ(node->imageIndex(), 8);
    EXPECT_EQ(node->selectedIndex(), 8);
    EXPECT_FALSE(QFileInfo::exists(root + "Projekte.idx")) << "made for the other form";
    EXPECT_FALSE(plain->data()->bEnCrypted);
    EXPECT_EQ(plain->imageIndex(), 15);
    EXPECT_EQ(plain->selectedIndex(), 9);
    EXPECT_EQ(SettleFolderForms(&tree), 0) << "nothing more to correct";
}

TEST_F(Conversion, RestoreBringsBackDeletedMessages)
{
    // Status bytes 0x0A and 0x0D are valid values that look like line ends. Restoring must take
    // them by their place in the record, or the record would be cut wrongly. The empty account has
    // to come back empty as well.
    QList<StoredMail> mails = {
        {false, "Subject: lebt\r\n\r\nText\r\n", "konto", msRead | msAnswered | msAttachments}, // 0x0B
        {true, "Subject: geloescht\r\n\r\nzweite Zeile\r\n", "", 0x0A},                      // status is LF
        {true, "Subject: kurz\r\n\r\nvorher\r\nBrisel---->\r\nnachher\r\n", "x", 0x0D},      // status is CR
    };
    writeFolder(ms1, mails);
    int rebuilt = 0;
    // Adding the bool counts only calls that ask to keep the marks, so the expected 1 covers both
    // the number of calls and their argument.
    SetFolderRewrittenHandler([&](TOrdnerData *, bool keepMarks) { rebuilt += keepMarks; });
    ASSERT_TRUE(RestoreOrdnerFile(node));
    const QList<StoredMail> after = readFolder(ms1);
    ASSERT_EQ(after.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(after[i].deleted);
        EXPECT_EQ(after[i].status, mails[i].status);
        EXPECT_EQ(after[i].account, mails[i].account);
    }
    EXPECT_EQ(after[0].text, mails[0].text);
    EXPECT_EQ(after[1].text, mails[1].text);
    // A text line that is the end marker ends the message early.
    EXPECT_EQ(after[2].text, QByteArray("Subject: kurz\r\n\r\nvorher\r\n"));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(folderFiles(), QStringList{"Projekte.ms1"});

    // Restoring again changes nothing.
    const QList<StoredMail> once = after;
    // The third message already lost its tail in the first run and has no marker line left in its
    // text, so a second run finds the same three messages.
    ASSERT_TRUE(RestoreOrdnerFile(node));
    EXPECT_EQ(readFolder(ms1), once);
    SetFolderRewrittenHandler({});
}

TEST_F(Conversion, LostFoldersAreFoundAndAttachedWithUniqueCaptions)
{
    // The fixture's own folder is dropped, so that the tree holds just the names set up here.
    tree.clear();
    TTreeNode *local = addFolder(nullptr, "lokale Ordner", "lokale Ordner");
    for (const char *name : {"Posteingang", "Postausgang", "gesendete Mails", "gelöschte Mails", "Entwurf"})
        addFolder(local, name, name);
    TTreeNode *ablage = addFolder(local, "Ablage", "Ablage");
    addFolder(ablage, "Rechnungen", "Rechnungen");
    addFolder(ablage, "rechnungen1", "Rechnungen_alt");
    for (const char *name : {"Posteingang.ms1", "Ablage.ms1", "Brisel Notizen.ms1", "Rechnungen.ms1",
                             "Rechnungen_alt.msc", "Alt.ms1", "Geheim.msc", "Rechnungen.msc", "Alt.ms1.part",
                             "_Advanced_Search_7_1.ms1"}) // an empty file of a search's result: no folder
        QFile(root + QString::fromUtf8(name)).open(QIODevice::WriteOnly);

    // A node is matched by its file name, not its caption: Rechnungen_alt.msc belongs to
    // "rechnungen1". Rechnungen.msc is lost although Rechnungen.ms1 beside it is known. The notes
    // file, the .part leftover and the search result are not reported.
    const QStringList lost = FindLostFolderFiles(root, &tree);
    EXPECT_EQ(lost, (QStringList{root + "Alt.ms1", root + "Geheim.msc", root + "Rechnungen.msc"}));

    // "Rechnungen" clashes with the first node and becomes "Rechnungen1". That clashes with
    // "rechnungen1", as case is ignored, and becomes "Rechnungen11".
    EXPECT_EQ(UniqueFolderCaption(&tree, "Rechnungen"), "Rechnungen11") << "each clash in tree order adds a 1";
    const QList<TTreeNode *> added = AttachLostFolders(&tree, ablage, lost);
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0]->text(), "Alt");
    EXPECT_EQ(added[0]->imageIndex(), 15);
    EXPECT_EQ(added[0]->selectedIndex(), 9);
    EXPECT_TRUE(added[1]->data()->bEnCrypted);
    EXPECT_EQ(added[1]->imageIndex(), 8);
    // Only the caption is made unique. The file name has to stay as it is on disk, or the node
    // would lose its file.
    EXPECT_EQ(added[2]->data()->sFileName, "Rechnungen");
    EXPECT_EQ(added[2]->data()->sOrgText, "Rechnungen11");
    EXPECT_EQ(added[0]->parent(), ablage);

    // Asked at start: "No" twice leaves the files for the next start.
    tree.clear();
    // The nodes are gone after clear, so the global must not keep pointing to one of them.
    NodeAblage = nullptr;
    services->addMessageAnswer(mrNo);
    services->addMessageAnswer(mrNo);
    CheckLostFolders(&tree);
    const auto boxes = services->callsOf("msg");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].text.startsWith("Folgende(r) Datenordner:\n"));
    EXPECT_TRUE(QFileInfo::exists(root + "Alt.ms1"));
    EXPECT_FALSE(QFileInfo::exists(root + "Alt.ms1.part")) << "leftovers are resolved first";
}

// Writes each call down as text in the order it arrives, with wait shown as 0 or 1, so order and
// arguments can be compared in one go.
struct Recorder : ImapConnectionControl
{
    QStringList calls;
    void stopWorker(TTreeNode *node) override { calls << "stop " + node->text(); }
    void disconnect(TTreeNode *node, bool wait) override
    {
        calls << QStringLiteral("disconnect %1 %2").arg(node->text()).arg(wait);
    }
    void freeConnection(TTreeNode *node) override { calls << "free " + node->text(); }
};

TEST_F(Conversion, TreeWalkOrder)
{
    tree.clear();
    TTreeNode *r = addFolder(nullptr, "R", "R");
    TTreeNode *a = addFolder(r, "A", "A");
    addFolder(a, "A1", "A1");
    addFolder(a, "A2", "A2");
    addFolder(r, "B", "B");
    addFolder(nullptr, "S", "S");
    // The walk covers the start node, everything below it and also its following siblings, which
    // is why S appears although it is not below R.
    auto walk = [&](bool pre) {
        QStringList order;
        WalkTreeNodes(r, [&](TTreeNode *n, void *) { order << n->text(); }, nullptr, pre);
        return order.join(' ');
    };
    EXPECT_EQ(walk(true), "R A A1 A2 B S");
    // Children deepest first, a node's following siblings before the node.
    EXPECT_EQ(walk(false), "A2 A1 B A S R");

    TTreeNode *konto = addFolder(nullptr, "Konto", "Konto");
    TTreeNode *sub = addFolder(konto, "INBOX", "INBOX");
    int dummy = 0;
    auto *fake = reinterpret_cast<TIMAPConnection *>(&dummy); // only compared against null
    // The subfolder gets a connection too, so that the expected calls show that it is passed over.
    for (TTreeNode *n : {konto, sub}) {
        n->data()->bImap = true;
        n->data()->Connection = fake;
    }
    Recorder recorder;
    SetImapConnectionControl(&recorder);
    DisconnectImapAccounts(r);
    EXPECT_EQ(recorder.calls, (QStringList{"stop Konto", "disconnect Konto 0"})) << "level 0 accounts only";
    recorder.calls.clear();
    FreeImapConnections(r);
    // Freeing waits for the disconnect (1), while the mere disconnect above does not (0). The
    // connection is released only after the worker has stopped and the disconnect is done.
    EXPECT_EQ(recorder.calls, (QStringList{"stop Konto", "disconnect Konto 1", "free Konto"}));
    EXPECT_EQ(konto->data()->Connection, nullptr);
    SetImapConnectionControl(nullptr);
    // FreeImapConnections left the subfolder's pointer alone. It refers to a local int, so it is
    // cleared by hand before the node data is freed.
    sub->data()->Connection = nullptr;

    QStringList freed;
    FreeNodeData(r, [&](TTreeNode *n) { freed << n->text(); });
    // Same order as the walk with pre false: below R come A2, A1, B and A, then R's siblings. S
    // waits for Konto, which waits for INBOX, and R itself comes last.
    EXPECT_EQ(freed.join(' '), "A2 A1 B A INBOX Konto S R");
    EXPECT_EQ(r->data(), nullptr);
    EXPECT_EQ(sub->data(), nullptr);
}

// FreeSubtreeData takes a node and what lies below it, unlike FreeNodeData above, which also goes
// on to the following siblings.
TEST_F(Conversion, FreeingASubtreeLeavesTheNodesAfterIt)
{
    tree.clear();
    TTreeNode *first = addFolder(nullptr, "Erste", "Erste");
    TTreeNode *child = addFolder(first, "Kind", "Kind");
    TTreeNode *grandchild = addFolder(child, "Enkel", "Enkel");
    TTreeNode *next = addFolder(nullptr, "Danach", "Danach");
    TTreeNode *nextChild = addFolder(next, "DanachKind", "DanachKind");
    FreeSubtreeData(child);
    EXPECT_EQ(child->data(), nullptr);
    EXPECT_EQ(grandchild->data(), nullptr);
    EXPECT_NE(first->data(), nullptr) << "the parent is not below the node";
    // The data below this node is already gone, so the walk must cope with nodes whose data is
    // null.
    FreeSubtreeData(first);
    EXPECT_EQ(first->data(), nullptr);
    // The ASSERT stops the test before the next line would read through a null pointer.
    ASSERT_NE(next->data(), nullptr);
    EXPECT_EQ(next->data()->sFileName, QStringLiteral("Danach"));
    EXPECT_NE(nextChild->data(), nullptr);
}

} // namespace
