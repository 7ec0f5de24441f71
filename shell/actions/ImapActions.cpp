#include "shell/actions/ImapActions.h"

#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Folders.h"
#include "platform/WindowMessages.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/app/MessageHub.h"
#include "shell/actions/ReceiveSend.h"
#include "shell/tree/FolderTreePane.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"
#include "transport/imap/IMAPSync.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

using namespace Platform;

namespace {

TTreeNode *selectedNode()
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

bool isImapNode(const TTreeNode *node)
{
    const TOrdnerData *d = OrdnerDataOf(node);
    return d && d->bImap;
}

// The busy image: a turning arc while IMAP work runs; a click cuts the connection.
class TBusyImage : public QLabel
{
public:
    explicit TBusyImage(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("ImageAnimate"));
        setToolTip(QStringLiteral("Mausklick stoppt Verbindung"));
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    std::function<void()> clicked;
    void setAnimated(bool on)
    {
        if (on)
            m_timer.start();
        else
            m_timer.stop();
    }
    bool animated() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(rect().adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

TImapActions::TImapActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    install();
    installHandlers();
    UpdateActions();
}

TImapActions::~TImapActions() = default;

void TImapActions::install()
{
    TfmBrisel *w = m_window;
    QIcon syncIcon;
    if (QAction *shortSync = w->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        syncIcon = shortSync->icon();
    auto make = [w](const char *name, const QString &caption, const QIcon &icon = QIcon()) {
        auto *a = new QAction(icon, caption, w);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(false);
        return a;
    };
    QAction *receive = make("aImapReceive", QStringLiteral("Synchronisieren"), syncIcon);
    connect(receive, &QAction::triggered, this, [] {
        if (TTreeNode *n = selectedNode())
            postMessage(findWindow(QStringLiteral("TfmBrisel")), WM_IMAPCOMMAND, 204, n);
    });
    // One sync symbol: the other two read as their captions beside it.
    QAction *all = make("aImapSyncAll", QStringLiteral("Alle synchronisieren"));
    connect(all, &QAction::triggered, this, [this] { SyncAll(); });
    QAction *newSync = make("aImapNewSync", QStringLiteral("Synchronisieren und  komprimieren"));
    connect(newSync, &QAction::triggered, this, [this] { NewSync(); });
    QAction *retrieve = make("aImapRetrieveComplete", QStringLiteral("Mail empfangen"));
    connect(retrieve, &QAction::triggered, this, [this] { RetrieveComplete(); });
    QAction *property = make("aImapProperty", QStringLiteral("Eigenschaften"));
    connect(property, &QAction::triggered, this, [this] { Property(); });
    // The disconnect action comes from the road; the ribbon's short form "Trennen" does the same.
    QAction *disconnect = w->findChild<QAction *>(QStringLiteral("aIMAPDisConnect"));
    QAction *cut = make("aIMAPDisConnectShort", QStringLiteral("Trennen"));
    if (disconnect)
        connect(cut, &QAction::triggered, disconnect, &QAction::trigger);

    // The ribbon's IMAP page holds them all.
    if (w->MenuPager) {
        QToolBar *page = w->MenuPager->addPage(QStringLiteral("PageImap"), QStringLiteral("IMAP"));
        for (QAction *a : {receive, all, newSync, retrieve})
            page->addAction(a);
        page->addSeparator();
        page->addAction(cut);
        page->addAction(property);
        if (w->MenuPager->pageCount() > 1)
            page->setToolButtonStyle(w->MenuPager->page(0)->toolButtonStyle());
    }

    auto *image = new TBusyImage(w->statusBar());
    image->clicked = [] { IMAP_DISCONNECT(selectedNode()); };
    image->hide();
    w->statusBar()->addPermanentWidget(image);
    m_busyImage = image;

    if (TFolderTreePane *tree = w->treePane())
        connect(tree, &TFolderTreePane::folderChanged, this, [this](TTreeNode *) { UpdateActions(); });
    if (TMailListPane *list = w->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this](TTreeNode *, int, qint32) { UpdateActions(); });
}

void TImapActions::UpdateActions()
{
    TTreeNode *node = selectedNode();
    const bool imap = isImapNode(node);
    const bool mailbox = IsImapMailboxNode(node);
    const bool item = mailbox && MailList && MailList->folder() == node && m_window->listPane()
                      && m_window->listPane()->currentRow() >= 0;
    const struct
    {
        const char *name;
        bool on;
    } states[] = {
        {"aImapReceive", imap},          {"aImapSyncAll", imap},  {"aImapNewSync", mailbox},
        {"aImapRetrieveComplete", item}, {"aImapProperty", imap}, {"aIMAPDisConnect", imap},
        {"aIMAPDisConnectShort", imap},
    };
    for (const auto &s : states)
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(s.name)))
            a->setEnabled(s.on);
}

