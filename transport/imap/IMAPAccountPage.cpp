/*
 * Shows the mailboxes of one IMAP account as rows and turns clicks, menu actions and WM_IMAPDIALOG
 * messages into stored settings or server work. ShowAccount either fills the rows at once from the
 * connection's Mailboxes or clears them and starts a new listing, after which a message has
 * FillMailboxList run. Rows hold no node pointer: nodeOfRow looks the tree node up by server name
 * each time, and a mailbox without a node has its settings kept by account and display name
 * instead. Code that changes rows itself sets m_filling, so that itemChanged acts only on the
 * user's own ticks. An account node has to be set before the listing and the server commands do
 * anything.
 */
#include "transport/imap/IMAPAccountPage.h"

#include "core/AccountTable.h"
#include "core/FolderTree.h"
#include "core/SystemTools.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "store/MailIndex.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPThreads.h"

#include <algorithm>
#include <QFontMetrics>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Platform;

// The constructor does not set this pointer, whoever creates the page does; the destructor clears
// it.
TfmXEDialogIMAPMain8 *fmXEDialogIMAPMain8 = nullptr;

// Does nothing while there is no page. It changes only the node and the heading, the rows stay as
// they are until the list is filled again.
void IMAPSetPageAccountNode(TTreeNode *accountNode)
{
    if (fmXEDialogIMAPMain8)
        fmXEDialogIMAPMain8->setAccountNode(accountNode);
}

// Any status but 0 counts as the complete message, the same split UpdateActions makes for its two
// check marks, so column and menu agree.
QString IMAPSyncModeText(int status)
{
    return status == 0 ? QStringLiteral("Kopfzeile") : QStringLiteral("komplette Nachricht");
}

QStringList IMAPSentNames()
{
    return QStringLiteral("gesendete Mails\nGesendet\nGesendete\nINBOX.SENT\nSENT\nSENT ITEMS").split(QLatin1Char('\n'));
}

namespace {
QString count(qint64 n)
{
    return QString::number(n);
}

// A node a message carried may have gone from the tree since.
TTreeNode *liveNode(const Message &m)
{
    // The pointer may refer to a deleted node, so it is only compared with the nodes of the walk
    // and not read through. Without a pointer or a FolderTree the loop does not start and the
    // result is null; a node found without folder data counts as missing too.
    TTreeNode *node = m.pointer<TTreeNode>();
    for (TTreeNode *n = node && FolderTree ? FolderTree->getFirstNode() : nullptr; n; n = n->getNext())
        if (n == node)
            return OrdnerDataOf(n) ? n : nullptr;
    return nullptr;
}

// Null stands both for a node without folder data and for one without a connection, so callers
// need one test. UpdateActions comes here from the constructor with no account set, so
// OrdnerDataOf has to accept null.
TIMAPConnection *connectionOf(TTreeNode *node)
{
    TOrdnerData *d = OrdnerDataOf(node);
    return d ? d->Connection : nullptr;
}
} // namespace

