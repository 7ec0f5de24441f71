/*
 * Places the IMAP account page in the main window's mail panel and relays mailbox-list messages
 * from the hub to it. Installation creates the page hidden and publishes it in the global
 * fmXEDialogIMAPMain8, which the handlers and the show function test before use.
 */
#include "shell/main/ImapAccountPage.h"

#include "core/FolderTree.h"
#include "shell/TfmBrisel.h"
#include "shell/main/MessageHub.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPConnection.h"

#include <QLayout>
#include <QSplitter>

using namespace Platform;

void InstallImapAccountPage(TMessageHub &hub, TfmBrisel *w)
{
    auto *page = new TfmXEDialogIMAPMain8(w->PnlMail);
    page->hide();
    if (QLayout *layout = w->PnlMail->layout())
        layout->addWidget(page);
    fmXEDialogIMAPMain8 = page;

    hub.on(WM_IMAPCOMMAND, kImapMailboxListChanged, [](const Message &m) -> MessageResult {
        if (fmXEDialogIMAPMain8)
            postMessage(fmXEDialogIMAPMain8->handle(), WM_IMAPDIALOG, kImapMailboxListChanged, m.value());
        return 0;
    });
    hub.on(WM_IMAPCOMMAND, kImapListDone, [](const Message &m) -> MessageResult {
        // The folder may have left the tree before this message is handled; liveNode then gives
        // null and nothing is forwarded.
        TTreeNode *node = TMessageHub::liveNode(m);
        if (fmXEDialogIMAPMain8 && fmXEDialogIMAPMain8->isVisible() && node)
            sendMessage(fmXEDialogIMAPMain8->handle(), WM_IMAPDIALOG, kImapListDone, node);
        return 0;
    });
}

void ShowImapAccountPage(TfmBrisel *w, bool show)
{
    if (!fmXEDialogIMAPMain8)
        return;
    w->SplitterHeader->setVisible(!show);
    fmXEDialogIMAPMain8->setVisible(show);
}
