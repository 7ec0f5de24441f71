#include "contacts/ContactFill.h"

#include "core/Translation.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <numeric>

QString AllGroupsText()
{
    return ResText(QStringLiteral("(Alle)"));
}

bool IsAllGroups(const QString &group)
{
    return group.isEmpty() || group == AllGroupsText();
}

TNameOrder::TNameOrder() : m_collator(QLocale(QLocale::German, QLocale::Germany))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(false);
}

QString TNameOrder::groupKey(const QString &name)
{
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
            seen.insert(TNameOrder::groupKey(name));
            out.append(name);
        }
    const TNameOrder &order = NameOrder();
    std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
    return out;
}

namespace {

// Column indices of the fields a fill reads, found once per fill.
struct FillColumns {
    int id, group, dlist, saveas, fn, n, email1, email2, email3, homevoice, workvoice, homeurl, workurl, homecell,
        imagelink;
    explicit FillColumns(const Platform::DataPacketTable &t)
        : id(t.fieldIndex(QStringLiteral("ID"))), group(t.fieldIndex(QStringLiteral("GROUP"))),
          dlist(t.fieldIndex(QStringLiteral("DLIST"))), saveas(t.fieldIndex(QStringLiteral("SAVEAS"))),
          fn(t.fieldIndex(QStringLiteral("FN"))), n(t.fieldIndex(QStringLiteral("N"))),
          email1(t.fieldIndex(QStringLiteral("EMAIL1"))), email2(t.fieldIndex(QStringLiteral("EMAIL2"))),
          email3(t.fieldIndex(QStringLiteral("EMAIL3"))), homevoice(t.fieldIndex(QStringLiteral("HOMEVOICE"))),
          workvoice(t.fieldIndex(QStringLiteral("WORKVOICE"))), homeurl(t.fieldIndex(QStringLiteral("HOMEURL"))),
          workurl(t.fieldIndex(QStringLiteral("WORKURL"))), homecell(t.fieldIndex(QStringLiteral("HOMECELL"))),
          imagelink(t.fieldIndex(QStringLiteral("IMAGELINK")))
    {
    }
};

QString cell(const Platform::DataPacketTable &t, int row, int field)
{
    return t.text(row, field);
}

} // namespace

QStringList ContactLayoutColumns(TContactLayout layout)
{
    switch (layout) {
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

TContactFill ReadContactRows(TAddrDataBase *db, const QString &group, TContactLayout layout)
{
    TContactFill fill;
    if (!db)
        return fill;
    const bool wasOpen = db->isOpen();
    if (!db->openTable())
        return fill;
    fill.opened = true;
    const Platform::DataPacketTable &t = db->table();
    const FillColumns c(t);
    const bool all = IsAllGroups(group);
    const QString wanted = TNameOrder::groupKey(group);
    QHash<QString, QString> groups; // key -> first spelling
    QSet<QString> spellings;        // group texts seen, as written
    QStringList groupOrder;
    fill.rows.reserve(t.rowCount());
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString rowGroup = cell(t, r, c.group);
        if (!rowGroup.isEmpty() && !spellings.contains(rowGroup)) {
            spellings.insert(rowGroup);
            const QString key = TNameOrder::groupKey(rowGroup);
            if (!groups.contains(key)) {
                groups.insert(key, rowGroup);
                groupOrder.append(rowGroup);
            }
        }
        if (!all && TNameOrder::groupKey(rowGroup) != wanted)
            continue;
        TContactRow row;
        row.id = qint32(t.value(r, c.id).toLongLong());
        row.isList = t.value(r, c.dlist).toInt() == 1;
        row.group = rowGroup;
        row.name = cell(t, r, c.fn);
        const QString saveas = cell(t, r, c.saveas);
        const QString email1 = cell(t, r, c.email1);
        const QString email2 = cell(t, r, c.email2);
        const QString email3 = cell(t, r, c.email3);
        row.phone = cell(t, r, c.homevoice);
        row.mobile = cell(t, r, c.homecell);
        row.picture = cell(t, r, c.imagelink);
        switch (layout) {
        case TContactLayout::PageList: {
            row.address = email1;
            if (row.isList) {
                row.caption = row.name;
                row.columns = {row.name, QString(), email1, QString(), QString(), QString(), QString()};
            } else {
                row.caption = saveas.isEmpty() ? row.name : saveas;
                QString addresses = email1;
                if (!email2.isEmpty())
                    addresses += QLatin1Char(',') + email2;
                if (!email3.isEmpty())
                    addresses += QLatin1Char(',') + email3;
                row.columns = {row.name,
                               cell(t, r, c.n),
                               addresses,
                               row.phone,
                               cell(t, r, c.workvoice),
                               cell(t, r, c.homeurl),
                               cell(t, r, c.workurl)};
            }
            row.seq = int(fill.rows.size());
            fill.rows.append(row);
            break;
        }
        case TContactLayout::Picker:
        case TContactLayout::Panel:
        case TContactLayout::MemberChooser: {
            if (row.isList && layout == TContactLayout::MemberChooser)
                break;
            QStringList addresses{email1};
            if (!row.isList || layout != TContactLayout::Picker) {
                if (!email2.isEmpty())
                    addresses << email2;
                if (!email3.isEmpty())
                    addresses << email3;
            }
            const QString n = cell(t, r, c.n);
            const QString url = cell(t, r, c.homeurl);
            for (const QString &address : addresses) {
                TContactRow one = row;
                one.address = address;
                if (layout == TContactLayout::Picker) {
                    one.caption = row.name;
                    one.columns = row.isList ? QStringList{QString(), address, QString(), QString::number(row.id)}
                                             : QStringList{n, address, url, QString::number(row.id)};
                } else {
                    one.caption = row.isList ? row.name : saveas;
                    one.columns = {address};
                }
                one.seq = int(fill.rows.size());
                fill.rows.append(one);
            }
            break;
        }
        }
    }
    if (!wasOpen)
        db->closeTable();
    fill.groups = DistinctSortedNames(groupOrder);
    return fill;
}

// ---------------------------------------------------------------------------------------------------

TContactListModel::TContactListModel(TContactLayout layout, QObject *parent)
    : QAbstractTableModel(parent), m_layout(layout), m_headers(ContactLayoutColumns(layout))
{
}

int TContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TContactListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant TContactListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TContactRow &r = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == 0 ? r.caption : r.columns.value(index.column() - 1);
    case Qt::DecorationRole:
        if (index.column() == 0) {
            const QIcon &icon = r.isList ? m_listIcon : m_contactIcon;
            if (!icon.isNull())
                return icon;
        }
        return {};
    case IdRole:
        return r.id;
    case IsListRole:
        return r.isList;
    case AddressRole:
        return r.address;
    case NameRole:
        return r.name;
    case PhoneRole:
        return r.phone;
    case MobileRole:
        return r.mobile;
    case PictureRole:
        return r.picture;
    case GroupRole:
        return r.group;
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
    for (const QModelIndex &i : indexes)
        if (i.column() == 0 && i.row() < m_rows.size())
            ids.append(m_rows[i.row()].id);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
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
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].id == id)
            return r;
    return -1;
}

