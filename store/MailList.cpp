/*
 * Keeps the selection of the message list and carries out what the list, the preview and the
 * message commands ask of it. Filling starts in LoadOrdnerMailList, which opens the folder, gets
 * its index and hands it to FillFolderList, and the model then takes its rows from that index.
 * Rows are named by record position and turned into entries through the model. A message body is
 * read from the folder file only on demand, into the item data that the model made for the row.
 * The selection flags are a cache over the selection model, marked stale by signals and made again
 * at the next question.
 */
#include "store/MailList.h"

#include "core/FolderTree.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MessageParts.h"
#include "store/OrdnerFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QThread>

TMailList::TMailList() : m_selection(&m_model)
{
    // Which rows are selected is kept as one flag a row, made again after any change: asking the
    // selection model row by row costs a pass over all its ranges each time.
    const auto dirty = [this] { m_selectedDirty = true; };
    // The flags are indexed by row number, so a change of the rows makes them stale even when the
    // selection itself stays. The connections have no context object: both senders are members, so
    // no signal can come after the list is gone.
    QObject::connect(&m_selection, &QItemSelectionModel::selectionChanged, dirty);
    QObject::connect(&m_model, &QAbstractItemModel::modelReset, dirty);
    QObject::connect(&m_model, &QAbstractItemModel::rowsInserted, dirty);
    QObject::connect(&m_model, &QAbstractItemModel::rowsRemoved, dirty);
    QObject::connect(&m_model, &QAbstractItemModel::layoutChanged, dirty);
}

TMailList::~TMailList() = default;

bool TMailList::isSelected(int row) const
{
    // Made anew in one pass over the ranges, then each question is an array look-up. Ranges are
    // clipped to the current row count, and a row outside the flags counts as not selected.
    if (m_selectedDirty) {
        m_selected.assign(size_t(std::max(0, count())), 0);
        for (const QItemSelectionRange &range : m_selection.selection())
            for (int r = std::max(0, range.top()); r <= range.bottom() && r < count(); ++r)
                m_selected[size_t(r)] = 1;
        m_selectedDirty = false;
    }
    return row >= 0 && size_t(row) < m_selected.size() && m_selected[size_t(row)];
}

QList<int> TMailList::selectedRowList() const
{
    QList<int> rows;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            rows << row;
    return rows;
}

void TMailList::setSelected(int row, bool selected)
{
    // A row outside the list gives an invalid index, and the call then changes nothing.
    const QModelIndex index = m_model.index(row, 0);
    if (index.isValid())
        m_selection.select(index, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                      | QItemSelectionModel::Rows);
}

// An unknown position gives row -1, for which entryAt answers null, so nothing is removed. Of
// several rows with the same position only the first goes.
void TMailList::removeItemAt(qint32 position)
{
    if (TMIdx *entry = m_model.entryAt(m_model.rowOfPosition(position)))
        m_model.removeRowOf(entry);
}

int TMailList::removeItemsAt(const std::vector<qint32> &positions)
{
    if (positions.size() > 1) {
        // Each removal would make the selection pass over all its ranges: the rows go anyway.
        m_selection.clearSelection();
    }
    return m_model.removePositions(positions);
}

namespace {

// Tells whether the list should put recipients where senders stand otherwise: the folder carries
// the sent mark, or it belongs to the outbox, sent or drafts node. Any of those nodes may be null.
bool isSentLike(const TOrdnerData *data)
{
    if (data && data->SentMark)
        return true;
    for (TTreeNode *node : {NodeOutbox, NodeSent, NodeDrafts})
        if (node && OrdnerDataOf(node) == data)
            return true;
    return false;
}

} // namespace

