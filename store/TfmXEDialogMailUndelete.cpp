/*
 * Shows the deleted entries of a folder with check boxes and restores those left checked. The data
 * passes through a stack of models: the message list model holds the entries, the check model
 * above it adds a flag per row, and in group view a third model arranges those rows by date.
 * Restoring ignores the view and walks the flat rows, where one row number fits both the entry and
 * its flag. The flags get their size only when all rows are checked or unchecked at once, so that
 * has to follow the filling of the list.
 */
#include "store/TfmXEDialogMailUndelete.h"

#include "core/FolderTree.h"
#include "core/ListViewGroups.h"
#include "core/Translation.h"
#include "core/UnitStates.h"
#include "core/uToolsCompStyle.h"
#include "core/unitGlobal.h"
#include "store/MailFolder.h"
#include "store/MailIndex.h"
#include "store/MailListModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <vector>

namespace {
constexpr int kSizeColumn = 5; // the list shows account, from, to, subject and date only
constexpr int kEventsEvery = 20;
} // namespace

// Check boxes in the first column over the message list model; one flag per source row.
class TUndeleteCheckModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Sizes the flags to the present row count as well as setting them. Until the first call there
    // are no flags, and each row counts as unchecked. An empty list sends no signal, since it has
    // no first and last index to name.
    void resetChecks(bool checked)
    {
        m_checked.assign(size_t(rowCount()), checked);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
    }
    bool isChecked(int row) const { return row >= 0 && size_t(row) < m_checked.size() && m_checked[size_t(row)]; }

    QVariant data(const QModelIndex &proxyIndex, int role) const override
    {
        // The view draws a box wherever this role returns a value, so other columns go on to the
        // source model.
        if (role == Qt::CheckStateRole && proxyIndex.column() == 0)
            return isChecked(proxyIndex.row()) ? Qt::Checked : Qt::Unchecked;
        return QIdentityProxyModel::data(proxyIndex, role);
    }
    bool setData(const QModelIndex &proxyIndex, const QVariant &value, int role) override
    {
        // A row without a flag is left to the source model. A negative row turns into a huge
        // number in the cast and fails the same test.
        if (role != Qt::CheckStateRole || proxyIndex.column() != 0 || size_t(proxyIndex.row()) >= m_checked.size())
            return QIdentityProxyModel::setData(proxyIndex, value, role);
        // Anything but fully checked, a partial state included, is stored as unchecked.
        m_checked[size_t(proxyIndex.row())] = value.toInt() == Qt::Checked;
        emit dataChanged(proxyIndex, proxyIndex, {Qt::CheckStateRole});
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const captions[] = {"Kontoname", "von", "an", "Betreff", "Gesendet"};
        // The five captions cover sections 0 to 4; section 5, the size column, keeps the source
        // model's header.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 5)
            return QString::fromUtf8(captions[section]);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex &proxyIndex) const override
    {
        // No cell can be edited as text, but the first column is checkable. The view's ban on edit
        // triggers does not block the boxes, because the item delegate toggles them directly
        // through setData.
        Qt::ItemFlags f = QIdentityProxyModel::flags(proxyIndex) & ~Qt::ItemIsEditable;
        if (proxyIndex.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

private:
    std::vector<bool> m_checked;
};

TfmXEDialogMailUndelete::TfmXEDialogMailUndelete(QWidget *mainWindow, TTreeNode *folderNode)
    : QDialog(mainWindow), m_node(folderNode)
{
    setObjectName(QStringLiteral("TfmXEDialogMailUndelete"));
    setWindowTitle(QStringLiteral("Gelöschte Mails wiederherstellen"));
    auto *layout = new QVBoxLayout(this);

    m_model = new TMailListModel(this);
    m_checks = new TUndeleteCheckModel(this);
    m_checks->setSourceModel(m_model);
    Mails = new QTreeView(this);
    Mails->setObjectName(QStringLiteral("Mails"));
    Mails->setRootIsDecorated(false);
    Mails->setUniformRowHeights(true);
    Mails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Mails->setSelectionBehavior(QAbstractItemView::SelectRows);
    Mails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(Mails);

    auto *row = new QHBoxLayout;
    btnAll = new QPushButton(QStringLiteral("Alle"), this);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    btnNone = new QPushButton(QStringLiteral("Keine"), this);
    btnNone->setObjectName(QStringLiteral("btnNone"));
    btnApply = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnAll);
    row->addWidget(btnNone);
    row->addStretch();
    row->addWidget(btnApply);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    connect(btnAll, &QPushButton::clicked, this, [this] { checkAll(true); });
    connect(btnNone, &QPushButton::clicked, this, [this] { checkAll(false); });
    // The number of restored records is not looked at here: the dialog ends as accepted even when
    // none was changed.
    connect(btnApply, &QPushButton::clicked, this, [this] {
        undeleteChecked();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    TOrdnerData *data = OrdnerDataOf(folderNode);
    // Filled before the grouping below, which asks for the date of each row's entry.
    m_model->fillDeleted(data ? data->MailIndex : nullptr);
    if (States.Grouped) {
        // The checks stay in the flat model; the groups only show its rows under date headers.
        m_groups = new TGroupedListModel(this);
        m_groups->setSourceModel(m_checks);
        // The callback gets a row of the flat model; a row without an entry is grouped under the
        // date value 0.0.
        GroupListViewByDate(*m_groups, true, [this](int row) {
            const TMIdx *entry = m_model->entryAt(row);
            return entry ? entry->Date : 0.0;
        });
        ShowGroupedList(Mails, m_groups);
    } else {
        Mails->setModel(m_checks);
    }
    // Possible only now that the view has a model, as its header has no columns to hide before
    // that.
    Mails->setColumnHidden(kSizeColumn, true);
    // Also gives the check model its flags; without this call nothing would be checked and setData
    // would refuse each click.
    checkAll(true);

    TranslateForm(this);
    // Its fonts before its first size: a size that changes during the show races the placing of the
    // window, and a window manager can keep the smaller one.
    StyleForm(this);
}

TfmXEDialogMailUndelete::~TfmXEDialogMailUndelete() = default;

void TfmXEDialogMailUndelete::showEvent(QShowEvent *event)
{
    StyleForm(this);
    QDialog::showEvent(event);
}

void TfmXEDialogMailUndelete::checkAll(bool checked)
{
    m_checks->resetChecks(checked);
}

// Looks the folder data up again from the node instead of relying on what the constructor saw, and
// returns 0 when the index is no longer loaded. Otherwise the result counts the records for which
// the restore reported success, which can be fewer than the checked rows.
int TfmXEDialogMailUndelete::undeleteChecked()
{
    TOrdnerData *data = OrdnerDataOf(m_node);
    if (!data || !data->MailIndex)
        return 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int changed = 0;
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        // Runs at rows 0, 20, 40 and so on, to keep the windows painted. User input is held back,
        // so no click can change a check box or close the dialog while the loop is using them.
        if (row % kEventsEvery == 0)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_checks->isChecked(row))
            continue;
        const TMIdx *entry = m_model->entryAt(row);
        if (!entry)
            continue;
        if (UndeleteMailRecord(TLastDeletedMail(data, entry->Position, FolderGeneration(data))))
            ++changed;
    }
    QApplication::restoreOverrideCursor();
    return changed;
}

// Blocks until the dialog is closed. True means that it was accepted, not that a record was
// changed.
bool ShowUndeleteDialog(QWidget *mainWindow, TTreeNode *folderNode)
{
    TfmXEDialogMailUndelete dialog(mainWindow, folderNode);
    return dialog.exec() == QDialog::Accepted;
}
