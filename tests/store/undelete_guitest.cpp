/*
 * Tests two dialogs over a small folder tree: the one that restores deleted messages and the one
 * that picks folders for an archive. For the first, messages are added to the inbox and some are
 * marked deleted; the dialog lists them from the loaded index, and applying it clears the mark
 * both in the folder file and in that index. The tests therefore compare the bytes on disk and,
 * where it matters, the index entries. For the second, the check boxes of the picker are carried
 * over to the Selected flags of the main tree in a separate call after it closes.
 */
#include "store/TfmXEDialogArchiveFolderSelect.h"
#include "store/TfmXEDialogMailUndelete.h"

#include "StoreTestTree.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"
#include "core/ListViewGroups.h"
#include "core/UnitStates.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <QDateTime>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The number must be a single digit because it is appended to "10:1" to form the minute: 3 gives
// 10:13:00, while 12 would give no valid time. Different minutes and Message-IDs keep the messages
// apart.
QByteArray message(int i)
{
    return "From: Anna Beispiel <anna@example.org>\r\n"
           "To: bert@example.org\r\n"
           "Subject: Nachricht " + QByteArray::number(i) + "\r\n"
           "Date: Mon, 14 Dec 2020 10:1" + QByteArray::number(i) + ":00 +0100\r\n"
           "Message-ID: <m" + QByteArray::number(i) + "@example.org>\r\n"
           "\r\n"
           "Text " + QByteArray::number(i) + "\r\n";
}

class Undelete : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        // Four messages go in and the first three are then deleted, so the delete bytes start as
        // 1, 1, 1, 0. The fourth is the live message that the dialog must not list.
        for (int i = 0; i < 4; ++i)
            positions.push_back(AddMailToOrdner(data(), message(i), "Konto", -1, nullptr, 0));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(DeleteMailItem(data(), positions[size_t(i)], false));
        // The dialog lists what the loaded index holds. Without this call the list would be empty,
        // as the test that frees the index shows.
        ASSERT_NE(MailIndexOf(data()), nullptr); // the folder is shown: its index is loaded
    }
    void TearDown() override
    {
        // States is global and one test switches grouping off, so the default is put back for the
        // tests that follow. The index and the folder generation are dropped while the node still
        // exists, before the base class takes the tree down.
        States.Grouped = true;
        FreeFolderIndex(data());
        ForgetFolderGeneration(data());
        StoreTestTree::TearDown();
    }
    TOrdnerData *data() const { return OrdnerDataOf(NodeInbox); }

    // The message rows as the list shows them, top to bottom (under their group headers, if any).
    static QModelIndexList messageRows(TfmXEDialogMailUndelete &dialog)
    {
        // Works for both forms of the list. In the flat form the top rows are the messages and
        // have no children; in the grouped form the top rows are headers, which are skipped, and
        // the messages are their children.
        QModelIndexList out;
        const auto *model = dialog.Mails->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex top = model->index(row, 0);
            if (!top.data(TGroupedListModel::GroupHeaderRole).toBool())
                out << top;
            for (int child = 0; child < model->rowCount(top); ++child)
                out << model->index(child, 0, top);
        }
        return out;
    }
    // Column 3 holds the subject. A subject that is not listed gives an invalid index, which
    // toggleRow reports as a failure.
    static QModelIndex rowOf(TfmXEDialogMailUndelete &dialog, const QString &subject)
    {
        for (const QModelIndex &row : messageRows(dialog))
            if (row.siblingAtColumn(3).data().toString() == subject)
                return row;
        return {};
    }
    // The user selects the row and toggles its check box with the space key.
    static void toggleRow(TfmXEDialogMailUndelete &dialog, const QModelIndex &row)
    {
        // Going through the keyboard tests the view's own handling of the check box. Setting the
        // check state in the model directly would leave that out.
        ASSERT_TRUE(row.isValid());
        dialog.Mails->setCurrentIndex(row);
        QTest::keyClick(dialog.Mails, Qt::Key_Space);
    }
    // Reads the mark from the records of the folder file and not from the index, one byte per
    // message in file order: 1 is deleted, 0 is live.
    std::vector<quint8> deletedBytes() const
    {
        std::vector<quint8> out;
        for (const MailRecord &r : records(NodeInbox))
            out.push_back(r.deleted);
        return out;
    }

    // The value AddMailToOrdner returned for each message, in the order of adding. It is the key
    // that finds the message again, both for deleting and in the index.
    std::vector<qint32> positions;
};

