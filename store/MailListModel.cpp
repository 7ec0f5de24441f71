/*
 * Presents the entries of a folder index as table rows, in a form of six columns or a detail form
 * of three. A fill copies pointers to the entries that pass the filter; decoded texts, item data
 * and pictures are kept beside them, keyed by entry pointer and not by row, so sorting leaves them
 * valid. Those pointers belong to the index, so the list must be cleared or filled anew before the
 * index is rebuilt or freed. Each change of the rows also drops the map from position to row.
 * While several runs are removed, the row array has a gap that rowCount and entryAt step over.
 */
#include "store/MailListModel.h"

#include "core/AccountTable.h"
#include "core/TextHtml.h"
#include "core/UnitStates.h"
#include "core/unitGlobal.h"
#include "platform/CodePage.h"
#include "store/MailIndex.h"
#include "store/OrdnerFile.h"

#include <QColor>
#include <QDateTime>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// What a column shows, apart from its number: columnKind maps the column numbers of either form to
// these, and both the texts and the sort go by the kind.
enum Kind { KAccount, KPrimary, KSecondary, KSubject, KDate, KSize };

// At this many rows the text cache is emptied as a whole; rows still in view are decoded again
// when next painted.
constexpr int kMaxCachedRows = 4096;

// The whole part of the day count is the local calendar day: 45000.75 becomes 45000.
double todayDays()
{
    return std::floor(DateTimeToDays(QDateTime::currentDateTime()));
}

QString decodeRaw(const QByteArray &raw)
{
    return HeaderBytesToText(raw);
}

// Plain ASCII sorts on its own bytes; encoded words and 8-bit bytes on their decoded text.
bool needsDecoding(const QByteArray &raw)
{
    if (raw.contains("=?"))
        return true;
    // The cast matters where char is signed: a byte such as 0xE4 would be negative there and never
    // reach 0x80.
    for (const char c : raw)
        if (quint8(c) >= 0x80)
            return true;
    return false;
}

// Eight bytes of a text, case-folded for ASCII, as one number: most comparisons end here.
quint64 prefixKey(const QByteArray &raw)
{
    // The first byte ends up highest, so comparing the numbers compares the texts from the left.
    // Shorter texts are filled with zeros: "Re" gives 0x7265000000000000 and sorts before "Rea".
    quint64 key = 0;
    for (int i = 0; i < 8; ++i) {
        quint8 c = i < raw.size() ? quint8(raw[i]) : 0;
        if (c >= 'A' && c <= 'Z')
            c = quint8(c + 32);
        key = (key << 8) | c;
    }
    return key;
}

} // namespace

struct TMailListModel::RowTexts
{
    QString subject, from, fromName, to, account, date, size;
};

// A negative period means no limit, 0 means today only, and a larger one counts back from today:
// with today 45000 and a period of 7, days from 44993 on are shown. A date in the future passes a
// positive period but not 0. Deleted entries are hidden even with showAll.
bool EntryIsShown(const TMIdx &e, bool showAll, int periodDays, double today)
{
    if (e.Deleted != 0)
        return false;
    if (!showAll && (e.Status & msRead))
        return false;
    if (periodDays < 0)
        return true;
    const double day = std::floor(e.Date);
    return periodDays == 0 ? day == today : day >= today - periodDays;
}

// Counts with the same test that fill uses, so the number agrees with the rows a fill would give.
// The node's iRead is what remains of the live entries: 10 live and 3 shown give 7, which includes
// unread ones outside the period.
int CountVisibleEntries(TMailIndex *index, TOrdnerData *node, bool showAll, int periodDays)
{
    if (!index)
        return 0;
    const double today = todayDays();
    int shown = 0;
    int live = 0;
    index->forEachEntry([&](const TMIdx &e) {
        if (e.Deleted == 0)
            ++live;
        if (EntryIsShown(e, showAll, periodDays, today))
            ++shown;
    });
    if (node) {
        node->iCount = live;
        node->iRead = live - shown;
    }
    return shown;
}

