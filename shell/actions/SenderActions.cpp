/*
 * Builds the commands that act on a message's sender, puts them into submenus of the main menu and
 * keeps their enabled state in step with folder and list. The actions are direct children of the
 * window and are found again by object name, so the names tie creation, menus and state together.
 * Adding and copying addresses work on all selected rows, while the list, rule and search commands
 * take the focused row alone. Searches share one dialog, which is filled and started from here.
 * The sender comes from the index entry, not from the message itself.
 */
#include "shell/actions/SenderActions.h"

#include "core/AddressBookService.h"
#include "core/FolderTree.h"
#include "core/TextHtml.h"
#include "core/unitGlobal.h"
#include "message/window/MessageWindowLogic.h"
#include "message/window/web/TfmMainFormEML.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/list/MailListPane.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/TfmXEDialogSearchAdvanced.h"
#include "transport/rules/RuleFiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

namespace {

// One dialog shared by all searches started in this file. The QPointer turns null when the dialog
// is destroyed, for instance with its parent window, and the next search then makes a new one.
QPointer<TfmXEDialogSearchAdvanced> &searchDialog()
{
    static QPointer<TfmXEDialogSearchAdvanced> dialog;
    return dialog;
}

// Null without a list, a pane, a current row or a selection, so callers test the result before
// they use it.
THeadersData *focusedItem(TfmBrisel *window)
{
    TMailListPane *pane = window->listPane();
    // The current row counts only while it is chosen: it stays when the selection is cleared.
    return MailList && pane && pane->currentRow() >= 0 && !pane->selectedRows().isEmpty() ? MailList->item(pane->currentRow())
                                                                                         : nullptr;
}

// Accepts null, so callers may pass a list item on unchecked; a missing item or index entry gives
// an empty text.
QString senderOf(const THeadersData *item)
{
    return item && item->IndexEntry ? HeaderBytesToText(item->IndexEntry->text(TMIdx::From)).trimmed() : QString();
}

// The bare address of the current message's sender; empty without one.
QString currentSenderAddress(TfmBrisel *window)
{
    const QStringList addresses = ActionAddresses(senderOf(focusedItem(window)));
    return addresses.isEmpty() ? QString() : addresses.first();
}

QAction *newAction(TfmBrisel *window, const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, window);
    a->setObjectName(name);
    return a;
}

} // namespace

// With no selected rows the current row stands in, unlike focusedItem, which then gives nothing.
// Rows without a sender are skipped and repeated senders are kept, so the result may be shorter
// than the selection.
QStringList SelectedSenders(TfmBrisel *window)
{
    QStringList out;
    TMailListPane *pane = window->listPane();
    if (!pane || !MailList)
        return out;
    QList<int> rows = pane->selectedRows();
    if (rows.isEmpty() && pane->currentRow() >= 0)
        rows << pane->currentRow();
    for (int row : rows) {
        const QString sender = senderOf(MailList->item(row));
        if (!sender.isEmpty())
            out << sender;
    }
    return out;
}

// The address wins over the subject when both are given. With neither, the dialog opens with the
// sender and subject of the search before and nothing is started; the two check boxes are cleared
// in either case. The result is null if the dialog was destroyed while the search ran.
TfmXEDialogSearchAdvanced *SearchAdvanced(TfmBrisel *window, const QString &address, const QString &subject)
{
    QPointer<TfmXEDialogSearchAdvanced> &dialog = searchDialog();
    if (!dialog)
        dialog = new TfmXEDialogSearchAdvanced(window);
    dialog->cbMarked->setChecked(false);
    dialog->cbAttach->setChecked(false);
    dialog->show();
    dialog->cbFrom->setFocus();
    QApplication::processEvents();
    // A search with this sender or this subject asks for that alone: the other field keeps nothing of
    // the search before.
    if (!address.isEmpty() || !subject.isEmpty()) {
        dialog->cbFrom->setEditText(address);
        dialog->cbSubject->setEditText(address.isEmpty() ? subject : QString());
    }
    dialog->raise();
    if (!address.isEmpty() || !subject.isEmpty()) {
        dialog->cStartExecute();
        if (window->Ordner)
            window->Ordner->setFocus();
        // The search may run events in which the dialog is closed and destroyed, so the pointer is
        // tested again.
        if (dialog)
            dialog->raise();
    }
    return dialog;
}

