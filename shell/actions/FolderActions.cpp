/*
 * Carries out the folder commands: builds their actions, hangs them in the ribbon and the tree's
 * popups, and runs each one on the selected tree node. The actions belong to the window and are
 * found again by object name, so they have to exist before menus, images and states are set. A
 * typical command checks the node, turns down a busy folder, asks the user, changes the store
 * files under an OrdnerLock, then saves the tree and reloads the list. Since dialogs let other
 * work run, several commands remember the folder by its file base and look the node up again
 * afterwards.
 */
#include "shell/actions/FolderActions.h"

#include "core/Translation.h"
#include "core/AccountTable.h"
#include "core/FileTools.h"
#include "core/AccountsFile.h"
#include "core/FolderNodes.h"
#include "core/FolderTree.h"
#include "core/UnitMainIni.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "core/uToolsCompStyle.h"
#include "platform/IniFile.h"
#include "platform/PrivateFiles.h"
#include "shell/frame/TfmBrisel.h"
#include "shell/actions/DeleteActions.h"
#include "shell/actions/MessageRefs.h"
#include "shell/base/SearchHits.h"
#include "shell/base/TfmDataModule.h"
#include "shell/frame/ToolbarPager.h"
#include "shell/list/MailListPane.h"
#include "shell/actions/ListSelection.h"
#include "shell/actions/ImapCoordination.h"
#include "shell/tree/FolderTreePane.h"
#include "store/CopyThreads.h"
#include "store/FolderConversion.h"
#include "store/FolderTreeFile.h"
#include "store/FollowUpReminders.h"
#include "store/IdMessage.h"
#include "store/MailExport.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/OrdnerFile.h"
#include "store/TfmXEDialogCompress.h"
#include "store/TfmXEDialogExportMail.h"
#include "store/TfmXEDialogMailUndelete.h"
#include "store/TfmXEDialogProperty.h"
#include "transport/imap/IMAPAccountPage.h"
#include "transport/imap/IMAPConnection.h"
#include "transport/imap/IMAPSettings.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace {

const QString kMsgBusy = QStringLiteral("Der Ordner wird gerade bearbeitet. Bitte versuchen Sie es später noch einmal.");

// The two view nodes can be selected like folders but are shut out here, so a command that starts
// with this test never works on them. A null node fails the first test, and callers may therefore
// use OrdnerDataOf(node) without a check once this returned true.
bool isMailFolder(const TTreeNode *node)
{
    return OrdnerDataOf(node) && node != NodeArchivedFolders && node != NodeBackupFolders;
}

QString displayNameOf(TfmBrisel *w, const TTreeNode *node)
{
    return w->treePane() ? w->treePane()->displayName(node) : (node ? node->text() : QString());
}