// Builds the widgets first, then the actions, then the signals, and registers the window near the
// end. The widgets and actions are children of the page and go with it.
TfmXEDialogIMAPMain8::TfmXEDialogIMAPMain8(QWidget *panel) : QWidget(panel)
{
    setObjectName(QStringLiteral("fmXEDialogIMAPMain8"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);

    LHeading = new QLabel(this);
    LHeading->setObjectName(QStringLiteral("LHeading"));
    QFont big = LHeading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    LHeading->setFont(big);
    column->addWidget(LHeading);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("InfoBar"));
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // yellow bar would not show.
    info->setAutoFillBackground(true);
    QPalette pal = info->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xF8, 0xD8));
    info->setPalette(pal);
    auto *infoRow = new QHBoxLayout(info);
    LInfo = new QLabel(QStringLiteral("Legen Sie die Synchronisation-Einstellungen für jeden Mailbox-Ordner fest."), info);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    infoRow->addWidget(LInfo, 1);
    LLastUpdate = new QLabel(info);
    LLastUpdate->setObjectName(QStringLiteral("LLastUpdate"));
    infoRow->addWidget(LLastUpdate);
    column->addWidget(info);

    LV_IMAP = new QTreeWidget(this);
    LV_IMAP->setObjectName(QStringLiteral("LV_IMAP"));
    LV_IMAP->setRootIsDecorated(false);
    LV_IMAP->setSelectionMode(QAbstractItemView::SingleSelection);
    LV_IMAP->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV_IMAP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV_IMAP->setContextMenuPolicy(Qt::CustomContextMenu);
    LV_IMAP->setHeaderLabels({QStringLiteral("Mailbox"), QStringLiteral("Neu"), QStringLiteral("Ungelesen"),
                              QStringLiteral("Gesamt"), QStringLiteral("Einstellungen"), QStringLiteral("UIDValidate"),
                              QStringLiteral("UIDNext"), QStringLiteral("Grösse"), QStringLiteral("Interner Name"),
                              QStringLiteral("Idle")});
    // Pixel widths in the order of TImapPageColumn, as are the header labels above. A column added
    // to the enum needs an entry in both; one left out here would silently get width 0.
    const int widths[kColCount] = {180, 60, 95, 75, 160, 115, 85, 85, 150, 50};
    for (int c = 0; c < kColCount; ++c)
        LV_IMAP->header()->resizeSection(c, widths[c]);
    column->addWidget(LV_IMAP, 1);
    // Widths the user sets are kept in Columns7.ini, written once the dragging has stopped.
    auto *saveColumns = new QTimer(this);
    saveColumns->setSingleShot(true);
    saveColumns->setInterval(500);
    connect(saveColumns, &QTimer::timeout, this, [this] {
        if (m_columnsLoaded)
            BindListViewColumns(LV_IMAP, QStringLiteral("LV_IMAP"), true);
    });
    // Each start() restarts the 500 ms, so a drag with dozens of resize signals ends in one write.
    // The two flags keep out resizes that are not the user's: before the stored widths were read,
    // the defaults would overwrite them, and while they are being applied they would be written
    // straight back.
    connect(LV_IMAP->header(), &QHeaderView::sectionResized, saveColumns, [this, saveColumns] {
        if (m_columnsLoaded && !m_loadingColumns)
            saveColumns->start();
    });

    auto *buttons = new QHBoxLayout;
    BtnAccount = new QPushButton(this);
    BtnAccount->setObjectName(QStringLiteral("BtnAccount"));
    BtnMailbox = new QPushButton(this);
    BtnMailbox->setObjectName(QStringLiteral("BtnMailbox"));
    buttons->addWidget(BtnAccount);
    buttons->addWidget(BtnMailbox);
    buttons->addStretch();
    column->addLayout(buttons);

    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        return a;
    };
    aPropertiesAccount = action("aPropertiesAccount", QStringLiteral("Eigenschaften Konto"),
                                QStringLiteral("Eigenschaften des IMAP Kontos bearbeiten"));
    aPropertiesMailbox = action("aPropertiesMailbox", QStringLiteral("Eigenschaft Mailbox"),
                                QStringLiteral("Eigenschaften der gewählten Mailbox bearbeiten"));
    aSyncAccount = action("aSyncAccount", QStringLiteral("Konto synchronisieren"),
                          QStringLiteral("Liste der Mailboxen vom Server neu laden"));
    aActivate = action("aActivate", QStringLiteral("Synchronisieren aktivieren"),
                       QStringLiteral("Die Mailbox synchronisieren und im Ordnerbaum zeigen"));
    aActivate->setCheckable(true);
    aHeadersOnly = action("aHeadersOnly", QStringLiteral("Nur Kopfzeilen"), QStringLiteral("Nur die Kopfzeilen abrufen"));
    aHeadersOnly->setCheckable(true);
    aComplete = action("aComplete", QStringLiteral("Komplette Nachricht"), QStringLiteral("Die ganzen Nachrichten abrufen"));
    aComplete->setCheckable(true);
    aNewMailbox = action("aNewMailbox", QStringLiteral("Neue Mailbox"), QStringLiteral("Eine Mailbox auf dem Server anlegen"));
    aRenameMailbox = action("aRenameMailbox", QStringLiteral("Mailbox umbennenen"),
                            QStringLiteral("Die gewählte Mailbox auf dem Server umbenennen"));
    aDeleteMailbox = action("aDeleteMailbox", QStringLiteral("Mailbox löschen"),
                            QStringLiteral("Die gewählte Mailbox auf dem Server löschen"));
    aDisconnect = action("aDisconnect", QStringLiteral("Trennen"), QStringLiteral("Die Verbindung zum Server trennen"));

    BtnAccount->setText(aPropertiesAccount->text());
    BtnAccount->setToolTip(aPropertiesAccount->toolTip());
    BtnMailbox->setText(aPropertiesMailbox->text());
    BtnMailbox->setToolTip(aPropertiesMailbox->toolTip());
    // The buttons go through the actions, so button and action share one handler.
    connect(BtnAccount, &QPushButton::clicked, aPropertiesAccount, &QAction::trigger);
    connect(BtnMailbox, &QPushButton::clicked, aPropertiesMailbox, &QAction::trigger);

    PMImap = new QMenu(this);
    PMImap->setObjectName(QStringLiteral("PMImap"));
    PMImap->addAction(aActivate);
    PMImap->addSeparator();
    PMImap->addAction(aHeadersOnly);
    PMImap->addAction(aComplete);
    PMImap->addSeparator();
    PMImap->addAction(aRenameMailbox);
    PMImap->addAction(aDeleteMailbox);
    PMImap->addSeparator();
    PMImap->addAction(aDisconnect);
    // These four are not in PMImap; adding them to the page puts them in its actions().
    for (QAction *a : {aPropertiesAccount, aPropertiesMailbox, aSyncAccount, aNewMailbox})
        addAction(a);
    // The states are refreshed first, because the timer below may be up to 250 ms behind. The
    // position arrives in viewport coordinates, so mapping it from the tree itself would be off by
    // the header's height.
    connect(LV_IMAP, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        UpdateActions();
        PMImap->popup(LV_IMAP->viewport()->mapToGlobal(at));
    });
    PMImap->setToolTipsVisible(true);

    // The handlers hang on triggered, not toggled: UpdateActions calls setChecked, which emits
    // toggled and would otherwise run toggleActive or setSyncMode without a click.
    connect(aPropertiesAccount, &QAction::triggered, this, [this] { Properties(0); });
    connect(aPropertiesMailbox, &QAction::triggered, this, [this] { Properties(1); });
    connect(aSyncAccount, &QAction::triggered, this, [this] { ShowAccount(true); });
    connect(aActivate, &QAction::triggered, this, [this] { toggleActive(); });
    connect(aHeadersOnly, &QAction::triggered, this, [this] { setSyncMode(0); });
    connect(aComplete, &QAction::triggered, this, [this] { setSyncMode(1); });
    connect(aNewMailbox, &QAction::triggered, this, [this] { NewMailbox(); });
    connect(aRenameMailbox, &QAction::triggered, this, [this] { RenameMailbox(); });
    connect(aDeleteMailbox, &QAction::triggered, this, [this] { DeleteMailbox(); });
    connect(aDisconnect, &QAction::triggered, this, [this] {
        sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapDisconnectRequest, 0);
    });
    // itemChanged also fires for text changes, such as the one setSyncMode makes in the settings
    // column. Only the column with the check box matters, and only when the page is not changing
    // the row itself.
    connect(LV_IMAP, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *row, int column) {
        if (!m_filling && column == kColMailbox)
            rowChecked(row);
    });
    connect(LV_IMAP, &QTreeWidget::itemSelectionChanged, this, [this] {
        showLastUpdate();
        UpdateActions();
    });

    // The enabled states follow the connection, which changes without telling the page.
    m_idle = new QTimer(this);
    m_idle->setInterval(250);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (isVisible())
            UpdateActions();
    });
    m_idle->start();

    // Comes after the widgets and actions exist, because handleMessage reaches both.
    m_handle = registerWindow(this, [this](const Message &m) { return handleMessage(m); }, QStringLiteral("TfmIMAPAccount"));
    StyleForm(this);
    UpdateActions();
}

