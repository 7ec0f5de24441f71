/*
 * Exercises the functions that add, find, move and create mail folders in the folder tree, and the
 * reloading of accounts that adds tree nodes. TreeEnv builds the standard local folders and points
 * the globals FolderTree, NodeLocalFolders and NodeAblage at them, because the functions under
 * test reach the tree through these as well as through their arguments. A node's caption, its
 * original text and its file name are separate values, and the tests check that they stay
 * consistent when names collide, captions change or nodes move.
 */
#include "CoreTestEnv.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace {

struct TreeEnv : CoreTestEnv
{
    TFolderTree tree;
    TreeEnv()
    {
        ReadUserSettings();
        TTreeNode *top = tree.addTop(QStringLiteral("lokale Ordner"));
        // addTop and addChild create nodes without data, so it has to be attached before
        // OrdnerDataOf can be dereferenced.
        top->setData(NewOrdnerData());
        OrdnerDataOf(top)->sOrgText = top->text();
        NodeLocalFolders = top;
        // Entry 0 is the caption of the top node itself, so the children start at 1 and each child
        // index is one less than its table index.
        for (size_t i = 1; i < SpecialFolderTable.size(); ++i) {
            TTreeNode *n = top->addChild(SpecialFolderTable[i].Caption.toString());
            n->setData(NewOrdnerData());
            OrdnerDataOf(n)->sOrgText = n->text();
            OrdnerDataOf(n)->sFileName = n->text();
        }
        // Child 5 comes from table entry 6, "Ablage".
        NodeAblage = top->item(5);
        FolderTree = &tree;
    }
    // The tree is a member and is destroyed after this body has run, so the globals are cleared
    // here before they would point at freed nodes.
    ~TreeEnv()
    {
        FolderTree = nullptr;
        NodeLocalFolders = nullptr;
        NodeAblage = nullptr;
    }
};

} // namespace

TEST(FolderNodes, AddFolderRefusesDuplicatesAndMakesUniqueFiles)
{
    TreeEnv env;
    // A new folder goes below the selected node, so the selection decides the parent.
    env.tree.setSelected(NodeAblage);
    // Takes the file name in advance. The folder then has to use "Rechnungen(1)" on disk while its
    // caption stays "Rechnungen".
    QFile(GetMailRootFolder() + QStringLiteral("Rechnungen.ms1")).open(QIODevice::WriteOnly);

    TTreeNode *node = AddFolderNode(&env.tree, QStringLiteral("Rechnungen"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), NodeAblage);
    EXPECT_EQ(node->index(), 0);
    EXPECT_EQ(node->imageIndex(), 15);
    EXPECT_EQ(node->selectedIndex(), 9);
    EXPECT_EQ(OrdnerDataOf(node)->sFileName, QStringLiteral("Rechnungen(1)"));
    EXPECT_EQ(OrdnerDataOf(node)->sOrgText, QStringLiteral("Rechnungen"));

    // Names are compared without regard to case.
    EXPECT_EQ(AddFolderNode(&env.tree, QStringLiteral("RECHNUNGEN")), nullptr); // a child has it
    // Only the caption changes; sOrgText still holds "Rechnungen". Comparing captions alone would
    // miss the duplicate.
    node->setText(QStringLiteral("Rechnungen(5)")); // as the tree shows a folder with unread messages
    EXPECT_EQ(AddFolderNode(&env.tree, QStringLiteral("Rechnungen")), nullptr);
    ASSERT_EQ(NodeAblage->count(), 1);
    env.tree.setSelected(node);
    // The selection is now one level deeper. "Posteingang" is a sibling of "Ablage", not of this
    // node, so the name is free here.
    EXPECT_NE(AddFolderNode(&env.tree, QStringLiteral("posteingang")), nullptr); // no sibling or child has it here
    // Two refusals give two message boxes; the successful calls show none.
    const auto boxes = env.services().callsOf(QStringLiteral("msg"));
    ASSERT_EQ(boxes.size(), 2);
    for (const auto &box : boxes)
        EXPECT_EQ(box.text, QStringLiteral("Ein Ordner mit diesem Namen existiert schon."));
}

TEST(FolderNodes, NamesFromOutsideStayInTheMailFolder)
{
    TreeEnv env;
    // A server can name its folders freely. The four cases cover a path that climbs out, the
    // parent folder itself, characters reserved on Windows, and no name at all, which still has to
    // give a usable file name.
    for (const QString &name : {QStringLiteral("../../etc/passwd"), QStringLiteral(".."), QStringLiteral("a:b*?"),
                                QStringLiteral("")}) {
        TTreeNode *node = AddAccountFolderNode(&env.tree, nullptr, name, name);
        const QString base = OrdnerDataOf(node)->sFileName;
        EXPECT_FALSE(base.isEmpty()) << name.toStdString();
        EXPECT_FALSE(base.contains(u'/')) << name.toStdString();
        EXPECT_NE(base, QStringLiteral("..")) << name.toStdString();
        EXPECT_TRUE(OrdnerDataOf(node)->bImap);
        EXPECT_EQ(node->imageIndex(), 18);
    }
}