TEST_F(Undelete, ListsTheDeletedMessagesAllChecked)
{
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Gelöschte Mails wiederherstellen"));
    const auto *model = dialog.Mails->model();
    const QModelIndexList rows = messageRows(dialog);
    ASSERT_EQ(rows.size(), 3) << "the live message is not listed";
    QStringList headers;
    // The model may have more columns than the user sees, so only the visible headings are
    // compared, in their order.
    for (int c = 0; c < model->columnCount(); ++c)
        if (!dialog.Mails->isColumnHidden(c))
            headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"Kontoname", "von", "an", "Betreff", "Gesendet"}));
    for (const QModelIndex &row : rows)
        EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(dialog.Mails->selectionMode(), QAbstractItemView::ExtendedSelection);

    // The row indexes taken before the click are used again afterwards, so the buttons have to
    // change the check states without rebuilding the model.
    dialog.btnNone->click();
    for (const QModelIndex &row : rows)
        EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    dialog.btnAll->click();
    for (const QModelIndex &row : rows)
        EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(Undelete, UndeletesTheCheckedMessagesOnly)
{
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    dialog.show();
    toggleRow(dialog, rowOf(dialog, "Nachricht 1")); // leave this one deleted
    dialog.btnApply->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Messages 0 and 2 lose their mark, message 1 keeps it because it was unchecked, and message 3
    // was live from the start. The index is checked next, since an open folder list is filled from
    // it and would otherwise show the old state.
    EXPECT_EQ(deletedBytes(), (std::vector<quint8>{0, 1, 0, 0}));
    TMailIndex *index = MailIndexOf(data());
    EXPECT_EQ(index->FindEntryByPosition(positions[0])->Deleted, 0);
    EXPECT_EQ(index->FindEntryByPosition(positions[1])->Deleted, 1);
    EXPECT_EQ(index->FindEntryByPosition(positions[2])->Deleted, 0);

    // "Aktualisieren": the folder's list shows the two again beside the live one.
    TMailListModel list;
    ASSERT_EQ(list.fill(index, true, -1, false, false, TMailListModel::DetailForm), 3);
    QStringList subjects;
    for (int row = 0; row < 3; ++row)
        subjects << list.text(row, 2);
    // Only the set of messages matters here, so the subjects are sorted before comparing. In this
    // list the subject is in column 2, not in column 3 as in the dialog.
    subjects.sort();
    EXPECT_EQ(subjects, (QStringList{"Nachricht 0", "Nachricht 2", "Nachricht 3"}));

    // A second run lists only the one left.
    TfmXEDialogMailUndelete again(nullptr, NodeInbox);
    const QModelIndexList left = messageRows(again);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].siblingAtColumn(3).data().toString(), QStringLiteral("Nachricht 1"));
}