// Live messages of a folder by its index, in file order.
std::vector<qint32> livePositions(TOrdnerData *data)
{
    std::vector<qint32> positions;
    if (TMailIndex *index = MailIndexOf(data))
        index->forEachEntry([&](const TMIdx &e) {
            // Entries marked deleted and those with a negative position have no live record to
            // read, copy or move, so they do not count as messages here.
            if (!e.Deleted && e.Position >= 0)
                positions.push_back(e.Position);
        });
    // The index does not promise file order, so the positions are sorted before they are handed
    // on.
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

// Two signs count as busy: a nonzero Busy value and a Thread still attached to the folder. A node
// without folder data, a null node included, is reported as free, so callers need their own check
// for missing data.
bool FolderBusy(const TTreeNode *node)
{
    const TOrdnerData *data = OrdnerDataOf(node);
    return data && (data->Busy.load() != 0 || data->Thread != nullptr);
}

TFolderActions::TFolderActions(TfmBrisel *window) : QObject(window), m_window(window)
{
    // The actions come first, then the images, then the menus and last the states: each later step
    // finds the actions by the names given here. An action renamed in one place only would
    // silently lose its image, menu entry or enabling.
    setObjectName(QStringLiteral("FolderActions"));
    connect(make("cAddnode", QStringLiteral("Neu")), &QAction::triggered, this, [this] { AddnodeExecute(); });
    connect(make("cRenameNode", QStringLiteral("Umbenennen")), &QAction::triggered, this, [this] { RenameNodeExecute(); });
    connect(make("cRemoveNode", QStringLiteral("Ordner löschen")), &QAction::triggered, this, [this] { RemoveNodeExecute(); });
    connect(make("aImapRemoveMBox", QStringLiteral("Ordner entfernen")), &QAction::triggered, this,
            [this] { RemoveNodeExecute(); });
    // The view nodes of restored backups and archives, and search results, are dropped with this one.
    connect(make("aRemoveArchiveFolder", QStringLiteral("Ordner entfernen")), &QAction::triggered, this, [this] {
        if (TFolderTreePane *pane = m_window->treePane())
            pane->RemoveArchiveFolder();
    });
    connect(make("cSortNode", QStringLiteral("Sortieren")), &QAction::triggered, this, [this] { SortNodeExecute(); });
    connect(make("cExpandnode", QStringLiteral("Expandieren")), &QAction::triggered, this, [this] { ExpandnodeExecute(); });
    connect(make("cOrdnerRefresh", QStringLiteral("Aktualisieren")), &QAction::triggered, this,
            [this] { OrdnerRefreshExecute(); });
    connect(make("cOrdnerLeeren", QStringLiteral("Ordner leeren")), &QAction::triggered, this, [this] { OrdnerLeerenExecute(); });
    connect(make("cLeerenDelete", QStringLiteral("Ordner leeren")), &QAction::triggered, this, [this] { LeerenDeleteExecute(); });
    connect(make("cCompressDlg", QStringLiteral("Komprimieren")), &QAction::triggered, this, [this] { CompressDlgExecute(); });
    connect(make("cRestore", QStringLiteral("Restaurieren")), &QAction::triggered, this, [this] { RestoreExecute(); });
    connect(make("cIdxRefresh", QStringLiteral("Neu Indizieren")), &QAction::triggered, this, [this] { IdxRefreshExecute(); });
    connect(make("cUndeleteNode", QStringLiteral("Gelöschte Mails wiederherstellen")), &QAction::triggered, this,
            [this] { UndeleteNodeExecute(); });
    connect(make("cSperren", QStringLiteral("Sperren")), &QAction::triggered, this, [this] { SperrenExecute(); });
    connect(make("cEntsperren", QStringLiteral("Entsperren")), &QAction::triggered, this, [this] { EntsperrenExecute(); });
    connect(make("cProperty", QStringLiteral("Eigenschaften")), &QAction::triggered, this, [this] {
        // With the focus in the tree the properties are those of the folder. Elsewhere they are
        // those of the current message, or of the folder again when no row is current.
        const bool treeFocus = m_window->Ordner && m_window->Ordner->hasFocus();
        const bool message = m_window->listPane() && m_window->listPane()->currentRow() >= 0;
        PropertyExecute(treeFocus || !message);
    });
    connect(make("cExportMail", QStringLiteral("Exportieren")), &QAction::triggered, this, [this] { ExportMailExecute(); });
    // Their tool-bar images; "Sortieren" shows its own symbol until the first sort.
    const std::pair<const char *, int> images[] = {
        {"cAddnode", 280},      {"cRenameNode", 281},  {"cRemoveNode", 6},       {"aImapRemoveMBox", 6}, {"aRemoveArchiveFolder", 6},
        {"cSortNode", 282},     {"cExpandnode", 283},  {"cOrdnerRefresh", 1},    {"cOrdnerLeeren", 284},
        {"cLeerenDelete", 284}, {"cCompressDlg", 285}, {"cRestore", 286},        {"cIdxRefresh", 287},
        {"cUndeleteNode", 288}, {"cSperren", 289},     {"cEntsperren", 290},     {"cProperty", 291},
        {"cExportMail", 292}};
    for (const auto &[name, image] : images)
        SetActionImage(m_window->findChild<QAction *>(QString::fromLatin1(name)), image);
    buildMenus();
    // Also when a folder could not be listed (no folder change is announced then).
    if (window->Ordner && window->Ordner->selectionModel())
        connect(window->Ordner->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { UpdateActions(); }); });
    if (TFolderTreePane *pane = window->treePane())
        connect(pane, &TFolderTreePane::folderChanged, this, [this] { UpdateActions(); });
    if (TMailListPane *list = window->listPane())
        connect(list, &TMailListPane::selectedMailChanged, this, [this] { UpdateActions(); });
    // make() leaves every action disabled, so the first states are set here instead of waiting for
    // a change of folder or selection.
    UpdateActions();
}

QAction *TFolderActions::make(const char *name, const QString &caption)
{
    // The window is the parent, not this object: it owns the action, and findChild on the window
    // can find it by name.
    auto *a = new QAction(caption, m_window);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(false);
    return a;
}

void TFolderActions::buildMenus()
{
    // Looks an action up by object name at the moment of use. "cExportText" is not made in this
    // class, so it has to be in the window already when the menus are built.
    auto act = [this](const char *name) { return m_window->findChild<QAction *>(QString::fromLatin1(name)); };
    // The ribbon's folder page.
    if (TToolbarPager *pager = m_window->MenuPager) {
        const int index = pager->pageIndex(QStringLiteral("PageFolder"));
        if (QToolBar *page = index >= 0 ? pager->page(index) : nullptr) {
            for (const char *name : {"cAddnode", "cRenameNode", "cRemoveNode", "cSortNode", "cExpandnode"})
                page->addAction(act(name));
            page->addSeparator();
            for (const char *name : {"cOrdnerRefresh", "cOrdnerLeeren", "cLeerenDelete", "cCompressDlg", "cRestore",
                                     "cIdxRefresh", "cUndeleteNode"})
                page->addAction(act(name));
            page->addSeparator();
            for (const char *name : {"cSperren", "cEntsperren", "cProperty", "cExportMail", "cExportText"})
                page->addAction(act(name));
        }
    }
    // The tree's popup of a local folder and of an IMAP node.
    auto *local = new QMenu(m_window);
    local->setObjectName(QStringLiteral("PMFolder"));
    // A nullptr in the list stands for a separator. The element type is spelled out because string
    // literals mixed with nullptr give the compiler no common type to deduce.
    for (const char *name : std::initializer_list<const char *>{"cAddnode", "cRenameNode", "cRemoveNode", "cSortNode", "cExpandnode", nullptr,
                             "cOrdnerRefresh", "cOrdnerLeeren", "cLeerenDelete", "cCompressDlg", "cRestore",
                             "cIdxRefresh", "cUndeleteNode", nullptr, "cSperren", "cEntsperren", "cExportMail", "cExportText", nullptr,
                             "aRemoveArchiveFolder", "cProperty"}) {
        if (!name)
            local->addSeparator();
        else
            local->addAction(act(name));
    }
    auto *imap = new QMenu(m_window);
    imap->setObjectName(QStringLiteral("PMFolderImap"));
    imap->addAction(act("cOrdnerRefresh"));
    imap->addAction(act("cExpandnode"));
    imap->addAction(act("aImapRemoveMBox"));
    imap->addSeparator();
    imap->addAction(act("cProperty"));
    auto *search = new QMenu(m_window);
    search->setObjectName(QStringLiteral("PMFolderSearch"));
    search->addAction(act("cOrdnerRefresh"));
    search->addAction(act("cExpandnode"));
    search->addAction(act("cExportText"));
    search->addSeparator();
    search->addAction(act("aRemoveArchiveFolder"));
    // Before each popup the entries follow the node the click selected.
    for (QMenu *menu : {local, imap, search})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
    // The tree's popup names the folder it would empty; the ribbon keeps the short caption.
    auto shortCaptions = std::make_shared<QStringList>();
    // The popup and the ribbon share the same QAction objects, so a caption changed for the popup
    // changes in both. The present texts are therefore stored first, in loop order, and
    // aboutToHide puts them back. With a folder "Projekte", "Ordner leeren" reads "Ordner
    // \"Projekte\" leeren" while the popup is open. This handler is connected after the one that
    // calls UpdateActions, so the states are already set when it runs.
    connect(local, &QMenu::aboutToShow, this, [this, act, shortCaptions] {
        const QString caption = Translated("Ordner \"%1\" leeren").arg(displayNameOf(m_window, selected()));
        shortCaptions->clear();
        for (const char *name : {"cOrdnerLeeren", "cLeerenDelete"}) {
            *shortCaptions << act(name)->text();
            act(name)->setText(caption);
        }
    });
    // Restores the captions in the order they were stored. The size check leaves the texts alone
    // when nothing is stored, for instance on a second hide without a show in between.
    connect(local, &QMenu::aboutToHide, this, [act, shortCaptions] {
        int i = 0;
        for (const char *name : {"cOrdnerLeeren", "cLeerenDelete"})
            if (i < shortCaptions->size())
                act(name)->setText(shortCaptions->at(i++));
        shortCaptions->clear();
    });
}

