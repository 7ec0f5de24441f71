// The receive-one menus and the IMAP account actions built from the account table (code 128).
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"

#include "core/AccountTable.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MainTimers.h"
#include "shell/app/TrayIcon.h"
#include "store/MailListModel.h"
#include "shell/tree/FolderTreePane.h"
#include "transport/receive/ReceiveRun.h"
#include "transport/receive/TfmMainReceiptWindow.h"

#include <gtest/gtest.h>
#include <QMenu>

namespace {

// Returns the texts in menu order, so a comparison covers both the entries and their sorting.
QStringList captions(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << a->text();
    return out;
}

} // namespace

TEST(ReceiveMenus, BoundedSortedAndImapAccountsActivated)
{
    ShellTestEnv env;
    env.writeOptions("DoLastNode=0\r\n");
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    // Declared after the window and so destroyed before it, which is why the end of the test
    // detaches the tree from the panes.
    TFolderTree tree;
    attachTree(*w, tree);

    Konten.clear();
    // Filled from 30 down to 1, so a sorted menu cannot simply be the table order. The leading
    // zero makes text order equal number order: "Pop 02" comes before "Pop 10".
    for (int i = 30; i >= 1; --i) {
        TKonto k;
        k.AccountName = QStringLiteral("Pop %1").arg(i, 2, 10, QLatin1Char('0'));
        Konten.push_back(k);
    }
    for (auto [name, include] : {std::pair{"Imap B", true}, std::pair{"Imap A", false}}) {
        TKonto k;
        k.AccountName = QString::fromLatin1(name);
        k.ServerType = 1;
        k.Include = include;
        Konten.push_back(k);
    }
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128);

    auto *one = w->findChild<QMenu *>(QStringLiteral("PMReceiveOne1"));
    auto *mainMenu = w->findChild<QMenu *>(QStringLiteral("MenuPopThreadOne"));
    auto *imap = w->findChild<QMenu *>(QStringLiteral("aImapConnect"));
    ASSERT_TRUE(one && mainMenu && imap);
    // Of the 30 POP3 accounts, Pop 27 to Pop 30 fall beyond the limit.
    ASSERT_EQ(one->actions().size(), 26); // "Max Menu Items" 25, plus one
    EXPECT_EQ(one->actions().first()->text(), QStringLiteral("Pop 01"));
    EXPECT_EQ(one->actions().last()->text(), QStringLiteral("Pop 26"));
    EXPECT_EQ(captions(mainMenu), captions(one));
    // In the main menu, receiving one account comes right above activating an IMAP account.
    const int receiveAt = w->PMMainMenu->actions().indexOf(mainMenu->menuAction());
    // Needed before the next check: with -1 for a missing menu, the expected position would become
    // 0 and could match by chance.
    ASSERT_GE(receiveAt, 0);
    EXPECT_EQ(w->PMMainMenu->actions().indexOf(imap->menuAction()), receiveAt + 1);
    EXPECT_TRUE(imap->menuAction()->isVisible());
    // Imap A is offered although it is not included; the menu is the way to activate it.
    EXPECT_EQ(captions(imap), (QStringList{"Imap A", "Imap B"}));

    // The first build activated the included account only: its node is there and selected.
    TTreeNode *b = FindKontoFolderNode(&tree, QStringLiteral("Imap B"), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->level(), 0);
    EXPECT_EQ(tree.selected(), b);
    EXPECT_EQ(FindKontoFolderNode(&tree, QStringLiteral("Imap A"), 0), nullptr);
    // Later the user's choice activates it; a second build adds no second node.
    imap->actions().first()->trigger();
    EXPECT_NE(FindKontoFolderNode(&tree, QStringLiteral("Imap A"), 0), nullptr);
    EXPECT_TRUE(Konten[size_t(KontoIndex(QStringLiteral("Imap A")))].Include);
    // Both IMAP accounts are now included and have nodes, so the rebuild must find these and leave
    // the count unchanged.
    const int nodes = tree.totalCount();
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128);
    EXPECT_EQ(tree.totalCount(), nodes);

    // An entry of an account that has gone meanwhile starts nothing.
    Konten.erase(Konten.begin() + KontoIndex(QStringLiteral("Pop 01")));
    SendReceiptRecords.clear();
    one->actions().first()->trigger();
    EXPECT_TRUE(SendReceiptRecords.empty());
    EXPECT_EQ(fmMainReceiptWindow, nullptr);

    // Without IMAP accounts the activation entry is hidden.
    Konten.resize(3);
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128);
    EXPECT_FALSE(imap->menuAction()->isVisible());
    EXPECT_EQ(one->actions().size(), 3);

    // The model and the pane let go of the tree before it is destroyed at the end of the test.
    w->listPane()->model().clear();
    w->treePane()->setTree(nullptr);
    FolderTree = nullptr;
    // These globals point at nodes owned by the local tree and would dangle in the next test.
    for (TTreeNode **n : {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent, &NodeDeleted, &NodeDrafts, &NodeAblage,
                          &NodeArchivedFolders, &NodeBackupFolders})
        *n = nullptr;
    Konten.clear();
}

