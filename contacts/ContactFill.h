#pragma once
// Filling the lists that show the book: the contacts page (list and cards share one model), the
// recipient picker, the editor's contact panel and the member chooser. A model's fill keeps the table's
// rows as loaded (shared, not copied) with one small entry per shown row, and reads the cells of a row
// only when it is shown or sorted; sorting uses German collation keys made once per fill and column.
// What the last fill held is freed on a pool thread, so a refill does not wait for 460,000 cells. Fills asked for through TContactListModel::requestFill run later on the main
// thread, in the order they were asked for; a newer request for the same model replaces one that has
// not run yet, and a model that goes away drops its pending fill.
#include "contacts/AddrDataBase.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QHash>
#include <QIcon>

#include <functional>
#include <vector>

// "(Alle)": the entry for every contact in group trees, lists and combos.
QString AllGroupsText();
// An empty group and "(Alle)" both mean all contacts.
bool IsAllGroups(const QString &group);

// The one rule for names and groups: German collation with case ignored, so "Müller" and "MÜLLER"
// sort and match alike. groupKey is the hash key of that rule for look-ups.
class TNameOrder
{
public:
    TNameOrder();
    int compare(const QString &a, const QString &b) const { return m_collator.compare(a, b); }
    bool same(const QString &a, const QString &b) const { return groupKey(a) == groupKey(b); }
    QCollatorSortKey key(const QString &text) const { return m_collator.sortKey(text); }
    static QString groupKey(const QString &name);

private:
    QCollator m_collator;
};
const TNameOrder &NameOrder();

// Sorts names by the rule and drops the later spellings of a name met twice (first spelling kept).
QStringList DistinctSortedNames(const QStringList &names);

enum class TContactLayout {
    PageList,      // one row a contact: "Sortierung", "Anzeige", "Name", "Adresse", phones, homepages
    Picker,        // a row per address: "Anzeige", "Name", "Adresse", "URL", "RecordNr"
    Panel,         // a row per address: sort text and address (the editor's contact panel)
    MemberChooser, // as Panel without distribution lists
};

// What a list row shows, and the contact behind it.
struct TContactRow
{
    qint32 id = 0;
    bool isList = false;
    QString group;
    QString caption;
    QStringList columns; // after the caption, in the layout's column order
    QString address;     // the row's address (picker layouts) or EMAIL1 (page)
    QString name;        // FN
    QString phone, mobile, picture; // the card's items: HOMEVOICE, HOMECELL, IMAGELINK
    int seq = 0;                    // place in the fill (index of its collation keys)
};

// Every non-empty group of the book, sorted, one spelling each; the table is left closed as it was found
// closed.
QStringList ReadContactGroups(TAddrDataBase *db);
// Column captions of a layout, the caption column first.
QStringList ContactLayoutColumns(TContactLayout layout);

class TContactListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        IsListRole,
        AddressRole,
        NameRole,
        PhoneRole,
        MobileRole,
        PictureRole,
        GroupRole,
    };

    explicit TContactListModel(TContactLayout layout, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // Sorts by a column (0 the caption); collation keys of a column are made once per fill.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Cards sort by caption (0), phone (1) or mobile (2).
    void sortCards(int field, Qt::SortOrder order);

    void setIcons(const QIcon &contact, const QIcon &list);
    TContactLayout layout() const { return m_layout; }
    // A shown row, made from the book's cells when asked for; the *At functions read one item of it
    // without making the rest.
    TContactRow row(int r) const;
    QList<TContactRow> rows() const;
    qint32 idAt(int r) const { return m_rows[size_t(r)].id; }
    bool isListAt(int r) const { return m_rows[size_t(r)].isList; }
    QString captionAt(int r) const { return caption(m_rows[size_t(r)]); }
    // Every group of the book at the last fill, whatever group that fill showed.
    QStringList groups() const { return m_groups; }
    QString group() const { return m_group; }
    int rowOfId(qint32 id) const;

    // Fills now from the book (the caller is on the main thread).
    void fill(TAddrDataBase *db, const QString &group, int sortColumn, Qt::SortOrder order, bool sort);
    // Asks for a fill that runs after the caller returned; see the file comment. sortColumn < 0: no sort.
    void requestFill(const QString &group, int sortColumn = -1, Qt::SortOrder order = Qt::AscendingOrder);
    bool fillPending() const { return m_pending != m_done; }
    quint64 generation() const { return m_done; }

    // The MIME type that carries the IDs of dragged rows.
    static QString idMimeType();
    static QList<qint32> idsFromMime(const QMimeData *mime);

signals:
    // A fill ended (the rows and groups are the new ones).
    void filled();

private:
    // Where a shown row's cells are: its table row and which address it shows (0-2: EMAIL1-3).
    struct Entry
    {
        int tableRow = 0;
        qint32 id = 0;
        int seq = 0; // place in the fill (index of its collation keys)
        qint8 addressSlot = 0;
        bool isList = false;
    };
    // Field indices of the cells a row shows, found once per fill; -1 where the book lacks one.
    struct Fields
    {
        int id = -1, group = -1, dlist = -1, saveas = -1, fn = -1, n = -1, email[3]{-1, -1, -1}, homevoice = -1,
            workvoice = -1, homeurl = -1, workurl = -1, homecell = -1, imagelink = -1;
    };

    QString cell(const Entry &e, int field) const { return m_book.text(e.tableRow, field); }
    QString caption(const Entry &e) const;
    QString address(const Entry &e) const { return cell(e, m_fields.email[e.addressSlot]); }
    // The text of a column after the caption (0 the first of them); empty past the layout's columns.
    QString column(const Entry &e, int c) const;
    QString sortText(const Entry &e, int column) const;
    void sortBy(const std::function<QString(const Entry &)> &text, int cacheKey, Qt::SortOrder order);

    TContactLayout m_layout;
    QStringList m_headers;
    Platform::DataPacketTable m_book; // the rows of the last fill, shared with the table that loaded them
    Fields m_fields;
    std::vector<Entry> m_rows;
    QStringList m_groups;
    QString m_group;
    QIcon m_contactIcon, m_listIcon;
    QHash<int, std::vector<QCollatorSortKey>> m_keys; // per column, indexed by Entry::seq
    quint64 m_pending = 0, m_done = 0;
};