QString TContactListModel::sortText(const TContactRow &row, int column) const
{
    return column == 0 ? row.caption : row.columns.value(column - 1);
}

void TContactListModel::sortBy(const std::function<QString(const TContactRow &)> &text, int cacheKey,
                               Qt::SortOrder order)
{
    std::vector<QCollatorSortKey> &keys = m_keys[cacheKey];
    if (keys.size() != size_t(m_rows.size())) {
        keys.clear();
        keys.reserve(m_rows.size());
        std::vector<const TContactRow *> bySeq(m_rows.size());
        for (const TContactRow &r : m_rows)
            bySeq[r.seq] = &r;
        const TNameOrder &names = NameOrder();
        for (const TContactRow *r : bySeq)
            keys.push_back(names.key(text(*r)));
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<qint32> beforeSeq;
    for (const QModelIndex &i : before)
        beforeSeq.push_back(m_rows[i.row()].seq);
    // Positions are sorted, then the rows moved once: moving whole rows inside the sort costs more
    // than the comparisons.
    std::vector<int> at(m_rows.size());
    std::iota(at.begin(), at.end(), 0);
    std::stable_sort(at.begin(), at.end(), [&](int a, int b) {
        const int c = keys[m_rows[a].seq].compare(keys[m_rows[b].seq]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<TContactRow> sorted;
    sorted.reserve(m_rows.size());
    for (int r : at)
        sorted.append(std::move(m_rows[r]));
    m_rows = std::move(sorted);
    std::vector<int> rowOfSeq(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r)
        rowOfSeq[m_rows[r].seq] = r;
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOfSeq[beforeSeq[i]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TContactListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_headers.size())
        return;
    sortBy([this, column](const TContactRow &r) { return sortText(r, column); }, column, order);
}

void TContactListModel::sortCards(int field, Qt::SortOrder order)
{
    switch (field) {
    case 1:
        sortBy([](const TContactRow &r) { return r.phone; }, 1001, order);
        break;
    case 2:
        sortBy([](const TContactRow &r) { return r.mobile; }, 1002, order);
        break;
    default:
        sortBy([](const TContactRow &r) { return r.caption; }, 0, order);
        break;
    }
}

void TContactListModel::fill(TAddrDataBase *db, const QString &group, int sortColumn, Qt::SortOrder order, bool sort)
{
    TContactFill f = ReadContactRows(db, group, m_layout);
    beginResetModel();
    m_rows = std::move(f.rows);
    m_keys.clear();
    m_group = IsAllGroups(group) ? QString() : group;
    m_groups = f.groups;
    endResetModel();
    if (sort && sortColumn >= 0)
        this->sort(qMin(sortColumn, int(m_headers.size()) - 1), order);
    emit filled();
}

void TContactListModel::requestFill(const QString &group, int sortColumn, Qt::SortOrder order)
{
    const quint64 generation = ++m_pending;
    // Queued with the model as context: a model freed meanwhile drops the call.
    QMetaObject::invokeMethod(
        this,
        [this, generation, group, sortColumn, order] {
            if (generation != m_pending)
                return; // a newer request replaced this one
            const bool cursor = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
            if (cursor)
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_done = generation;
            fill(AddrDataBase, group, sortColumn, order, sortColumn >= 0);
            if (cursor)
                QGuiApplication::restoreOverrideCursor();
        },
        Qt::QueuedConnection);
}
