/*
 * Checks saving and loading of the folder tree on TFolderTree, a tree that is not a widget. A
 * fixture builds five nodes, and the tests save them to XML, load the file into a second tree and
 * compare. Others break the file, by a missing attribute, a cut tag, a size limit or extreme
 * nesting, and check that the old file or a numbered copy still gives a whole tree. The older
 * binary format is read from bytes put together here. Log output is sent to the temporary folder
 * for the length of each test.
 */
#include "store/FolderTreeFile.h"

#include "core/FileTools.h"
#include "core/Protocol.h"
#include "core/unitGlobal.h"
#include "support/FileSizeLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "core/FolderTree.h"
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The tree makes the node itself, at the top if no parent is given, and the folder data is
// attached afterwards. A node that skips this step has none, which the rotation test uses.
TTreeNode *addNode(TFolderTree &tree, TTreeNode *parent, const QString &caption, const QString &org,
                   const QString &file, int image)
{
    TTreeNode *node = parent ? parent->addChild(caption) : tree.addTop(caption);
    TOrdnerData *data = NewOrdnerData();
    data->sOrgText = org;
    data->sFileName = file;
    node->setData(data);
    node->setImageIndex(image);
    node->setSelectedIndex(image + 1);
    node->setStateIndex(-1);
    return node;
}

// Offers each test a fresh folder and the same tree: "Lokale Ordner" with the inbox, its subfolder
// and the sent mails, and beside it the IMAP folder "Konto". Nothing is saved yet, so the first
// save in a test finds no older file.
class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("Folder7.xml");
        // A refused save is logged: into this folder, never beside the test program, where a mail folder
        // would be taken by every later start of the real program from there.
        LogEnvironment env;
        // The callback holds a pointer to the fixture, so it must not stay installed once the
        // fixture is gone.
        env.filePath = [this](const QString &name) { return dir.filePath(name); };
        setLogEnvironment(env);
        auto *local = addNode(tree, nullptr, "Lokale Ordner", "Lokale Ordner", "", 0);
        auto *inbox = addNode(tree, local, "Posteingang(2)", "Posteingang", "Posteingang", 1);
        // Four different numbers, so that two attributes mixed up in saving or loading cannot
        // cancel out unseen.
        inbox->data()->iRead = 5;
        inbox->data()->iCount = 7;
        inbox->data()->iISort = 3;
        inbox->data()->iIPeriod = 2;
        addNode(tree, inbox, "Privat", "Privat", "F1234", 9)->data()->bEnCrypted = true;
        addNode(tree, local, "gesendete Mails", "gesendete Mails", "gesendet", 2);
        addNode(tree, nullptr, "Konto", "Konto", "Konto_INBOX", 20)->data()->bImap = true;
        // The one expanded node; the inbox stays closed and is expected with bExpanded="false".
        local->setExpanded(true);
    }
    // Takes back the log callback while the fixture still exists. GoogleTest calls this before the
    // destructor, even after a failed ASSERT.
    void TearDown() override { setLogEnvironment({}); }
    QString read(const QString &path) const
    {
        // Gives an empty string if the file cannot be opened.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    QTemporaryDir dir;
    QString file;
    TFolderTree tree;
};