void TImapActions::Synchronise(TTreeNode *node)
{
    if (!isImapNode(node))
        return;
    if (TImapPreview *preview = ImapPreview())
        preview->ForgetShownMail();
    if (node->level() == 0)
        SyncAll();
    else
        IMAP_SYNC_FOLDER(node, true, true);
}

void TImapActions::SyncAll()
{
    TFolderTreePane *tree = m_window->treePane();
    if (!tree || !isImapNode(selectedNode()))
        return;
    tree->ForcedReload = true;
    tree->OrdnerClick();
    tree->ForcedReload = false;
}

bool TImapActions::NewSync()
{
    TTreeNode *node = selectedNode();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!IsImapMailboxNode(node) || !CheckOnline(false))
        return false;
    // The cache files may only go once no thread of the account works on them.
    IMAPStopNodeWorker(node, true);
    const TIMAPConnection *c = OrdnerDataOf(GetRootNode(node))->Connection;
    if (c && c->BusyCount > 0 && (!ImapThreadsEnded(node, 5000) || !NodeInTree(node) || FolderTree->selected() != node))
        return false;
    if (TImapPreview *preview = ImapPreview())
        preview->ClearPreview();
    if (MailList && MailList->folder() == node)
        MailList->model().clear();
    data->iCount = 0;
    data->iRead = 0;
    node->setText(data->sOrgText);
    FreeFolderIndex(data);
    // Only files of the mail folder: a store name never reaches outside it.
    const QString root = GetMailRootFolder();
    if (!data->KeptOut && !root.isEmpty() && !data->sFileName.isEmpty())
        for (const char *ext : {".ms1", ".idx"}) {
            const QString path = root + data->sFileName + QString::fromLatin1(ext);
            if (isInsideFolder(path, root))
                QFile::remove(path);
        }
    return IMAP_SYNC_FOLDER(node, true, true);
}

void TImapActions::RetrieveComplete()
{
    TTreeNode *node = selectedNode();
    TMailListPane *list = m_window->listPane();
    if (!node || !list || !MailList || MailList->folder() != node)
        return;
    THeadersData *item = MailList->item(list->currentRow());
    if (!item)
        return;
    if (isImapNode(node)) {
        if (!item->IndexEntry)
            return;
        item->Loaded = false;
        item->Lines.clear();
        item->IndexEntry->Position = -3; // fetched from the server again
    } else {
        item->Loaded = false;
    }
    if (TImapPreview *preview = ImapPreview())
        preview->ForgetShownMail();
    postMessage(m_window->handle(), WM_MAINCOMMAND, 427);
}

void TImapActions::Property()
{
    TTreeNode *node = selectedNode();
    if (!isImapNode(node))
        return;
    postMessage(findWindow(QStringLiteral("TfmIMAPAccount")), WM_IMAPDIALOG, 210, qintptr(node->level() > 0 ? 1 : 0));
}

bool TImapActions::IMAP_EXPUNGE_DIRECT()
{
    if (DeletingMails)
        return false;
    return startExpunge(selectedNode(), QString());
}

bool TImapActions::MoveToLocalFolder(TTreeNode *source, TTreeNode *target)
{
    TOrdnerData *targetData = OrdnerDataOf(target);
    if (source != selectedNode() || !targetData || targetData->bImap || target == source)
        return false;
    // A password of the target is asked for here, not in the job.
    bool encrypted = false;
    QString path;
    if (!ResolveOrdnerFile(targetData, encrypted, path))
        return false;
    return startExpunge(source, targetData->sFileName);
}

bool TImapActions::startExpunge(TTreeNode *node, const QString &moveTarget)
{
    TMailListPane *list = m_window->listPane();
    // One expunge of the window at a time: its records stay with the connection until its result.
    if (m_expunge || !IsImapMailboxNode(node) || !list || !MailList || MailList->folder() != node)
        return false;
    IMAPEnsureConnection(node);
    TIMAPConnection *connection = OrdnerDataOf(GetRootNode(node))->Connection;
    if (!connection)
        return false;
    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(1));
    Expunge job;
    job.node = node;
    job.records = SelectedImapRecords(list);
    job.moveTarget = moveTarget;
    if (job.records.empty()) {
        sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
        return false;
    }
    connection->ExpungeRecords = job.records;
    connection->ExpungeMoveTarget = moveTarget;
    connection->ExpungeCopied = 0;
    connection->ExpungeRemoved = 0;
    m_expunge = std::move(job);
    postMessage(m_window->handle(), WM_MAINCOMMAND, 705);
    // The start may wait for the account's running work, with messages flowing.
    m_expungeStarting = true;
    const bool started = IMAPStartExpunge(connection, node);
    m_expungeStarting = false;
    if (!started) {
        m_expunge.reset();
        sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
        return false;
    }
    return true;
}

