#pragma once
// Groups of a message list as list views show them: a header row per non-empty group with the rows of
// that group below it. The grouping is a proxy over any flat list model, so the checks, texts and
// sort order stay in the source model; the caller says which group each source row belongs to.
#include <QAbstractProxyModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QTreeView;

// Date groups: the identifiers are the indexes into DateGroupNames().
enum TDateGroup {
    dgOlder = 0,
    dgThisYear,
    dgTwelveWeeks,
    dgFourWeeks,
    dgLastWeek,
    dgThreeDays,
    dgYesterday,
    dgToday,
    dgCount
};

// "Aelter", "dieses Jahr", … "Heute", in identifier order.
const QStringList &DateGroupNames();
// Today as whole days since 30 Dec 1899 (local time), the day count the index dates use.
double TodayInDays();
// Whole days from the entry's day to today; a date of 0 (none readable) or an unusable value counts
// as today's day count, so such entries end up in the oldest group.
qint64 DateAgeInDays(double entryDate, double today);
// The group of an age in days; a negative age (a date in the future) counts as old.
TDateGroup DateGroupOfAge(qint64 ageDays);

// A flat list model seen in group view: the top rows are the non-empty groups (their names, bold, not
// selectable), each with the source rows of its group below it in source order. With group view off,
// or before groups are set, the rows pass through flat.
class TGroupedListModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    struct Group
    {
        int id;
        QString name;
    };
    // The group identifier of a source row; an identifier not among the groups counts as the first
    // group given.
    using GroupOf = std::function<int(int sourceRow)>;
    enum Roles { GroupHeaderRole = Qt::UserRole + 0x4700 }; // true on a group header

    explicit TGroupedListModel(QObject *parent = nullptr);
    ~TGroupedListModel() override;

    // Groups in the order they are created: with invertedOrder the last one is shown first, else
    // they show in the order given. Switches group view on.
    void setGroups(std::vector<Group> groups, bool invertedOrder, GroupOf groupOf);
    // Names whose index is the identifier.
    void setGroups(const QStringList &names, bool invertedOrder, GroupOf groupOf);
    void removeAllGroups();
    void setGroupView(bool on);
    bool groupView() const { return m_groupView; }
    // Group view is on and groups are set.
    bool isGrouped() const;

    bool isGroupHeader(const QModelIndex &index) const;
    // The source's rows changed what they show but not their texts: rows that changed their group
    // are regrouped; the views only need to repaint.
    void sourceRowsRestyled();
    // The identifier of the group shown at a top row (group view only), else -1.
    int groupIdAt(int topRow) const;

    void setSourceModel(QAbstractItemModel *source) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &idx) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // The source resets its rows while groups are shown: the proxy then changes its layout instead of
    // resetting. Whatever holds many of the old rows (a large selection) lets them go here, before
    // they are carried through the change one by one.
    virtual void rowsAboutToBeReplaced() {}

private:
    struct Shown
    {
        int id;
        int nameIndex;
        std::vector<int> rows; // source rows in source order
    };
    void rebuild();
    void regroup(); // full reset
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    int groupIndexOfId(int id) const;

    std::vector<QMetaObject::Connection> m_connections;
    bool m_groupView = false;
    bool m_inverted = false;
    std::vector<Group> m_groups;
    GroupOf m_groupOf;
    std::vector<Shown> m_shown;      // non-empty groups in display order
    std::vector<int> m_rowGroup;     // source row -> index into m_shown
    std::vector<int> m_rowPlace;     // source row -> row under its header
    std::vector<int> m_rowId;        // source row -> group identifier (to see a row change group)
    // Kept across a source layout change: the proxy's persistent indexes and what they stood for.
    QModelIndexList m_layoutProxy;
    std::vector<QPersistentModelIndex> m_layoutSource;
    std::vector<int> m_layoutHeaderId;
    bool m_sourceResetAsLayout = false;
};

// Groups the list by the age of each row's date (days since 30 Dec 1899 as the folder index keeps
// them, 0 = none): "Heute", "Gestern", … "Aelter". invertedOrder shows the newest group first.
void GroupListViewByDate(TGroupedListModel &list, bool invertedOrder, std::function<double(int sourceRow)> dateOf,
                         double today = TodayInDays());

// Shows a grouped model in a tree view the way list views show groups: the headers span the row and
// the groups stay open (also after the model regroups).
void ShowGroupedList(QTreeView *view, TGroupedListModel *model);
