/*
 * Turns the list's selection into references that survive a dialog or a job, and turns them back
 * into rows afterwards. CaptureSelection notes the shown folder's base name and generation and,
 * for each message, a position and a UID. Later ResolveRows goes through ResolveFolder and
 * NodeOfFolderBase to check that the same unchanged folder is still the listed one, and only then
 * maps messages to rows. ReselectRows builds on that to restore the view's selection. No row, item
 * or node pointer is kept between the two steps, so callers must resolve again after each wait.
 */
#include "shell/actions/MessageRefs.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/unitGlobal.h"
#include "shell/list/MailListPane.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailList.h"
#include "store/MailListModel.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// A null item gives the default reference, position -1 and empty UID, which the row lookups answer
// with -1.
TSelectedMessage refOf(THeadersData *item)
{
    TSelectedMessage r;
    if (!item)
        return r;
    r.position = item->Position;
    r.uid = item->Uid;
    // The index entry fills in for an item without its own UID; with position -1 the UID is the
    // only key left.
    if (r.uid.isEmpty() && item->IndexEntry)
        r.uid = item->IndexEntry->textString(TMIdx::Uid);
    return r;
}

} // namespace

TSelectionRefs CaptureSelection(TMailListPane *list, bool all)
{
    TSelectionRefs refs;
    TTreeNode *node = MailList ? MailList->folder() : nullptr;
    TOrdnerData *data = OrdnerDataOf(node);
    if (!list || !data)
        return refs;
    refs.folderBase = data->sFileName;
    refs.generation = FolderGeneration(data);
    QList<int> rows;
    if (all) {
        for (int r = 0; r < MailList->count(); ++r)
            rows << r;
    } else {
        rows = list->selectedRows();
        // The view may report rows in the order they were clicked; sorted, the references follow
        // the list: 7, 2, 5 becomes 2, 5, 7.
        std::sort(rows.begin(), rows.end());
    }
    refs.messages.reserve(rows.size());
    for (const int row : rows)
        refs.messages.push_back(refOf(MailList->item(row)));
    refs.current = refOf(MailList->item(list->currentRow()));
    return refs;
}

TTreeNode *NodeOfFolderBase(const QString &base)
{
    if (!FolderTree || base.isEmpty())
        return nullptr;
    for (TTreeNode *n = FolderTree->getFirstNode(); n; n = n->getNext())
        if (OrdnerDataOf(n) && OrdnerDataOf(n)->sFileName == base)
            return n;
    return nullptr;
}

TTreeNode *ResolveFolder(const TSelectionRefs &refs)
{
    TTreeNode *node = NodeOfFolderBase(refs.folderBase);
    // The base name alone is not enough: once the file is rewritten, the noted positions may
    // belong to other messages.
    if (!node || FolderGeneration(OrdnerDataOf(node)) != refs.generation)
        return nullptr;
    return node;
}

int RowOfRef(const TSelectedMessage &ref)
{
    if (!MailList)
        return -1;
    TMailListModel &model = MailList->model();
    // A position decides alone, without falling back to the UID when it is no longer listed.
    if (ref.position >= 0)
        return model.rowOfPosition(ref.position);
    if (ref.uid.isEmpty())
        return -1;
    // A fetch may have given the message its local copy meanwhile: it is the same message.
    for (int r = 0; r < model.rowCount(); ++r)
        if (const TMIdx *e = model.entryAt(r); e && e->textString(TMIdx::Uid) == ref.uid)
            return r;
    return -1;
}

QList<int> ResolveRows(const TSelectionRefs &refs)
{
    QList<int> rows;
    TTreeNode *node = ResolveFolder(refs);
    if (!node || !MailList || MailList->folder() != node)
        return rows;
    // Server messages without a local copy are found by UID: one map of the list, not a scan each. A
    // fetch may have given one its local copy meanwhile: it is the same message.
    QHash<QString, int> byUid;
    // The map is built only if some reference needs it, and once: the first such reference fills
    // it and the break ends the search.
    for (const TSelectedMessage &ref : refs.messages)
        if (ref.position < 0 && !ref.uid.isEmpty()) {
            TMailListModel &model = MailList->model();
            for (int r = 0; r < model.rowCount(); ++r)
                if (const TMIdx *e = model.entryAt(r))
                    byUid.insert(e->textString(TMIdx::Uid), r);
            break;
        }
    for (const TSelectedMessage &ref : refs.messages) {
        const int row = ref.position >= 0 ? MailList->model().rowOfPosition(ref.position) : byUid.value(ref.uid, -1);
        if (row >= 0)
            rows << row;
    }
    return rows;
}

int ReselectRows(TMailListPane *list, const TSelectionRefs &refs)
{
    const QList<int> rows = ResolveRows(refs);
    if (!list || !list->proxy())
        return 0;
    QItemSelectionModel *sel = list->view()->selectionModel();
    if (!sel)
        return 0;
    const int current = RowOfRef(refs.current);
    // Nothing moved meanwhile: selecting the same thousands of rows again costs the view seconds.
    QList<int> sortedRows = rows, selected = list->selectedRows();
    std::sort(sortedRows.begin(), sortedRows.end());
    std::sort(selected.begin(), selected.end());
    // The shortcut also needs the focused row to match, unless the noted message is no longer
    // listed (current is -1).
    if (!rows.isEmpty() && sortedRows == selected && (current < 0 || list->currentRow() == current))
        return int(rows.size());
    QItemSelection selection;
    for (const int row : rows) {
        const QModelIndex idx = list->proxy()->mapFromSource(MailList->model().index(row, 0));
        if (idx.isValid())
            selection.select(idx, idx);
    }
    // Focus returns to the noted message only if it is among the restored rows, otherwise to the
    // first of them. Without rows, value(0, -1) asks for row -1, which yields no valid index.
    const QModelIndex currentIdx = list->proxy()->mapFromSource(
        MailList->model().index(rows.contains(current) ? current : rows.value(0, -1), 0));
    sel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the focus only; a selecting flag here would disturb the rows selected just
    // before.
    if (currentIdx.isValid())
        sel->setCurrentIndex(currentIdx, QItemSelectionModel::NoUpdate);
    return int(rows.size());
}