// The window is unregistered before the members go, so no message is handled by a half-destroyed
// page. The global is cleared only if it still points here, which leaves a newer page's pointer
// alone.
TfmXEDialogIMAPMain8::~TfmXEDialogIMAPMain8()
{
    unregisterWindow(m_handle);
    if (fmXEDialogIMAPMain8 == this)
        fmXEDialogIMAPMain8 = nullptr;
}

// Null is allowed and gives an empty name in the heading. The rows are not touched, so a caller
// that changes the account follows up with ShowAccount or FillMailboxList.
void TfmXEDialogIMAPMain8::setAccountNode(TTreeNode *node)
{
    m_accountNode = node;
    LHeading->setText(QStringLiteral("Mailbox-Ordner des Kontos \"%1\" bearbeiten").arg(accountName()));
}

QString TfmXEDialogIMAPMain8::accountName() const
{
    return m_accountNode ? GetAccountNameOfNode(m_accountNode) : QString();
}

// Other message ids and unknown wParam values are ignored; the result is 0 in every case.
MessageResult TfmXEDialogIMAPMain8::handleMessage(const Message &m)
{
    if (m.id != WM_IMAPDIALOG)
        return 0;
    switch (m.wParam) {
    case 200:
        RenameMailbox();
        break;
    case 201:
        DeleteMailbox();
        break;
    case 210:
        // Properties can be asked for before the page was ever shown; the account then comes from
        // the root of the tree's selection.
        if (!m_accountNode && FolderTree && FolderTree->selected())
            setAccountNode(GetRootNode(FolderTree->selected()));
        Properties(int(m.value()));
        break;
    case 212:
        NewMailbox();
        break;
    case 214:
        // The parameter holds either a node or a plain number. A 1 read as a pointer matches no
        // node in liveNode, so it lands in the else branch and forces a listing. A node that has
        // gone lands there too and refreshes the current account without forcing.
        if (TTreeNode *node = liveNode(m)) {
            setAccountNode(GetRootNode(node));
            ShowAccount(false);
        } else {
            ShowAccount(m.value() == 1);
        }
        break;
    case 216:
        // If the node has gone, the message is dropped and the list of the account on show stays.
        if (TTreeNode *node = liveNode(m)) {
            setAccountNode(GetRootNode(node));
            FillMailboxList();
        }
        break;
    default:
        break;
    }
    return 0;
}