void CreateSenderActions(TfmBrisel *window)
{
    // Once per window: the list's popup, the main menu and the ribbon show these very actions.
    if (window->findChild<QAction *>(QStringLiteral("cAddAddr"), Qt::FindDirectChildrenOnly))
        return;
    QAction *addAddr = newAction(window, QStringLiteral("cAddAddr"), QStringLiteral("Zum Adressbuch hinzufügen"));
    QObject::connect(addAddr, &QAction::triggered, window, [window] {
        // The selected senders are joined and parsed as one address list, so the number of
        // addresses found, not the number of rows, picks the dialog. No address at all does
        // nothing.
        const QString senders = SelectedSenders(window).join(QStringLiteral(", "));
        const MailAddressList list = ParseAddressList(senders);
        // The contact dialog takes one address; the address book's own dialog several, into groups.
        if (list.size() > 1) {
            if (AddressBookService *book = GetAddressBookService())
                book->addAddresses(window, senders);
        } else if (list.size() == 1 && MessageWindowServices().addContact) {
            MessageWindowServices().addContact(list.first().name, list.first().address);
        }
    });
    QAction *copy = newAction(window, QStringLiteral("cCopyAddress"), QStringLiteral("Adresse kopieren"));
    QObject::connect(copy, &QAction::triggered, window, [window] {
        // What is copied are the whole sender texts, display names included, joined by commas.
        // Without a sender the clipboard keeps its content.
        const QStringList senders = SelectedSenders(window);
        if (!senders.isEmpty())
            QApplication::clipboard()->setText(senders.join(QLatin1Char(',')));
    });
    QAction *white = newAction(window, QStringLiteral("cToWhitelist"), QStringLiteral("Zur Whiteliste"));
    QObject::connect(white, &QAction::triggered, window, [window] {
        // Acts on the focused message alone, even when several are selected.
        if (const QString a = currentSenderAddress(window); !a.isEmpty())
            RulesEngine().AddToWhiteList(a);
    });
    QAction *junk = newAction(window, QStringLiteral("cToJunkList"), QStringLiteral("Domain zur Junkliste"));
    QObject::connect(junk, &QAction::triggered, window, [window] {
        // The domain of the real address, never a domain written into the display name.
        const QStringList domains = JunkDomains(senderOf(focusedItem(window)));
        if (!domains.isEmpty())
            RulesEngine().AddToJunkList(domains.first());
    });
    QAction *block = newAction(window, QStringLiteral("cBlockAbsAdd"), QStringLiteral("Absender blockieren"));
    QObject::connect(block, &QAction::triggered, window, [window] {
        if (const QString a = currentSenderAddress(window); !a.isEmpty())
            RulesEngine().AddSenderRule(a);
    });
    QAction *rule = newAction(window, QStringLiteral("cAddRules"), QStringLiteral("Filterregel für Adresse erstellen"));
    QObject::connect(rule, &QAction::triggered, window, [window] {
        if (const QString a = currentSenderAddress(window); !a.isEmpty() && MessageWindowServices().addRule)
            MessageWindowServices().addRule(a);
    });
    UpdateSenderActions(window);
}

