/*
 * Creates the IMAP account page hidden in the mail panel and keeps it in the global
 * fmXEDialogIMAPMain8, through which the ribbon actions, the hub handlers and ShowImapAccountPage
 * reach it. The mailbox actions and the engine's mailbox-list results arrive at the page as
 * WM_IMAPDIALOG messages. The install has to come first, because ShowImapAccountPage returns at
 * once while there is no page.
 */
#include "shell/actions/ImapAccountPage.h"

#include "core/FolderTree.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/app/MessageHub.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPConnection.h"

#include "shell/frame/ToolbarPager.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QSplitter>
#include <QToolBar>

using namespace Platform;

void InstallImapAccountPage(TMessageHub &hub, TfmBrisel *w)
{
    auto *page = new TfmXEDialogIMAPMain8(w->PnlMail);
    page->hide();
    if (QLayout *layout = w->PnlMail->layout())
        layout->addWidget(page);
    fmXEDialogIMAPMain8 = page;

    // The ribbon's "Mailbox" group: the page's own new, rename and delete, while the page is shown.
    QToolBar *imapPage = nullptr;
    // TImapActions adds PageImap, so it must be built before this runs. Otherwise imapPage stays
    // null and the three actions belong to the window without a place in the ribbon.
    for (int i = 0; w->MenuPager && i < w->MenuPager->pageCount(); ++i)
        if (w->MenuPager->page(i)->objectName() == QLatin1String("PageImap"))
            imapPage = w->MenuPager->page(i);
    const struct { const char *name; const char *caption; quintptr code; } mailboxActions[] = {
        {"aImapMailboxNew", "Neu", 212}, {"aImapMailboxRename", "Umbenennen", 200}, {"aImapMailboxDelete", "Löschen", 201}};
    if (imapPage)
        imapPage->addSeparator();
    for (const auto &m : mailboxActions) {
        auto *a = new QAction(QString::fromUtf8(m.caption), w);
        a->setObjectName(QString::fromLatin1(m.name));
        a->setEnabled(false);
        // The code is captured by value because the table ends with this function, long before a
        // click.
        QObject::connect(a, &QAction::triggered, w, [code = m.code] {
            if (fmXEDialogIMAPMain8 && fmXEDialogIMAPMain8->isVisible())
                sendMessage(fmXEDialogIMAPMain8->handle(), WM_IMAPDIALOG, code, 0);
        });
        if (imapPage)
            imapPage->addAction(a);
    }

    hub.on(WM_IMAPCOMMAND, kImapMailboxListChanged, [](const Message &m) -> MessageResult {
        // Posted even to a hidden page, so its list stays current. The result below is sent at
        // once, and only to a visible page with a live node.
        if (fmXEDialogIMAPMain8)
            postMessage(fmXEDialogIMAPMain8->handle(), WM_IMAPDIALOG, kImapMailboxListChanged, m.value());
        return 0;
    });
    hub.on(WM_IMAPCOMMAND, kImapListDone, [](const Message &m) -> MessageResult {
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
    // The account page has no list: the former folder's position goes with it.
    if (show)
        w->StatusLabel2->clear();
    fmXEDialogIMAPMain8->setVisible(show);
    for (const char *name : {"aImapMailboxNew", "aImapMailboxRename", "aImapMailboxDelete"})
        if (auto *a = w->findChild<QAction *>(QString::fromLatin1(name)))
            a->setEnabled(show);
}