TEST_F(FolderTree, RoundTripWithAttributesAndCaptions)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    const QString xml = read(file);
    EXPECT_TRUE(xml.contains("<Tree2Xml App=\"Tolvar\">"));
    EXPECT_TRUE(xml.contains("sText=\"Lokale Ordner\" sr3=\"sr3\" sr2=\"sr2\" sr1=\"sr1\" iILevel=\"0\""));
    // Compares the raw text, so attribute names and their order are pinned down, which a load
    // alone would not show. The image 1 from the fixture appears as iImIndex 1 and iSeIndex 2.
    EXPECT_TRUE(xml.contains("sText=\"Posteingang(2)\" sr3=\"sr3\" sr2=\"sr2\" sr1=\"sr1\" iILevel=\"1\" iImIndex=\"1\" "
                             "iStIndex=\"-1\" iSeIndex=\"2\" sOrgText=\"Posteingang\" sFileName=\"Posteingang\" "
                             "bEnCrypted=\"false\" iRead=\"5\" iCount=\"7\" bImap=\"false\" bExpanded=\"false\" "
                             "iISort=\"3\" iIPeriod=\"2\""));

    TFolderTree back;
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topCount(), 2);
    auto *local = back.topItem(0);
    EXPECT_TRUE(local->expanded());
    ASSERT_EQ(local->count(), 2);
    auto *inbox = local->item(0);
    EXPECT_EQ(inbox->text(), QStringLiteral("Posteingang(2)"));
    // Bold comes back together with the saved caption. Loaded with false, the same node is called
    // "Posteingang" and is not bold.
    EXPECT_TRUE(inbox->bold());
    EXPECT_EQ(inbox->imageIndex(), 1);
    EXPECT_EQ(inbox->selectedIndex(), 2);
    EXPECT_EQ(inbox->data()->iRead, 5);
    EXPECT_EQ(inbox->data()->iCount, 7);
    EXPECT_EQ(inbox->data()->iISort, 3);
    EXPECT_EQ(inbox->data()->iIPeriod, 2);
    EXPECT_TRUE(inbox->item(0)->data()->bEnCrypted);
    EXPECT_EQ(inbox->item(0)->data()->sFileName, QStringLiteral("F1234"));
    // Checked on the second top node, the only one for which the fixture set the flag.
    EXPECT_TRUE(OrdnerDataOf(back.topItem(1))->bImap);

    TFolderTree plain;
    ASSERT_EQ(LoadTreeFromXml(&plain, file, false), TreeLoadResult::Loaded);
    EXPECT_EQ(plain.topItem(0)->item(0)->text(), QStringLiteral("Posteingang"));
    EXPECT_FALSE(plain.topItem(0)->item(0)->bold());
}

TEST_F(FolderTree, CopiesRotateAndSearchResultsAreLeftOut)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    auto *search = addNode(tree, nullptr, "Suchergebnis", "Suchergebnis", "", 30);
    // Marks the search node alone; the hit below it keeps the data from addNode, and the save must
    // succeed all the same.
    search->data()->NotSaved = true;
    addNode(tree, search, "Treffer", "Treffer", "", 31);
    ASSERT_TRUE(SaveTreeToXml(&tree, file)) << "a search result does not stop the tree from being saved";
    EXPECT_FALSE(read(file).contains("Suchergebnis"));
    EXPECT_TRUE(QFile::exists(NumberedFileName(file, 1)));
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    // The fifth save. Copies 1 to 3 are taken by the three before it, so the oldest is dropped and
    // no copy 4 appears.
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    EXPECT_TRUE(QFile::exists(NumberedFileName(file, 3)));
    EXPECT_FALSE(QFile::exists(NumberedFileName(file, 4)));

    // A node without folder data: the tree is not whole, nothing is written.
    const QString before = read(file);
    // Added without folder data. The save is refused as a whole, and the file on disk stays as it
    // was, byte for byte.
    tree.topItem(0)->addChild("ohne Daten");
    EXPECT_FALSE(SaveTreeToXml(&tree, file));
    EXPECT_EQ(read(file), before);
}

// A tree the disk cannot take keeps the old file, which still loads.
TEST_F(FolderTree, SaveCutShortKeepsTheOldFile)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    const QString before = read(file);
    // Forty more top nodes, each with a full set of attributes, need far more than the 100 bytes
    // of growth allowed below.
    for (int i = 0; i < 40; ++i)
        addNode(tree, nullptr, QStringLiteral("Ordner %1").arg(i), QStringLiteral("Ordner %1").arg(i), QStringLiteral("F%1").arg(i), 9);
    // Declared outside the block to outlive the limit, and true at first so that only the save can
    // turn it to false.
    bool saved = true;
    {
        // The limit lasts as long as this object, so the block holds nothing but the save; the
        // checks and the second load run without it.
        FileSizeLimit limit(rlim_t(QFileInfo(file).size() + 100));
        saved = SaveTreeToXml(&tree, file);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(file), before);
    TFolderTree back;
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    // Two top nodes are those of the first save; the new tree has 42.
    EXPECT_EQ(back.topCount(), 2);
}

