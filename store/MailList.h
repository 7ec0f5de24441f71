#pragma once
// The main window's message list as the store sees it: the list model over the shown folder's index
// and which rows are selected, and the store functions that the list, the preview and the message
// commands call on it. A list item is the item data of a row (THeadersData, made on demand).
#include "store/MailListModel.h"

#include <QColor>
#include <QItemSelectionModel>
#include <vector>

class TTreeNode;
class TOrdnerData;
class THeadersData;
class TMailIndex;

class TMailList
{
public:
    TMailList();
    ~TMailList();
    TMailList(const TMailList &) = delete;
    TMailList &operator=(const TMailList &) = delete;

    TMailListModel &model() { return m_model; }
    QItemSelectionModel &selection() { return m_selection; }
    TTreeNode *folder() const { return m_folder; }
    void setFolder(TTreeNode *node) { m_folder = node; }

    int count() const { return m_model.rowCount(); }
    bool isSelected(int row) const;
    // The selected rows in list order.
    QList<int> selectedRowList() const;
    void setSelected(int row, bool selected);
    // The item data of a row; null outside the list.
    THeadersData *item(int row) { return m_model.headersData(row); }
    // Takes the row of the message at that position out of the list (its entry stays in the index).
    void removeItemAt(qint32 position);
    // The same for many messages in one pass; the number of rows removed.
    int removeItemsAt(const std::vector<qint32> &positions);

private:
    TMailListModel m_model;
    QItemSelectionModel m_selection;
    TTreeNode *m_folder = nullptr;
    mutable std::vector<char> m_selected;
    mutable bool m_selectedDirty = true;
};

// The list's rows of one index: FillFolderList shows the entries of the folder (period, unread unless
// showAll), in the form the option "DetailView" chooses; 0 when the index file does not exist.
// FillDeletedList shows the deleted entries in the column form.
int FillFolderList(TMailIndex *index, TMailListModel &list, bool showAll, int periodDays);
int FillDeletedList(TMailIndex *index, TMailListModel &list);

// Fills MailList with the folder: clears a kept password first while ClearFolderPassword is set; -1
// when the folder cannot be opened (wrong password) or is the top node of an account.
int LoadOrdnerMailList(TTreeNode *node, bool showAll, int periodDays);

// Reads and parses the item's message when it is not loaded yet; false when it was, or when the entry
// has no stored record or none starts at its position.
bool LoadMailMessage(TOrdnerData *node, THeadersData *item);
// Appends the record's text to the item's lines (nothing for a deleted record).
void ReadMailForItem(TOrdnerData *node, THeadersData *item);

QColor GetMailItemColor(const THeadersData *item);
int GetMailItemFlags(const THeadersData *item);
bool IsMailNew(const THeadersData *item);
