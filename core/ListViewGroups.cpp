/*
 * Turns a flat list model into a two-level tree, with a header for each non-empty group, and sorts
 * rows into date groups by age. The caller supplies the groups and a callback; rebuild() asks the
 * callback about each source row and fills the tables that index(), parent() and the two mapping
 * methods read. The tables must match the source before views ask again, so they change only
 * inside a reset or a layout change. ShowGroupedList attaches a tree view and keeps its headers
 * open and spanned after such changes.
 */
#include "core/ListViewGroups.h"

#include "core/Translation.h"

#include <QDate>
#include <QFont>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QDate kDayZero(1899, 12, 30);
// Anything farther from today than this is no usable date (the index is read from files).
constexpr double kMaxDays = 10'000'000.0;
constexpr char kGroupedViewHooked[] = "tolvarGroupedViewHooked";
} // namespace

// The order must stay that of TDateGroup: a name's position serves as its group identifier, so a
// swapped pair would put rows under the wrong header.
const QStringList &DateGroupNames()
{
    static const QStringList names{
        QStringLiteral("Aelter"),           QStringLiteral("dieses Jahr"),      QStringLiteral("letzten 12 Wochen"),
        QStringLiteral("letzten 4 Wochen"), QStringLiteral("letzte Woche"),     QStringLiteral("letzten 3 Tage"),
        QStringLiteral("Gestern"),          QStringLiteral("Heute"),
    };
    return names;
}

double TodayInDays()
{
    return double(kDayZero.daysTo(QDate::currentDate()));
}

// The entry's fraction is cut off so that the time of day plays no part: with today 45000, an
// entry of 44999.9 becomes 44999 and is 1 day old, not 0.
qint64 DateAgeInDays(double entryDate, double today)
{
    // NaN and infinity must go before llround, which has no defined result for them. An entry set
    // to 0 with today at 45000 gives an age of 45000, far beyond the last limit of DateGroupOfAge.
    if (!std::isfinite(entryDate) || std::fabs(entryDate) > kMaxDays)
        entryDate = 0;
    if (!std::isfinite(today) || std::fabs(today) > kMaxDays)
        today = 0;
    return std::llround(today - std::trunc(entryDate));
}

// The first limit that fits wins, so the tests must run from the youngest up: an age of 8 fails
// the test for 7 and lands in dgFourWeeks, while 366 fits none and falls through to dgOlder.
TDateGroup DateGroupOfAge(qint64 ageDays)
{
    if (ageDays < 0)
        return dgOlder;
    if (ageDays == 0)
        return dgToday;
    if (ageDays == 1)
        return dgYesterday;
    if (ageDays <= 3)
        return dgThreeDays;
    if (ageDays <= 7)
        return dgLastWeek;
    if (ageDays <= 28)
        return dgFourWeeks;
    if (ageDays <= 94)
        return dgTwelveWeeks;
    if (ageDays <= 365)
        return dgThisYear;
    return dgOlder;
}

// ---------------------------------------------------------------------------------------------------

// Index layout: a group header has internal id 0; a row under a header carries its group's display
// index + 1. In flat mode every index has internal id 0 and maps to the source row of the same number.

TGroupedListModel::TGroupedListModel(QObject *parent) : QAbstractProxyModel(parent) {}

TGroupedListModel::~TGroupedListModel() = default;

// The callback is part of the test because rebuild() calls it without a further check, and calling
// an empty std::function throws.
bool TGroupedListModel::isGrouped() const
{
    return m_groupView && !m_groups.empty() && m_groupOf;
}

// The callback is kept and called again on later changes, so whatever it refers to must live as
// long as the groups are set.
void TGroupedListModel::setGroups(std::vector<Group> groups, bool invertedOrder, GroupOf groupOf)
{
    beginResetModel();
    m_groups = std::move(groups);
    m_inverted = invertedOrder;
    m_groupOf = std::move(groupOf);
    // Has to be on before rebuild(), which leaves the tables empty while isGrouped() is false.
    m_groupView = true;
    rebuild();
    endResetModel();
}

