/*
 * Saves a folder tree held in a QTreeWidget to XML, loads it into a second widget and compares the
 * two. A fixture builds a small tree of five nodes, and most tests change it, save it and read it
 * back. Further tests damage the saved file to see which numbered copy is loaded instead, and feed
 * hand-built bytes to the reader of the older binary format. The trees are real widgets, so a
 * QApplication has to exist before a test runs.
 */
#include "store/FolderTreeFile.h"

#include "core/FileTools.h"
#include "core/unitGlobal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Hangs the node into the tree before filling it; from then on the widget owns the item. The
// selected image is one above the normal one, so image 1 shows up in the XML as iSeIndex 2.
TTreeNode *addNode(QTreeWidget &tree, TTreeNode *parent, const QString &caption, const QString &org,
                   const QString &file, int image)
{
    auto *node = new TTreeNode();
    if (parent)
        parent->addChild(node);
    else
        tree.addTopLevelItem(node);
    TOrdnerData *data = NewOrdnerData();
    data->sOrgText = org;
    data->sFileName = file;
    node->setOrdnerData(data);
    node->setText(caption);
    node->ImageIndex = image;
    node->SelectedIndex = image + 1;
    node->StateIndex = -1;
    return node;
}

// Holds one tree with two top nodes: "Lokale Ordner" with the inbox, its subfolder and the sent
// mails, and the IMAP folder "Konto". The inbox gets values of its own, so that fields swapped on
// the way through the file are noticed.
class FolderTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("Folder7.xml");
        auto *local = addNode(tree, nullptr, "Lokale Ordner", "Lokale Ordner", "", 0);
        // The caption carries a count the plain name lacks. The 2 agrees with the numbers set
        // below, 7 messages less 5 read.
        auto *inbox = addNode(tree, local, "Posteingang(2)", "Posteingang", "Posteingang", 1);
        inbox->ordnerData()->iRead = 5;
        inbox->ordnerData()->iCount = 7;
        inbox->ordnerData()->iISort = 3;
        inbox->ordnerData()->iIPeriod = 2;
        addNode(tree, inbox, "Privat", "Privat", "F1234", 9)->ordnerData()->bEnCrypted = true;
        addNode(tree, local, "gesendete Mails", "gesendete Mails", "gesendet", 2);
        addNode(tree, nullptr, "Konto", "Konto", "Konto_INBOX", 20)->ordnerData()->bImap = true;
        // Qt keeps the expanded state in the view, so this works only once the item is in the
        // tree.
        local->setExpanded(true);
    }
    QString read(const QString &path) const
    {
        // A file that cannot be opened reads as an empty string.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Deleted with its contents after each test, so no numbered copies are left over for the next
    // one.
    QTemporaryDir dir;
    QString file;
    QTreeWidget tree;
};

TEST_F(FolderTree, RoundTripWithAttributesAndCaptions)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    const QString xml = read(file);
    EXPECT_TRUE(xml.contains("<Tree2Xml App=\"Tolvar\">"));
    EXPECT_TRUE(xml.contains("sText=\"Lokale Ordner\" sr3=\"sr3\" sr2=\"sr2\" sr1=\"sr1\" iILevel=\"0\""));
    // Names, order and spelling of the attributes are all fixed by this string; a change to any of
    // them fails here even if the file still loads.
    EXPECT_TRUE(xml.contains("sText=\"Posteingang(2)\" sr3=\"sr3\" sr2=\"sr2\" sr1=\"sr1\" iILevel=\"1\" iImIndex=\"1\" "
                             "iStIndex=\"-1\" iSeIndex=\"2\" sOrgText=\"Posteingang\" sFileName=\"Posteingang\" "
                             "bEnCrypted=\"false\" iRead=\"5\" iCount=\"7\" bImap=\"false\" bExpanded=\"false\" "
                             "iISort=\"3\" iIPeriod=\"2\""));

    QTreeWidget back;
    // With true as last argument the saved caption and the bold font come back. With false,
    // further down, the node shows sOrgText in a normal font.
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topLevelItemCount(), 2);
    auto *local = static_cast<TTreeNode *>(back.topLevelItem(0));
    EXPECT_TRUE(local->isExpanded());
    ASSERT_EQ(local->childCount(), 2);
    auto *inbox = local->childNode(0);
    EXPECT_EQ(inbox->text(), QStringLiteral("Posteingang(2)"));
    EXPECT_TRUE(inbox->font(0).bold());
    EXPECT_EQ(inbox->ImageIndex, 1);
    EXPECT_EQ(inbox->SelectedIndex, 2);
    EXPECT_EQ(inbox->ordnerData()->iRead, 5);
    EXPECT_EQ(inbox->ordnerData()->iCount, 7);
    EXPECT_EQ(inbox->ordnerData()->iISort, 3);
    EXPECT_EQ(inbox->ordnerData()->iIPeriod, 2);
    EXPECT_TRUE(inbox->childNode(0)->ordnerData()->bEnCrypted);
    EXPECT_EQ(inbox->childNode(0)->ordnerData()->sFileName, QStringLiteral("F1234"));
    EXPECT_TRUE(OrdnerDataOf(back.topLevelItem(1))->bImap);

    QTreeWidget plain;
    ASSERT_EQ(LoadTreeFromXml(&plain, file, false), TreeLoadResult::Loaded);
    EXPECT_EQ(plain.topLevelItem(0)->child(0)->text(0), QStringLiteral("Posteingang"));
    EXPECT_FALSE(plain.topLevelItem(0)->child(0)->font(0).bold());
}

