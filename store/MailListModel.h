#pragma once
// The message list as a virtual model over a folder index: one row per shown entry, no widget and no
// parsed message per row. Texts are decoded only when a view asks for a row, and sorting works on
// compact keys (the date as a number, the size, the first bytes of a text) before full texts.
#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TMailIndex;
class THeadersData;
class TOrdnerData;
struct TMIdx;

// Which entries a folder list shows: not deleted, unread unless showAll, inside the period (-1 all,
// 0 today, n the last n days before today and today).
bool EntryIsShown(const TMIdx &entry, bool showAll, int periodDays, double today);
// Counts what a list would show; sets the folder's iCount (entries not deleted) and iRead.
int CountVisibleEntries(TMailIndex *index, TOrdnerData *node, bool showAll, int periodDays);

// The image of a message deleted on the IMAP server; such rows are drawn struck out.
inline constexpr int kImapDeletedImage = 161;
// The image of a new message (neither read, answered nor forwarded).
inline constexpr int kNewMailImage = 159;
// The image of a message flagged on the IMAP server that has no local copy yet.
inline constexpr int kImapFlaggedImage = 108;
// The follow-up mark ("Erinnern"), also shown for a stored message flagged on the IMAP server.
inline constexpr int kFollowUpImage = 2;

class TMailListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Form { DetailForm, ColumnForm };
    enum Roles { PositionRole = Qt::UserRole + 1, StatusRole, MarkRole, ImageRole, FirstColumnImageRole, UidRole,
                 FollowUpImageRole };

    explicit TMailListModel(QObject *parent = nullptr);
    ~TMailListModel() override;

    // FillFolderList: the shown entries of the index; the number of rows.
    int fill(TMailIndex *index, bool showAll, int periodDays, bool sentLike, bool readOnly, Form form);
    // FillDeletedList: the deleted entries, column form.
    int fillDeleted(TMailIndex *index);
    void clear();

    TMIdx *entryAt(int row) const;
    int rowOfPosition(qint32 position) const;
    // Removes one row (a deleted message); the entry stays in the index.
    void removeRowOf(const TMIdx *entry);
    // Removes the rows of the entries at those record positions in one pass, one removal signal per
    // run of neighbouring rows, between manyRowsAboutToBeRemoved and manyRowsRemoved when there are
    // several runs, or one reset for very many runs (the texts of the rows that stay are kept); the
    // number of rows removed.
    int removePositions(const std::vector<qint32> &positions);
    // The item data the message commands work on, made for a row the first time it is asked for.
    THeadersData *headersData(int row);
    // Forgets the decoded texts of an entry whose values changed.
    void refreshEntry(const TMIdx *entry);
    // The same for entries whose state came from elsewhere (a fetch stored their copies, a synchronisation
    // brought the server's flags): the images a flag action gave them go, and item data made while an
    // entry had no local copy takes the copy's position. Many are announced as one restyle.
    void refreshEntries(const std::vector<const TMIdx *> &entries);
    // Images a flag action gave a row: they win over the images the status gives, until the next fill;
    // -1 takes the image away. The caller refreshes the rows (refreshEntry, or refreshAll after many).
    void setItemImage(const TMIdx *entry, int image);
    void setFollowUpImage(const TMIdx *entry, int image);
    // Every row shows its data anew (statuses and images changed; the texts stay). Announced by
    // rowsRestyled, not by dataChanged over all rows: a tree view measures every row it is told of.
    void refreshAll();
    // Every row's texts are made again (the interface language changed: dates say "Heute" or "Today").
    void forgetTexts();

    // The shown entries in row order.
    const std::vector<TMIdx *> &rows() const { return m_rows; }
    // Rows for the entries the index gained since the fill (new messages, same filters), added at the
    // end; their number. The index's entries are only ever appended while it lives.
    int appendNewEntries();
    bool hasNewEntries() const;
    // Puts the rows into a new order (the same entries); selections and other persistent indexes follow.
    void reorder(const std::function<void(std::vector<TMIdx *> &rows)> &arrange);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The texts of a row as the list shows them (decoded on demand).
    QString text(int row, int column) const;

signals:
    void rowsRestyled();
    void manyRowsAboutToBeRemoved();
    void manyRowsRemoved();

private:
    struct RowTexts;
    const RowTexts &textsOf(const TMIdx *entry) const;
    QString columnText(const TMIdx *entry, int column) const;
    int columnKind(int column) const;

    TMailIndex *m_index = nullptr;
    std::vector<TMIdx *> m_rows;
    // While removePositions runs, m_rows[m_gapBegin, m_gapEnd) are rows already gone.
    size_t m_gapBegin = 0, m_gapEnd = 0;
    mutable std::vector<std::pair<qint32, int>> m_rowsByPosition; // sorted
    mutable bool m_rowsByPositionValid = false;
    size_t m_seenEntries = 0; // index entries looked at by the fill and the appends
    bool m_showAll = true;
    int m_periodDays = -1;
    bool m_sentLike = false;
    bool m_readOnly = false;
    Form m_form = DetailForm;
    mutable QHash<const TMIdx *, std::shared_ptr<RowTexts>> m_texts; // shown rows only, bounded
    std::unordered_map<const TMIdx *, std::unique_ptr<THeadersData>> m_items;
    QHash<const TMIdx *, int> m_itemImages;
    QHash<const TMIdx *, int> m_followUpImages;
};
