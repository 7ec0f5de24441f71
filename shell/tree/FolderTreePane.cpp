#include "shell/tree/FolderTreePane.h"
#include "core/Translation.h"
#include "shell/base/SearchHits.h"
#include "shell/base/TimingLog.h"

#include "core/FileTools.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/Protocol.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/Durability.h"
#include "platform/WindowMessages.h"
#include "platform/IniFile.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/list/MailListPane.h"
#include "shell/tree/FolderTreeModel.h"
#include "store/CopyThreads.h"
#include "store/FolderConversion.h"
#include "store/FollowUpReminders.h"
#include "store/FolderTreeFile.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"
#include "store/MoveJournal.h"
#include "transport/SharpIMAPThread.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"
#include "transport/imap/IMAPSync.h"
#include "transport/imap/ImapPendingDeletes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeView>

#include <csignal>

namespace {

// Tests end the program here (kill -9) to see a move cut short between its steps.
void moveKillPoint(const char *step)
{
    static const QByteArray at = qgetenv("TOLVAR_KILL_AT");
    if (!at.isEmpty() && at == step)
        ::raise(SIGKILL);
}

const char *const kMailsMime = "application/x-tolvar-mails";
const char *const kFolderMime = "application/x-tolvar-folder";

TTreeNode **specialGlobal(int position)
{
    static TTreeNode **globals[] = {&NodeLocalFolders, &NodeInbox, &NodeOutbox, &NodeSent,
                                    &NodeDeleted,      &NodeDrafts, &NodeAblage};
    return position >= 0 && position < 7 ? globals[position] : nullptr;
}

// The node at a position in tree order.
TTreeNode *nodeAt(TFolderTree *tree, int position)
{
    TTreeNode *n = tree ? tree->getFirstNode() : nullptr;
    for (int i = 0; n && i < position; ++i)
        n = n->getNext();
    return n;
}

void setUserFolderImages(TTreeNode *node)
{
    const bool encrypted = OrdnerDataOf(node) && OrdnerDataOf(node)->bEnCrypted;
    node->setImageIndex(encrypted ? 8 : 15);
    node->setSelectedIndex(encrypted ? 8 : 9);
}

} // namespace

QString DefaultFolderName(int position)
{
    static const QStringList names = {QStringLiteral("lokale Ordner"), QStringLiteral("Posteingang"),
                                      QStringLiteral("Postausgang"),   QStringLiteral("gesendete Mails"),
                                      QStringLiteral("gelöschte Mails"), QStringLiteral("Entwurf"),
                                      QStringLiteral("Ablage")};
    return names.value(position);
}

QString SpecialFolderLanguageName(int position)
{
    static const QStringList names = {QStringLiteral("lokale Ordner"), QStringLiteral("Posteingang"),
                                      QStringLiteral("Postausgang"),   QStringLiteral("Gesendete Mails"),
                                      QStringLiteral("Gelöschte Mails"), QStringLiteral("Entwurf"),
                                      QStringLiteral("Ablage")};
    // Shown in the interface language.
    return ShownText(names.value(position));
}

int SpecialFolderPosition(const TTreeNode *node)
{
    if (!node)
        return -1;
    for (int i = 0; i < 7; ++i)
        if (*specialGlobal(i) == node)
            return i;
    return -1;
}

TFolderTreePane::TFolderTreePane(TFolderTreeHost host, QTreeView *view)
    : QObject(host.window), m_host(std::move(host)), m_window(m_host.window), m_view(view), m_model(new TFolderTreeModel(this))
{
    m_view->setModel(m_model);
    m_view->setAcceptDrops(true);
    m_view->viewport()->setAcceptDrops(true);
    m_view->setDropIndicatorShown(true);
    m_viewport = m_view->viewport(); // compared by address: it can be half destroyed when its events come
    m_viewport->installEventFilter(this);
    m_viewport->setMouseTracking(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { onViewCurrentChanged(); });
    // A click that selected another folder than the clicked one (an empty folder gives way to "Ablage")
    // marks the clicked row after the change, as the press and release go on: the mark follows the
    // selected folder once they are done, so the tree shows the folder the title names.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing || m_markPending)
            return;
        m_markPending = true;
        QTimer::singleShot(0, this, [this] {
            m_markPending = false;
            TTreeNode *selected = m_tree ? m_tree->selected() : nullptr;
            const QModelIndexList marked = m_view->selectionModel()->selectedRows();
            if (!selected || (marked.size() == 1 && TFolderTreeModel::nodeOf(marked.first()) == selected))
                return;
            m_syncing = true;
            m_view->setCurrentIndex(m_model->indexOf(selected));
            m_view->selectionModel()->select(m_model->indexOf(selected),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_syncing = false;
        });
    });
    connect(m_view, &QAbstractItemView::clicked, this, [this] { OrdnerClick(); });
    // The popup of the kind of folder shown, once the window has one by that name.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The node under the mouse is selected first: the popup acts on what it was opened over.
        if (TTreeNode *under = TFolderTreeModel::nodeOf(m_view->indexAt(pos)); under && m_tree && under != m_tree->selected())
            if (!selectNode(under))
                return;
        if (QMenu *popup = m_popupName.isEmpty() ? nullptr : m_window->findChild<QMenu *>(m_popupName))
            popup->popup(m_view->viewport()->mapToGlobal(pos));
    });
    auto expansion = [this](const QModelIndex &idx, bool expanded) {
        if (m_syncing)
            return;
        if (TTreeNode *node = TFolderTreeModel::nodeOf(idx)) {
            node->setExpanded(expanded);
            TOrdnerData *data = node->data();
            if (data)
                data->bExpanded = expanded;
            // The sums of a collapsed folder change with its state.
            const int own = data ? data->iCount - data->iRead : 0;
            ShowCount(node, own);
            SetParentBold(node->getFirstChild() ? node->getFirstChild() : node);
        }
    };
    connect(m_view, &QTreeView::expanded, this, [expansion](const QModelIndex &i) { expansion(i, true); });
    connect(m_view, &QTreeView::collapsed, this, [expansion](const QModelIndex &i) { expansion(i, false); });
}