TEST_F(FolderTree, CopiesRotateAndSearchResultsAreLeftOut)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    auto *search = addNode(tree, nullptr, "Suchergebnis", "Suchergebnis", "", 30);
    // Set on the parent only. The node below it is not marked, and the save still has to succeed.
    search->ordnerData()->NotSaved = true;
    addNode(tree, search, "Treffer", "Treffer", "", 31);
    ASSERT_TRUE(SaveTreeToXml(&tree, file)) << "a search result does not stop the tree from being saved";
    EXPECT_FALSE(read(file).contains("Suchergebnis"));
    EXPECT_TRUE(QFile::exists(NumberedFileName(file, 1)));
    // Five saves in all: the first makes no copy, the next three fill copies 1 to 3, and the last
    // pushes the oldest one out instead of making a fourth.
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    EXPECT_TRUE(QFile::exists(NumberedFileName(file, 3)));
    EXPECT_FALSE(QFile::exists(NumberedFileName(file, 4)));

    // A node without folder data: the tree is not whole, nothing is written.
    const QString before = read(file);
    // A plain Qt item, not a TTreeNode, so it has no folder data to write.
    tree.topLevelItem(0)->addChild(new QTreeWidgetItem(QStringList{"ohne Daten"}));
    EXPECT_FALSE(SaveTreeToXml(&tree, file));
    EXPECT_EQ(read(file), before);
}

TEST_F(FolderTree, DamagedFileFallsBackToTheNewestGoodCopy)
{
    ASSERT_TRUE(SaveTreeToXml(&tree, file)); // becomes copy 2 below
    // The changed caption marks the later saves, so the tree that gets loaded tells which copy it
    // came from.
    tree.topLevelItem(1)->setText(0, "Konto neu");
    ASSERT_TRUE(SaveTreeToXml(&tree, file)); // becomes copy 1
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    // Damage the file and its first copy (a missing number attribute): copy 2 is read.
    for (const QString &f : {file, NumberedFileName(file, 1)}) {
        QString xml = read(f);
        // Takes the attribute from the nodes whose period is 0, which is all of them but the inbox
        // with its 2.
        xml.replace(" iIPeriod=\"0\"", "");
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(xml.toUtf8());
    }
    QTreeWidget back;
    QString error;
    // This function reads just the one file and leaves the tree empty on failure. The search
    // through the copies is done by LoadTreeFromXml.
    ASSERT_EQ(LoadTreeXmlFile(&back, file, true, &error), TreeLoadResult::Failed);
    EXPECT_EQ(back.topLevelItemCount(), 0);
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topLevelItemCount(), 2);
    EXPECT_EQ(back.topLevelItem(1)->text(0), QStringLiteral("Konto")) << "read from copy 2";

    QFile broken(file);
    broken.open(QIODevice::WriteOnly | QIODevice::Truncate);
    broken.write("<Tree2Xml><item");
    // Closing writes out the buffer, so the loader sees the broken text.
    broken.close();
    QFile::remove(NumberedFileName(file, 1));
    QFile::remove(NumberedFileName(file, 2));
    QFile::remove(NumberedFileName(file, 3));
    // The widget still holds the two nodes from copy 2. With no copy left, the failed load has to
    // clear them.
    EXPECT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Failed);
    EXPECT_EQ(back.topLevelItemCount(), 0);
    // No file at all is told apart from a damaged one.
    EXPECT_EQ(LoadTreeFromXml(&back, dir.filePath("fehlt.xml"), true), TreeLoadResult::Missing);
}

