/*
 * Fills the contact lists from the address book and serves their cells, sort orders and drag data.
 * A fill takes a shared copy of the loaded table, filters it by group and builds small entries
 * that point into that copy; display and sorting then fetch text through those entries. Sort keys
 * are stored in fill order, so they stay valid however the rows are rearranged. The replaced table
 * and keys go to a pool job, and the next fill waits for it through a shared counter. A queued
 * request overtaken by a newer one before it runs does nothing.
 */
#include "contacts/ContactFill.h"

#include "core/Translation.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QRunnable>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>

QString AllGroupsText()
{
    return ResText(QStringLiteral("(Alle)"));
}

bool IsAllGroups(const QString &group)
{
    // The caption is compared exactly, case and spaces included, while group names are matched
    // through groupKey.
    return group.isEmpty() || group == AllGroupsText();
}

TNameOrder::TNameOrder() : m_collator(QLocale(QLocale::German, QLocale::Germany))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits compare as characters, so "Gruppe 10" sorts before "Gruppe 2".
    m_collator.setNumericMode(false);
}

QString TNameOrder::groupKey(const QString &name)
{
    // Trimming happens here but not in compare(), so two names that share a key can still compare
    // as different.
    return name.trimmed().toCaseFolded();
}

const TNameOrder &NameOrder()
{
    static const TNameOrder order;
    return order;
}

QStringList DistinctSortedNames(const QStringList &names)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &name : names)
        if (!name.isEmpty() && !seen.contains(TNameOrder::groupKey(name))) {
            // {"Müller", "MÜLLER", "Abel"} keeps "Müller" and "Abel", which the sort below turns
            // into {"Abel", "Müller"}.
            seen.insert(TNameOrder::groupKey(name));
            out.append(name);
        }
    const TNameOrder &order = NameOrder();
    std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
    return out;
}

namespace {

// A book's groups as its rows are read, each in its first spelling, and whether a row's group is the one
// shown ("(Alle)" or empty: every group).
class GroupScan
{
public:
    explicit GroupScan(const QString &group) : m_all(IsAllGroups(group)), m_wanted(TNameOrder::groupKey(group)) {}
    bool shown(const QString &rowGroup)
    {
        auto spelling = m_spellings.constFind(rowGroup);
        if (spelling == m_spellings.cend()) {
            // Each distinct spelling is folded and matched once; later rows with the same text
            // take the stored answer.
            const QString key = TNameOrder::groupKey(rowGroup);
            spelling = m_spellings.insert(rowGroup, m_all || key == m_wanted);
            // A group is recorded even when its rows are not shown, so groups() covers the whole
            // book after a filtered pass, provided shown() was called for each row. Rows without a
            // group get an answer but add no name.
            if (!rowGroup.isEmpty() && !m_keys.contains(key)) {
                m_keys.insert(key);
                m_order.append(rowGroup);
            }
        }
        return spelling.value();
    }
    QStringList groups() const { return DistinctSortedNames(m_order); }

private:
    bool m_all;
    QString m_wanted;
    QHash<QString, bool> m_spellings; // group text as written -> shown
    QSet<QString> m_keys;             // groups met, by the rule's key
    QStringList m_order;
};

} // namespace

QStringList ContactLayoutColumns(TContactLayout layout)
{
    switch (layout) {
    // The order must match the case numbers in TContactListModel::column, which start after the
    // caption: "Adresse" is header 3 of the page and case 2 there.
    case TContactLayout::PageList:
        return {QStringLiteral("Sortierung"), QStringLiteral("Anzeige"), QStringLiteral("Name"),
                QStringLiteral("Adresse"), QStringLiteral("Telefon privat"), QStringLiteral("Telefon geschäftlich"),
                QStringLiteral("Homepage privat"), QStringLiteral("Homepage geschäftlich")};
    case TContactLayout::Picker:
        return {QStringLiteral("Anzeige"), QStringLiteral("Name"), QStringLiteral("Adresse"), QStringLiteral("URL"),
                QStringLiteral("RecordNr")};
    case TContactLayout::Panel:
    case TContactLayout::MemberChooser:
        return {QStringLiteral("Anzeige"), QStringLiteral("Adresse")};
    }
    return {};
}

