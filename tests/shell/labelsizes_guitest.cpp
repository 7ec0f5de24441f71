// Labels shown whole at the window's first size: the folder tree with its symbols, counts and the names of
// an IMAP account's mailboxes.
#include "ShellRoadFixture.h"
#include "ShellTestEnv.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailFolder.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QTreeView>

namespace {

// The labels of the shown nodes that the tree cuts: the width the tree's delegate asks for each, against
// the width its row has.
QStringList cutLabels(QTreeView *view)
{
    QStringList cut;
    const QAbstractItemModel *model = view->model();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex idx = model->index(row, 0, parent);
            const QRect r = view->visualRect(idx);
            const int needs = view->sizeHintForIndex(idx).width();
            if (r.width() < needs || r.right() >= view->viewport()->width())
                cut << QStringLiteral("%1: %2 of %3 pixels").arg(idx.data().toString()).arg(r.width()).arg(needs);
            if (view->isExpanded(idx))
                walk(idx);
        }
    };
    walk(QModelIndex());
    return cut;
}

QByteArray unreadMessage(int id)
{
    return "From: Anna <anna@example.org>\r\nTo: ich@example.org\r\nSubject: Nr " + QByteArray::number(id)
           + "\r\nDate: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\nMessage-ID: <"
           + QByteArray::number(id) + "@labels.example>\r\n\r\nText\r\n";
}

} // namespace

TEST(LabelSizes, FolderTreeWithSymbolsShowsWholeNamesAndCounts)
{
    for (const bool icons : {false, true}) {
        ShellTestEnv env;
        std::unique_ptr<TfmBrisel> w;
        std::unique_ptr<TFolderTree> tree;
        ASSERT_TRUE(openWindowOnTree(env, QByteArray("DoLastNode=0\r\nShowFolderIcons=") + (icons ? "1" : "0") + "\r\n",
                                     w, tree));
        // Unread messages in the deleted-items folder: its caption carries the count.
        for (int i = 1; i <= 12; ++i)
            ASSERT_GE(AddMailToOrdner(OrdnerDataOf(NodeDeleted), unreadMessage(i), QStringLiteral("K"), 0, nullptr, 0), 0);
        w->listPane()->RecountFolder(NodeDeleted);
        ASSERT_TRUE(NodeDeleted->text().endsWith(QStringLiteral("(12)"))) << NodeDeleted->text().toStdString();
        // An IMAP account with the mailboxes another client made.
        TTreeNode *account = AddAccountFolderNode(tree.get(), nullptr, QStringLiteral("Büro"), QStringLiteral("buero"));
        for (const char *name : {"INBOX", "Outlook Sent Items", "Deleted Items", "Junk E-Mail"})
            AddAccountFolderNode(tree.get(), account, QString::fromLatin1(name), QStringLiteral("buero-") + QString::fromLatin1(name));
        w->treePane()->view()->expandAll();
        ASSERT_TRUE(waitEventLoopIdle(5000, QStringLiteral("the tree to be laid out")));
        if (const QString keep = qEnvironmentVariable("TOLVAR_SCREENSHOT"); !keep.isEmpty())
            w->grab().save(keep + (icons ? QStringLiteral("-symbols.png") : QStringLiteral("-names.png")));
        const QStringList cut = cutLabels(w->treePane()->view());
        EXPECT_TRUE(cut.isEmpty()) << (icons ? "with symbols: " : "without symbols: ") << cut.join(u'\n').toStdString();
        // The pane stays the smaller part of the window.
        EXPECT_LT(w->treePane()->view()->width(), w->width() / 2);
        detachTree(w.get());
    }
}