TMailListModel::TMailListModel(QObject *parent) : QAbstractTableModel(parent) {}

TMailListModel::~TMailListModel() = default;

void TMailListModel::clear()
{
    // The caches are keyed by entry pointers and go together with the rows; a pointer left behind
    // could later stand for another entry at the same address.
    beginResetModel();
    m_rows.clear();
    m_rowsByPositionValid = false;
    m_texts.clear();
    m_items.clear();
    m_itemImages.clear();
    m_followUpImages.clear();
    m_index = nullptr;
    endResetModel();
}

int TMailListModel::fill(TMailIndex *index, bool showAll, int periodDays, bool sentLike, bool readOnly, Form form)
{
    beginResetModel();
    m_rows.clear();
    m_rowsByPositionValid = false;
    m_texts.clear();
    m_items.clear();
    m_itemImages.clear();
    m_followUpImages.clear();
    m_index = index;
    m_sentLike = sentLike;
    m_readOnly = readOnly;
    m_form = form;
    // The filter is kept because appendNewEntries has to apply the same one to entries that come
    // later.
    m_showAll = showAll;
    m_periodDays = periodDays;
    m_seenEntries = 0;
    if (index) {
        const double today = todayDays();
        // Only pointers are copied under the read lock. The count noted is that of all entries,
        // shown or not, since it marks where appendNewEntries goes on.
        index->withEntries([&](const auto &entries) {
            m_seenEntries = entries.size();
            m_rows.reserve(entries.size());
            for (const auto &e : entries) {
                if (EntryIsShown(*e, showAll, periodDays, today))
                    m_rows.push_back(e.get());
            }
            return 0;
        });
    }
    endResetModel();
    return int(m_rows.size());
}

bool TMailListModel::hasNewEntries() const
{
    return m_index && size_t(m_index->count()) > m_seenEntries;
}

// Takes the entries from m_seenEntries on, relying on the index adding new ones at its end. They
// become the last rows whatever the sort order, so a sorted list has to be sorted again.
int TMailListModel::appendNewEntries()
{
    if (!m_index)
        return 0;
    std::vector<TMIdx *> added;
    const double today = todayDays();
    m_index->withEntries([&](const auto &entries) {
        for (size_t i = m_seenEntries; i < entries.size(); ++i)
            if (EntryIsShown(*entries[i], m_showAll, m_periodDays, today))
                added.push_back(entries[i].get());
        // Moved on even when no new entry passes the filter, else hasNewEntries would go on
        // reporting the same ones.
        m_seenEntries = entries.size();
        return 0;
    });
    // The rows are announced only after the lock is released, because the signals run code of the
    // views.
    if (added.empty())
        return 0;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    m_rowsByPositionValid = false;
    endInsertRows();
    return int(added.size());
}