void TGroupedListModel::setGroups(const QStringList &names, bool invertedOrder, GroupOf groupOf)
{
    std::vector<Group> groups;
    groups.reserve(size_t(names.size()));
    for (int i = 0; i < names.size(); ++i)
        groups.push_back({i, names[i]});
    setGroups(std::move(groups), invertedOrder, std::move(groupOf));
}

void TGroupedListModel::removeAllGroups()
{
    beginResetModel();
    m_groups.clear();
    m_groupOf = nullptr;
    rebuild();
    endResetModel();
}

// Groups and callback survive switching off, so switching on again sorts the rows anew without
// another setGroups(). An unchanged flag returns early, since a reset costs the views their
// selection and open rows.
void TGroupedListModel::setGroupView(bool on)
{
    if (on == m_groupView)
        return;
    beginResetModel();
    m_groupView = on;
    rebuild();
    endResetModel();
}

// Internal id 0 alone does not decide, as flat rows have it too.
bool TGroupedListModel::isGroupHeader(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && isGrouped() && index.internalId() == 0;
}

int TGroupedListModel::groupIdAt(int topRow) const
{
    if (!isGrouped() || topRow < 0 || size_t(topRow) >= m_shown.size())
        return -1;
    return m_shown[size_t(topRow)].id;
}

int TGroupedListModel::groupIndexOfId(int id) const
{
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].id == id)
            return int(i);
    return -1;
}

// Builds both directions of the mapping: m_shown from proxy to source, m_rowGroup and m_rowPlace
// back. It emits nothing, so callers wrap it in a reset or a layout change.
void TGroupedListModel::rebuild()
{
    m_shown.clear();
    m_rowGroup.clear();
    m_rowPlace.clear();
    m_rowId.clear();
    if (!isGrouped() || !sourceModel())
        return;
    const int rows = sourceModel()->rowCount();
    // Creation order puts each group in front of the ones before it; without the inverted flag the
    // groups are created from the last, so they show in the order given.
    std::vector<int> order; // indexes into m_groups, display order
    for (size_t i = 0; i < m_groups.size(); ++i)
        order.push_back(int(i));
    if (m_inverted)
        std::reverse(order.begin(), order.end());
    // The inverse of order. With three groups and the inverted flag, order is 2, 1, 0, so a row of
    // group 0 goes to members[2].
    std::vector<int> displayOf(m_groups.size(), 0);
    std::vector<std::vector<int>> members(m_groups.size());
    for (size_t d = 0; d < order.size(); ++d)
        displayOf[size_t(order[d])] = int(d);

    m_rowId.resize(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        const int id = m_groupOf(row);
        // Stays 0 when no identifier matches, which gives the row to the first group; with
        // duplicate identifiers the first match wins.
        size_t g = 0;
        for (size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].id == id) {
                g = i;
                break;
            }
        // The callback's own answer is kept, even one that matches no group: later checks compare
        // against it, and the group's id instead would make such a row look changed each time.
        m_rowId[size_t(row)] = id;
        members[size_t(displayOf[g])].push_back(row);
    }
    for (size_t d = 0; d < order.size(); ++d) {
        // Leaving out empty groups moves the later ones up, so the row tables can only be filled
        // once m_shown is complete.
        if (members[d].empty())
            continue;
        m_shown.push_back({m_groups[size_t(order[d])].id, order[d], std::move(members[d])});
    }
    m_rowGroup.assign(size_t(rows), -1);
    m_rowPlace.assign(size_t(rows), -1);
    for (size_t s = 0; s < m_shown.size(); ++s) {
        const auto &r = m_shown[s].rows;
        for (size_t p = 0; p < r.size(); ++p) {
            m_rowGroup[size_t(r[p])] = int(s);
            m_rowPlace[size_t(r[p])] = int(p);
        }
    }
}

void TGroupedListModel::regroup()
{
    beginResetModel();
    rebuild();
    endResetModel();
}