// Does nothing unless the node is an IMAP account. Even with forced false it asks the server when
// the account is marked NeedsSync or when no mailboxes are known yet.
void TfmXEDialogIMAPMain8::ShowAccount(bool forced)
{
    TOrdnerData *d = OrdnerDataOf(m_accountNode);
    if (!d || !d->bImap)
        return;
    // Sets the same node again to refresh the heading, in case the account's name has changed.
    setAccountNode(m_accountNode);
    if (!m_columnsLoaded) {
        // The mail folder is known only once the program has started.
        m_loadingColumns = true;
        BindListViewColumns(LV_IMAP, QStringLiteral("LV_IMAP"), false);
        m_loadingColumns = false;
        m_columnsLoaded = true;
    }
    // Override cursors stack, so this has to be matched by the restore at the end; a return added
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to run before Connection is read, since the connection may only come into being here. It
    // can still be null afterwards, which the code below allows for.
    IMAPEnsureConnection(m_accountNode);
    TIMAPConnection *connection = d->Connection;
    // The mark is used up here, so one request causes one forced listing and not one at each later
    // call.
    if (d->NeedsSync) {
        d->NeedsSync = false;
        forced = true;
    }
    if (!connection || connection->Mailboxes.isEmpty())
        forced = true;
    // The old rows go at once, so nobody works on outdated ones while the server is asked. This
    // path does not fill the list; it stays empty until a later message has it filled.
    if (forced) {
        m_filling = true;
        LV_IMAP->clear();
        m_filling = false;
        if (connection)
            IMAPStartListAndStatus(connection, m_accountNode, true, false);
    } else {
        FillMailboxList();
    }
    QApplication::restoreOverrideCursor();
}