void TMailListModel::reorder(const std::function<void(std::vector<TMIdx *> &rows)> &arrange)
{
    // This signal has to go out before the persistent indexes are read: the selection model makes
    // its own in answer to it, and they must be carried over too.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<TMIdx *> oldRows;
    if (!before.isEmpty())
        oldRows = m_rows;
    // arrange may change the order or leave entries out; a persistent index whose entry is gone
    // becomes invalid. It must not add null pointers, as the rows are read without a check.
    arrange(m_rows);
    m_rowsByPositionValid = false;
    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        if (before.size() <= 16) {
            // A view keeps a few (its current row): a scan each is cheaper than a table of all rows.
            for (const QModelIndex &idx : before) {
                const auto it = std::find(m_rows.begin(), m_rows.end(), oldRows[size_t(idx.row())]);
                after.append(it == m_rows.end() ? QModelIndex() : index(int(it - m_rows.begin()), idx.column()));
            }
        } else {
            QHash<const TMIdx *, int> newRow;
            newRow.reserve(qsizetype(m_rows.size()));
            for (size_t i = 0; i < m_rows.size(); ++i)
                newRow.insert(m_rows[i], int(i));
            for (const QModelIndex &idx : before)
                after.append(index(newRow.value(oldRows[size_t(idx.row())], -1), idx.column()));
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}

int TMailListModel::fillDeleted(TMailIndex *index)
{
    beginResetModel();
    m_rows.clear();
    m_rowsByPositionValid = false;
    m_texts.clear();
    m_items.clear();
    m_itemImages.clear();
    m_followUpImages.clear();
    m_index = index;
    m_seenEntries = size_t(-1) / 2; // a deleted list gains no rows
    m_sentLike = false;
    m_readOnly = false;
    m_form = ColumnForm;
    if (index) {
        index->forEachEntry([&](const TMIdx &e) {
            // The index hands out const entries here, while the rows hold plain pointers as in
            // fill.
            if (e.Deleted != 0)
                m_rows.push_back(const_cast<TMIdx *>(&e));
        });
    }
    endResetModel();
    return int(m_rows.size());
}

// Skips the gap that removePositions leaves while it works. With a gap from 3 up to 5, row 2 is
// read at place 2 and row 3 at place 5. Otherwise both ends are 0 and a row is its own place.
TMIdx *TMailListModel::entryAt(int row) const
{
    if (row < 0)
        return nullptr;
    const size_t at = size_t(row) < m_gapBegin ? size_t(row) : size_t(row) + (m_gapEnd - m_gapBegin);
    return at < m_rows.size() ? m_rows[at] : nullptr;
}

int TMailListModel::rowOfPosition(qint32 position) const
{
    // One map of the rows, made at the first look-up after a change: the message commands look up
    // thousands of positions.
    if (!m_rowsByPositionValid) {
        m_rowsByPosition.clear();
        m_rowsByPosition.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rowsByPosition.emplace_back(m_rows[i]->Position, int(i));
        std::sort(m_rowsByPosition.begin(), m_rowsByPosition.end()); // equal positions: the first row first
        m_rowsByPositionValid = true;
    }
    // Rows start at 0, so the pair with -1 sorts before every real pair of that position and the
    // search lands on its first row. Unknown positions give -1.
    const auto it = std::lower_bound(m_rowsByPosition.begin(), m_rowsByPosition.end(), std::pair{position, -1});
    return it != m_rowsByPosition.end() && it->first == position ? it->second : -1;
}

// The pointer is searched by address and an entry not in the list is ignored. The item data of the
// row goes too, so a pointer that headersData gave for it must not be used afterwards.
void TMailListModel::removeRowOf(const TMIdx *entry)
{
    const auto it = std::find(m_rows.begin(), m_rows.end(), entry);
    if (it == m_rows.end())
        return;
    const int row = int(it - m_rows.begin());
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(it);
    m_rowsByPositionValid = false;
    m_texts.remove(entry);
    m_items.erase(entry);
    endRemoveRows();
}

namespace {
// With up to 32 separate runs each gets its own removal signal, which lets views keep their place
// and selection; above that the model is reset.
constexpr size_t kMaxRemovalSignals = 32;
// Above this number of entries refreshEntries restyles the whole list instead of searching each
// row.
constexpr size_t kMaxSingleRefreshes = 16;
} // namespace

// Finds the rows first, as runs of neighbours, and then removes them by one of two ways. Rows 2, 3
// and 7 make the runs [2,3] and [7,7]. Positions may be unsorted or repeated. Position -1 would
// match every row without a stored record.
int TMailListModel::removePositions(const std::vector<qint32> &positions)
{
    if (positions.empty() || m_rows.empty())
        return 0;
    // A sorted copy searched by halves: a hash set of 10,000 positions, asked for each of 100,000 rows
    // (twice), was most of the removal.
    std::vector<qint32> sorted(positions);
    std::sort(sorted.begin(), sorted.end());
    std::vector<char> gone(m_rows.size(), 0);
    std::vector<std::pair<size_t, size_t>> runs; // [first, last] rows, top to bottom
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!std::binary_search(sorted.begin(), sorted.end(), m_rows[i]->Position))
            continue;
        gone[i] = 1;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    if (runs.empty())
        return 0;
    if (runs.size() > kMaxRemovalSignals) {
        // Thousands of scattered rows: one reset. A removal signal costs a pass over the model's table
        // of persistent indexes, which keeps the size it once had, however few it holds now.
        beginResetModel();
        // Rows that stay are moved up in place; write never passes read, so no row is overwritten
        // before it was looked at.
        size_t write = 0;
        for (size_t read = 0; read < m_rows.size(); ++read) {
            TMIdx *e = m_rows[read];
            if (gone[read]) {
                m_texts.remove(e);
                m_items.erase(e);
            } else {
                m_rows[write++] = e;
            }
        }
        const int removed = int(m_rows.size() - write);
        m_rows.resize(write);
        m_rowsByPositionValid = false;
        endResetModel();
        return removed;
    }
    // The pair of signals brackets several removals, so that a listener can put off its work until
    // the last. The reset above and a single run go without it.
    const bool many = runs.size() > 1;
    if (many)
        emit manyRowsAboutToBeRemoved();
    // The rows that stay move down behind the runs already gone, so the whole pass moves each row
    // once; between the signals the model shows the rows before the gap and those after it.
    size_t write = 0, read = 0;
    int removed = 0;
    for (const auto &[first, last] : runs) {
        while (read < first)
            m_rows[write++] = m_rows[read++];
        // Ten rows with the runs [2,3] and [7,7]: the first run is announced as rows 2 to 3 and
        // leaves a gap from 2 to 4. Then the old rows 4 to 6 move to 2 to 4, the gap is 5 to 7,
        // and old row 7 is announced as row 5, its number at that moment.
        m_gapBegin = write;
        m_gapEnd = read;
        beginRemoveRows(QModelIndex(), int(write), int(write + (last - first)));
        for (size_t i = first; i <= last; ++i) {
            m_texts.remove(m_rows[i]);
            m_items.erase(m_rows[i]);
        }
        read = last + 1;
        // The gap must take in the run before endRemoveRows: the views ask rowCount in answer to
        // it, while m_rows still has its old size.
        m_gapEnd = read;
        removed += int(last - first + 1);
        endRemoveRows();
    }
    // The rows after the last run close the gap. Shrinking the array and setting the gap to 0
    // belong together, with no signal between them, or rowCount would subtract rows already gone.
    while (read < m_rows.size())
        m_rows[write++] = m_rows[read++];
    m_rows.resize(write);
    m_rowsByPositionValid = false;
    m_gapBegin = m_gapEnd = 0;
    if (many)
        emit manyRowsRemoved();
    return removed;
}