// The old connections go first, or the previous source would still trigger rebuilds here. The base
// call must precede rebuild(), which reads sourceModel().
void TGroupedListModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        auto begin = [this] { beginResetModel(); };
        // Runs when the source has changed but before endResetModel(), after which views ask for
        // rows again.
        auto end = [this] {
            rebuild();
            endResetModel();
        };
        // A reset of the rows under the same groups changes the proxy's layout only: the headers stay, and
        // with them what a view knows of them (open, spanning), so the view lays its rows out once, later.
        auto beginSourceReset = [this, begin] {
            // Remembered until the source's reset ends, so that the closing signal matches the
            // opening one.
            m_sourceResetAsLayout = isGrouped();
            if (m_sourceResetAsLayout) {
                // Comes before the persistent indexes are collected, so those an override lets go
                // are not carried along.
                rowsAboutToBeReplaced();
                sourceLayoutAboutToBeChanged();
            }
            else
                begin();
        };
        auto endSourceReset = [this, end] {
            if (!m_sourceResetAsLayout) {
                end();
                return;
            }
            m_sourceResetAsLayout = false;
            sourceLayoutChanged();
        };
        // Inserts, removals and moves become full resets, because a single source row can fill or
        // empty a group and so shift the headers.
        m_connections = {
            connect(source, &QAbstractItemModel::modelAboutToBeReset, this, beginSourceReset),
            connect(source, &QAbstractItemModel::modelReset, this, endSourceReset),
            connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin),
            connect(source, &QAbstractItemModel::rowsInserted, this, end),
            connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin),
            connect(source, &QAbstractItemModel::rowsRemoved, this, end),
            connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin),
            connect(source, &QAbstractItemModel::rowsMoved, this, end),
            connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin),
            connect(source, &QAbstractItemModel::columnsInserted, this, end),
            connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin),
            connect(source, &QAbstractItemModel::columnsRemoved, this, end),
            connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, begin),
            connect(source, &QAbstractItemModel::columnsMoved, this, end),
            connect(source, &QAbstractItemModel::dataChanged, this, &TGroupedListModel::sourceDataChanged),
            connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged),
            connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
                    &TGroupedListModel::sourceLayoutAboutToBeChanged),
            connect(source, &QAbstractItemModel::layoutChanged, this, &TGroupedListModel::sourceLayoutChanged),
        };
    }
    rebuild();
    endResetModel();
}

// The internal id leads to the group: row 1 with id 2 is the second entry of m_shown[1].rows. A
// header stands for no source row and gives an invalid index.
QModelIndex TGroupedListModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    if (!isGrouped())
        return sourceModel()->index(proxyIndex.row(), proxyIndex.column());
    const quintptr id = proxyIndex.internalId();
    if (id == 0 || id > m_shown.size())
        return {};
    const auto &rows = m_shown[id - 1].rows;
    if (proxyIndex.row() < 0 || size_t(proxyIndex.row()) >= rows.size())
        return {};
    return sourceModel()->index(rows[size_t(proxyIndex.row())], proxyIndex.column());
}

// Looks the row up instead of searching: group 1 and place 1 become row 1 with internal id 2. An
// index with a parent is refused, since only a flat source is supported.
QModelIndex TGroupedListModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceModel() || !sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid())
        return {};
    if (!isGrouped())
        return createIndex(sourceIndex.row(), sourceIndex.column(), quintptr(0));
    const int row = sourceIndex.row();
    if (row < 0 || size_t(row) >= m_rowGroup.size() || m_rowGroup[size_t(row)] < 0)
        return {};
    return createIndex(m_rowPlace[size_t(row)], sourceIndex.column(), quintptr(m_rowGroup[size_t(row)] + 1));
}

// Children hang from column 0 of a header only, the usual convention in Qt models. A row carries
// its group's index + 1 because 0 marks the headers.
QModelIndex TGroupedListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return {};
    if (!parent.isValid()) {
        if (row >= rowCount())
            return {};
        return createIndex(row, column, quintptr(0));
    }
    if (!isGroupHeader(parent) || parent.column() != 0 || size_t(parent.row()) >= m_shown.size())
        return {};
    if (size_t(row) >= m_shown[size_t(parent.row())].rows.size())
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

// Internal id 2 means the header in top row 1. The parent is given in column 0, so that all cells
// of a row agree on it.
QModelIndex TGroupedListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !isGrouped() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

QModelIndex TGroupedListModel::sibling(int row, int column, const QModelIndex &idx) const
{
    return idx.isValid() ? index(row, column, parent(idx)) : QModelIndex();
}

