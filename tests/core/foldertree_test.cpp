/*
 * Tests the tree structure itself, without mail files or accounts: order, levels, moves, deletion
 * and the signals sent on changes. A tree is built from top nodes and children and flattened with
 * treeOrder, so one list comparison covers both order and depth. QSignalSpy objects count what a
 * connected view would be told, and they must exist before the change they are meant to see.
 */
#include "core/FolderTree.h"
#include "core/unitGlobal.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

// getNext walks depth first: a node, then its children, then its next sibling. One hyphen per
// level goes before the text, so "-INBOX" is a child and "Konto" a top node.
QStringList treeOrder(const TFolderTree &tree)
{
    QStringList texts;
    for (TTreeNode *n = tree.getFirstNode(); n; n = n->getNext())
        texts.append(QString(n->level(), u'-') + n->text());
    return texts;
}

} // namespace

TEST(FolderTree, BuildWalkMoveAndDelete)
{
    TFolderTree tree;
    TTreeNode *local = tree.addTop(SpecialFolderTable[0].Caption.toString());
    for (size_t i = 1; i < SpecialFolderTable.size(); ++i)
        local->addChild(SpecialFolderTable[i].Caption.toString())->setData(NewOrdnerData());
    TTreeNode *account = tree.addTop(QStringLiteral("Konto"));
    TTreeNode *inbox = account->addChild(QStringLiteral("INBOX"));
    // Added after INBOX but placed before it, which is why INBOX has index 1 below.
    account->addChildFirst(QStringLiteral("Archiv"));

    EXPECT_EQ(treeOrder(tree), (QStringList{"lokale Ordner", "-Posteingang", "-Postausgang", "-gesendete Mails",
                                            "-gelöschte Mails", "-Entwurf", "-Ablage", "Konto", "-Archiv",
                                            "-INBOX"}));
    // One local top node with six folders, and one account with two.
    EXPECT_EQ(tree.totalCount(), 10);
    EXPECT_EQ(inbox->index(), 1);
    EXPECT_EQ(inbox->getPrevSibling()->text(), QStringLiteral("Archiv"));
    EXPECT_TRUE(inbox->isBelow(account));
    EXPECT_FALSE(account->isBelow(inbox));

    // A move keeps the node's data and children; a node never goes below itself.
    TTreeNode *ablage = local->item(5);
    // The pointer is kept to show that the move carries over the same data object, not a copy.
    TOrdnerData *data = ablage->data();
    ablage->addChild(QStringLiteral("Alt"));
    ablage->moveTo(account);
    EXPECT_EQ(ablage->parent(), account);
    EXPECT_EQ(ablage->data(), data);
    EXPECT_EQ(ablage->count(), 1);
    // "Ablage" is already below the account, so this move would close a loop. It is ignored, and
    // the account stays a top node.
    account->moveTo(ablage);
    EXPECT_EQ(account->parent(), nullptr);

    // Deleting the selected node's parent clears the selection.
    QSignalSpy selection(&tree, &TFolderTree::selectionChanged);
    // First of two selection signals; the second comes when deleting the account also removes this
    // node and resets the selection to null.
    tree.setSelected(ablage->item(0));
    account->deleteNode();
    EXPECT_EQ(tree.selected(), nullptr);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(tree.topCount(), 1);
    // With "Alt" there were 11 nodes. Deleting the account took five: itself, Archiv, INBOX,
    // Ablage and Alt. Pointers to these must not be used any more.
    EXPECT_EQ(tree.totalCount(), 6);
}

TEST(FolderTree, SignalsLetAViewFollow)
{
    TFolderTree tree;
    QSignalSpy inserted(&tree, &TFolderTree::nodeInserted);
    QSignalSpy removed(&tree, &TFolderTree::nodeRemoved);
    QSignalSpy changed(&tree, &TFolderTree::nodeChanged);
    TTreeNode *top = tree.addTop(QStringLiteral("a"));
    TTreeNode *child = top->insertChild(7, QStringLiteral("b")); // clamped to the end
    child->setBold(true);
    child->setBold(true); // no change, no signal
    child->setText(QStringLiteral("c"));
    top->deleteChildren();
    EXPECT_EQ(inserted.count(), 2);
    // One signal for the first setBold and one for setText.
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(removed.count(), 1);
    // The signal names the parent and the index the child had, not the child itself, so a view has
    // to find its row from these two.
    EXPECT_EQ(removed.first().at(0).value<TTreeNode *>(), top);
    EXPECT_EQ(removed.first().at(1).toInt(), 0);
}
