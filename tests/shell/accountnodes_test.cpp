// An account's folder node made for a new account is in the tree file at once, not only at the next
// save of the tree: a crash, a backup or the copy/move picker meanwhile sees it.
#include "store/MailRootFixture.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/actions/AccountActions.h"
#include "transport/accounts/TfmXESettingsAccount7.h"

#include <gtest/gtest.h>

TEST(AccountNodes, NewAccountNodesAreInTheTreeFileAtOnce)
{
    ScopedMailRoot mailRoot;
    TFolderTree tree;
    TTreeNode *local = tree.addTop(QStringLiteral("lokale Ordner"));
    local->setData(NewOrdnerData());
    local->data()->sFileName = local->data()->sOrgText = QStringLiteral("lokale Ordner");
    FolderTree = &tree;
    for (const auto &[name, type] : {std::pair{"Büro IMAP", 1}, std::pair{"Zuhause POP", 0}}) {
        TKonto k;
        k.AccountName = QString::fromUtf8(name);
        k.ServerType = type;
        k.Include = true;
        Konten.push_back(k);
    }
    NewImapAccountPending = true;
    TAccountActions::CreatePendingImapAccountNodes();
    EXPECT_TRUE(SavedTreeFolderNames().contains(QStringLiteral("Büro IMAP"))) << SavedTreeFolderNames().join(u',').toStdString();
    EXPECT_FALSE(SavedTreeFolderNames().contains(QStringLiteral("Zuhause POP")));
    TAccountActions::EnsureAccountNode(QStringLiteral("Zuhause POP"));
    EXPECT_TRUE(SavedTreeFolderNames().contains(QStringLiteral("Zuhause POP"))) << SavedTreeFolderNames().join(u',').toStdString();
    Konten.clear();
    FolderTree = nullptr;
}