TEST_F(FolderTree, FileNamesStayInsideTheMailFolder)
{
    tree.topLevelItem(0)->child(1)->setText(0, "x");
    static_cast<TTreeNode *>(tree.topLevelItem(0)->child(1))->ordnerData()->sFileName = "../../etc/passwd";
    // After a save and a load a path is cut down to its last part, "passwd", and ".." leaves no
    // name.
    static_cast<TTreeNode *>(tree.topLevelItem(0)->child(0))->ordnerData()->sFileName = "..";
    ASSERT_TRUE(SaveTreeToXml(&tree, file));
    QTreeWidget back;
    ASSERT_EQ(LoadTreeFromXml(&back, file, true), TreeLoadResult::Loaded);
    EXPECT_EQ(OrdnerDataOf(back.topLevelItem(0)->child(1))->sFileName, QStringLiteral("passwd"));
    EXPECT_EQ(OrdnerDataOf(back.topLevelItem(0)->child(0))->sFileName, QString());
}

// Builds one record of the binary format: 4 bytes with the length, 418, then the record itself.
// Numbers are little-endian, and a text is one length byte followed by its characters. The two
// caption fields start at 32 and 83, which leaves 50 characters for each; a longer caption would
// run into the next field.
QByteArray lwRecord(int depth, const QByteArray &caption, const QByteArray &file, int count)
{
    QByteArray r(418, '\0');
    qToLittleEndian<qint32>(depth, r.data());
    qToLittleEndian<qint32>(4, r.data() + 8);
    r[25] = 1;
    r[32] = char(caption.size());
    std::memcpy(r.data() + 33, caption.constData(), size_t(caption.size()));
    r[83] = char(caption.size());
    std::memcpy(r.data() + 84, caption.constData(), size_t(caption.size()));
    r[134] = char(file.size());
    std::memcpy(r.data() + 135, file.constData(), size_t(file.size()));
    // A date counted in days from 30 December 1899, with the time of day as the fraction, so .5 is
    // noon.
    const double day = 45000.5;
    std::memcpy(r.data() + 392, &day, 8);
    qToLittleEndian<qint32>(count, r.data() + 412);
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(qint32(r.size()), out.data());
    return out + r;
}

// Writes the number of records and then the records in tree order, each with its depth. The
// running number goes into caption, file name and count, so a node found in the tree shows which
// record it came from.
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
    // Records 0 and 4 become top nodes, 1 and 2 go below 0, and 3 goes below 2, the last node one
    // level up.
    f.write(lwFile({0, 1, 1, 2, 0}));
    f.close();
    QTreeWidget back;
    ASSERT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false), TreeLoadResult::Loaded);
    ASSERT_EQ(back.topLevelItemCount(), 2);
    QTreeWidgetItem *top = back.topLevelItem(0);
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->childCount(), 0);
    ASSERT_EQ(top->child(1)->childCount(), 1);
    EXPECT_EQ(top->child(1)->child(0)->text(0), QStringLiteral("Ordner 3"));
    const TOrdnerData *d = OrdnerDataOf(top->child(1)->child(0));
    EXPECT_EQ(d->sFileName, QStringLiteral("F3"));
    EXPECT_EQ(d->iCount, 3);
    EXPECT_EQ(d->Changed.date(), QDate(1899, 12, 30).addDays(45000));
    EXPECT_EQ(static_cast<TTreeNode *>(top)->ImageIndex, 4);

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Depth 2 straight after depth 0 has no parent at level 1; the message names the level that
    // did not fit.
    f.write(lwFile({0, 2}));
    f.close();
    QString error;
    EXPECT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false, &error), TreeLoadResult::Failed);
    EXPECT_EQ(error, QStringLiteral("Falscher TreeView-Level (2)"));

    QByteArray huge = lwFile({0});
    // Offset 4 is the length of the first record, right behind the record count. It now claims 521
    // bytes where 418 follow.
    qToLittleEndian<qint32>(521, huge.data() + 4);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(huge);
    f.close();
    EXPECT_EQ(LoadTreeFromStreamFile(lw, &back, nullptr, false), TreeLoadResult::Failed);
}

} // namespace