QStringList ReadContactGroups(TAddrDataBase *db)
{
    if (!db)
        return {};
    const bool wasOpen = db->isOpen();
    if (!db->openTable())
        return {};
    const Platform::DataPacketTable &t = db->table();
    const int field = t.fieldIndex(QStringLiteral("GROUP"));
    // An empty group accepts all rows; shown() is called here only to collect the names and its
    // result is dropped.
    GroupScan scan{QString()};
    for (int r = 0; r < t.rowCount(); ++r)
        scan.shown(t.text(r, field));
    // The rows have been read by now and the scan holds its own strings, so the names can still be
    // sorted after the close.
    if (!wasOpen)
        db->closeTable();
    return scan.groups();
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Frees what a fill no longer shows on a pool thread: the cells of a whole book and its sort keys, freed
// one by one on the main thread, would hold up the fill that replaces them. The cells' texts are shared
// by reference counts, which may drop on any thread. The next fill waits until these frees are done:
// run beside its load, they hold the allocator's lock against it and cost both more than the wait.
struct ReleaseCount
{
    QMutex lock;
    QWaitCondition done;
    int pending = 0;
};

ReleaseCount &releases()
{
    // One counter serves all models, so a fill also waits for what another model gave away.
    static ReleaseCount count;
    return count;
}

void waitForReleases()
{
    ReleaseCount &r = releases();
    QMutexLocker locker(&r.lock);
    // The wait gives up the lock while sleeping, which lets the jobs count down. The loop is
    // needed because a wake-up can come while other jobs are still pending.
    while (r.pending > 0)
        r.done.wait(&r.lock);
}

class ReleaseJob : public QRunnable
{
public:
    ReleaseJob(Platform::DataPacketTable book, QHash<int, std::vector<QCollatorSortKey>> keys)
        : m_book(std::move(book)), m_keys(std::move(keys))
    {
        // Counted when the job is made, not when it runs: a fill that starts before the pool has
        // picked up the job still sees it and waits.
        QMutexLocker locker(&releases().lock);
        ++releases().pending;
    }
    ~ReleaseJob() override
    {
        // Does nothing after run(), but frees the data if the job is destroyed without having run.
        // It must come before the count drops, since members would otherwise be freed after the
        // waiting fill has been woken.
        release();
        ReleaseCount &r = releases();
        QMutexLocker locker(&r.lock);
        --r.pending;
        r.done.wakeAll();
    }
    void run() override { release(); }

private:
    void release()
    {
        m_book = Platform::DataPacketTable();
        m_keys.clear();
    }

    Platform::DataPacketTable m_book;
    QHash<int, std::vector<QCollatorSortKey>> m_keys;
};

} // namespace