// The sender actions have to exist before the submenu is filled, since it looks them up by name.
// An existing "PMAddr" menu marks the work as done and ends a second call here.
void InstallSenderActions(TfmBrisel *window)
{
    CreateSenderActions(window);
    if (window->findChild<QMenu *>(QStringLiteral("PMAddr")))
        return;
    const auto windowAction = [window](const char *name) {
        return window->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    // The window's own search actions (those of the list popup) when it has them: one action each.
    QAction *search = windowAction("cSearchAdvanced");
    // TStoreWindows gives its search actions the same names and the same parent. If it was built
    // earlier, its actions are reused and keep their own slots; the ones made here fill in when it
    // was not.
    if (!search) {
        search = newAction(window, QStringLiteral("cSearchAdvanced"), QStringLiteral("Erweiterte Suche"));
        QObject::connect(search, &QAction::triggered, window, [window] { SearchAdvanced(window, {}, {}); });
    }
    QAction *bySender = windowAction("cSearchAdvancedAddress");
    if (!bySender) {
        bySender = newAction(window, QStringLiteral("cSearchAdvancedAddress"), QStringLiteral("Mit diesem Absender"));
        QObject::connect(bySender, &QAction::triggered, window, [window] {
            if (const QString a = currentSenderAddress(window); !a.isEmpty())
                SearchAdvanced(window, a, {});
        });
    }
    QAction *bySubject = windowAction("cSearchAdvancedSubject");
    if (!bySubject) {
        bySubject = newAction(window, QStringLiteral("cSearchAdvancedSubject"), QStringLiteral("Mit diesem Betreff"));
        QObject::connect(bySubject, &QAction::triggered, window, [window] {
            THeadersData *item = focusedItem(window);
            if (!item || !item->IndexEntry)
                return;
            // A subject that has nothing left after SubjectSearchText starts no search, because an
            // empty text would merely open the dialog.
            const QString subject = SubjectSearchText(HeaderBytesToText(item->IndexEntry->text(TMIdx::Subject)));
            if (!subject.isEmpty())
                SearchAdvanced(window, {}, subject);
        });
    }

    if (window->PMMainMenu) {
        QMenu *sender = window->PMMainMenu->addMenu(QStringLiteral("Absender"));
        sender->setObjectName(QStringLiteral("PMAddr"));
        for (const char *name : {"cAddAddr", "cCopyAddress", "cToWhitelist", "cToJunkList", "cBlockAbsAdd", "cAddRules"})
            sender->addAction(windowAction(name));
        QMenu *find = window->PMMainMenu->addMenu(QStringLiteral("Suchen"));
        find->setObjectName(QStringLiteral("PMSearch"));
        for (QAction *a : {search, bySender, bySubject})
            find->addAction(a);
        // The state is worked out again as the submenu opens, so it fits the message focused at
        // that moment.
        QObject::connect(sender, &QMenu::aboutToShow, window, [window] { UpdateSenderActions(window); });
    }
}

void UpdateSenderActions(TfmBrisel *window)
{
    // The sender commands need a message of the shown folder; adding to the address book not where the
    // list shows recipients (the sender is the user), copying the address not in the outbox. The rule
    // and list commands act on local mail only: hidden in IMAP mailboxes.
    const TTreeNode *node = FolderTree ? FolderTree->selected() : nullptr;
    const bool folder = OrdnerDataOf(node) && node != NodeArchivedFolders && node != NodeBackupFolders;
    const bool imap = folder && OrdnerDataOf(node)->bImap;
    // The list can lag behind the tree, so a message counts only when the list already shows the
    // selected folder; otherwise a command could act on a message of the folder before.
    const bool any = folder && MailList && MailList->folder() == node && focusedItem(window) != nullptr;
    const bool recipients = node == NodeSent || node == NodeOutbox || node == NodeDrafts
                            || (folder && OrdnerDataOf(node)->SentMark);
    // A name with no action is passed over, so the update may run before all actions exist.
    // Visibility is set each time as well, which brings back an action hidden for an earlier
    // folder.
    const auto set = [window](const char *name, bool enabled, bool visible = true) {
        if (QAction *a = window->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly)) {
            a->setEnabled(enabled);
            a->setVisible(visible);
        }
    };
    set("cAddAddr", any && !recipients);
    set("cCopyAddress", any && node != NodeOutbox);
    // Example: a focused message in the sent folder leaves these four and the copying enabled but
    // not the adding to the address book; in an IMAP folder the four are hidden, while adding and
    // copying still follow the message.
    for (const char *name : {"cToWhitelist", "cToJunkList", "cBlockAbsAdd", "cAddRules"})
        set(name, any && !imap, !imap);
}
