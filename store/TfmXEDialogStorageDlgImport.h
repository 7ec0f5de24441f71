#pragma once
// "Ablage wiederherstellen": a storage file back into a chosen folder.
#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class TTreeNode;

class TfmXEDialogStorageDlgImport : public QDialog
{
    Q_OBJECT
public:
    explicit TfmXEDialogStorageDlgImport(QWidget *owner = nullptr);

    void ListStorageFiles();
    void setTarget(TTreeNode *node);
    TTreeNode *target() const { return m_target; }
    // Restores the selected file into the target; the number of messages.
    int Restore();

    QTreeWidget *lvStorage;
    QLineEdit *eFolder;
    QPushButton *btnApply;

private:
    void updateApply();
    TTreeNode *m_target = nullptr;
    QString m_targetFile;
};