TEST_F(FolderTree, DamagedFileFallsBackToTheNewestGoodCopy)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file)); // becomes copy 2 below
    // Tells the saves apart: "Konto" ends up in copy 2, while copy 1 and the file itself hold
    // "Konto neu".
    tree.topItem(1)->setText("Konto neu");
    ASSERT_TRUE(SaveTreeToXml(&tree, file)); // becomes copy 1
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    // Damage the file and its first copy (a missing number attribute): copy 2 is read.
    for (const QString &f : {file, NumberedFileName(file, 1)}) {
        QString xml = read(f);
        // The inbox has period 2 and keeps its attribute; the nodes with 0 lose theirs. One
        // missing number is enough to make the whole file count as damaged.
        xml.replace(" iIPeriod=\"0\"", "");
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml.toUtf8());
    }
    TFolderTree back;
    QString error;
    // Reads the named file and nothing else, so the damage shows. The call after it goes on to
    // copy 1, which is damaged too, and then to copy 2.
    ASSERT_EQ(LoadTreeXmlFile(&back, file, true, &error), TreeLoadResult::Failed);
    EXPECT_EQ(back.topCount(), 0);
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topCount(), 2);
    EXPECT_EQ(back.topItem(1)->text(), QStringLiteral("Konto")) << "read from copy 2";

    QFile broken(file);
    broken.open(QIODevice::WriteOnly | QIODevice::Truncate);
    broken.write("<Tree2Xml><item");
    // The text reaches the disk at the latest on closing, so this has to come before the load.
    broken.close();
    QFile::remove(NumberedFileName(file, 1));
    QFile::remove(NumberedFileName(file, 2));
    QFile::remove(NumberedFileName(file, 3));
    EXPECT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Failed);
    // The tree was filled from copy 2 before; a failed load must not leave those nodes behind.
    EXPECT_EQ(back.topCount(), 0);
    // A file that does not exist, with no copies either, has a result of its own, so a caller can
    // tell it from damage.
    EXPECT_EQ(LoadTreeFromXml(&back, dir.filePath("fehlt.xml"), true), TreeLoadResult::Missing);
}

TEST_F(FolderTree, FileNamesStayInsideTheMailFolder)
{
    tree.topItem(0)->item(1)->setText("x");
    // Directory parts do not survive the round trip: "passwd" remains of this name, and the ".."
    // in the next line becomes an empty one.
    tree.topItem(0)->item(1)->data()->sFileName = "../../etc/passwd";
    tree.topItem(0)->item(0)->data()->sFileName = "..";
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    TFolderTree back;
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    EXPECT_EQ(OrdnerDataOf(back.topItem(0)->item(1))->sFileName, QStringLiteral("passwd"));
    EXPECT_EQ(OrdnerDataOf(back.topItem(0)->item(0))->sFileName, QString());
}

// One record as the older format stores it: a 4-byte length of 418, not counting itself, and then
// the fields at fixed offsets. Depth is at 0, the image index at 8, two caption texts at 32 and
// 83, the file name at 134, the date at 392 and the message count at 412. Bytes not set here stay
// zero.
QByteArray lwRecord(int depth, const QByteArray &caption, const QByteArray &file, int count)
{
    QByteArray r(418, '\0');
    qToLittleEndian<qint32>(depth, r.data());
    qToLittleEndian<qint32>(4, r.data() + 8);
    r[25] = 1;
    // Texts carry their length in the byte before the first character. The next field begins 51
    // bytes on, so a caption may have 50 bytes at most.
    r[32] = char(caption.size());
    std::memcpy(r.data() + 33, caption.constData(), size_t(caption.size()));
    r[83] = char(caption.size());
    std::memcpy(r.data() + 84, caption.constData(), size_t(caption.size()));
    r[134] = char(file.size());
    std::memcpy(r.data() + 135, file.constData(), size_t(file.size()));
    // Days since 30 December 1899; the half day is the time, and the test below compares the date
    // part only.
    const double day = 45000.5;
    std::memcpy(r.data() + 392, &day, 8);
    qToLittleEndian<qint32>(count, r.data() + 412);
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(r.size()), out.data());
    return out + r;
}