// Rebuilds all rows from the connection's Mailboxes in three steps: the rows with their ticks,
// then sync requests for mailboxes with new mail, then nodes for selected mailboxes the tree
// lacks. Without a connection the old rows stay.
void TfmXEDialogIMAPMain8::FillMailboxList()
{
    TIMAPConnection *connection = connectionOf(m_accountNode);
    if (!connection)
        return;
    const QString account = accountName();
    const int k = KontoIndex(account);
    // k is negative for an unknown account, so it is tested before it indexes Konten.
    const bool idle = k >= 0 && Konten[size_t(k)].Idle && IMAPReadCanIdle(account, false);
    m_filling = true;
    LV_IMAP->clear();
    QTreeWidgetItem *toSelect = nullptr;
    QList<TTreeNode *> toSync;
    QList<int> inserted; // rows of selected mailboxes without a node
    for (int i = 0; i < connection->Mailboxes.size(); ++i) {
        // A reference, not a copy: Selected set below has to stay in the connection's list.
        TMBOXProperty &entry = connection->Mailboxes[i];
        TTreeNode *node = FindMailboxNodeByText(m_accountNode, entry.DisplayName);
        if (node)
            IMAPReadMailboxSettings(node);
        else if (i == 0)
            entry.Selected = true;
        TOrdnerData *d = OrdnerDataOf(node);
        auto *row = new QTreeWidgetItem;
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setText(kColMailbox, entry.DisplayName);
        row->setText(kColNew, count(entry.Recent));
        row->setText(kColUnseen, count(entry.Unseen));
        row->setText(kColTotal, count(entry.Total));
        row->setText(kColSettings, IMAPSyncModeText(d ? d->SyncStatus : 0));
        row->setText(kColUidValidity, entry.UIDValidity);
        row->setText(kColUidNext, entry.UIDNext);
        row->setText(kColSize, FormatSizeKb(entry.Size));
        row->setText(kColServerName, entry.ServerName);
        for (int c : {kColNew, kColUnseen, kColTotal, kColSize})
            row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        bool checked;
        if (d) {
            checked = d->Active;
            if (checked) {
                TMailIndex *index = MailIndexOf(d);
                const qint64 highest = index ? index->GetHighestUid() : 0;
                const qint64 next = entry.UIDNext.toLongLong();
                // UIDNEXT is the UID the server will give next, so next - 1 is the highest that
                // can exist there. With 41 as the highest local UID, UIDNext 43 gives 42 >= 42 and
                // asks for a sync; UIDNext 42 gives 41 >= 42 and does not. An empty index is
                // synced whenever the server has mail. If UIDNext is not a number, next is 0 and
                // only the empty-index case applies.
                if (entry.Total > 0 && (highest == 0 || next - 1 >= highest + 1)) {
                    // Later rows overwrite this, so the last mailbox with new mail ends up
                    // selected.
                    toSelect = row;
                    toSync << node;
                }
                d->NeedsSync = false;
            }
            if (idle && entry.ServerName.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
                row->setText(kColIdle, QStringLiteral("X"));
        } else {
            // Without a node the tick comes from the connection's entry and is stored under
            // account and display name.
            checked = entry.Selected;
            IMAPSetMailboxActive(account, entry.DisplayName, checked);
            if (checked)
                inserted << i;
        }
        row->setCheckState(kColMailbox, checked ? Qt::Checked : Qt::Unchecked);
        LV_IMAP->addTopLevelItem(row);
    }
    m_filling = false;
    if (toSelect)
        LV_IMAP->setCurrentItem(toSelect);
    // Requested only now, when all rows stand, and not from inside the loop.
    for (TTreeNode *node : toSync)
        postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapAppended, node);
    // One insert covers every selected mailbox without a node; a new node with mail on the server is
    // synchronised at once, as a checked row with a node would be.
    if (!inserted.isEmpty()) {
        // Sent, not posted: the lookups below need the new nodes to be in the tree already.
        sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, 202, m_accountNode);
        for (int i : inserted) {
            const TMBOXProperty &entry = connection->Mailboxes.at(i);
            TTreeNode *node = FindMailboxNodeByText(m_accountNode, entry.DisplayName);
            // A mailbox that still has no node, or has no mail on the server, needs no sync.
            if (!node || entry.Total <= 0)
                continue;
            // A row chosen in the first loop keeps the selection; otherwise the first new mailbox
            // with mail gets it.
            if (!toSelect)
                toSelect = LV_IMAP->topLevelItem(i);
            OrdnerDataOf(node)->NeedsSync = false;
            postMessage(IMAPMainWindow(), WM_IMAPCOMMAND, kImapAppended, node);
        }
        if (toSelect)
            LV_IMAP->setCurrentItem(toSelect);
    }
    if (!toSelect)
        LV_IMAP->clearSelection();
    UpdateActions();
}