TFolderTreePane::~TFolderTreePane() = default;

void TFolderTreePane::setTree(TFolderTree *tree)
{
    m_tree = tree;
    m_model->setTree(tree);
    if (tree) {
        connect(tree, &TFolderTree::selectionChanged, this, [this](TTreeNode *node) {
            m_syncing = true;
            m_view->setCurrentIndex(m_model->indexOf(node));
            m_syncing = false;
            // A folder selected by other code (a search's results, an import's folder) is also the one
            // listed, once that code is done: the marked folder and the list never part.
            QTimer::singleShot(0, this, [this] {
                TTreeNode *selected = m_tree ? m_tree->selected() : nullptr;
                if (selected && m_list && MailList && MailList->folder() != selected && !ShuttingDown
                    && OrdnerDataOf(selected) && !(OrdnerDataOf(selected)->bImap && selected->level() == 0))
                    OrdnerChange(selected);
            });
        });
        // Queued: a removed node is freed only after its signal.
        connect(tree, &TFolderTree::nodeRemoved, this, [this] { emit foldersRemoved(); }, Qt::QueuedConnection);
        connect(tree, &TFolderTree::cleared, this, [this] { emit foldersRemoved(); }, Qt::QueuedConnection);
        connect(tree, &TFolderTree::madeVisible, this,
                [this](TTreeNode *node) { m_view->scrollTo(m_model->indexOf(node)); });
        // A node expanded by the program (a restored folder's parent) opens in the view as well.
        connect(tree, &TFolderTree::nodeChanged, this, [this](TTreeNode *node) {
            const QModelIndex index = m_model->indexOf(node);
            if (m_syncing || !index.isValid() || m_view->isExpanded(index) == node->expanded())
                return;
            m_syncing = true;
            m_view->setExpanded(index, node->expanded());
            m_syncing = false;
        });
    }
}

// ---- loading ----

bool TFolderTreePane::loadTreeFile()
{
    const QString xml = GetFolderTreeFile(false);
    if (QFileInfo::exists(xml)) {
        QString error;
        if (LoadTreeXmlFile(m_tree, xml, true, &error) == TreeLoadResult::Loaded)
            return true;
        NkDlg::Msg(QStringLiteral("Die Ordnerstruktur ist defekt und wird neu eingelesen"), MsgDlgType::Warning, mbOK);
        // The broken file is kept aside for a look later; the older copies are tried newest first.
        const QString aside = xml + QStringLiteral(".defekt");
        QFile::remove(aside);
        QFile::rename(xml, aside);
        for (int n = 1; n <= 3; ++n)
            if (LoadTreeXmlFile(m_tree, NumberedFileName(xml, n), true, &error) == TreeLoadResult::Loaded) {
                SaveTreeToXml(m_tree);
                return true;
            }
        m_tree->clear();
        return false;
    }
    const QString old = GetFolderTreeFile(true);
    if (QFileInfo::exists(old)) {
        if (LoadTreeFromStreamFile(old, m_tree, nullptr, true) == TreeLoadResult::Loaded) {
            SaveTreeToXml(m_tree);
            return true;
        }
        m_tree->clear();
        // Said once; the tree is built anew and the folder files it named are attached to it again.
        NkDlg::Msg(QStringLiteral("Die Ordnerstruktur ist defekt und wird neu eingelesen"), MsgDlgType::Warning, mbOK);
    }
    return false;
}

void TFolderTreePane::ReadOrdnerVersion4()
{
    if (!m_tree)
        return;
    const bool parentBold = States.SetParentBold;
    States.SetParentBold = false;
    m_tree->clear();
    // Moves cut short by a crash are finished or undone before any folder of the tree is opened.
    RecoverMoveJournals(GetMailRootFolder());
    const QFileInfo treeFile(GetFolderTreeFile(false));
    const QDateTime treeWritten = treeFile.exists() ? treeFile.lastModified() : QDateTime();
    const bool loaded = loadTreeFile();
    if (loaded && m_tree->totalCount() > 6) {
        TTreeNode *sixth = nodeAt(m_tree, 6);
        if (sixth && sixth->level() == 1
            && (sixth->text() == QLatin1String("Aufgabe") || sixth->text() == QLatin1String("Task"))) {
            sixth->deleteNode(); // an older tasks folder
            SaveTreeToXml(m_tree);
        }
    }
    // A user with tasks finds the calendar page ready.
    if (m_host.createCalendarPage && QFileInfo::exists(GetTaskFile()))
        m_host.createCalendarPage();
    if (loaded) {
        FindSpecialFolderNodes();
        FixTreeNodes();
        // A lock or unlock killed before the tree file was written: the file's form counts.
        if (SettleFolderForms(m_tree) > 0 && !m_host.startFailed())
            SaveTreeToXml(m_tree);
        recountFoldersWrittenSince(treeWritten);
    } else {
        CreateDefaultFolderTree();
        FindSpecialFolderNodes();
        FixTreeNodes();
        AttachLooseFolderFiles();
        for (TTreeNode *n = m_tree->getFirstNode(); n; n = n->getNext())
            n->setExpanded(true);
        if (m_tree->topCount() > 0 && !m_host.startFailed())
            SaveTreeToXml(m_tree);
    }
    SetSpecialFolderNames();
    States.SetParentBold = parentBold;
    syncExpansion(nullptr);

    TTreeNode *start = nullptr;
    if (States.DoLastNode && OptionsIni) {
        const QString last = OptionsIni->readString(CurrentUser, QStringLiteral("LastNode"));
        if (!last.isEmpty())
            start = FindNodeByFileName(m_tree, last, true);
    }
    TimingLog::mark("tree-built");
    selectNode(start ? start : NodeInbox);
}