// The depths alone describe the shape of the tree, because the records follow each other in the
// order of the nodes. The fourth record, for example, is "Ordner 3" with file "F3" and count 3.
QByteArray lwFile(const QList<int> &depths)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(depths.size()), out.data());
    int i = 0;
    for (int d : depths)
        out += lwRecord(d, "Ordner " + QByteArray::number(i), "F" + QByteArray::number(i), i), ++i;
    return out;
}

TEST_F(FolderTree, OlderBinaryTreeFile)
{
    const QString lw = dir.filePath("folder4.lw");
    QFile f(lw);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Gives two top nodes. The first has records 1 and 2 as children, and record 3 belongs to 2
    // because that is the last node at level 1 before it.
    f.write(lwFile({0, 1, 1, 2, 0}));
    f.close();
    TFolderTree back;
    ASSERT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topCount(), 2);
    TTreeNode *top = back.topItem(0);
    ASSERT_EQ(top->count(), 2);
    EXPECT_EQ(top->item(0)->count(), 0);
    ASSERT_EQ(top->item(1)->count(), 1);
    EXPECT_EQ(top->item(1)->item(0)->text(), QStringLiteral("Ordner 3"));
    const TOrdnerData *d = OrdnerDataOf(top->item(1)->item(0));
    EXPECT_EQ(d->sFileName, QStringLiteral("F3"));
    EXPECT_EQ(d->iCount, 3);
    EXPECT_EQ(d->Changed.date(), QDate(1899, 12, 30).addDays(45000));
    EXPECT_EQ(top->imageIndex(), 4);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Goes from level 0 to level 2 with nothing between, so the second record has no parent; its
    // level is the number in the error text.
    f.write(lwFile({0, 2}));
    f.close();
    QString error;
    EXPECT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false, &error), TreeLoadResult::Failed);
    EXPECT_EQ(error, QStringLiteral("Falscher TreeView-Level (2)"));

    QByteArray huge = lwFile({0});
    // Overwrites the length of the first record, which follows the 4-byte record count. The file
    // then promises 521 bytes but has 418 left.
    qToLittleEndian<qint32>(521, huge.data() + 4);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(huge);
    f.close();
    EXPECT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false), TreeLoadResult::Failed);
}

} // namespace

// A file nested 100,000 levels deep is damage: the copy is read, nothing overflows the stack.
TEST_F(FolderTree, DeepNestingFallsBackToTheCopy)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    ASSERT_TRUE(SaveTreeToXml(&tree, file)); // the good tree is copy 1 now
    // An item with the numbers and flags the loader reads, left open so that the next one nests
    // inside it.
    const QByteArray item = "<item sText=\"x\" iImIndex=\"0\" iStIndex=\"0\" iSeIndex=\"0\" sOrgText=\"x\" sFileName=\"x\" "
                            "bEnCrypted=\"false\" iRead=\"0\" iCount=\"0\" bImap=\"false\" bExpanded=\"false\" "
                            "iISort=\"0\" iIPeriod=\"0\">";
    const int depth = 100000;
    QByteArray xml = "<Tree2Xml App=\"Tolvar\">";
    for (int i = 0; i < depth; ++i)
        xml += item;
    // All items are closed again, so the XML is well formed and a parser cannot refuse it for its
    // syntax. At 185 bytes a level the text comes to about 18.5 MB.
    for (int i = 0; i < depth; ++i)
        xml += "</item>";
    xml += "</Tree2Xml>";
    {
        // In a block of its own, so that the file is written out and closed before it is loaded.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml);
    }
    TFolderTree back;
    EXPECT_EQ(LoadTreeXmlFile(&back, file, true), TreeLoadResult::Failed);
    // None of the deep items may be left in the tree after the failure.
    EXPECT_EQ(back.topCount(), 0);
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    // The two top nodes come from copy 1, made by the second save above.
    EXPECT_EQ(back.topCount(), tree.topCount());
}