// The list allows a single selection, so the first item is the only one.
QTreeWidgetItem *TfmXEDialogIMAPMain8::selectedRow() const
{
    const QList<QTreeWidgetItem *> rows = LV_IMAP->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Null means the mailbox is not in the folder tree. Looking it up each time avoids keeping a node
// pointer that the tree may have deleted meanwhile.
TTreeNode *TfmXEDialogIMAPMain8::nodeOfRow(QTreeWidgetItem *row) const
{
    return row && m_accountNode ? FindMailboxNodeByMailbox(m_accountNode, row->text(kColServerName)) : nullptr;
}

// Brings all actions and both buttons in line with the selected row and the connection. The timer
// calls it four times a second while the page is visible, also with no account or row, so it has
// to stay cheap and cope with null.
void TfmXEDialogIMAPMain8::UpdateActions()
{
    QTreeWidgetItem *row = selectedRow();
    TIMAPConnection *connection = connectionOf(m_accountNode);
    const bool rows = LV_IMAP->topLevelItemCount() > 0;
    aPropertiesAccount->setEnabled(rows);
    aPropertiesMailbox->setEnabled(row);
    BtnAccount->setEnabled(rows);
    BtnMailbox->setEnabled(row);
    // Being connected is not enough here: a new listing may be started only while the connection's
    // Idle flag is set.
    aSyncAccount->setEnabled(connection && connection->Idle);
    aActivate->setEnabled(row);
    aActivate->setChecked(row && row->checkState(kColMailbox) == Qt::Checked);
    aHeadersOnly->setEnabled(row);
    aComplete->setEnabled(row);
    int status = 0;
    if (row) {
        if (TTreeNode *node = nodeOfRow(row))
            status = OrdnerDataOf(node)->SyncStatus;
        else
            status = IMAPReadSyncStatus(accountName(), row->text(kColMailbox));
    }
    // The two actions are in no action group; testing one status against 0 both ways is what keeps
    // exactly one checked when a row is selected, and neither without one.
    aHeadersOnly->setChecked(row && status == 0);
    aComplete->setChecked(row && status != 0);
    aNewMailbox->setEnabled(rows);
    aRenameMailbox->setEnabled(row);
    aDeleteMailbox->setEnabled(row);
    aDisconnect->setEnabled(connection && connection->Connected);
}

// Runs after the user's click, so the row already shows the new state. The tick is stored with the
// node if there is one, else by name.
void TfmXEDialogIMAPMain8::rowChecked(QTreeWidgetItem *row)
{
    const bool checked = row->checkState(kColMailbox) == Qt::Checked;
    const QString display = row->text(kColMailbox);
    if (TTreeNode *node = nodeOfRow(row)) {
        OrdnerDataOf(node)->Active = checked;
        IMAPWriteMailboxSettings(node);
    } else {
        IMAPSetMailboxActive(accountName(), display, checked);
    }
    TIMAPConnection *connection = connectionOf(m_accountNode);
    // Only a new tick may need a node in the tree. Selected has to be set before 202 is sent,
    // because the message carries just the account node and not which mailbox was ticked.
    if (checked && connection)
        if (TMBOXProperty *entry = FindMailboxProperty(connection->Mailboxes, display)) {
            entry->Selected = true;
            sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, 202, m_accountNode);
        }
    UpdateActions();
}

// The new state is the opposite of the row's tick, not the action's, which Qt has already flipped
// by the time this runs.
void TfmXEDialogIMAPMain8::toggleActive()
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    const bool checked = row->checkState(kColMailbox) != Qt::Checked;
    // Without the flag, setCheckState would run rowChecked as well and the setting would be
    // written twice.
    m_filling = true;
    row->setCheckState(kColMailbox, checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    if (TTreeNode *node = nodeOfRow(row)) {
        OrdnerDataOf(node)->Active = checked;
        IMAPWriteMailboxSettings(node);
    } else {
        IMAPSetMailboxActive(accountName(), row->text(kColMailbox), checked);
    }
    UpdateActions();
}