TTreeNode *TFolderActions::selected() const
{
    return FolderTree ? FolderTree->selected() : nullptr;
}

// True means the caller has to stop; the user has then already been told. Commands that open a
// dialog ask twice, before it and after it, because a copy thread or other work may take the
// folder while the dialog is open.
bool TFolderActions::refuseBusy(TTreeNode *node) const
{
    if (!FolderBusy(node))
        return false;
    NkDlg::Msg(kMsgBusy, MsgDlgType::Warning, mbOK);
    return true;
}

void TFolderActions::saveTree()
{
    if (FolderTree)
        SaveTreeToXml(FolderTree);
}

// Loads the folder anew only while it is still the selected one; after a command that changed
// another folder, the list on screen stays as it is.
void TFolderActions::reloadList(TTreeNode *node)
{
    if (node && selected() == node && m_window->treePane())
        m_window->treePane()->OrdnerChange(node);
}

void TFolderActions::UpdateActions()
{
    FollowListSelection(m_window->listPane(), this, m_selection, [this] { UpdateActions(); });
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    const bool mailFolder = isMailFolder(node);
    const bool imap = data && data->bImap;
    const bool deep = node && node->level() > 1;
    // Only true when the list really shows the selected node. After a folder that could not be
    // listed, MailList may still belong to another one, and its rows must not enable commands
    // here.
    const bool listed = MailList && MailList->folder() == node && MailList->count() > 0;
    const bool message = listed && m_window->listPane() && m_window->listPane()->view()->selectionModel()
                         && m_window->listPane()->view()->selectionModel()->hasSelection();
    // A special folder has a position of 0 or more in the fixed set; it can be neither renamed,
    // removed, locked nor unlocked.
    const bool special = SpecialFolderPosition(node) >= 0;
    const bool viewNode = node && (node == NodeArchivedFolders || node == NodeBackupFolders || IsSearchResultFolder(node));
    struct State
    {
        const char *name;
        bool enabled;
        bool visible;
    };
    // Visible says whether a command suits the kind of node, enabled whether it can run right now.
    // An unencrypted, non-special local folder at level 2 gets "cSperren" enabled and
    // "cEntsperren" greyed, while an IMAP node hides both and shows "aImapRemoveMBox" instead.
    // "cOrdnerLeeren" and "cLeerenDelete" exclude each other, so a popup holds at most one of the
    // two. The commands repeat the checks that matter to them, as the state can be out of date
    // when they run.
    const State states[] = {
        {"cAddnode", node && !imap && mailFolder, !imap},
        {"cRenameNode", deep && !imap && !special, !imap},
        {"cRemoveNode", deep && !imap && !special, !imap},
        {"aImapRemoveMBox", imap, imap},
        {"aRemoveArchiveFolder", viewNode, viewNode},
        // Both work on the folders below the selected one (a standard folder's sort only says it cannot).
        {"cSortNode", node && ((mailFolder && !imap) || node == NodeAblage) && (node->level() <= 1 || node->count() > 1), !imap},
        {"cExpandnode", node != nullptr && node->getFirstChild() != nullptr, true},
        {"cOrdnerRefresh", mailFolder, true},
        {"cOrdnerLeeren", mailFolder && !imap && listed && node != NodeDeleted, !imap && node != NodeDeleted},
        {"cLeerenDelete", node == NodeDeleted && listed, node == NodeDeleted},
        {"cCompressDlg", mailFolder && !imap, !imap},
        {"cRestore", mailFolder && !imap && message && data && !data->bEnCrypted, !imap},
        {"cIdxRefresh", mailFolder, true},
        {"cUndeleteNode", mailFolder && !imap, !imap},
        {"cSperren", deep && !imap && !special && data && !data->bEnCrypted, !imap},
        {"cEntsperren", deep && !imap && !special && data && data->bEnCrypted, !imap},
        {"cProperty", imap || node != nullptr || message, true},
        {"cExportMail", mailFolder && !imap && listed, !imap},
        {"cExportText", node != nullptr && listed, true},
    };
    for (const State &s : states)
        if (QAction *a = m_window->findChild<QAction *>(QString::fromLatin1(s.name))) {
            a->setEnabled(s.enabled);
            a->setVisible(s.visible);
        }
}