TEST_F(Undelete, CancelAndAFolderWithoutIndexChangeNothing)
{
    {
        TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
        dialog.show();
        dialog.btnCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // With the index gone the dialog opens empty, and applying it has nothing to restore. The
    // bytes compared at the end cover the cancelled run before it as well, since both use the same
    // folder.
    FreeFolderIndex(data());
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    dialog.show();
    EXPECT_EQ(dialog.Mails->model()->rowCount(), 0);
    EXPECT_TRUE(messageRows(dialog).isEmpty());
    dialog.btnApply->click();
    EXPECT_EQ(deletedBytes(), (std::vector<quint8>{1, 1, 1, 0}));
}

TEST_F(Undelete, ARowOutsideTheFolderFileChangesNothing)
{
    TMIdx *damaged = MailIndexOf(data())->FindEntryByPosition(positions[1]);
    ASSERT_NE(damaged, nullptr);
    // 1 << 20 is 1,048,576, far past the end of a file with four short messages. Only the entry in
    // memory is changed, so the file itself stays whole and the row is still listed.
    damaged->Position = 1 << 20; // a damaged index: the position lies beyond the file's end
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    ASSERT_EQ(messageRows(dialog).size(), 3);
    // The result counts the messages really restored: three are checked, one cannot be reached, so
    // 2. The bad row must not stop the others, and its byte stays 1.
    EXPECT_EQ(dialog.undeleteChecked(), 2);
    EXPECT_EQ(deletedBytes(), (std::vector<quint8>{0, 1, 0, 0}));
}

// Deleted messages of today, yesterday and ten days ago beside the three of 2020.
TEST_F(Undelete, GroupsTheListByDateNewestFirst)
{
    // They are added neither newest first nor oldest first, so the order of the groups cannot come
    // from the order in the file. After the four older ones the file holds Neu 10, Neu 0 and Neu
    // 1.
    for (int daysAgo : {10, 0, 1}) {
        const QDateTime when(QDate::currentDate().addDays(-daysAgo), QTime(12, 0));
        const QByteArray lines = "From: Carla <carla@example.org>\r\nTo: bert@example.org\r\n"
                                 "Subject: Neu " + QByteArray::number(daysAgo) + "\r\n"
                                 "Date: " + when.toString(Qt::RFC2822Date).toLatin1() + "\r\n"
                                 "Message-ID: <neu" + QByteArray::number(daysAgo) + "@example.org>\r\n\r\nText\r\n";
        const qint32 position = AddMailToOrdner(data(), lines, "Konto", -1, nullptr, 0);
        ASSERT_TRUE(DeleteMailItem(data(), position, false));
    }
    ASSERT_TRUE(States.Grouped) << "group view is the default";
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    dialog.show();
    const auto *model = dialog.Mails->model();
    QStringList shown;
    for (int g = 0; g < model->rowCount(); ++g) {
        const QModelIndex header = model->index(g, 0);
        ASSERT_TRUE(header.data(TGroupedListModel::GroupHeaderRole).toBool());
        // A header must be neither checkable nor selectable, or the space key could act on a row
        // that stands for no message. It is also open from the start and spans the full width.
        EXPECT_FALSE(model->flags(header) & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(model->flags(header) & Qt::ItemIsSelectable);
        EXPECT_TRUE(dialog.Mails->isExpanded(header));
        EXPECT_TRUE(dialog.Mails->isFirstColumnSpanned(g, QModelIndex()));
        QStringList subjects;
        for (int r = 0; r < model->rowCount(header); ++r)
            subjects << model->index(r, 3, header).data().toString();
        // Each group becomes one line made of its heading and its subjects, so a single comparison
        // covers the headings, their order, the members and the absence of empty groups.
        shown << header.data().toString() + ": " + subjects.join(", ");
    }
    EXPECT_EQ(shown, (QStringList{"Heute: Neu 0", "Gestern: Neu 1", "letzten 4 Wochen: Neu 10",
                                  "Aelter: Nachricht 0, Nachricht 1, Nachricht 2"}));

    // "Keine" and "Alle" reach every message, whatever its group.
    dialog.btnNone->click();
    for (const QModelIndex &row : messageRows(dialog))
        EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    dialog.btnAll->click();
    for (const QModelIndex &row : messageRows(dialog))
        EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // Unchecked inside its group: only that message stays deleted.
    toggleRow(dialog, rowOf(dialog, "Nachricht 2"));
    EXPECT_EQ(rowOf(dialog, "Nachricht 2").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    toggleRow(dialog, rowOf(dialog, "Neu 1"));
    toggleRow(dialog, rowOf(dialog, "Neu 1")); // twice: checked again
    dialog.btnApply->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // In file order these are Nachricht 0 to 3, then Neu 10, Neu 0 and Neu 1. Only Nachricht 2 was
    // left unchecked, so only the third byte is still 1.
    EXPECT_EQ(deletedBytes(), (std::vector<quint8>{0, 0, 1, 0, 0, 0, 0}));
}

TEST_F(Undelete, ListsFlatWithGroupViewOff)
{
    // This must be set before the dialog is constructed for the list to come up flat. TearDown
    // switches it back.
    States.Grouped = false;
    TfmXEDialogMailUndelete dialog(nullptr, NodeInbox);
    dialog.show();
    const auto *model = dialog.Mails->model();
    ASSERT_EQ(model->rowCount(), 3);
    QStringList subjects;
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(model->hasChildren(model->index(row, 0)));
        subjects << model->index(row, 3).data().toString();
    }
    EXPECT_EQ(subjects, (QStringList{"Nachricht 0", "Nachricht 1", "Nachricht 2"}));
    // Without headers the top row is the first message itself, so unchecking it leaves exactly the
    // first byte at 1.
    toggleRow(dialog, model->index(0, 0));
    dialog.btnApply->click();
    EXPECT_EQ(deletedBytes(), (std::vector<quint8>{1, 0, 0, 0}));
}

// Builds a tree with a normal folder, an encrypted one and an account with a folder of its own.
// Here INBOX carries the account flag as well. Saving comes last, so that the tree file has the
// flags.
class ArchivePicker : public StoreTestTree
{
protected:
    void SetUp() override
    {
        StoreTestTree::SetUp();
        kunden = addNode(NodeAblage, "Kunden");
        geheim = addNode(NodeAblage, "Geheim");
        OrdnerDataOf(geheim)->bEnCrypted = true;
        account = addNode(nullptr, "Konto IMAP");
        OrdnerDataOf(account)->bImap = true;
        inboxImap = addNode(account, "INBOX");
        OrdnerDataOf(inboxImap)->bImap = true;
        ASSERT_TRUE(SaveTreeToXml(&tree));
    }
    static QTreeWidgetItem *item(TfmXEDialogArchiveFolderSelect &picker, const QString &caption)
    {
        // Null stands for no match as well as for more than one. The tests use it to show that a
        // folder is missing, and toggle turns it into a failure.
        const auto items = picker.ChooseOrdner->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.size() == 1 ? items.first() : nullptr;
    }
    static void toggle(TfmXEDialogArchiveFolderSelect &picker, const QString &caption)
    {
        QTreeWidgetItem *it = item(picker, caption);
        ASSERT_NE(it, nullptr);
        picker.ChooseOrdner->setCurrentItem(it, 0);
        QTest::keyClick(picker.ChooseOrdner, Qt::Key_Space);
    }
    // Walks the main tree in its own order and collects the nodes marked Selected. It reads the
    // flags of the tree in memory, not the check boxes, so it shows the effect of MarkMainTree.
    std::vector<QString> selectedFolders() const
    {
        std::vector<QString> out;
        for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext())
            if (OrdnerDataOf(n)->Selected)
                out.push_back(n->text());
        return out;
    }

    TTreeNode *kunden = nullptr, *geheim = nullptr, *account = nullptr, *inboxImap = nullptr;
};

TEST_F(ArchivePicker, StartsWithTheUnencryptedFoldersCheckedWithoutAccounts)
{
    TfmXEDialogArchiveFolderSelect picker(nullptr, 0, "/tmp/archiv");
    picker.show();
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Ordner auswählen"));
    EXPECT_EQ(picker.lInfo->text(), QStringLiteral("Wählen Sie den Ordner für die Operation"));
    // The folder was passed without a slash at its end and comes back with one, so a file name can
    // be appended directly.
    EXPECT_EQ(picker.path(), QStringLiteral("/tmp/archiv/"));
    EXPECT_EQ(item(picker, "INBOX"), nullptr) << "account folders are left out in mode 0";
    EXPECT_EQ(item(picker, "Konto IMAP"), nullptr);
    ASSERT_NE(item(picker, "Kunden"), nullptr);
    EXPECT_EQ(item(picker, "Kunden")->checkState(0), Qt::Checked);
    EXPECT_EQ(item(picker, "Posteingang")->checkState(0), Qt::Checked);
    EXPECT_EQ(item(picker, "Geheim")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(picker.ChooseOrdner->currentItem(), item(picker, "Ablage"));
    EXPECT_TRUE(item(picker, "Ablage")->isExpanded());
}

TEST_F(ArchivePicker, MarksTheCheckedFoldersOfTheMainTree)
{
    TfmXEDialogArchiveFolderSelect picker(nullptr, 0, QString());
    picker.show();
    // All boxes are cleared first, so what is marked at the end comes from the keys pressed here
    // and not from the initial state.
    picker.btnNone->click();
    EXPECT_EQ(item(picker, "Kunden")->checkState(0), Qt::Unchecked);
    toggle(picker, "Kunden");
    toggle(picker, "Geheim");
    toggle(picker, "Geheim"); // twice: unchecked again
    EXPECT_EQ(item(picker, "Kunden")->checkState(0), Qt::Checked);
    picker.findChild<QPushButton *>("aOk")->click();
    ASSERT_EQ(picker.result(), QDialog::Accepted);
    // Closing the dialog is one step and marking the tree another: the flags are read only after
    // this call. The picker still exists at this point and holds the check states.
    EXPECT_TRUE(picker.MarkMainTree(&tree));
    EXPECT_EQ(selectedFolders(), std::vector<QString>{"Kunden"});
}

TEST_F(ArchivePicker, AccountFoldersKeepTheirPlaceInMode1)
{
    // Mode 1 keeps the account folders; "Alle" checks every folder, the encrypted one too.
    TfmXEDialogArchiveFolderSelect picker(nullptr, 1, QString());
    picker.show();
    ASSERT_NE(item(picker, "INBOX"), nullptr);
    picker.btnAll->click();
    EXPECT_EQ(item(picker, "Geheim")->checkState(0), Qt::Checked);
    // After "Alle" the box is checked, so one toggle clears it. Posteingang and INBOX are
    // different folders, and the counts below show that clearing one leaves the other marked.
    toggle(picker, "Posteingang");
    picker.findChild<QPushButton *>("aOk")->click();
    EXPECT_TRUE(picker.MarkMainTree(&tree));
    const auto marked = selectedFolders();
    EXPECT_EQ(std::count(marked.begin(), marked.end(), QStringLiteral("Posteingang")), 0);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), QStringLiteral("INBOX")), 1);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), QStringLiteral("Kunden")), 1);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), QStringLiteral("lokale Ordner")), 0) << "the first node is never marked";
}

} // namespace
