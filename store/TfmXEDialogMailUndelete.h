#pragma once
// "Gelöschte Mails wiederherstellen": lists the messages of a folder that are marked deleted but not
// yet removed by compaction, and makes the checked ones live again.
#include <QDialog>

class QPushButton;
class QTreeView;
class QIcon;
class TTreeNode;
class TMailListModel;
class TUndeleteCheckModel;
class TGroupedListModel;

class TfmXEDialogMailUndelete : public QDialog
{
    Q_OBJECT
public:
    // Lists the deleted entries of the folder's loaded index (none without one), every row checked,
    // grouped by date when the user's group view is on.
    TfmXEDialogMailUndelete(QWidget *mainWindow, TTreeNode *folderNode);
    ~TfmXEDialogMailUndelete() override;

    // Check or uncheck every row.
    void checkAll(bool checked);
    // Makes the checked rows' records live again; the number of records changed.
    int undeleteChecked();

    QTreeView *Mails;
    QPushButton *btnAll;
    QPushButton *btnNone;
    QPushButton *btnApply;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TTreeNode *m_node;
    TMailListModel *m_model;
    TUndeleteCheckModel *m_checks;
    TGroupedListModel *m_groups = nullptr; // group view only
};

// The main window's action: runs the dialog for the folder; true when it ended with OK (the caller
// then refreshes the folder).
bool ShowUndeleteDialog(QWidget *mainWindow, TTreeNode *folderNode);