// ---- new, sort, rename, expand ----

void TFolderActions::AddnodeExecute()
{
    TTreeNode *node = selected();
    if (!node || !FolderTree || !m_window->treePane())
        return;
    // Standard folders get no subfolders: a new folder goes below "Ablage".
    if (node->level() <= 1 && node != NodeAblage && NodeAblage) {
        if (!m_window->treePane()->selectNode(NodeAblage))
            return;
    }
    // The parent is remembered by its file base and not by pointer, because its node may be
    // deleted while the name dialog is open.
    const QString parentBase = OrdnerDataOf(selected()) ? OrdnerDataOf(selected())->sFileName : QString();
    const QString name = AskFolderName(QString()).trimmed();
    if (name.isEmpty())
        return;
    // The selection may have changed while the dialog was open.
    TTreeNode *parent = NodeOfFolderBase(parentBase);
    if (!parent)
        return;
    // AddFolderNode gets only the tree and the name, so the parent has to be the selected node at
    // the call. When it cannot be selected, nothing is created.
    if (selected() != parent && !m_window->treePane()->selectNode(parent))
        return;
    TTreeNode *added = AddFolderNode(FolderTree, name);
    TOrdnerData *data = OrdnerDataOf(added);
    if (!data)
        return;
    {
        // The new folder gets an empty store file at once. A file already there under that name is
        // left untouched, and NewOnly keeps it so even if one appears after the exists() check.
        // The block closes the file and ends the lock before sorting and saving.
        OrdnerLock mark(data);
        QFile file(GetMailRootFolder() + data->sFileName + QStringLiteral(".ms1"));
        if (!file.exists())
            Platform::openPrivateFile(file, QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    // Any value but 2 makes the next sort ascending, so the new folder is sorted in from A to Z
    // whichever way the user sorted last. SortNodeExecute then leaves 2 here.
    m_sortImage = 3;
    SortNodeExecute();
    saveTree();
    UpdateActions();
}

// Sorts the direct children by their node text in the order of the user's locale; deeper levels
// keep their order.
void TFolderActions::sortChildren(TTreeNode *parent, bool descending)
{
    if (!parent)
        return;
    // The children are collected before any of them moves, since moving while following
    // getNextSibling would lose the place in the chain.
    std::vector<TTreeNode *> children;
    for (TTreeNode *c = parent->getFirstChild(); c; c = c->getNextSibling())
        children.push_back(c);
    // The stable sort leaves children with equal names in their present order.
    std::stable_sort(children.begin(), children.end(), [descending](const TTreeNode *a, const TTreeNode *b) {
        const int cmp = QString::localeAwareCompare(a->text(), b->text());
        return descending ? cmp > 0 : cmp < 0;
    });
    TTreeNode *keep = selected();
    // Moving every child once, in sorted order, gives the new order, provided moveTo appends at
    // the end. From B, A, C: moving A gives B, C, A, moving B gives C, A, B, and moving C gives A,
    // B, C.
    for (TTreeNode *c : children)
        c->moveTo(parent);
    // Moving nodes can shift the selection, so the node selected before is selected again.
    if (keep && FolderTree->selected() != keep)
        FolderTree->setSelected(keep);
}

void TFolderActions::SortNodeExecute()
{
    TTreeNode *node = selected();
    if (!node)
        return;
    if (node->level() <= 1 && node != NodeAblage) {
        NkDlg::Msg(QStringLiteral("Standardordner können nicht sortiert werden."), MsgDlgType::Information, mbOK);
        return;
    }
    // m_sortImage is both the symbol on the button and the memory of the direction. A value of 2
    // means the last sort was ascending, so this one is descending and stores 3; the next click
    // finds 3, sorts ascending and stores 2. The direction is shared by all folders, not kept for
    // each.
    const bool descending = m_sortImage == 2;
    m_sortImage = descending ? 3 : 2;
    SetActionImage(m_window->findChild<QAction *>(QStringLiteral("cSortNode")), m_sortImage);
    sortChildren(node, descending);
    saveTree();
}

void TFolderActions::RenameNodeExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || node->level() <= 1 || SpecialFolderPosition(node) >= 0 || refuseBusy(node))
        return;
    const QString base = data->sFileName;
    const QString name = AskFolderName(displayNameOf(m_window, node)).trimmed();
    if (name.isEmpty())
        return;
    // The dialog may have outlived the node, so node and data are fetched again by file base and
    // the busy check is repeated.
    node = NodeOfFolderBase(base);
    data = OrdnerDataOf(node);
    if (!data || refuseBusy(node))
        return;
    if (SiblingHasText(node, name, false)) {
        NkDlg::Msg(QStringLiteral("Ein Ordner mit diesem Namen existiert schon."), MsgDlgType::Information, mbOK);
        node->setText(name);
        data->sOrgText = name;
        saveTree();
        return;
    }
    const QString oldPath = GetFolderFilePath(node);
    // The extension of the present file is kept, so a renamed folder goes on using the same kind
    // of store file.
    const QString suffix = QFileInfo(oldPath).suffix();
    // The store file keeps to the mail root whatever the name holds.
    const QString newBase = NewStoreFileBase(name);
    const QString newPath = UniqueFileName(GetMailRootFolder() + newBase + QLatin1Char('.') + suffix);
    const bool shown = MailList && MailList->folder() == node;
    // The rows on screen belong to the index that is freed next, so the list lets go of them
    // first; reloadList fills it again at the end.
    if (shown && m_window->listPane())
        m_window->listPane()->model().clear();
    {
        OrdnerLock mark(data);
        FreeFolderIndex(data);
        // The index file carries the old base name. It is removed instead of renamed, after the
        // index in memory was freed.
        QFile::remove(GetMailRootFolder() + data->sFileName + QStringLiteral(".idx"));
        // A folder whose store file does not exist is renamed in the tree alone. When the file
        // exists but cannot be renamed, name and file base keep their old values and still fit
        // together.
        if (QFileInfo::exists(oldPath) && !QFile::rename(oldPath, newPath)) {
            NkDlg::Msg(QStringLiteral("Der Ordner konnte nicht umbenannt werden."), MsgDlgType::Error, mbOK);
        } else {
            node->setText(name);
            data->sOrgText = name;
            // The base is taken from the final path, because UniqueFileName may have altered it.
            // completeBaseName cuts only the last extension: "a.b.ms1" gives "a.b", where baseName
            // would give "a" and lose the file. From here on NodeOfFolderBase no longer finds the
            // folder under its old base.
            data->sFileName = QFileInfo(newPath).completeBaseName();
            data->Changed = QDateTime::currentDateTime();
            AdvanceFolderGeneration(data);
        }
    }
    saveTree();
    reloadList(node);
}