int TGroupedListModel::rowCount(const QModelIndex &parent) const
{
    if (!sourceModel())
        return 0;
    if (!parent.isValid())
        return isGrouped() ? int(m_shown.size()) : sourceModel()->rowCount();
    if (isGroupHeader(parent) && parent.column() == 0 && size_t(parent.row()) < m_shown.size())
        return int(m_shown[size_t(parent.row())].rows.size());
    return 0;
}

int TGroupedListModel::columnCount(const QModelIndex &) const
{
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

bool TGroupedListModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TGroupedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == GroupHeaderRole)
        return isGroupHeader(index);
    if (!isGroupHeader(index))
        return QAbstractProxyModel::data(index, role);
    if (size_t(index.row()) >= m_shown.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // nameIndex points into m_groups, since the display position differs from it once groups
        // are inverted or left out. The name goes through ShownText at each request.
        if (index.column() == 0)
            return ShownText(m_groups[size_t(m_shown[size_t(index.row())].nameIndex)].name);
        return {};
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QMap<int, QVariant> TGroupedListModel::itemData(const QModelIndex &index) const
{
    if (isGroupHeader(index))
        return QAbstractItemModel::itemData(index);
    return QAbstractProxyModel::itemData(index);
}

bool TGroupedListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (isGroupHeader(index))
        return false;
    return QAbstractProxyModel::setData(index, value, role);
}

Qt::ItemFlags TGroupedListModel::flags(const QModelIndex &index) const
{
    if (isGroupHeader(index))
        return Qt::ItemIsEnabled;
    // Told to the view, it asks no row of the list for children of its own when it lays them out.
    const Qt::ItemFlags f = QAbstractProxyModel::flags(index);
    return index.isValid() ? f | Qt::ItemNeverHasChildren : f;
}

QVariant TGroupedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    // Columns are the same in both modes, so the section needs no mapping. A vertical section of
    // the grouped view is no source row and gets no header.
    if (orientation == Qt::Horizontal)
        return sourceModel()->headerData(section, orientation, role);
    if (isGrouped())
        return {};
    return sourceModel()->headerData(section, orientation, role);
}

// Looks for rows that now belong elsewhere before reporting anything. One such row is enough: the
// reset in regroup() covers the whole change, so no dataChanged follows.
void TGroupedListModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QList<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    if (!isGrouped()) {
        emit dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight), roles);
        return;
    }
    const int first = topLeft.row(), last = bottomRight.row();
    for (int row = first; row <= last; ++row) {
        if (size_t(row) >= m_rowId.size() || m_groupOf(row) != m_rowId[size_t(row)]) {
            regroup(); // a row changed its group: rare, the simple way
            return;
        }
    }
    // One signal per run of rows that sit next to each other under the same header.
    int runStart = first;
    for (int row = first; row <= last; ++row) {
        // Testing for the last row first keeps row + 1 inside the changed range. If rows 4 and 5
        // have places 2 and 3 in group 0 and row 6 has place 0 in group 1, two signals go out: 4
        // to 5, then 6.
        const bool runEnds = row == last || m_rowGroup[size_t(row + 1)] != m_rowGroup[size_t(row)] ||
                             m_rowPlace[size_t(row + 1)] != m_rowPlace[size_t(row)] + 1;
        if (!runEnds)
            continue;
        const QModelIndex from = mapFromSource(sourceModel()->index(runStart, topLeft.column()));
        const QModelIndex to = mapFromSource(sourceModel()->index(row, bottomRight.column()));
        if (from.isValid() && to.isValid())
            emit dataChanged(from, to, roles);
        runStart = row + 1;
    }
}

// Stops at the first row whose group differs, as regroup() sorts them all again; with no
// difference nothing is emitted.
void TGroupedListModel::sourceRowsRestyled()
{
    if (!isGrouped() || !sourceModel())
        return;
    const int rows = sourceModel()->rowCount();
    for (int row = 0; row < rows; ++row)
        if (size_t(row) >= m_rowId.size() || m_groupOf(row) != m_rowId[size_t(row)]) {
            regroup();
            return;
        }
}