// The tree file keeps the counts of the last normal end. A folder written since (a hard end after a
// receive) counts again from its index as it is, which is rebuilt where it is stale.
void TFolderTreePane::recountFoldersWrittenSince(const QDateTime &treeWritten)
{
    if (!treeWritten.isValid())
        return;
    for (TTreeNode *n = m_tree->getFirstNode(); n; n = n->getNext()) {
        TOrdnerData *data = OrdnerDataOf(n);
        if (!data || data->bEnCrypted || data->KeptOut || data->MailIndex)
            continue;
        const QString folderFile = GetFolderFilePath(data); // "<base>.ms1" or "<base>.msc"
        const QFileInfo folder(folderFile);
        const QFileInfo index(folderFile.chopped(4) + QStringLiteral(".idx"));
        // Equal times count as later: a file system's clock may not tell writes of one moment apart.
        const bool written = (folder.exists() && folder.lastModified() >= treeWritten)
                             || (index.exists() && index.lastModified() >= treeWritten);
        if (!written)
            continue;
        CountVisibleEntries(MailIndexOf(data), data, false, -1);
        FreeFolderIndex(data);
        OrdnerSetBold(n, false);
    }
}

void TFolderTreePane::FindSpecialFolderNodes()
{
    for (int i = 0; i < 7; ++i)
        *specialGlobal(i) = nodeAt(m_tree, i);
}

void TFolderTreePane::FixTreeNodes()
{
    int position = 0;
    for (TTreeNode *n = m_tree->getFirstNode(); n; n = n->getNext(), ++position) {
        if (position < 7) {
            n->setImageIndex(position);
            n->setSelectedIndex(position);
        } else if (n->level() > 1) {
            if (!(OrdnerDataOf(n) && OrdnerDataOf(n)->bImap))
                setUserFolderImages(n);
        }
        if (n->level() == 0 && position > 0 && OrdnerDataOf(n) && !OrdnerDataOf(n)->bImap) {
            // Every top-level node but the local root is an account.
            for (TTreeNode *d = n; d && (d == n || d->isBelow(n)); d = d->getNext())
                if (OrdnerDataOf(d))
                    OrdnerDataOf(d)->bImap = true;
        }
        if (OrdnerDataOf(n) && OrdnerDataOf(n)->bExpanded)
            n->setExpanded(true);
    }
}

void TFolderTreePane::CreateDefaultFolderTree()
{
    m_tree->clear();
    TTreeNode *root = m_tree->addTop(DefaultFolderName(0));
    auto dataFor = [](const QString &name) {
        TOrdnerData *d = NewOrdnerData();
        d->sFileName = name;
        d->sOrgText = name;
        return d;
    };
    root->setData(dataFor(DefaultFolderName(0)));
    for (int i = 1; i < 7; ++i)
        root->addChild(DefaultFolderName(i))->setData(dataFor(DefaultFolderName(i)));
}

void TFolderTreePane::AttachLooseFolderFiles()
{
    if (!NodeAblage)
        return;
    QStringList defaults;
    for (int i = 0; i < 7; ++i)
        defaults << DefaultFolderName(i).toLower();
    const QDir root(GetMailRootFolder());
    const QFileInfoList files =
        root.entryInfoList({QStringLiteral("*.ms1"), QStringLiteral("*.msc")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString base = file.completeBaseName();
        if (defaults.contains(base.toLower()))
            continue;
        TTreeNode *node = NodeAblage->addChild(base);
        TOrdnerData *d = NewOrdnerData();
        d->sFileName = base;
        d->sOrgText = base;
        d->bEnCrypted = file.suffix().compare(QLatin1String("msc"), Qt::CaseInsensitive) == 0;
        node->setData(d);
        setUserFolderImages(node);
    }
}

void TFolderTreePane::SetSpecialFolderNames()
{
    for (int i = 0; i < 7; ++i) {
        TTreeNode *node = *specialGlobal(i);
        if (!node)
            continue;
        const TOrdnerData *data = node->data();
        ShowCount(node, data ? data->iCount - data->iRead : 0);
    }
    for (TTreeNode *view : {NodeArchivedFolders, NodeBackupFolders})
        if (view)
            ShowCount(view, 0);
    // The IMAP accounts' inboxes.
    for (TTreeNode *node = m_tree ? m_tree->getFirstNode() : nullptr; node; node = node->getNext()) {
        const TOrdnerData *data = node->data();
        if (!data || !data->bImap || data->Mailbox.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) != 0)
            continue;
        // The count it shows stays.
        static const QRegularExpression shownCount(QStringLiteral("\\((\\d+)\\)$"));
        const QRegularExpressionMatch m = shownCount.match(node->text());
        ShowCount(node, m.hasMatch() ? m.captured(1).toInt() : 0);
    }
}