void TFolderActions::ExpandnodeExecute()
{
    if (m_window->Ordner)
        m_window->Ordner->expandAll();
}

void TFolderActions::OrdnerRefreshExecute()
{
    if (TTreeNode *node = selected(); node && m_window->treePane())
        m_window->treePane()->OrdnerChange(node);
}

// ---- delete ----

bool TFolderActions::DeleteFolderFiles(TTreeNode *node, bool remove)
{
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return false;
    if (MailList && MailList->folder() == node && m_window->listPane())
        m_window->listPane()->model().clear();
    const QString base = GetMailRootFolder() + data->sFileName;
    // A failure does not end the loop: the remaining files are still tried, and one that is
    // missing counts as gone. The error is shown after the lock has ended.
    bool gone = true;
    {
        OrdnerLock mark(data);
        FreeFolderIndex(data);
        for (const char *ext : {".msc", ".ms1", ".idx"}) {
            const QString path = base + QString::fromLatin1(ext);
            if (QFileInfo::exists(path) && !QFile::remove(path))
                gone = false;
        }
        AdvanceFolderGeneration(data);
    }
    if (!gone) {
        // The node stays: without it the file would come back as a lost folder at the next start.
        NkDlg::Msg(QStringLiteral("Die Datei des Ordners \"%1\" kann nicht gelöscht werden.").arg(displayNameOf(m_window, node)),
                   MsgDlgType::Error, mbOK);
        return false;
    }
    if (!remove)
        return true;
    // IMAP nodes also leave a trace in the settings: an account root has its configuration erased,
    // an active mailbox is set inactive. This has to happen while the node exists, as the account
    // name is read from it.
    if (data->bImap) {
        if (node->level() == 0)
            IMAPEraseAccountConfig(node);
        else if (data->Active)
            IMAPSetMailboxActive(GetAccountNameOfNode(node), data->sOrgText, false);
    }
    // The selection leaves the node, or any node below it, before the deletion, so nothing goes on
    // showing a folder that no longer exists. The previous sibling is taken first, otherwise the
    // parent.
    if (selected() == node || (selected() && selected()->isBelow(node))) {
        TTreeNode *next = node->getPrevSibling() ? node->getPrevSibling() : node->parent();
        if (m_window->treePane())
            m_window->treePane()->selectNode(next);
    }
    node->deleteNode();
    saveTree();
    return true;
}

// Starts the move into "gelöschte Mails" and returns at once; the folder itself is deleted later,
// by the callback. The caller makes sure that the node has data, is not busy and that NodeDeleted
// exists.
void TFolderActions::deleteWhenMoved(TTreeNode *node)
{
    TOrdnerData *data = OrdnerDataOf(node);
    std::vector<qint32> positions = livePositions(data);
    // Counted now, because the vector is moved into the copy thread below and holds nothing
    // dependable afterwards.
    const std::size_t wanted = positions.size();
    const QString base = data->sFileName;
    if (MailList && MailList->folder() == node && m_window->listPane())
        m_window->listPane()->model().clear();
    // The window may close while the copy runs; the QPointer then turns null and the callback does
    // nothing.
    QPointer<TFolderActions> self = this;
    // The files go only once every message is on disk in "gelöschte Mails" and marked here.
    auto moved = [self, base, wanted](const std::vector<qint32> &done) {
        // The timer with qApp as context runs the rest in the main thread's event loop, where tree
        // and dialogs may be touched. Only the count is taken along, as the vector belongs to the
        // caller.
        QTimer::singleShot(0, qApp, [self, base, wanted, n = done.size()] {
            TTreeNode *node = NodeOfFolderBase(base);
            if (!self || !node)
                return;
            // Both conditions are needed. If 10 messages were to move and 9 did, the count fails;
            // if all 10 moved but a new one arrived meanwhile, the folder is no longer empty. In
            // either case the folder stays with what it holds.
            if (n == wanted && livePositions(OrdnerDataOf(node)).empty()) {
                self->DeleteFolderFiles(node, true);
            } else {
                NkDlg::Msg(QStringLiteral("Die Nachrichten konnten nicht alle in den Ordner \"gelöschte Mails\" "
                                          "verschoben werden; der Ordner bleibt."),
                           MsgDlgType::Error, mbOK);
                self->reloadList(node);
            }
            if (NodeDeleted && self->m_window->listPane())
                self->m_window->listPane()->RecountFolder(NodeDeleted);
        });
    };
    StartCopyThread(node, NodeDeleted, true, std::move(positions), std::move(moved));
}