// mode becomes the SyncStatus, 0 or 1 from the two menu actions; it has to fit the quint8 of the
// node's data.
void TfmXEDialogIMAPMain8::setSyncMode(int mode)
{
    QTreeWidgetItem *row = selectedRow();
    if (!row)
        return;
    row->setText(kColSettings, IMAPSyncModeText(mode));
    if (TTreeNode *node = nodeOfRow(row)) {
        TOrdnerData *d = OrdnerDataOf(node);
        // Active is taken from the row so that the settings written next match the tick on show.
        d->Active = row->checkState(kColMailbox) == Qt::Checked;
        d->SyncStatus = quint8(mode);
        IMAPWriteMailboxSettings(node);
    } else {
        IMAPWriteSyncStatus(accountName(), row->text(kColMailbox), mode);
    }
    UpdateActions();
}

// Without a row or a valid date the text stays empty, which clears what an earlier selection left.
// The date is in German format whatever the system's locale, like the rest of the page's texts.
void TfmXEDialogIMAPMain8::showLastUpdate()
{
    QTreeWidgetItem *row = selectedRow();
    QString text;
    if (row) {
        const QDateTime last = IMAPReadLastSync(accountName(), row->text(kColMailbox));
        if (last.isValid())
            text = QStringLiteral("Letzte Aktualisierung: ") + QLocale(QLocale::German).toString(last, QLocale::ShortFormat);
    }
    LLastUpdate->setText(text);
}

// An empty list means the mailboxes are not known yet, so nothing is created then.
void TfmXEDialogIMAPMain8::NewMailbox()
{
    TIMAPConnection *connection = connectionOf(m_accountNode);
    if (!connection || LV_IMAP->topLevelItemCount() == 0)
        return;
    const QString name = AskFolderName(QString());
    if (name.isEmpty())
        return;
    // Looks at the node right after the account in tree order. Level 0 would already be the next
    // account, so it does not count. A child with Mailbox "INBOX.Archiv" makes retry true, one
    // with "Archiv" makes it false.
    TTreeNode *next = m_accountNode->getNext();
    const bool retry = next && next->level() > 0 && OrdnerDataOf(next)
        && OrdnerDataOf(next)->Mailbox.contains(QStringLiteral("INBOX"));
    IMAPStartCreateMailbox(connection, m_accountNode, name, retry);
}

void TfmXEDialogIMAPMain8::RenameMailbox()
{
    QTreeWidgetItem *row = selectedRow();
    TIMAPConnection *connection = connectionOf(m_accountNode);
    if (!row || !connection)
        return;
    // The dialog starts with the display name, but the server is told the old name from the server
    // column. An empty or unchanged name starts nothing.
    const QString name = AskFolderName(row->text(kColMailbox));
    if (!name.isEmpty() && name != row->text(kColMailbox))
        IMAPStartRenameMailbox(connection, m_accountNode, row->text(kColServerName), name);
}

void TfmXEDialogIMAPMain8::DeleteMailbox()
{
    QTreeWidgetItem *row = selectedRow();
    TIMAPConnection *connection = connectionOf(m_accountNode);
    if (!row || !connection)
        return;
    // INBOX is reserved in IMAP and its name is not case-sensitive. The server name is tested,
    // since the display name may differ from it.
    if (row->text(kColServerName).compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0) {
        NkDlg::Msg(QStringLiteral("Der Posteingang (INBOX) kann nicht gelöscht werden."), MsgDlgType::Warning, mbOK);
        return;
    }
    if (NkDlg::Msg(QStringLiteral("Wollen Sie den IMAP Ordner wirklich löschen?"), MsgDlgType::Confirmation, mbYesNo)
        == mrYes)
        IMAPStartDeleteMailbox(connection, m_accountNode, row->text(kColServerName));
}

