#include "shell/frame/TreeListMessages.h"

#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "shell/app/MessageHub.h"
#include "shell/tree/FolderTreePane.h"

#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "transport/imap/IMAPSync.h"

#include <QThread>
#include <algorithm>

using namespace Platform;

void InstallTreeAndListHandlers(TMessageHub &hub, TfmBrisel *w)
{
    auto tree = [w] { return w->treePane(); };
    auto list = [w] { return w->listPane(); };
    hub.onNode(WM_MAINCOMMAND, 129, [list](TTreeNode *node, const Message &) {
        QThread::msleep(1);
        list()->ReloadIfSelected(node);
        return MessageResult(0);
    });
    hub.onNode(WM_MAINCOMMAND, 132, [tree](TTreeNode *node, const Message &) {
        tree()->OrdnerSetBold(node, true);
        return MessageResult(0);
    });
    hub.onNode(WM_MAINCOMMAND, 413, [tree](TTreeNode *node, const Message &) {
        // "Show this folder": tree, list and title all go to it, not the title alone.
        if (!tree()->tree() || tree()->tree()->selected() == node || !tree()->selectNode(node))
            tree()->OrdnerChange(tree()->tree() ? tree()->tree()->selected() : node);
        return MessageResult(0);
    });
    hub.onNode(WM_MAINCOMMAND, 426, [list](TTreeNode *node, const Message &) {
        list()->RecountSelected(node);
        return MessageResult(0);
    });
    hub.onNode(WM_MAINCOMMAND, 712, [list](TTreeNode *node, const Message &) {
        list()->RecountFolder(node);
        // A message that went from the shown folder (a sent draft) leaves its row too.
        list()->ReloadIfSelected(node, true);
        return MessageResult(0);
    });
    hub.on(WM_IMAPCOMMAND, 668, [list](const Message &) { return MessageResult(list()->StartHeaderCache() ? 1 : 0); });
    hub.on(WM_MAINCOMMAND, 669, [list](const Message &m) {
        // A synchronisation names a batch of the mailbox's entries it stored, or whose flags it changed.
        if (const TImapChangedEntries *changed = m.payload<TImapChangedEntries>()) {
            if (changed->Node && list()->list().folder() == changed->Node)
                list()->RefillListEntries(changed->Entries);
            return MessageResult(0);
        }
        // The header cache names the index entry it stored.
        if (const TMIdx *entry = m.pointer<TMIdx>()) {
            list()->RefillListEntry(entry);
            return MessageResult(0);
        }
        // The item is only lent: it counts when it is an item of the list.
        auto *item = m.pointer<THeadersData>();
        const auto &rows = list()->model().rows();
        if (item && item->IndexEntry && std::find(rows.begin(), rows.end(), item->IndexEntry) != rows.end())
            list()->RefillListItem(item);
        return MessageResult(0);
    });
    // 705 (select the next message) is set by the IMAP actions, whose expunge result comes with it.
    hub.on(WM_RESTOREDONE, 499, [tree](const Message &) {
        tree()->ShowBackupFoldersNode();
        return MessageResult(0);
    });
    hub.on(WM_RESTOREDONE, 501, [tree](const Message &) {
        tree()->ShowArchivedFoldersNode();
        return MessageResult(0);
    });
}