int FillFolderList(TMailIndex *index, TMailListModel &list, bool showAll, int periodDays)
{
    // Without an index file the old rows must still go, or the list would keep showing the folder
    // before.
    if (!index || index->indexFilePath().isEmpty() || !QFileInfo::exists(index->indexFilePath())) {
        list.clear();
        return 0;
    }
    const TOrdnerData *data = index->node();
    return list.fill(index, showAll, periodDays, isSentLike(data), data && data->ReadOnly,
                     States.DetailView ? TMailListModel::DetailForm : TMailListModel::ColumnForm);
}

int FillDeletedList(TMailIndex *index, TMailListModel &list)
{
    return list.fillDeleted(index);
}

int LoadOrdnerMailList(TTreeNode *node, bool showAll, int periodDays)
{
    // Each return of -1 comes before setFolder, so a folder that cannot be shown leaves the list
    // and its folder as they were.
    TOrdnerData *data = OrdnerDataOf(node);
    if (!data || !MailList)
        return -1;
    // Has to come before ResolveOrdnerFile, which would otherwise find the kept password still in
    // place.
    if (ClearFolderPassword)
        data->FolderPassword.clear();
    bool encrypted = false;
    QString path;
    if (!ResolveOrdnerFile(data, encrypted, path))
        return -1;
    if (data->bImap && node->level() == 0)
        return -1;
    MailList->setFolder(node);
    return FillFolderList(MailIndexOf(data), MailList->model(), showAll, periodDays);
}

bool LoadMailMessage(TOrdnerData *node, THeadersData *item)
{
    // The position is checked in the item and in its entry, since the item holds a copy taken when
    // it was made.
    if (!item || item->Loaded || item->Position < 0 || (item->IndexEntry && item->IndexEntry->Position < 0))
        return false;
    // Kept aside and set again after setMessage, so that the item keeps the UID it had from the
    // index whatever the parsed message brings.
    const QString uid = item->Uid;
    // The record's text alone: the "." line that ReadMailText adds is an end mark for line parsers,
    // not part of the message.
    const auto record = ReadMailRecordText(node, item->Position);
    if (!record)
        return false;
    QByteArray text = *record;
    // Only the last three bytes go: "text\r\n.\r\n" becomes "text\r\n", so the last line keeps its
    // line end.
    if (text.endsWith("\r\n.\r\n"))
        text.chop(3); // a "." line stored with a sent message
    GMimeMessage *message = nullptr;
    LoadMessageFromStrings(message, text);
    item->setMessage(message);
    item->Lines = text;
    if (!uid.isEmpty())
        item->Uid = uid;
    item->Loaded = true;
    return true;
}

void ReadMailForItem(TOrdnerData *node, THeadersData *item)
{
    if (!node || !item || item->Position < 0)
        return;
    QFile file(GetFolderFilePath(node));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Only a .msc file is read with the folder password; for others the password stays empty.
    const QString password = file.fileName().endsWith(QStringLiteral(".msc")) ? node->FolderPassword : QString();
    const auto record = ReadMailRecordAt(file, item->Position, password);
    if (!record || record->deleted)
        return;
    item->Lines += record->text;
    file.close();
    // Events are handled only on the main thread, and last: the file is closed and the item is not
    // touched afterwards, as a handler may change the list.
    if (QCoreApplication *app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

QColor GetMailItemColor(const THeadersData *item)
{
    if (!item)
        return QColor(Qt::black);
    // The note mark is negative and must be tested before the mark serves as an index. A mark
    // beyond the colour table falls back to black.
    if (item->Mark == -1)
        return QPalette().color(QPalette::Dark); // the colour of a message with a note
    if (item->Mark >= 0 && size_t(item->Mark) < States.MarkColor.size())
        return QColor::fromRgb(States.MarkColor[size_t(item->Mark)]);
    return QColor(Qt::black);
}

int GetMailItemFlags(const THeadersData *item)
{
    return item ? FlagsToWord(item->Flags) : 0;
}

bool IsMailNew(const THeadersData *item)
{
    return item && IsMailNew(GetMailItemFlags(item));
}