// kind 1 opens the mailbox dialog, any other value the account dialog. Both need a root node with
// folder data.
void TfmXEDialogIMAPMain8::Properties(int kind)
{
    if (!m_accountNode || m_accountNode->level() != 0 || !OrdnerDataOf(m_accountNode))
        return;
    if (kind == 1) {
        // With no row selected, the mailbox dialog opens for the account node itself.
        TTreeNode *node = m_accountNode;
        if (QTreeWidgetItem *row = selectedRow()) {
            node = nodeOfRow(row);
            if (!node) {
                if (NkDlg::Msg(QStringLiteral("Diese Mailbox ist nicht in der Ordnerstruktur. Soll diese Mailbox in der "
                                              "Ordnerstruktur aktiviwert werden?"),
                               MsgDlgType::Confirmation, mbYesNo)
                    != mrYes)
                    return;
                // Copied before 202 is sent: that message and the wait after it may have the list
                // refilled, which deletes the row. From there on row must not be used.
                const QString server = row->text(kColServerName);
                m_filling = true;
                row->setCheckState(kColMailbox, Qt::Checked);
                m_filling = false;
                // The tick, the stored setting and the connection's entry all have to say selected
                // before the tree is asked to add the node.
                IMAPSetMailboxActive(accountName(), row->text(kColMailbox), true);
                if (TIMAPConnection *connection = connectionOf(m_accountNode))
                    if (TMBOXProperty *entry = FindMailboxProperty(connection->Mailboxes, row->text(kColMailbox)))
                        entry->Selected = true;
                sendMessage(IMAPMainWindow(), WM_IMAPCOMMAND, 202, m_accountNode);
                // The condition is never true, so this takes the full 500 ms while messages go on
                // being handled, which gives the new node time to appear.
                waitWithMessages([] { return false; }, 500);
                node = FindMailboxNodeByMailbox(m_accountNode, server);
                if (!node)
                    return;
            }
        }
        TfmXEDialogPropertiesMBoxEdit9 dialog(node, this);
        dialog.exec();
        return;
    }
    QList<TIMAPSentCandidate> candidates;
    const QStringList sent = IMAPSentNames();
    for (int i = 0; i < LV_IMAP->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = LV_IMAP->topLevelItem(i);
        const QString server = row->text(kColServerName);
        // Matches in either direction, ignoring case: "Gesendete Objekte" contains "Gesendet",
        // while a short server name may be part of a listed one. The break adds a row once even if
        // several names match. Candidates keep the order of the rows, not that of the names.
        for (const QString &name : sent)
            if (server.contains(name, Qt::CaseInsensitive) || name.contains(server, Qt::CaseInsensitive)) {
                candidates << TIMAPSentCandidate{row->text(kColMailbox), server};
                break;
            }
    }
    TfmXEDialogPropertiesMainEdit9 dialog(m_accountNode, candidates, this);
    dialog.exec();
}

// ---- the name dialog ----

TfmXEAdvNodeName::TfmXEAdvNodeName(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("fmXEAdvNodeName"));
    setWindowTitle(QStringLiteral("Ordnerbezeichnung"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Neuer Name:"), this));
    eOrdner = new QLineEdit(this);
    eOrdner->setObjectName(QStringLiteral("eOrdner"));
    column->addWidget(eOrdner);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    aOk = new QPushButton(QStringLiteral("Ok"), this);
    aOk->setObjectName(QStringLiteral("aOk"));
    aOk->setDefault(true);
    aCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    buttons->addWidget(aOk);
    buttons->addWidget(aCancel);
    column->addLayout(buttons);
    // accept is virtual, so this click runs the cleaning version below although the base class is
    // named.
    connect(aOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(aCancel, &QPushButton::clicked, this, &QDialog::reject);
    StyleForm(this);
    // Wide enough for its title beside a title bar's icon and buttons: a window manager cuts it else.
    QFont titleFont = font();
    titleFont.setBold(true);
    // The larger of the content's own width and the bold title plus 160 pixels: a title 150 wide
    // asks for at least 310.
    setMinimumWidth(std::max(minimumSizeHint().width(), QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 160));
}

void TfmXEAdvNodeName::accept()
{
    // The name may become a file name; what cannot stand in one is dropped before it is used.
    const QString cleaned = MakeValidFileName(eOrdner->text()).trimmed();
    // Written back because AskFolderName reads the field after the dialog closes, and so the user
    // sees what is left. If nothing is left, as with a name of blanks only, the dialog stays open.
    eOrdner->setText(cleaned);
    if (!cleaned.isEmpty())
        QDialog::accept();
}

QString AskFolderName(const QString &preset)
{
    TfmXEAdvNodeName dialog(QApplication::activeWindow());
    dialog.eOrdner->setText(preset);
    // Empty can only mean cancelled, since accept does not let an empty name through; callers
    // therefore test just for that.
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.eOrdner->text();
}