void TFolderActions::RemoveNodeExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    // An override cursor is taken as the sign that a longer operation is running, and no folder is
    // removed during it.
    if (!data || QApplication::overrideCursor() || SpecialFolderPosition(node) >= 0 || node == NodeArchivedFolders
        || node == NodeBackupFolders)
        return;
    // A local folder must have no subfolders, so its deletion concerns only its own messages. IMAP
    // nodes are exempt, because removing an account root takes its mailboxes along.
    if (!data->bImap && node->hasChildren()) {
        NkDlg::Msg(QStringLiteral("Dieser Ordner hat noch Unterordner.\nLöschen Sie zuerst diese Ordner."),
                   MsgDlgType::Information, mbOK);
        return;
    }
    if (refuseBusy(node))
        return;
    const QString base = data->sFileName;
    const QString question = data->bImap
        ? QStringLiteral("Wollen Sie den IMAP Ordner wirklich aus der Ansicht entfernen?")
        : QStringLiteral("Nachrichten werden in den Ordner \"gelöschte Mails\" verschoben.\n\nWollen Sie diesen Ordner löschen?");
    if (NkDlg::Msg(question, MsgDlgType::Confirmation, mbYesNo) != mrYes)
        return;
    node = NodeOfFolderBase(base);
    data = OrdnerDataOf(node);
    if (!data || refuseBusy(node))
        return;
    if (!data->bImap) {
        // A folder with live messages goes the long way over the copy thread; one without any is
        // deleted directly below.
        if (!livePositions(data).empty()) {
            // The question of a message delete, with its box that switches it off.
            TDeleteActions *deletes = m_window->findChild<TDeleteActions *>(QString(), Qt::FindDirectChildrenOnly);
            if (deletes ? !deletes->DeleteDlgExit()
                        : States.AskDelete
                              && NkDlg::Msg(QStringLiteral("Wollen Sie die Nachricht(en) löschen?"),
                                            MsgDlgType::Confirmation, mbYesNo) == mrNo)
                return;
            // Another dialog was open, so the node is looked up and checked a third time.
            node = NodeOfFolderBase(base);
            if (!node || refuseBusy(node) || !NodeDeleted)
                return;
            deleteWhenMoved(node);
            return;
        }
        DeleteFolderFiles(node, true);
        return;
    }
    if (node->level() == 0) {
        // An account's root: every mailbox below it, the connection, the account's inclusion and log.
        const QString account = GetAccountNameOfNode(node);
        // Only the file bases are collected, because every DeleteFolderFiles below takes a node
        // out of the tree and would break a walk along the nodes.
        std::vector<QString> boxes;
        for (TTreeNode *c = node->getFirstChild(); c; c = c->getNext()) {
            // getNext runs on past the end of the branch, so the first node not below the root
            // ends the walk.
            if (!c->isBelow(node))
                break;
            if (OrdnerDataOf(c))
                boxes.push_back(OrdnerDataOf(c)->sFileName);
        }
        for (const QString &b : boxes)
            if (TTreeNode *box = NodeOfFolderBase(b)) {
                // Clearing Active first makes DeleteFolderFiles skip the separate inactive mark
                // for each mailbox; the whole account's configuration is erased with the root.
                OrdnerDataOf(box)->Active = false;
                // If a file cannot be deleted, the removal stops here: the mailboxes already
                // handled are gone, while the root, its connection and the account's inclusion
                // remain.
                if (!DeleteFolderFiles(box, true))
                    return;
            }
        // The connection is ended and freed while the root node still exists, since both calls
        // need it.
        if (OrdnerDataOf(node)->Connection) {
            IMAP_DISCONNECT(node);
            IMAPFreeConnection(node);
        }
        for (TKonto &k : Konten)
            if (k.AccountName == account)
                k.Include = false;
        SaveAccountsXML();
        QFile::remove(AccountFilePath(QString(), account, QStringLiteral(".log")));
        // The root goes last, after everything that needs its data, and is looked up again because
        // the tree has changed since.
        if (TTreeNode *again = NodeOfFolderBase(base))
            DeleteFolderFiles(again, true);
        return;
    }
    DeleteFolderFiles(node, true);
}

// ---- emptying ----