TEST(ReceiveMenus, TrayListsPopThenImapAccountsBounded)
{
    ShellTestEnv env;
    env.writeOptions("DoLastNode=0\r\n");
    env.openOptions();
    auto w = env.openWindow();
    ASSERT_TRUE(w);
    InstallTrayIcon(w.get());
    auto *tray = w->findChild<QMenu *>(QStringLiteral("PMMain"));
    ASSERT_TRUE(tray);
    // value(4) gives null when the menu is too short, so the assertion below fails cleanly instead
    // of reading past the end. The position of the entry is part of what is tested.
    QAction *entry = tray->actions().value(4);
    ASSERT_TRUE(entry && entry->menu());
    EXPECT_EQ(entry->text(), QStringLiteral("Einzeln Empfangen"));
    EXPECT_TRUE(tray->actions().contains(w->findChild<QAction *>(QStringLiteral("aToggleTrayMenuOnline"))));

    // Replaces the whole table, with POP3 accounts in falling order and the IMAP accounts after
    // them as given.
    auto fill = [](int pop3, QStringList imap) {
        Konten.clear();
        for (int i = pop3; i >= 1; --i) {
            TKonto k;
            k.AccountName = QStringLiteral("Pop %1").arg(i, 2, 10, QLatin1Char('0'));
            Konten.push_back(k);
        }
        for (const QString &name : imap) {
            TKonto k;
            k.AccountName = name;
            k.ServerType = 1;
            Konten.push_back(k);
        }
    };
    // 30 POP3 and 2 IMAP accounts: "Max Menu Items" 25 plus one, the POP3 accounts first.
    fill(30, {QStringLiteral("Imap B"), QStringLiteral("Imap A")});
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128);
    const QStringList many = captions(entry->menu());
    // The 30 POP3 accounts alone exceed the limit, so neither IMAP account gets a place.
    ASSERT_EQ(many.size(), 26);
    EXPECT_EQ(many.first(), QStringLiteral("Pop 01"));
    EXPECT_EQ(many.last(), QStringLiteral("Pop 26"));

    fill(2, {QStringLiteral("Imap B"), QStringLiteral("Imap A")});
    Platform::sendMessage(w->handle(), Platform::WM_MAINCOMMAND, 128);
    // Four accounts fit. POP3 comes first and each group is sorted by itself. The exact list also
    // shows that the 26 earlier entries were removed by the rebuild.
    EXPECT_EQ(captions(entry->menu()), (QStringList{"Pop 01", "Pop 02", "Imap A", "Imap B"}));
    // Pictures are taken only when the variable names a folder. The submenu is placed to the right
    // of the tray menu by that menu's width, and it must be exposed before it is grabbed.
    if (!qEnvironmentVariableIsEmpty("TOLVAR_SCREENSHOTS")) {
        tray->popup(QPoint(100, 100));
        entry->menu()->popup(QPoint(100 + tray->width(), 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(entry->menu(), scaledMs(5000)));
        tray->grab().save(qEnvironmentVariable("TOLVAR_SCREENSHOTS") + QStringLiteral("/tray.png"));
        entry->menu()->grab().save(qEnvironmentVariable("TOLVAR_SCREENSHOTS") + QStringLiteral("/tray-one.png"));
        tray->hide();
        entry->menu()->hide();
    }

    // Konten is global, so these accounts would otherwise reach the next test.
    Konten.clear();
}