TContactListModel::TContactListModel(TContactLayout layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(layout), m_headers(ContactLayoutColumns(layout))
{
}

int TContactListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TContactListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QString TContactListModel::caption(const Entry &e) const
{
    switch (m_layout) {
    case TContactLayout::PageList: {
        if (e.isList)
            return cell(e, m_fields.fn);
        const QString saveas = cell(e, m_fields.saveas);
        // On the page a contact without SAVEAS is captioned with its FN.
        return saveas.isEmpty() ? cell(e, m_fields.fn) : saveas;
    }
    case TContactLayout::Picker:
        return cell(e, m_fields.fn);
    case TContactLayout::Panel:
    case TContactLayout::MemberChooser:
        // There is no fallback here: a contact with an empty SAVEAS has an empty caption.
        return cell(e, e.isList ? m_fields.fn : m_fields.saveas);
    }
    return {};
}

QString TContactListModel::column(const Entry &e, int c) const
{
    switch (m_layout) {
    case TContactLayout::PageList:
        // A distribution list fills just two columns after the caption: FN under "Anzeige" and
        // EMAIL1 under "Adresse".
        if (e.isList)
            return c == 0 ? cell(e, m_fields.fn) : c == 2 ? cell(e, m_fields.email[0]) : QString();
        switch (c) {
        case 0:
            return cell(e, m_fields.fn);
        case 1:
            return cell(e, m_fields.n);
        case 2: {
            QString addresses = cell(e, m_fields.email[0]);
            for (int slot = 1; slot < 3; ++slot) {
                const QString more = cell(e, m_fields.email[slot]);
                // Empty slots add no comma: with EMAIL1 and EMAIL3 filled, the cell holds those
                // two with one comma between them.
                if (!more.isEmpty())
                    addresses += QLatin1Char(',') + more;
            }
            return addresses;
        }
        case 3:
            return cell(e, m_fields.homevoice);
        case 4:
            return cell(e, m_fields.workvoice);
        case 5:
            return cell(e, m_fields.homeurl);
        case 6:
            return cell(e, m_fields.workurl);
        }
        return {};
    case TContactLayout::Picker:
        switch (c) {
        case 0:
            return e.isList ? QString() : cell(e, m_fields.n);
        case 1:
            // The address of the entry's own slot, which is what tells several rows of one contact
            // apart.
            return address(e);
        case 2:
            return e.isList ? QString() : cell(e, m_fields.homeurl);
        case 3:
            return QString::number(e.id);
        }
        return {};
    case TContactLayout::Panel:
    case TContactLayout::MemberChooser:
        return c == 0 ? address(e) : QString();
    }
    return {};
}

TContactRow TContactListModel::row(int r) const
{
    // The row is not checked; callers must pass 0 to rowCount() - 1.
    const Entry &e = m_rows[r];
    TContactRow row;
    row.id = e.id;
    row.isList = e.isList;
    row.group = cell(e, m_fields.group);
    row.caption = caption(e);
    // The caption has its own field, so the page's 8 headers give 7 columns.
    const int columns = int(m_headers.size()) - 1;
    row.columns.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row.columns.append(column(e, c));
    row.address = address(e);
    row.name = cell(e, m_fields.fn);
    row.phone = cell(e, m_fields.homevoice);
    row.mobile = cell(e, m_fields.homecell);
    row.picture = cell(e, m_fields.imagelink);
    row.seq = e.seq;
    return row;
}

QList<TContactRow> TContactListModel::rows() const
{
    QList<TContactRow> out;
    out.reserve(m_rows.size());
    for (int r = 0; r < int(m_rows.size()); ++r)
        out.append(row(r));
    return out;
}

QVariant TContactListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Entry &e = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        // View column 0 is the caption, and column() counts from the one after it, hence the shift
        // by one.
        return index.column() == 0 ? caption(e) : column(e, index.column() - 1);
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QIcon &icon = e.isList ? m_listIcon : m_contactIcon;
            if (!icon.isNull())
                return icon;
        }
        return {};
    case IdRole:
        return e.id;
    case IsListRole:
        return e.isList;
    case AddressRole:
        return address(e);
    case NameRole:
        return cell(e, m_fields.fn);
    case PhoneRole:
        return cell(e, m_fields.homevoice);
    case MobileRole:
        return cell(e, m_fields.homecell);
    case PictureRole:
        return cell(e, m_fields.imagelink);
    case GroupRole:
        return cell(e, m_fields.group);
    default:
        return {};
    }
}