// The signal goes out before the list is taken, because views and selections may create persistent
// indexes in answer to it, and those must be carried along too.
void TGroupedListModel::sourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    m_layoutProxy = persistentIndexList();
    m_layoutSource.clear();
    m_layoutHeaderId.clear();
    for (const QModelIndex &proxy : std::as_const(m_layoutProxy)) {
        const bool header = isGroupHeader(proxy);
        // Headers are remembered by identifier, since their top row can change as groups fill or
        // empty. Item rows are held as persistent source indexes, which the source itself keeps up
        // to date.
        m_layoutHeaderId.push_back(header ? groupIdAt(proxy.row()) : -1);
        m_layoutSource.emplace_back(header ? QModelIndex() : mapToSource(proxy));
    }
}

// The tables must be new before the saved entries are translated. After a source reset the saved
// source indexes are invalid, so item rows drop out, while headers are found again by identifier
// if their group still has rows.
void TGroupedListModel::sourceLayoutChanged()
{
    const bool wasGrouped = isGrouped();
    rebuild();
    QModelIndexList updated;
    updated.reserve(m_layoutProxy.size());
    for (qsizetype i = 0; i < m_layoutProxy.size(); ++i) {
        if (wasGrouped && m_layoutHeaderId[size_t(i)] >= 0) {
            const int shown = groupIndexOfId(m_layoutHeaderId[size_t(i)]);
            updated.push_back(shown >= 0 ? createIndex(shown, m_layoutProxy[i].column(), quintptr(0)) : QModelIndex());
        } else {
            updated.push_back(mapFromSource(m_layoutSource[size_t(i)]));
        }
    }
    // Has to precede layoutChanged(), on which views use their persistent indexes again.
    changePersistentIndexList(m_layoutProxy, updated);
    m_layoutProxy.clear();
    m_layoutSource.clear();
    m_layoutHeaderId.clear();
    emit layoutChanged();
}

// ---------------------------------------------------------------------------------------------------

void GroupListViewByDate(TGroupedListModel &list, bool invertedOrder, std::function<double(int sourceRow)> dateOf,
                         double today)
{
    // The day is fixed in the callback, so later regrouping still measures against it and a new
    // day takes a new call. The names run from oldest to newest, which is why the inverted order
    // puts dgToday on top.
    list.setGroups(DateGroupNames(), invertedOrder, [dateOf = std::move(dateOf), today](int row) {
        return int(DateGroupOfAge(DateAgeInDays(dateOf(row), today)));
    });
}

void ShowGroupedList(QTreeView *view, TGroupedListModel *model)
{
    if (!view || !model)
        return;
    if (view->model() != model)
        view->setModel(model);
    // The user cannot fold a group with these two settings, while expand() from code still works.
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    auto refresh = [view, model] {
        // The hooks stay connected when the view is given another model, so a signal from one no
        // longer shown must do nothing.
        if (view->model() != model || !model->isGrouped())
            return;
        // Only the group rows have children. Expanded before anything makes the view lay itself out, they
        // are just marked for the layout pending after a reset, which then places every row once; expandAll,
        // or an expand after that layout, placed them all again. Setting a span lays the rows out at once:
        // only a header that has none yet gets it.
        for (int row = 0; row < model->rowCount(); ++row)
            view->expand(model->index(row, 0));
        // While any row spans, the layout asks every row whether it does, making and dropping a
        // persistent index each time (a third of laying out 100,000 rows): after a reset, when no
        // header spans yet, the rows are laid out first (asking for a row's place does it), then spanned.
        bool spanned = false;
        for (int row = 0; row < model->rowCount() && !spanned; ++row)
            spanned = view->isFirstColumnSpanned(row, QModelIndex());
        if (!spanned && model->rowCount() > 0)
            view->visualRect(model->index(0, 0));
        for (int row = 0; row < model->rowCount(); ++row)
            if (!view->isFirstColumnSpanned(row, QModelIndex()))
                view->setFirstColumnSpanned(row, QModelIndex(), true);
    };
    refresh();
    // Once per view and model: the hooks outlive a later call for the same pair.
    const QString hooked = QString::number(quintptr(model), 16);
    if (view->property(kGroupedViewHooked).toString() == hooked)
        return;
    view->setProperty(kGroupedViewHooked, hooked);
    // With the view as context object the connections end when it is destroyed. They are made
    // after setModel(), so the view's own handlers run before refresh.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, refresh);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, view, refresh);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, refresh);
}