void TImapActions::expungeResult()
{
    const Expunge job = std::move(*m_expunge);
    m_expunge.reset();
    TMailListPane *list = m_window->listPane();
    if (!NodeInTree(job.node))
        return;
    if (!job.moveTarget.isEmpty()) {
        const TIMAPConnection *connection = OrdnerDataOf(GetRootNode(job.node))->Connection;
        TTreeNode *target = FolderTree ? FindNodeByFileName(FolderTree, job.moveTarget, false) : nullptr;
        const int copied = connection ? connection->ExpungeCopied.load() : 0;
        const int removed = connection ? connection->ExpungeRemoved.load() : 0;
        if (target && list && copied > 0)
            list->RecountFolder(target);
        // What stays on the server is said; a local copy already made stays too (nothing is lost either way).
        if (removed < int(job.records.size())) {
            QString text = QStringLiteral("Beim Verschieben konnten %1 von %2 Nachrichten nicht vom Server gelöscht werden; "
                                          "sie bleiben dort.")
                               .arg(int(job.records.size()) - removed)
                               .arg(job.records.size());
            if (copied > removed && target)
                text += QStringLiteral("\nIhre Kopien im Ordner \"%1\" bleiben erhalten.").arg(OrdnerDataOf(target)->sOrgText);
            // Not from inside the result: the job's thread waits for it.
            QTimer::singleShot(0, m_window, [text] { NkDlg::Msg(text, MsgDlgType::Error, mbOK); });
        }
    }
    if (!MailList || MailList->folder() != job.node || !list)
        return;
    TMailIndex *index = OrdnerDataOf(job.node)->MailIndex;
    // Only the messages the server let go: their entries left the index.
    std::vector<const TMIdx *> gone;
    for (const TImapTempRecord9 &r : job.records)
        if (r.IndexEntry && (!index || index->FindEntryByUid(r.Uid) != r.IndexEntry))
            gone.push_back(r.IndexEntry);
    // The preview never keeps an item whose row goes.
    if (TImapPreview *preview = ImapPreview()) {
        const THeadersData *shown = preview->ShownItem();
        for (const TMIdx *e : gone)
            if (shown && shown->IndexEntry == e)
                preview->ClearPreview();
    }
    for (const TMIdx *e : gone)
        MailList->model().removeRowOf(e);
    // The message the start moved to is shown now that the list is free again.
    if (const int row = list->currentRow(); row >= 0)
        list->SelectMailItem(row);
    else
        list->SelectNextMail();
    list->UpdateStatusBarCountMails();
}

void TImapActions::SetBusy(int value)
{
    auto *image = static_cast<TBusyImage *>(m_busyImage);
    const bool busy = value >= 0;
    if (QAction *sync = m_window->findChild<QAction *>(QStringLiteral("aImapReceiveshort")))
        sync->setEnabled(busy);
    image->setVisible(busy);
    image->setAnimated(busy);
    if (!busy)
        QApplication::restoreOverrideCursor();
}

void TImapActions::installHandlers()
{
    TMessageHub *hub = m_window->hub();
    hub->on(WM_IMAPCOMMAND, 209, [this](const Message &m) {
        SetBusy(int(m.value()));
        // The account's threads have all ended: an expunge that gave no result (no connection, a
        // refused command) must not leave deleting blocked.
        if (m.value() < 0 && m_expunge && !m_expungeStarting) {
            const TOrdnerData *root = NodeInTree(m_expunge->node) ? OrdnerDataOf(GetRootNode(m_expunge->node)) : nullptr;
            if (!root || !root->Connection || root->Connection->BusyCount <= 0) {
                if (DeletingMails)
                    sendMessage(m_window->handle(), WM_MAINCOMMAND, 713, qintptr(0));
                expungeResult();
            }
        }
        return 0;
    });
    hub->on(WM_IMAPCOMMAND, 211, [this](const Message &) {
        IMAP_EXPUNGE_DIRECT();
        return 0;
    });
    hub->onNode(WM_IMAPCOMMAND, 204, [this](TTreeNode *node, const Message &) -> MessageResult {
        Synchronise(node);
        return 0;
    });
    // 705 comes twice for an expunge: posted at its start (move on), sent after its result (the
    // expunged rows go; the selection stays where the start moved it).
    hub->on(WM_MAINCOMMAND, 705, [this](const Message &) {
        if (m_expunge && m_expunge->movedOn) {
            expungeResult();
            return 0;
        }
        if (m_expunge)
            m_expunge->movedOn = true;
        if (TMailListPane *list = m_window->listPane())
            list->SelectNextMail();
        return 0;
    });
}