bool TFolderActions::EmptyDlg(const QString &displayName)
{
    if (!States.AskEmpty)
        return true;
    bool doNotAsk = false;
    const int answer = MessageDlgWithCheck(QStringLiteral("Bestätigung"),
                                           QStringLiteral("Sind Sie sicher, dass Sie alle Nachrichten im Ordner\n\"%1\"\nlöschen wollen?")
                                               .arg(displayName),
                                           MsgDlgType::Confirmation, doNotAsk, 0, mrYes, mbYesNo);
    if (doNotAsk) {
        States.AskEmpty = false;
        // The choice is written to the options file at once, so it also holds after the next
        // start.
        if (OptionsIni) {
            OptionsIni->writeBool(CurrentUser, QStringLiteral("Ask Empty"), false);
            OptionsIni->updateFile();
        }
    }
    // Only a plain "Ja" empties a folder: a closed box is no consent.
    return answer == mrYes;
}

void TFolderActions::OrdnerLeerenExecute()
{
    TTreeNode *node = selected();
    TMailListPane *list = m_window->listPane();
    if (!isMailFolder(node) || OrdnerDataOf(node)->bImap || node == NodeDeleted || !list || refuseBusy(node))
        return;
    // Taken before the question, as a record of which folder the consent is for. If that folder is
    // gone or another one is selected afterwards, nothing is deleted.
    const TSelectionRefs all = CaptureSelection(list, true);
    if (!EmptyDlg(displayNameOf(m_window, node)))
        return;
    if (!ResolveFolder(all) || selected() != NodeOfFolderBase(all.folderBase))
        return;
    // The folder's reminders go with its messages.
    if (TMailIndex *index = MailIndexOf(OrdnerDataOf(node))) {
        QStringList ids;
        // The ids are gathered first and the reminders removed after the walk, so the index is not
        // touched while it is being read.
        index->forEachEntry([&](const TMIdx &e) {
            if (!e.Deleted && (e.Status & msMarked))
                ids << e.textString(TMIdx::MsgId);
        });
        for (const QString &id : ids)
            RemoveMessageReminder(id);
    }
    list->view()->setFocus();
    // The deletion itself is left to the "cDelete" action, which works on the list's selection;
    // that is why every row is selected first. A disabled action ignores trigger().
    list->view()->selectAll();
    if (QAction *del = m_window->findChild<QAction *>(QStringLiteral("cDelete")))
        del->trigger();
}

void TFolderActions::LeerenDeleteExecute()
{
    TTreeNode *node = selected();
    TMailListPane *list = m_window->listPane();
    if (node != NodeDeleted || !list || refuseBusy(node))
        return;
    // Three outcomes: "Ja" removes the folder's files in one go, "Nein" selects all rows and sends
    // them through the normal delete command, and cancelling or closing the box changes nothing.
    const int answer = NkDlg::Msg(QStringLiteral("Wollen Sie diesen Ordner \"%1\"\npermanent leeren?").arg(displayNameOf(m_window, node)),
                                  MsgDlgType::Confirmation, mbYesNoCancel);
    if (answer == mrCancel || answer == mrNone || selected() != NodeDeleted || refuseBusy(node))
        return;
    list->view()->setFocus();
    if (answer == mrYes) {
        if (DeleteFolderFiles(node, false)) {
            // The record of the last deleted mail is reset, since the folder's messages went with
            // its files.
            LastDeletedMail = {};
            reloadList(node);
        }
        return;
    }
    list->view()->selectAll();
    if (QAction *del = m_window->findChild<QAction *>(QStringLiteral("cDelete")))
        del->trigger();
}

// ---- maintenance ----

void TFolderActions::CompressDlgExecute()
{
    TTreeNode *node = selected();
    if (!isMailFolder(node) || refuseBusy(node))
        return;
    // Compressing may show a window, so the folder is looked up again by its base before the list
    // is reloaded.
    const QString base = OrdnerDataOf(node)->sFileName;
    CompressOrdner(m_window, node);
    if (TTreeNode *again = NodeOfFolderBase(base))
        reloadList(again);
}

void TFolderActions::RestoreExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || data->bEnCrypted || data->bImap || refuseBusy(node))
        return;
    TMailListPane *list = m_window->listPane();
    // Every ToggleLock(true) needs its ToggleLock(false) with no return in between; here the list
    // is held while the folder file is being worked on.
    if (list)
        list->ToggleLock(true, true);
    RestoreOrdnerFile(node);
    if (list)
        list->ToggleLock(false, true);
    reloadList(node);
}

void TFolderActions::IdxRefreshExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    TMailListPane *list = m_window->listPane();
    if (!isMailFolder(node) || refuseBusy(node))
        return;
    if (list) {
        list->ToggleLock(true, true);
        // The rows are dropped before the rebuild, because they belong to the index that is
        // replaced. The reload at the end fills the list from the new one.
        list->model().clear();
    }
    RebuildFolderIndex(data, true);
    if (list)
        list->ToggleLock(false, true);
    reloadList(node);
}

void TFolderActions::UndeleteNodeExecute()
{
    TTreeNode *node = selected();
    if (!isMailFolder(node) || OrdnerDataOf(node)->bImap)
        return;
    const QString base = OrdnerDataOf(node)->sFileName;
    // The list is reloaded only when the dialog reports a result; otherwise the folder is
    // unchanged.
    if (ShowUndeleteDialog(m_window, node))
        if (TTreeNode *again = NodeOfFolderBase(base))
            reloadList(again);
}

// ---- lock and unlock ----