// Makes the item data at the first request and returns the same object afterwards, until the row
// is removed or the list is filled or cleared. Its values are copies from that moment: Serial
// keeps the row number of the first request even after a sort.
THeadersData *TMailListModel::headersData(int row)
{
    TMIdx *e = entryAt(row);
    if (!e)
        return nullptr;
    auto &slot = m_items[e];
    if (!slot) {
        slot = std::make_unique<THeadersData>();
        // Only the subject is needed: decoding the whole row (dates) for thousands of selected rows shows.
        const auto cached = m_texts.constFind(e);
        const QString subject = cached != m_texts.constEnd() ? (*cached)->subject : decodeRaw(e->Texts[TMIdx::Subject]);
        slot->Key = subject.left(10) + e->textString(TMIdx::MsgId);
        slot->Uid = e->textString(TMIdx::Uid);
        slot->Position = e->Position;
        // Only the low byte of the status goes into the flags; code that needs the higher bits
        // reads them from the entry.
        slot->Flags = FlagsFromWord(quint16(e->Status & 0xFF));
        slot->Mark = e->Mark;
        slot->IndexEntry = e;
        slot->Serial = row + 1;
    }
    return slot.get();
}

// The cached texts are dropped even when the entry has no row. The row is found by a pass over the
// list, so this suits single entries.
void TMailListModel::refreshEntry(const TMIdx *entry)
{
    m_texts.remove(entry);
    const auto it = std::find(m_rows.begin(), m_rows.end(), entry);
    if (it != m_rows.end()) {
        const int row = int(it - m_rows.begin());
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void TMailListModel::refreshEntries(const std::vector<const TMIdx *> &entries)
{
    for (const TMIdx *e : entries) {
        m_texts.remove(e);
        // A flag action's picture stood for the state it gave; the entry's state has moved on since.
        m_itemImages.remove(e);
        // Item data made before the message had a stored record still says -1, and LoadMailMessage
        // would refuse it. Only the missing position is filled in; one already set stays.
        if (const auto it = m_items.find(e); it != m_items.end() && it->second->Position < 0 && e->Position >= 0)
            it->second->Position = e->Position;
    }
    // A search of the rows each would cost a pass over the list per entry: a whole fetch brings thousands.
    if (entries.size() > kMaxSingleRefreshes) {
        refreshAll();
        return;
    }
    for (const TMIdx *e : entries)
        refreshEntry(e);
}

// The picture takes the place of the one ImageRole derives from the status, except for a message
// deleted on the server. No signal is sent: refreshEntry repaints the row and keeps the picture,
// while refreshEntries drops it.
void TMailListModel::setItemImage(const TMIdx *entry, int image)
{
    m_itemImages.insert(entry, image);
}

// A negative number takes the picture away, and FollowUpImageRole then goes by the entry's status
// again.
void TMailListModel::setFollowUpImage(const TMIdx *entry, int image)
{
    if (image < 0)
        m_followUpImages.remove(entry);
    else
        m_followUpImages.insert(entry, image);
}

// Needed when something the cached texts were made with changes, such as the option
// ShowOnlyMailname; a repaint alone would show the old texts.
void TMailListModel::forgetTexts()
{
    m_texts.clear();
    refreshAll();
}

// Asks for a repaint by a signal of its own, without naming rows; cached texts stay as they are.
void TMailListModel::refreshAll()
{
    if (!m_rows.empty())
        emit rowsRestyled();
}

int TMailListModel::rowCount(const QModelIndex &parent) const
{
    // The gap counts as removed rows although m_rows still holds their places. A valid parent has
    // no rows, as the model is a flat table.
    return parent.isValid() ? 0 : int(m_rows.size() - (m_gapEnd - m_gapBegin));
}

int TMailListModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_form == DetailForm ? 3 : 6;
}

int TMailListModel::columnKind(int column) const
{
    if (m_form == DetailForm) {
        static const int kinds[] = {KPrimary, KDate, KSubject};
        return column >= 0 && column < 3 ? kinds[column] : -1;
    }
    static const int kinds[] = {KAccount, KPrimary, KSecondary, KSubject, KDate, KSize};
    return column >= 0 && column < 6 ? kinds[column] : -1;
}

// The reference returned lasts only until the cache is emptied or the entry's texts are dropped,
// so callers must not keep it across another call.
const TMailListModel::RowTexts &TMailListModel::textsOf(const TMIdx *e) const
{
    if (auto it = m_texts.constFind(e); it != m_texts.constEnd())
        return **it;
    // Emptied before the new texts are added, so the ones returned are never among those dropped.
    if (m_texts.size() >= kMaxCachedRows)
        m_texts.clear();
    auto t = std::make_shared<RowTexts>();
    t->subject = decodeRaw(e->Texts[TMIdx::Subject]);
    t->from = decodeRaw(e->Texts[TMIdx::From]);
    t->fromName = DisplayNameDecoded(t->from, States.ShowOnlyMailname).trimmed();
    t->to = decodeRaw(e->Texts[TMIdx::To]);
    t->account = e->textString(TMIdx::Account);
    // In folders of the sent kind an account stored as "0" is replaced by one looked up from the
    // sender address, which there is the user's own.
    if (m_sentLike && t->account == QLatin1String("0"))
        t->account = KontoByRecipient(t->from);
    t->date = FormatMailDate(DaysToDateTime(e->Date));
    t->size = e->Size == -1 ? QString() : FormatSizeKb(e->Size);
    return **m_texts.insert(e, std::move(t));
}

QString TMailListModel::columnText(const TMIdx *e, int column) const
{
    const RowTexts &t = textsOf(e);
    // The detail form has no secondary column, so a read-only folder shows its recipients in the
    // primary one there. The sort uses the same condition and both must stay alike, or a click on
    // the column would sort by the other party.
    const bool toFirst = m_sentLike || (m_form == DetailForm && m_readOnly);
    switch (columnKind(column)) {
    case KAccount:
        return t.account;
    case KPrimary:
        if (toFirst)
            return t.to.isEmpty() ? QStringLiteral("(Kein Empfänger)") : t.to;
        return t.fromName.isEmpty() ? QStringLiteral("(Kein Absender)") : t.fromName;
    case KSecondary:
        return toFirst ? t.fromName : t.to;
    case KSubject:
        return t.subject.isEmpty() ? QStringLiteral("(Kein Betreff)") : t.subject;
    case KDate:
        return t.date;
    case KSize:
        return t.size;
    default:
        return {};
    }
}

QString TMailListModel::text(int row, int column) const
{
    const TMIdx *e = entryAt(row);
    return e ? columnText(e, column) : QString();
}

QVariant TMailListModel::data(const QModelIndex &index, int role) const
{
    const TMIdx *e = entryAt(index.row());
    if (!e || index.column() < 0 || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return columnText(e, index.column());
    // Mark 0 gives no colour at all, so the view uses its own text colour. The note mark -1 has
    // its own branch because it cannot index the colour table.
    case Qt::ForegroundRole:
        if (e->Mark == -1)
            return QPalette().color(QPalette::Dark);
        if (e->Mark > 0 && size_t(e->Mark) < States.MarkColor.size())
            return QColor::fromRgb(States.MarkColor[size_t(e->Mark)]);
        return {};
    case PositionRole:
        return e->Position;
    case StatusRole:
        return e->Status;
    case MarkRole:
        return e->Mark;
    case UidRole:
        return e->textString(TMIdx::Uid);
    // The first match wins, so the order is the priority: deletion on the server, a picture set by
    // setItemImage, then in the column form the reminder and the paperclip. An entry without a
    // stored record comes next and gets its picture whether read or not. Among stored messages,
    // one both read and answered shows 36 and not 160.
    case ImageRole: {
        if (e->Status & msImapDeleted)
            return kImapDeletedImage;
        if (const auto it = m_itemImages.constFind(e); it != m_itemImages.cend())
            return *it;
        if (m_form == ColumnForm && (e->Status & msMarked))
            return 22;
        if (m_form == ColumnForm && (e->Status & msAttachments))
            return 8;
        if (e->Position < 0)
            return (e->Status & msImapFlagged) ? kImapFlaggedImage : 45;
        // A message is read before it is answered or forwarded: those states go first.
        if (e->Status & msForwarded)
            return 49;
        if (e->Status & msAnswered)
            return 36;
        if (e->Status & msRead)
            return 160;
        return kNewMailImage;
    }
    case FollowUpImageRole: {
        const int image = m_followUpImages.value(e, -1);
        // A message flagged on the IMAP server shows the follow-up mark, as a local one does; in the compact
        // layout's one picture the reminder and the paperclip go first.
        if (image < 0 && e->Position >= 0 && (e->Status & msImapFlagged)
            && !(m_form == DetailForm && (e->Status & (msMarked | msAttachments))))
            return kFollowUpImage;
        return image;
    }
    // The detail form shows the reminder or the paperclip here, where the column form has them in
    // ImageRole; -1 stands for no picture.
    case FirstColumnImageRole:
        if (m_form == DetailForm && (e->Status & msMarked))
            return 22;
        if (m_form == DetailForm && (e->Status & msAttachments))
            return 8;
        return -1;
    default:
        return {};
    }
}

// Builds one key for each row first, so that decoding is done once a row and not at each
// comparison. A column the form does not have leaves the order alone, before any signal is sent.
void TMailListModel::sort(int column, Qt::SortOrder order)
{
    const int kind = columnKind(column);
    if (kind < 0)
        return;
    emit layoutAboutToBeChanged();
    struct Keyed { quint64 key; double num; TMIdx *e; QByteArray bytes; };
    std::vector<Keyed> keyed;
    keyed.reserve(m_rows.size());
    const bool toFirst = m_sentLike || (m_form == DetailForm && m_readOnly);
    auto rawOf = [&](const TMIdx *e) -> const QByteArray & {
        switch (kind) {
        case KAccount: return e->Texts[TMIdx::Account];
        case KPrimary: return e->Texts[toFirst ? TMIdx::To : TMIdx::From];
        case KSecondary: return e->Texts[toFirst ? TMIdx::From : TMIdx::To];
        default: return e->Texts[TMIdx::Subject];
        }
    };
    const bool numeric = kind == KDate || kind == KSize;
    for (TMIdx *e : m_rows) {
        if (numeric) {
            keyed.push_back({0, kind == KDate ? e->Date : double(e->Size), e, {}});
        } else {
            // Keys come from the stored values and not from textsOf: the sender sorts on the whole
            // From value, even where only the name is shown, and placeholders for empty fields
            // play no part. It also keeps a sort of a long list from flushing the text cache.
            const QByteArray &raw = rawOf(e);
            // An encoded text is decoded for its key; plain texts sort on their own bytes.
            const QByteArray bytes = needsDecoding(raw) ? decodeRaw(raw).toUtf8() : raw;
            keyed.push_back({prefixKey(bytes), 0, e, bytes});
        }
    }
    auto less = [&](const Keyed &a, const Keyed &b) {
        if (numeric)
            return a.num < b.num;
        // "Re: Offer A" and "re: offer B" share the key of "re: offe", so the full comparison,
        // which ignores ASCII case, has to decide.
        if (a.key != b.key)
            return a.key < b.key;
        return qstrnicmp(a.bytes.constData(), a.bytes.size(), b.bytes.constData(), b.bytes.size()) < 0;
    };
    // Descending order swaps the operands instead of negating the result: equal rows then keep
    // their former order both ways, and the comparison stays a strict one, as the sort requires.
    if (order == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) { return less(b, a); });
    // Read after layoutAboutToBeChanged, for the reason given in reorder, and before m_rows
    // changes, since the row numbers in it refer to oldRows.
    const QModelIndexList before = persistentIndexList();
    std::vector<TMIdx *> oldRows = m_rows;
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].e;
    m_rowsByPositionValid = false;
    // Each persistent index follows its entry to the new row, which keeps the selection and the
    // current row on the same messages. A sort drops no entry, so every old one is found in the
    // table.
    if (!before.isEmpty()) {
        QHash<const TMIdx *, int> newRow;
        for (size_t i = 0; i < m_rows.size(); ++i)
            newRow.insert(m_rows[i], int(i));
        QModelIndexList after;
        for (const QModelIndex &idx : before)
            after.append(index(newRow.value(oldRows[size_t(idx.row())]), idx.column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}