void TFolderTreePane::ShowWindowTitle(TTreeNode *node)
{
    if (!node)
        return;
    // While another page is shown the title names that page.
    if (m_host.mailPageShown && !m_host.mailPageShown())
        return;
    TTreeNode *top = node;
    while (top->parent())
        top = top->parent();
    m_window->setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" - ") + displayName(node)
                             + QStringLiteral(" - ") + displayName(top));
}

QString TFolderTreePane::displayName(const TTreeNode *node) const
{
    const int special = SpecialFolderPosition(node);
    if (special == 6 && OptionsIni) {
        // A name of its own for "Ablage" stays.
        const QString own = OptionsIni->readString(QStringLiteral("Foldernames"), QStringLiteral("Foldername Archiv"));
        if (!own.isEmpty())
            return own;
    }
    if (special >= 0)
        return SpecialFolderLanguageName(special);
    const TOrdnerData *data = OrdnerDataOf(node);
    // The program's own view folders are named in the interface language.
    if (data && node && (node == NodeArchivedFolders || node == NodeBackupFolders))
        return Translated(data->sOrgText);
    // An IMAP account's INBOX bears the program's caption, in the interface language too.
    if (data && !data->sOrgText.isEmpty())
        return ShownFolderName(data->sOrgText, data->sFileName, data->bImap ? data->Mailbox : QString());
    if (!node)
        return {};
    // A caption that shows a count: the name is what stands before it.
    static const QRegularExpression count(QStringLiteral("\\(\\d+\\)$"));
    QString name = node->text();
    return name.remove(count);
}

void TFolderTreePane::syncExpansion(TTreeNode *from)
{
    m_syncing = true;
    for (TTreeNode *n = from ? from : (m_tree ? m_tree->getFirstNode() : nullptr); n; n = n->getNext())
        m_view->setExpanded(m_model->indexOf(n), n->expanded());
    m_syncing = false;
}

// ---- selection ----

bool TFolderTreePane::busy() const
{
    return m_view->cursor().shape() == Qt::WaitCursor;
}

bool TFolderTreePane::OrdnerChanging(TTreeNode *next)
{
    if (busy())
        return false;
    if (TTreeNode *current = m_tree ? m_tree->selected() : nullptr)
        if (TOrdnerData *data = current->data(); data && data->MailIndex)
            data->MailIndex->Flush();
    if (m_list)
        m_list->ResetFolderListState(next);
    return true;
}

bool TFolderTreePane::selectNode(TTreeNode *node)
{
    if (!m_tree || !node)
        return false;
    if (node == m_tree->selected()) {
        m_syncing = true;
        m_view->setCurrentIndex(m_model->indexOf(node));
        m_syncing = false;
        return true;
    }
    if (!OrdnerChanging(node))
        return false;
    m_tree->setSelected(node);
    OrdnerChange(node);
    return true;
}

void TFolderTreePane::onViewCurrentChanged()
{
    if (m_syncing || !m_tree)
        return;
    TTreeNode *node = TFolderTreeModel::nodeOf(m_view->currentIndex());
    if (node == m_tree->selected())
        return;
    if (!selectNode(node)) { // refused: the view goes back to the selected folder
        m_syncing = true;
        m_view->setCurrentIndex(m_model->indexOf(m_tree->selected()));
        m_syncing = false;
    }
}

void TFolderTreePane::OrdnerClick()
{
    if (ForcedReload && m_tree && m_tree->selected())
        OrdnerChange(m_tree->selected());
    else if (TTreeNode *node = m_tree ? m_tree->selected() : nullptr; m_pressOnSelected && node && node->level() == 0
             && OrdnerDataOf(node) && OrdnerDataOf(node)->bImap)
        m_host.imapFolderChange(node); // a click on the shown account lists its mailboxes again
    m_pressOnSelected = false;
    m_host.clearStatus(1);
}

void TFolderTreePane::OrdnerChange(TTreeNode *node)
{
    // A folder's password question lets events in, among them the look at the list that follows a
    // selection: that folder is not changed to again meanwhile, which would ask a second time.
    if (node && node == m_changingTo)
        return;
    TTreeNode *const outer = m_changingTo;
    m_changingTo = node;
    const auto done = qScopeGuard([this, outer] { m_changingTo = outer; });
    m_host.clearStatus(2);
    const bool treeFocus = m_view->hasFocus();
    if (node) {
        ShowWindowTitle(node);
        m_host.showMailPage(displayName(node));
        const TOrdnerData *data = node->data();
        const bool accountRoot = data && data->bImap && node->level() == 0;
        if (IsSearchResultFolder(node)) {
            SetupLocalFolderView();
            m_popupName = QStringLiteral("PMFolderSearch");
        } else if (data && data->bImap) {
            SetupImapFolderView(node);
        } else {
            SetupLocalFolderView();
        }
        if (!accountRoot && m_list)
            m_list->ReadMailsInFolder();
        if (m_window->isActiveWindow() && treeFocus)
            m_view->setFocus();
    }
    if (m_list && m_list->list().count() > 0 && !States.ActivateFirstMail)
        m_list->UpdateStatusBarCountMails();
    m_host.refreshActions();
    emit folderChanged(node);
}

void TFolderTreePane::SetupImapFolderView(TTreeNode *node)
{
    m_popupName = QStringLiteral("PMFolderImap");
    IMAPEnsureConnection(node);
    if (TOrdnerData *data = OrdnerDataOf(node))
        data->SentMark = node->level() > 0 && IsSentFolderNode(node);
    m_host.showFolderView(node, true);
}

void TFolderTreePane::SetupLocalFolderView()
{
    m_popupName = QStringLiteral("PMFolder");
    m_host.showFolderView(nullptr, false);
}

