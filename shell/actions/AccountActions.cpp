#include "shell/actions/AccountActions.h"

#include "core/AccountTable.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/unitGlobal.h"
#include "platform/MessageNumbers.h"
#include "platform/ModalStacking.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/FolderActions.h"
#include "shell/actions/ImapActions.h"
#include "shell/actions/MessageRefs.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/actions/ReceiveSendActions.h"
#include "shell/app/MessageHub.h"
#include "contacts/TfmXEDialogvCard.h"
#include "core/UnitMainIni.h"
#include "platform/IniFile.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreePane.h"
#include "store/FolderTreeFile.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/accounts/TfmXESettingsAccount7.h"
#include "transport/rules/SpamDialogs.h"
#include "platform/PrivateFiles.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

using namespace Platform;

TAccountActions::TAccountActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("AccountActions"));
    InstallProviderList();
    // "Konten" needs no settings hub: the account list is a window of its own.
    if (QAction *accounts = window->findChild<QAction *>(QStringLiteral("aShowAccounts")))
        accounts->setEnabled(true);
    // The account's business card, in the address book's dialog.
    AccountListServices().businessCard = [](const QString &accountName, QWidget *parent) {
        const int i = KontoIndex(accountName);
        if (i < 0 || !OptionsIni)
            return false;
        QString path = OptionsIni->readString(QStringLiteral("vCard"), accountName);
        if (!path.isEmpty() && !QFileInfo::exists(path))
            path.clear();
        TfmXEDialogvCard dialog(parent);
        if (!dialog.LoadFromFile(path)) {
            dialog.msVCard.TelecomInfo.Email1.Address = Konten[size_t(i)].Address;
            dialog.ShowCard();
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        OptionsIni->writeString(QStringLiteral("vCard"), accountName, dialog.CardFileName);
        OptionsIni->updateFile();
        return true;
    };
    // "Spam-Filter": the blacklist settings of the account, written to the options file on OK.
    AccountListServices().spamSettings = [](const QString &accountName, QWidget *parent) {
        TfmXEDialogSpamCheck dialog(accountName, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    window->hub()->on(WM_SHOWPAGE, 152, [](const Message &) {
        ShowAccountList();
        return 0;
    });
    window->hub()->on(WM_IMAPCOMMAND, 672, [](const Message &m) {
        EnsureAccountNode(m.text());
        return 0;
    });
    // The account table read anew: the new IMAP accounts' folders, then the menus that list accounts.
    window->hub()->on(WM_MAINCOMMAND, 128, [window](const Message &) {
        DropBranchesOfPop3Accounts(window);
        CreatePendingImapAccountNodes();
        if (TReceiveSendActions *receive = window->receiveSend())
            receive->AddPopOneThreadMenu();
        if (TImapActions *imap = window->imapActions())
            imap->BuildImapConnectMenu();
        return 0;
    });
}

TAccountActions::~TAccountActions()
{
    AccountListServices().businessCard = nullptr;
    AccountListServices().spamSettings = nullptr;
    delete fmXESettingsAccount7;
}

void TAccountActions::ShowAccountList()
{
    TfmXESettingsAccount7 *w = AccountListWindow();
    Platform::belongToOpener(w);
    w->show();
    w->raise();
    w->activateWindow();
}

void TAccountActions::EnsureAccountNode(const QString &accountName)
{
    if (!FolderTree || accountName.isEmpty() || KontoIndex(accountName) < 0)
        return;
    TTreeNode *node = FindKontoFolderNode(FolderTree, accountName, 0);
    if (!node) {
        node = AddAccountFolderNode(FolderTree, nullptr, accountName, accountName);
        if (node)
            SaveTreeToXml(FolderTree);
    }
    if (node)
        FolderTree->setSelected(node);
}

namespace {

// The top node of an account folder whose account is POP3 now, or nullptr.
TTreeNode *pop3Branch(TTreeNode *top)
{
    const TOrdnerData *data = OrdnerDataOf(top);
    if (!top || top->level() != 0 || top == NodeLocalFolders || top == NodeArchivedFolders || top == NodeBackupFolders
        || !data || !data->bImap)
        return nullptr;
    const int k = KontoIndex(data->sOrgText);
    return k >= 0 && Konten[size_t(k)].ServerType != 1 ? top : nullptr;
}

bool selectedIn(TTreeNode *top)
{
    TTreeNode *selected = FolderTree->selected();
    return selected && (selected == top || selected->isBelow(top));
}

bool branchBusy(TTreeNode *top)
{
    for (TTreeNode *n = top; n && (n == top || n->isBelow(top)); n = n->getNext())
        if (FolderBusy(n))
            return true;
    return false;
}

} // namespace

// An account changed from IMAP to POP3 in "Konto bearbeiten": its mailboxes are no longer its folders,
// and its node would show the IMAP page of a POP3 account and keep a connection the account no longer
// has. The branch leaves the tree; its folder files stay on disk, and its IMAP settings go, so that a
// change back to IMAP lists the server's mailboxes anew.
void TAccountActions::DropBranchesOfPop3Accounts(TfmBrisel *window)
{
    // Cutting a connection and changing the folder let events in, a second account change among them.
    static bool running = false;
    if (running)
        QTimer::singleShot(500, window, [window] { DropBranchesOfPop3Accounts(window); });
    if (!FolderTree || running)
        return;
    running = true;
    const auto done = qScopeGuard([] { running = false; });
    QStringList bases; // nodes are found again after every step that lets events in
    for (int i = 0; i < FolderTree->topCount(); ++i)
        if (TTreeNode *top = pop3Branch(FolderTree->topItem(i)))
            bases << OrdnerDataOf(top)->sFileName;
    bool dropped = false, again = false;
    for (const QString &base : std::as_const(bases)) {
        TTreeNode *top = pop3Branch(NodeOfFolderBase(base));
        if (top && OrdnerDataOf(top)->Connection) {
            IMAP_DISCONNECT(top);
            IMAPFreeConnection(top); // waits for the operations still running
        }
        top = pop3Branch(NodeOfFolderBase(base));
        if (top && selectedIn(top) && window->treePane() && NodeInbox)
            window->treePane()->selectNode(NodeInbox);
        top = pop3Branch(NodeOfFolderBase(base));
        if (!top)
            continue;
        // The folder change was refused (a password not given): the branch goes at the next start.
        if (selectedIn(top))
            continue;
        if (branchBusy(top)) {
            again = true; // a store or copy still writes into one of its folders
            continue;
        }
        if (MailList && MailList->folder() && (MailList->folder() == top || MailList->folder()->isBelow(top))
            && window->listPane())
            window->listPane()->model().clear();
        for (TTreeNode *n = top; n && (n == top || n->isBelow(top)); n = n->getNext())
            if (TOrdnerData *data = OrdnerDataOf(n)) {
                OrdnerLock mark(data);
                FreeFolderIndex(data);
            }
        IMAPEraseAccountConfig(top);
        top->deleteNode();
        dropped = true;
    }
    if (dropped)
        SaveTreeToXml(FolderTree);
    if (again)
        QTimer::singleShot(500, window, [window] { DropBranchesOfPop3Accounts(window); });
}

void TAccountActions::CreatePendingImapAccountNodes()
{
    if (!NewImapAccountPending)
        return;
    NewImapAccountPending = false;
    if (!FolderTree)
        return;
    bool added = false;
    for (const TKonto &k : Konten)
        if (k.ServerType == 1 && k.Include && !FindKontoFolderNode(FolderTree, k.AccountName, 0))
            added = AddAccountFolderNode(FolderTree, nullptr, k.AccountName, k.AccountName) || added;
    if (added)
        SaveTreeToXml(FolderTree);
}

void InstallProviderList()
{
    const QString target = GetProviderFileName();
    if (QFileInfo::exists(target))
        return;
    Q_INIT_RESOURCE(providers);
    QFile::copy(QStringLiteral(":/providers/StandardProvider.xml"), target);
    // A copy of a resource is read-only; the user's data folder keeps it writable for updates.
    QFile::setPermissions(target, Platform::privateFilePermissions);
}

void OfferAccountWizardAtStart(TfmBrisel *window)
{
    // After the first idle call, when the window and its tree are complete.
    QTimer::singleShot(window->firstIdleDone() ? 0 : 100, window, [window] {
        // Never a question while the program ends (a session end processes pending events first).
        if (ShuttingDown || window->EndSessionRequested)
            return;
        if (!window->firstIdleDone())
            OfferAccountWizardAtStart(window);
        else
            CheckAccountsExist();
    });
}