QVariant TContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ShownText(m_headers.value(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TContactListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

QString TContactListModel::idMimeType()
{
    return QStringLiteral("application/x-tolvar-contact-ids");
}

QStringList TContactListModel::mimeTypes() const
{
    return {idMimeType()};
}

QMimeData *TContactListModel::mimeData(const QModelIndexList &indexes) const
{
    QList<qint32> ids;
    // A selected row arrives as one index per column; taking column 0 alone yields its ID once. A
    // contact dragged with two of its address rows still appears twice.
    for (const QModelIndex &i : indexes)
        if (i.column() == 0 && i.row() < int(m_rows.size()))
            ids.append(m_rows[size_t(i.row())].id);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // idsFromMime reads the same QList<qint32>; the element type must change in both places or in
    // neither.
    out << ids;
    auto *mime = new QMimeData;
    mime->setData(idMimeType(), bytes);
    return mime;
}

QList<qint32> TContactListModel::idsFromMime(const QMimeData *mime)
{
    QList<qint32> ids;
    if (!mime || !mime->hasFormat(idMimeType()))
        return ids;
    QDataStream in(mime->data(idMimeType()));
    in >> ids;
    return ids;
}

void TContactListModel::setIcons(const QIcon &contact, const QIcon &list)
{
    m_contactIcon = contact;
    m_listIcon = list;
}

int TContactListModel::rowOfId(qint32 id) const
{
    // Searches in the current sort order, so for a contact with several address rows the result is
    // the topmost one.
    for (size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].id == id)
            return int(r);
    return -1;
}

QString TContactListModel::sortText(const Entry &e, int column) const
{
    return column == 0 ? caption(e) : this->column(e, column - 1);
}

void TContactListModel::sortBy(const std::function<QString(const Entry &)> &text, int cacheKey, Qt::SortOrder order)
{
    // The text function is not called again for a key set that is already built, so a cacheKey
    // must stand for the same text throughout a fill.
    std::vector<QCollatorSortKey> &keys = m_keys[cacheKey];
    if (keys.size() != m_rows.size()) {
        keys.clear();
        keys.reserve(m_rows.size());
        // The rows may already be sorted by another column. Putting them back in fill order first
        // makes keys[seq] belong to the entry with that seq: rows with seq 2, 0, 1 still produce
        // keys for 0, 1, 2.
        std::vector<const Entry *> bySeq(m_rows.size());
        for (const Entry &e : m_rows)
            bySeq[size_t(e.seq)] = &e;
        const TNameOrder &names = NameOrder();
        for (const Entry *e : bySeq)
            keys.push_back(names.key(text(*e)));
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because views may create persistent indexes in response to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> beforeSeq;
    beforeSeq.reserve(size_t(before.size()));
    // Row numbers change in the sort, so each index is remembered by seq. The contact ID would not
    // do, since one contact can have several rows.
    for (const QModelIndex &i : before)
        beforeSeq.push_back(m_rows[size_t(i.row())].seq);
    // Rows with equal keys keep their present order, so the previous sort acts as tie-breaker.
    // Descending flips the comparison instead of reversing the result, which keeps this true both
    // ways.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Entry &a, const Entry &b) {
        const int c = keys[size_t(a.seq)].compare(keys[size_t(b.seq)]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    if (!before.isEmpty()) {
        // Inverts the new order: if the entry with seq 3 now stands in row 5, rowOfSeq[3] is 5 and
        // its indexes move there, column unchanged.
        std::vector<int> rowOfSeq(m_rows.size());
        for (size_t r = 0; r < m_rows.size(); ++r)
            rowOfSeq[size_t(m_rows[r].seq)] = int(r);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOfSeq[size_t(beforeSeq[size_t(i)])], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TContactListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_headers.size())
        return;
    sortBy([this, column](const Entry &e) { return sortText(e, column); }, column, order);
}

void TContactListModel::sortCards(int field, Qt::SortOrder order)
{
    // 1001 and 1002 lie beyond the column numbers (at most 7), so the phone keys cannot be
    // mistaken for a column's. The caption uses 0 because column 0 sorts by the same text.
    switch (field) {
    case 1:
        sortBy([this](const Entry &e) { return cell(e, m_fields.homevoice); }, 1001, order);
        break;
    case 2:
        sortBy([this](const Entry &e) { return cell(e, m_fields.homecell); }, 1002, order);
        break;
    default:
        sortBy([this](const Entry &e) { return caption(e); }, 0, order);
        break;
    }
}

void TContactListModel::fill(TAddrDataBase *db, const QString &group, int sortColumn, Qt::SortOrder order, bool sort)
{
    waitForReleases();
    // Everything is built in locals, so the model keeps its old rows until the reset. With no
    // database, or one that does not open, they stay empty and the model is reset to an empty
    // list.
    Platform::DataPacketTable book;
    Fields f;
    std::vector<Entry> entries;
    QStringList groups;
    const bool wasOpen = db && db->isOpen();
    if (db && db->openTable()) {
        book = db->table(); // shares the loaded rows; the table's close then frees nothing
        if (!wasOpen)
            db->closeTable();
        const Platform::DataPacketTable &t = book;
        f.id = t.fieldIndex(QStringLiteral("ID"));
        f.group = t.fieldIndex(QStringLiteral("GROUP"));
        f.dlist = t.fieldIndex(QStringLiteral("DLIST"));
        f.saveas = t.fieldIndex(QStringLiteral("SAVEAS"));
        f.fn = t.fieldIndex(QStringLiteral("FN"));
        f.n = t.fieldIndex(QStringLiteral("N"));
        f.email[0] = t.fieldIndex(QStringLiteral("EMAIL1"));
        f.email[1] = t.fieldIndex(QStringLiteral("EMAIL2"));
        f.email[2] = t.fieldIndex(QStringLiteral("EMAIL3"));
        f.homevoice = t.fieldIndex(QStringLiteral("HOMEVOICE"));
        f.workvoice = t.fieldIndex(QStringLiteral("WORKVOICE"));
        f.homeurl = t.fieldIndex(QStringLiteral("HOMEURL"));
        f.workurl = t.fieldIndex(QStringLiteral("WORKURL"));
        f.homecell = t.fieldIndex(QStringLiteral("HOMECELL"));
        f.imagelink = t.fieldIndex(QStringLiteral("IMAGELINK"));

        GroupScan scan(group);
        entries.reserve(size_t(t.rowCount()));
        for (int r = 0; r < t.rowCount(); ++r) {
            // Must stay the first test for each row, as it also collects the groups for m_groups.
            if (!scan.shown(t.text(r, f.group)))
                continue;
            Entry e;
            e.tableRow = r;
            e.id = qint32(t.value(r, f.id).toLongLong());
            e.isList = t.value(r, f.dlist).toInt() == 1;
            const auto add = [&](int slot) {
                e.addressSlot = qint8(slot);
                // seq is the entry's position at insertion; sortBy uses it as an index, so the
                // values must run from 0 without gaps.
                e.seq = int(entries.size());
                entries.push_back(e);
            };
            if (m_layout == TContactLayout::PageList) {
                add(0);
                continue;
            }
            if (e.isList && m_layout == TContactLayout::MemberChooser)
                continue;
            // Slot 0 is added even if EMAIL1 is empty, so a contact without an address still has a
            // row. With EMAIL1 and EMAIL3 filled, it gets rows for slots 0 and 2.
            add(0);
            // In the picker a distribution list stays at its single row.
            if (!e.isList || m_layout != TContactLayout::Picker)
                for (int slot = 1; slot < 3; ++slot)
                    if (!t.text(r, f.email[slot]).isEmpty())
                        add(slot);
        }
        groups = scan.groups();
    }
    beginResetModel();
    // Table, field indices and entries belong together and are exchanged inside the reset, so no
    // view reads new entries against the old table. The local then holds the old table for the
    // release job.
    std::swap(m_book, book);
    m_fields = f;
    m_rows = std::move(entries);
    QHash<int, std::vector<QCollatorSortKey>> oldKeys;
    // Old keys are indexed by the old seq values; kept, they would pass sortBy's size check
    // whenever the new fill had the same number of rows.
    std::swap(m_keys, oldKeys);
    m_group = IsAllGroups(group) ? QString() : group;
    m_groups = groups;
    endResetModel();
    // A column past the end becomes the last one: 9 in the picker's 5 columns sorts by 4. The sort
    // follows the reset because it sends layout signals of its own.
    if (sort && sortColumn >= 0)
        this->sort(qMin(sortColumn, int(m_headers.size()) - 1), order);
    // Sent after the sort, so receivers find the rows in their final order.
    emit filled();
    // Once the new rows are in place: the frees take the allocator's lock, which the sort needs too.
    if (book.rowCount() > 0 || !oldKeys.isEmpty())
        QThreadPool::globalInstance()->start(new ReleaseJob(std::move(book), std::move(oldKeys)));
}

void TContactListModel::requestFill(const QString &group, int sortColumn, Qt::SortOrder order)
{
    // Two requests made before the event loop runs get, say, 1 and 2; the first call then finds
    // m_pending at 2 and returns, and the second fills.
    const quint64 generation = ++m_pending;
    // Queued with the model as context: a model freed meanwhile drops the call.
    QMetaObject::invokeMethod(
        this,
        [this, generation, group, sortColumn, order] {
            if (generation != m_pending)
                return; // a newer request replaced this one
            // Override cursors need a GUI application, so under a plain QCoreApplication they are
            // skipped.
            const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
            if (cursor)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // Set before the fill, so receivers of filled() already see the new generation() and
            // no pending fill.
            m_done = generation;
            fill(AddrDataBase, group, sortColumn, order, sortColumn >= 0);
            if (cursor)
                QGuiApplication::restoreOverrideCursor();
        },
        Qt::QueuedConnection);
}