void TFolderActions::SperrenExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || data->bEnCrypted || data->bImap || node->level() <= 1 || refuseBusy(node))
        return;
    const bool shown = MailList && MailList->folder() == node;
    // The conversion rewrites the store, so the shown rows are dropped first and read again
    // afterwards. The reload also brings them back when the conversion did not succeed.
    if (shown && m_window->listPane())
        m_window->listPane()->model().clear();
    ConvertOrdnerCrypt(node, true);
    saveTree();
    reloadList(node);
}

void TFolderActions::EntsperrenExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || data->bImap || node->level() <= 1)
        return;
    if (!data->bEnCrypted) {
        NkDlg::Msg(QStringLiteral("Der Ordner ist schon entschlüsselt."), MsgDlgType::Information, mbOK);
        return;
    }
    if (refuseBusy(node))
        return;
    // The conversion works with the password held in the folder data. If none is held, the user is
    // asked for it, and an empty answer ends the command without a change.
    if (data->FolderPassword.isEmpty()) {
        // Without a kept password the user gives it now instead of the command doing nothing.
        const QString base = data->sFileName;
        const QString password = AskFolderPassword(GetMailRootFolder() + base + QStringLiteral(".msc"));
        node = NodeOfFolderBase(base);
        data = OrdnerDataOf(node);
        if (password.isEmpty() || !data || refuseBusy(node))
            return;
        data->FolderPassword = password;
    }
    const bool shown = MailList && MailList->folder() == node;
    if (shown && m_window->listPane())
        m_window->listPane()->model().clear();
    // The password is dropped only after a successful conversion, as a plain folder needs none; a
    // folder that stays encrypted keeps it.
    if (ConvertOrdnerCrypt(node, false))
        data->FolderPassword.clear();
    saveTree();
    reloadList(node);
}

// ---- properties and export ----

void TFolderActions::PropertyExecute(bool folder)
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data)
        return;
    // Properties of an IMAP folder are handled by a separate action. A message in such a folder
    // still goes through the dialog below.
    if (data->bImap && folder) {
        if (QAction *imap = m_window->findChild<QAction *>(QStringLiteral("aImapProperty")))
            imap->trigger();
        return;
    }
    TfmXEDialogProperty dialog(m_window);
    TMailListPane *list = m_window->listPane();
    const int row = list ? list->currentRow() : -1;
    // The message page needs a current row in a list that shows this very node. Otherwise the
    // folder page opens, with a count of 0 when the folder is not the one listed.
    if (folder || row < 0 || !MailList || MailList->folder() != node) {
        dialog.SetPropertyOrdner(data->sFileName, MailList && MailList->folder() == node ? MailList->count() : 0);
    } else {
        THeadersData *item = MailList->item(row);
        if (!item || item->Position < 0)
            return;
        const QByteArray raw = ReadMailTextLocked(data, item->Position);
        TIdMessage msg;
        // Without the message's text, or when it cannot be parsed, no dialog opens at all instead
        // of an empty one.
        if (raw.isEmpty() || !LoadMessageFromRecord(data, item->Position, msg))
            return;
        dialog.SetPropertyMail(msg, displayNameOf(m_window, node), raw);
    }
    dialog.exec();
}

void TFolderActions::ExportMailExecute()
{
    TTreeNode *node = selected();
    TOrdnerData *data = OrdnerDataOf(node);
    TMailListPane *list = m_window->listPane();
    if (!isMailFolder(node) || data->bImap || !list || !MailList || MailList->folder() != node)
        return;
    // The messages are held as references with folder and position, so they outlast the question
    // below. With nothing selected, "Ja" exports all rows and any other answer ends the command.
    TSelectionRefs refs = CaptureSelection(list);
    if (refs.empty()) {
        if (NkDlg::Msg(QStringLiteral("Sie haben keine Nachrichten selektiert.\nWollen Sie alle Nachrichten des Datenordners\n\"%1\" exportieren?")
                           .arg(data->sOrgText),
                       MsgDlgType::Confirmation, mbYesNo)
            != mrYes)
            return;
        refs = CaptureSelection(list, true);
    }
    // The folder is resolved from the references, as it may have gone while the question was open.
    node = ResolveFolder(refs);
    data = OrdnerDataOf(node);
    if (!data)
        return;
    QList<TMBOXLocalFile> records;
    {
        int n = 0;
        StatusProgress progress; // handed back before the export window opens
        for (const TSelectedMessage &ref : refs.messages) {
            if (ref.position < 0)
                continue;
            const QByteArray text = ReadMailTextLocked(data, ref.position);
            if (text.isEmpty())
                continue;
            // Subject and date come from the index. A message without an entry is still exported,
            // with an empty subject and an invalid date.
            const TMIdx *e = MailIndexOf(data) ? MailIndexOf(data)->FindEntryByPosition(ref.position) : nullptr;
            records.push_back({e ? e->headerText(TMIdx::Subject) : QString(), text, e ? DaysToDateTime(e->Date) : QDateTime()});
            // Only messages really added are counted, and every hundredth updates the status: 250
            // of them show 100 and 200. User input is excluded while events are processed, so no
            // click can change folder or selection in the middle of the loop.
            if (++n % 100 == 0) {
                progress.show(QStringLiteral("Export message %1").arg(n));
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        }
    }
    TfmXEDialogExportMail dialog(m_window);
    dialog.records = records;
    dialog.LSourceFolder->setText(data->sOrgText);
    dialog.exec();
    // The selection is cleared, the current row with it: the preview and the message commands then
    // show no message either, instead of one whose row is no longer marked.
    if (list->view()->selectionModel()) {
        list->view()->selectionModel()->clear();
        emit list->selectedMailChanged(node, -1, -1);
    }
}