// ---- counts ----

void TFolderTreePane::ShowCount(TTreeNode *node, int count)
{
    if (!node)
        return;
    const QString name = displayName(node);
    node->setText(count >= 1 ? name + QStringLiteral("(") + QString::number(count) + QStringLiteral(")") : name);
    node->setBold(count >= 1);
}

void TFolderTreePane::OrdnerSetBold(TTreeNode *node, bool addOne)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return;
    if (addOne)
        ++data->iCount;
    ShowCount(node, data->iCount - data->iRead);
    SetParentBold(node);
}

void TFolderTreePane::SetParentBold(TTreeNode *node)
{
    // Each ancestor shows its own unread count, and while collapsed (with the option) also those of
    // all folders below it.
    for (TTreeNode *a = node ? node->parent() : nullptr; a; a = a->parent()) {
        const TOrdnerData *data = a->data();
        int sum = data ? data->iCount - data->iRead : 0;
        if (States.SetParentBold && !a->expanded())
            for (TTreeNode *d = a->getNext(); d && d->isBelow(a); d = d->getNext())
                if (const TOrdnerData *dd = d->data())
                    sum += dd->iCount - dd->iRead;
        ShowCount(a, sum);
    }
}

// ---- dragging ----

TFolderTreePane::FolderDrop TFolderTreePane::CheckFolderDrop(const TTreeNode *dragged, const TTreeNode *target)
{
    if (!dragged || !target)
        return FolderDrop::Refused;
    if (target->level() <= 1 && target != NodeAblage)
        return FolderDrop::StandardFolder;
    if (target == dragged || target == dragged->parent())
        return FolderDrop::SameFolder;
    if (target->isBelow(dragged))
        return FolderDrop::IntoOwnChild;
    const TOrdnerData *data = dragged->data();
    const QString name = data && !data->sOrgText.isEmpty() ? data->sOrgText : dragged->text();
    for (int i = 0; i < target->count(); ++i) {
        const TOrdnerData *c = target->item(i)->data();
        const QString other = c && !c->sOrgText.isEmpty() ? c->sOrgText : target->item(i)->text();
        if (other.compare(name, Qt::CaseInsensitive) == 0)
            return FolderDrop::NameExists;
    }
    return FolderDrop::Move;
}

bool TFolderTreePane::DropFolder(TTreeNode *dragged, TTreeNode *target)
{
    switch (CheckFolderDrop(dragged, target)) {
    case FolderDrop::StandardFolder:
        NkDlg::Msg(QStringLiteral("Ordner kann nicht auf die Standardordner verschoben werden."), MsgDlgType::Warning, mbOK);
        return false;
    case FolderDrop::SameFolder:
        QApplication::beep();
        NkDlg::Msg(QStringLiteral("Der Zielordner ist der gleiche wie der Quellordner"), MsgDlgType::Information, mbOK);
        return false;
    case FolderDrop::IntoOwnChild:
        QApplication::beep();
        NkDlg::Msg(QStringLiteral("Kann den Ordner nicht auf einen Unterordner verschieben."), MsgDlgType::Information, mbOK);
        return false;
    case FolderDrop::NameExists:
        QApplication::beep();
        NkDlg::Msg(QStringLiteral("Ein Ordner mit diesem Namen existiert schon."), MsgDlgType::Information, mbOK);
        return false;
    case FolderDrop::Refused:
        return false;
    case FolderDrop::Move:
        break;
    }
    MoveNodeTree(m_tree, dragged, target);
    target->setExpanded(true);
    syncExpansion(target);
    SaveTreeToXml(m_tree);
    return true;
}

bool TFolderTreePane::CanDropMails(const TTreeNode *target) const
{
    const TTreeNode *selected = m_tree ? m_tree->selected() : nullptr;
    if (!target || !m_list || m_list->selectedRows().isEmpty())
        return false;
    if (target == selected || target == NodeLocalFolders)
        return false;
    if (selected && (selected == NodeBackupFolders || selected == NodeArchivedFolders))
        return false;
    return true;
}