TEST(FolderNodes, FindMoveAndCreate)
{
    TreeEnv env;
    // Although NodeLocalFolders is passed in, the account node ends up at the top level beside it.
    // The same call again finds that node and adds no second one.
    TTreeNode *account = FindOrAddChildNode(&env.tree, NodeLocalFolders, QStringLiteral("Konto"), true, QStringLiteral("Konto"));
    EXPECT_EQ(account->level(), 0);
    EXPECT_EQ(FindOrAddChildNode(&env.tree, NodeLocalFolders, QStringLiteral("Konto"), true, QStringLiteral("Konto")), account);
    TTreeNode *inbox = AddAccountFolderNode(&env.tree, account, QStringLiteral("INBOX"), QStringLiteral("Konto.INBOX"));
    EXPECT_EQ(inbox->imageIndex(), 12);

    EXPECT_EQ(FindKontoFolderNode(&env.tree, QStringLiteral("Konto"), 0), account);
    EXPECT_EQ(FindKontoFolderNode(&env.tree, QStringLiteral("Konto"), 3), account);
    // A negative number finds nothing, while 0 and 3 both lead to the account's node.
    EXPECT_EQ(FindKontoFolderNode(&env.tree, QStringLiteral("Konto"), -1), nullptr);
    EXPECT_EQ(FindNodeByText(&env.tree, QStringLiteral("inbox"), true), inbox);
    EXPECT_TRUE(account->expanded());
    EXPECT_EQ(FindNodeByFolderName(&env.tree, QStringLiteral("Entwurf")), NodeLocalFolders->item(4));
    EXPECT_EQ(FindNodeByFileName(&env.tree, OrdnerDataOf(inbox)->sFileName, false), inbox);
    EXPECT_EQ(FindRootNode(&env.tree, QStringLiteral("KONTO")), account);
    EXPECT_TRUE(SiblingHasFolderName(NodeAblage, QStringLiteral("entwurf"), false));
    // A null node is allowed and simply has no siblings.
    EXPECT_FALSE(SiblingHasText(nullptr, QStringLiteral("x"), true));
    // The possible ancestor comes first, the node to look for second.
    EXPECT_TRUE(IsChildNodeOf(account, inbox));
    EXPECT_FALSE(IsChildNodeOf(inbox, account));
    // "Konto" sorts after "INBOX", which gives 1; a last argument of 1 reverses the order.
    EXPECT_EQ(CompareNodeCaptions(account, inbox, 0), 1);
    EXPECT_EQ(CompareNodeCaptions(account, inbox, 1), -1);

    // Kept for comparison, because a move changes only the place in the tree. The mails stay in
    // the same file, and a new name would cut the node off from them.
    const QString fileName = OrdnerDataOf(inbox)->sFileName;
    MoveNodeTree(&env.tree, inbox, NodeAblage);
    EXPECT_EQ(inbox->parent(), NodeAblage);
    EXPECT_EQ(OrdnerDataOf(inbox)->sFileName, fileName);

    // With true the new folder is also selected. Its file is created at once, not with the first
    // mail.
    TTreeNode *created = CreateFolderNode(&env.tree, QStringLiteral("Neu"), true);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(IsSelectedNode(created));
    EXPECT_TRUE(QFileInfo::exists(GetFolderFilePath(created)));

    // An import's folder: made below "Ablage", the folder the list shows stays selected.
    env.tree.setSelected(account);
    TTreeNode *imported = CreateFolderNode(&env.tree, QStringLiteral("Import"), false);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->parent(), NodeAblage);
    EXPECT_EQ(env.tree.selected(), account);
}

// Accounts read anew (a restored backup): an IMAP account that takes part gets its account folder; a POP3
// account gets none (its mail goes to the local inbox; an account folder would show the IMAP page).
TEST(FolderNodes, ReloadedAccountsGiveFoldersToImapAccountsOnly)
{
    TreeEnv env;
    // Konten is global, so it is emptied before use and again at the end, to keep these accounts
    // out of other tests.
    Konten.clear();
    for (const auto &[name, type] : {std::pair{"Pop Konto", 0}, std::pair{"Imap Konto", 1}}) {
        TKonto k;
        k.AccountName = QString::fromLatin1(name);
        k.Address = k.AccountName.section(u' ', 0, 0).toLower() + QStringLiteral("@tolvar.test");
        k.ServerType = type;
        k.Include = true;
        Konten.push_back(k);
    }
    ASSERT_TRUE(SaveAccountsXML());
    // The list is emptied after saving, so the two accounts counted below can only have come from
    // the file.
    Konten.clear();
    ASSERT_TRUE(ReloadKonten());
    ASSERT_EQ(Konten.size(), 2u);
    QStringList tops;
    for (int i = 0; i < env.tree.topCount(); ++i)
        tops << env.tree.topItem(i)->text();
    // "Pop Konto" is absent although it was loaded and has Include set; the server type decides.
    EXPECT_EQ(tops, (QStringList{"lokale Ordner", "Imap Konto"}));
    Konten.clear();
}