bool TFolderTreePane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport || !m_viewport)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint();
        m_pressOnSelected = m_tree && m_tree->selected()
                            && TFolderTreeModel::nodeOf(m_view->indexAt(m_dragStart)) == m_tree->selected();
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
            if (TTreeNode *n = TFolderTreeModel::nodeOf(m_view->indexAt(m_dragStart)))
                selectNode(n);
        break;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (mouse->buttons() == Qt::NoButton) {
            AutoScrollTreeView(m_view, pos.x(), pos.y());
            if (m_window->isActiveWindow() && !m_view->hasFocus())
                m_view->setFocus();
        } else if ((mouse->buttons() & Qt::LeftButton) && m_tree && m_tree->selected()
                   && m_tree->selected()->level() > 1
                   && (pos - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
            auto *drag = new QDrag(m_view);
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(kFolderMime), QByteArray());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QMimeData *mime = drag->mimeData();
        if (mime && (mime->hasFormat(QString::fromLatin1(kMailsMime)) || mime->hasFormat(QString::fromLatin1(kFolderMime)))) {
            AutoScrollTreeView(m_view, drag->position().toPoint().x(), drag->position().toPoint().y());
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        TTreeNode *target = TFolderTreeModel::nodeOf(m_view->indexAt(drop->position().toPoint()));
        const QMimeData *mime = drop->mimeData();
        if (mime && mime->hasFormat(QString::fromLatin1(kMailsMime))) {
            if (CanDropMails(target))
                MoveMails(m_tree->selected(), target, false);
        } else if (mime && mime->hasFormat(QString::fromLatin1(kFolderMime)) && m_tree) {
            DropFolder(m_tree->selected(), target);
        }
        drop->acceptProposedAction();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- copy and move ----

bool TFolderTreePane::MoveMails(TTreeNode *source, TTreeNode *target, bool copy)
{
    return CopyMoveMails(source, target, !copy);
}

bool TFolderTreePane::CopyMoveMails(TTreeNode *source, TTreeNode *target, bool move)
{
    const TOrdnerData *data = OrdnerDataOf(target);
    if (!source || !data)
        return false;
    if (data->bImap)
        return CopyMailsToImap(source, target, move);
    // Out of a server mailbox a move also removes the messages on the server, once their local copies
    // are on disk; a cache record marked alone would come back with the next synchronisation.
    if (move && OrdnerDataOf(source) && OrdnerDataOf(source)->bImap) {
        return m_host.moveImapToLocal(source, target);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool started = false;
    try {
        // The copy job appends the records in one batch and marks the sources only after that.
        started = CopySelected(source, target, move);
    } catch (...) {
        started = false;
    }
    m_host.resetDeleteShortcuts();
    QApplication::restoreOverrideCursor();
    if (move && started && m_list)
        emit m_list->selectedMailChanged(source, -1, -1);
    return started;
}

bool TFolderTreePane::CopyMailsToImap(TTreeNode *source, TTreeNode *target, bool move)
{
    TOrdnerData *sourceData = OrdnerDataOf(source);
    // An account's root stands for its first mailbox.
    if (target && target->level() == 0)
        target = target->getFirstChild();
    if (!sourceData || !OrdnerDataOf(target) || OrdnerDataOf(target)->Mailbox.isEmpty() || target == source
        || !MailList || MailList->folder() != source)
        return false;
    // Between two mailboxes of one account the server copies or moves itself, whether a message has a
    // local copy or not.
    if (sourceData->bImap && GetAccountNameOfNode(source) == GetAccountNameOfNode(target))
        return CopyOnServer(source, target, move);
    // Out of a server mailbox a move removes the sources on their server once the target holds the
    // copies (below); a local removal alone would come back with the next synchronisation.
    const bool serverMove = move && sourceData->bImap;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        const TFolderTreeHost &host;
        ~Restore()
        {
            host.resetDeleteShortcuts();
            QApplication::restoreOverrideCursor();
        }
    } restore{m_host};
    if (sourceData->bImap && (!FetchSelectedFirst(source) || !MailList || MailList->folder() != source))
        return false;

    // One file per message, raw bytes as stored, last selected item first.
    auto files = std::make_shared<QHash<QString, qint32>>();
    auto uidOf = std::make_shared<QHash<QString, quint32>>(); // server moves: the file's source UID
    auto idOf = std::make_shared<QHash<quint32, QByteArray>>(); // and that UID's Message-ID
    QList<QPair<quint32, QByteArray>> moved;
    QStringList order;
    auto dropFiles = [files] {
        for (auto it = files->cbegin(); it != files->cend(); ++it)
            QFile::remove(it.key());
    };
    try {
        for (int row = MailList->count() - 1; row >= 0; --row) {
            if (!MailList->isSelected(row))
                continue;
            const THeadersData *item = MailList->item(row);
            // A copy fetched meanwhile is known to the index entry first.
            const qint32 position = !item                ? -1
                                  : item->Position >= 0 ? item->Position
                                  : item->IndexEntry    ? item->IndexEntry->Position
                                                        : -1;
            if (position < 0)
                continue;
            const QByteArray text = ReadMailTextLocked(sourceData, position);
            if (text.isEmpty())
                continue;
            const QString name = NewTempFileName(QStringLiteral("Indy"));
            if (name.isEmpty())
                continue;
            if (TempFileList)
                TempFileList->append(name); // gone at the latest when the program ends
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()
                || !file.flush()) {
                file.close();
                QFile::remove(name);
                continue;
            }
            file.close();
            files->insert(name, position);
            order << name;
            // A message the target cannot find again by its Message-ID after a crash is only copied.
            const TMIdx *entry = item->IndexEntry;
            const quint32 uid = entry ? entry->Texts[TMIdx::Uid].toUInt() : 0;
            if (serverMove && uid != 0 && !entry->Texts[TMIdx::MsgId].trimmed().isEmpty()) {
                uidOf->insert(name, uid);
                idOf->insert(uid, entry->Texts[TMIdx::MsgId]);
                moved.append({uid, entry->Texts[TMIdx::MsgId]});
            }
        }
    } catch (...) {
        dropFiles();
        return false;
    }
    if (order.isEmpty())
        return false;

    IMAPEnsureConnection(target);
    const quint64 generation = FolderGeneration(sourceData);
    QPointer<TMailListPane> list = m_list;
    std::shared_ptr<ImapPendingDeletes> journal;
    const QString account = GetAccountNameOfNode(source), mailbox = sourceData->Mailbox;
    const quint32 validity = IMAPReadUidValidity(account, sourceData->sOrgText);
    if (serverMove && !moved.isEmpty()) {
        // Written before the target stores anything: a run killed after the copies still lets the
        // target's next connection find them and owe the sources' deletes.
        journal = ImapPendingDeletes::recordMove(GetMailRootFolder(), account, mailbox, validity,
                                                 GetAccountNameOfNode(target), OrdnerDataOf(target)->Mailbox, moved);
        if (!journal)
            WriteLog(LogGeneral, QStringLiteral("ERROR IMAP"),
                     QStringLiteral("Verschiebung nicht vorzumerken, die Nachrichten werden kopiert"));
    }
    if (journal) {
        // Runs when the library has returned: what the target stored becomes an owed delete of its
        // source (durable), then the rows go and the source's synchronisation deletes on its server.
        auto done = [source, sourceData, generation, uidOf, idOf, journal, account, mailbox, validity, dropFiles,
                     list](const QStringList &stored) {
            dropFiles();
            moveKillPoint("imap-move-stored");
            QList<QPair<quint32, QByteArray>> uids;
            QStringList uidTexts;
            for (const QString &name : stored)
                if (const quint32 uid = uidOf->value(name)) {
                    uids.append({uid, idOf->value(uid)});
                    uidTexts << QString::number(uid);
                }
            if (!uids.isEmpty() && !ImapPendingDeletes::record(GetMailRootFolder(), account, mailbox, validity, uids))
                return; // the journal stays: the target's next connection settles it
            journal->done();
            if (uids.isEmpty() || !NodeInTree(source) || OrdnerDataOf(source) != sourceData)
                return;
            if (FolderGeneration(sourceData) == generation) {
                std::vector<TImapTempRecord9> records;
                for (const QString &uid : std::as_const(uidTexts))
                    records.push_back({nullptr, -1, uid, nullptr});
                // The rows go before their index entries do.
                TMailIndex *index = MailIndexOf(sourceData);
                for (TImapTempRecord9 &r : records)
                    if (TMIdx *e = index ? index->FindEntryByUid(r.Uid) : nullptr) {
                        r.Position = e->Position;
                        if (MailList && MailList->folder() == source)
                            MailList->model().removeRowOf(e);
                    }
                TSharpIMAPThread::RemoveConfirmed(source, records, uidTexts);
                if (list) {
                    emit list->selectedMailChanged(source, -1, -1);
                    list->RecountFolder(source);
                }
            }
            if (TOrdnerData *root = OrdnerDataOf(GetRootNode(source)); root && root->Connection)
                IMAPStartSyncFolder(root->Connection, source, true);
        };
        if (!SharpCopyToOtherAccount(m_host.handle(), source, target, true, TSharpIMAPThread::LocalToOtherAccount,
                                     order.join(u';'), done)) {
            journal->done();
            dropFiles();
            return false;
        }
        return true;
    }
    move = move && !sourceData->bImap;
    // Runs when the library has returned: only what it reported stored leaves the source.
    auto done = [source, sourceData, generation, move, files, dropFiles, list](const QStringList &stored) {
        dropFiles();
        if (!move || stored.isEmpty() || !NodeInTree(source) || OrdnerDataOf(source) != sourceData
            || FolderGeneration(sourceData) != generation)
            return;
        int removed = 0;
        for (const QString &name : stored) {
            const auto it = files->constFind(name);
            if (it == files->cend() || !DeleteMailItem(sourceData, it.value(), false))
                continue;
            ++removed;
            if (MailList && MailList->folder() == source)
                MailList->removeItemAt(it.value());
        }
        if (TMailIndex *index = MailIndexOf(sourceData))
            index->Flush();
        if (removed > 0 && list) {
            emit list->selectedMailChanged(source, -1, -1);
            list->RecountFolder(source);
        }
    };
    if (!SharpCopyToOtherAccount(m_host.handle(), source, target, move, TSharpIMAPThread::LocalToOtherAccount,
                                 order.join(u';'), done)) {
        dropFiles();
        return false;
    }
    return true;
}

bool TFolderTreePane::FetchSelectedFirst(TTreeNode *source)
{
    TOrdnerData *data = OrdnerDataOf(source);
    QList<quint32> uids;
    for (int row = 0; MailList && row < MailList->count(); ++row) {
        const THeadersData *item = MailList->item(row);
        bool ok = false;
        const quint32 uid = item && item->IndexEntry ? item->IndexEntry->Texts[TMIdx::Uid].toUInt(&ok) : 0;
        if (MailList->isSelected(row) && ok && item->Position < 0 && item->IndexEntry->Position == -1)
            uids << uid;
    }
    if (uids.isEmpty())
        return true;
    IMAPEnsureConnection(source);
    auto connection = [source, data]() -> TIMAPConnection * {
        return NodeInTree(source) && OrdnerDataOf(source) == data ? data->Connection : nullptr;
    };
    // The mailbox's running work ends first (the list's own cache waits the same way); the fetch's own
    // time limit bounds the second wait.
    Platform::waitWithMessages([&] { return !connection() || connection()->BusyCount == 0; }, 120000);
    if (!connection() || !IMAPStartHeaderCache(connection(), source, uids))
        return connection() != nullptr;
    Platform::waitWithMessages(
        [&] {
            TMailIndex *index = connection() ? MailIndexOf(data) : nullptr;
            if (!index || connection()->BusyCount == 0)
                return true;
            for (const quint32 uid : std::as_const(uids))
                if (const TMIdx *e = index->FindEntryByUid(QString::number(uid)); e && e->Position < 0)
                    return false;
            return true;
        },
        120000);
    return connection() != nullptr;
}

bool TFolderTreePane::CopyOnServer(TTreeNode *source, TTreeNode *target, bool move)
{
    TOrdnerData *sourceData = OrdnerDataOf(source);
    std::vector<TImapTempRecord9> records = SelectedImapRecords(m_list);
    QStringList uids;
    for (TImapTempRecord9 &r : records) {
        uids << r.Uid;
        r.IndexEntry = nullptr; // found again by UID once the server has answered
        r.ListItem = nullptr;
    }
    if (uids.isEmpty())
        return false;
    IMAPEnsureConnection(target);
    const quint64 generation = FolderGeneration(sourceData);
    // The source lets go of a message only once the server reports it moved.
    std::function<void(const QStringList &)> done;
    if (move)
        done = [source, sourceData, generation, records, list = QPointer<TMailListPane>(m_list)](
                   const QStringList &confirmed) mutable {
            if (confirmed.isEmpty() || !NodeInTree(source) || OrdnerDataOf(source) != sourceData
                || FolderGeneration(sourceData) != generation)
                return;
            // The rows go before their index entries do.
            TMailIndex *index = MailIndexOf(sourceData);
            if (index && MailList && MailList->folder() == source)
                for (const QString &uid : confirmed)
                    if (const TMIdx *e = index->FindEntryByUid(uid))
                        MailList->model().removeRowOf(e);
            TSharpIMAPThread::RemoveConfirmed(source, records, confirmed);
            if (list) {
                emit list->selectedMailChanged(source, -1, -1);
                list->RecountFolder(source);
            }
        };
    return SharpCopyToOtherAccount(m_host.handle(), source, target, move, TSharpIMAPThread::ServerCopyOrMove,
                                   uids.join(u';'), std::move(done));
}

// ---- view nodes ----

TTreeNode *TFolderTreePane::showViewNode(TTreeNode *&global, const QString &name, bool archive)
{
    if (!m_tree)
        return nullptr;
    if (global) {
        if (m_tree->selected() == global && m_list) {
            emit m_list->selectedMailChanged(global, -1, -1);
            ShowCount(global, 0);
        }
        if (TOrdnerData *data = global->data()) {
            FreeFolderIndex(data);
            DeleteOrdnerFiles(data);
        }
    } else {
        global = m_tree->addTop(Translated(name));
        global->setImageIndex(18);
        global->setSelectedIndex(18);
        TOrdnerData *d = NewOrdnerData();
        // The view's own files are deleted when it is shown again and at the end: a name of their own,
        // so that a folder of the user's that bears the view's name keeps its file.
        d->sFileName = NewStoreFileBase(name);
        d->sOrgText = name;
        d->NotSaved = true;
        if (archive)
            d->ArchivedFolder = true;
        else
            d->KeptOut = false;
        global->setData(d);
    }
    if (m_tree->selected() == global && m_list)
        m_list->list().model().clear();
    selectNode(global);
    return global;
}

TTreeNode *TFolderTreePane::ShowBackupFoldersNode()
{
    return showViewNode(NodeBackupFolders, QStringLiteral("BackUp Ordner"), false);
}

TTreeNode *TFolderTreePane::ShowArchivedFoldersNode()
{
    return showViewNode(NodeArchivedFolders, QStringLiteral("Archiverte Ordner"), true);
}

bool TFolderTreePane::RemoveArchiveFolder()
{
    TTreeNode *node = m_tree ? m_tree->selected() : nullptr;
    if (!node || QApplication::overrideCursor() || SpecialFolderPosition(node) >= 0)
        return false;
    const int answer = NkDlg::Msg(QStringLiteral("Nachrichten werden in den Ordner \"gelöschte Mails\" verschoben.\n\n"
                                                 "Wollen Sie diesen Ordner löschen?"),
                                  MsgDlgType::Confirmation, mbYesNo);
    if (answer != mrYes)
        return false;
    TOrdnerData *data = node->data();
    if (!data || data->bImap)
        return false;
    // What the question promises: every message goes to "gelöschte Mails" before the files go. A search
    // result holds copies of messages that stay in their own folders: it is dropped as it is.
    if (NodeDeleted && !IsSearchResultFolder(node) && QFileInfo::exists(GetFolderFilePath(node))) {
        TMailIndex *index = MailIndexOf(data);
        TOrdnerData *deleted = OrdnerDataOf(NodeDeleted);
        bool complete = index && deleted;
        int copied = 0;
        if (complete) {
            std::vector<qint32> positions;
            index->forEachEntry([&](const TMIdx &e) {
                if (!e.Deleted && e.Position >= 0)
                    positions.push_back(e.Position);
            });
            for (const qint32 position : positions) {
                const QByteArray text = ReadMailTextLocked(data, position);
                const TMIdx *e = index->FindEntryByPosition(position);
                if (text.isEmpty()
                    || AddMailToOrdnerSized(deleted, text, e ? e->textString(TMIdx::Account) : QString(), -1,
                                            e ? e->Status & 0xFF : 0) < 0) {
                    complete = false;
                    break;
                }
                OrdnerSetBold(NodeDeleted, true);
                ++copied;
            }
        }
        // One barrier for all the copies, before the folder's own file goes.
        if (complete && copied > 0)
            complete = Platform::syncFilePath(FolderFileOf(deleted));
        if (!complete) {
            NkDlg::Msg(QStringLiteral("Die Nachrichten des Ordners \"%1\" konnten nicht nach \"gelöschte Mails\" "
                                      "verschoben werden (ist die Festplatte voll?); der Ordner bleibt.")
                           .arg(data->sOrgText),
                       MsgDlgType::Error, mbOK);
            return false;
        }
    }
    if (m_list)
        m_list->list().model().clear();
    FreeFolderIndex(data);
    DeleteOrdnerFiles(data);
    TTreeNode *next = NodeAblage;
    selectNode(next);
    if (node == NodeBackupFolders)
        NodeBackupFolders = nullptr;
    if (node == NodeArchivedFolders)
        NodeArchivedFolders = nullptr;
    node->deleteNode();
    SaveTreeToXml(m_tree);
    return true;
}
