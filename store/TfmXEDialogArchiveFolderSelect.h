#pragma once
// "Ordner auswählen" of the folder archive: the folder tree as the tree file holds it, with a check box
// per folder; the checked folders are marked for the operation in the main tree.
#include "core/FolderTree.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfmXEDialogArchiveFolderSelect : public QDialog
{
    Q_OBJECT
public:
    enum StateIndex { Unchecked = 1, Checked = 2 };

    // Mode 0 leaves the account folders out. The path is kept with a trailing delimiter.
    TfmXEDialogArchiveFolderSelect(QWidget *owner, int mode, const QString &path);

    void Init(int mode);
    // State 1 becomes 2 and 2 becomes 1; other states are left alone.
    void toggleNode(TTreeNode *node);
    // Every node from the second on gets the state (1 or 2).
    void setAllStates(int state);
    // Sets the Selected flag of each main-tree folder whose picker node is checked, found by its file
    // name (positions differ once account folders are left out). Returns true.
    bool MarkMainTree(TFolderTree *mainTree) const;

    TFolderTree &pickerTree() { return m_tree; }
    TTreeNode *nodeOf(QTreeWidgetItem *item) const { return m_nodes.value(item); }
    QTreeWidgetItem *itemOf(TTreeNode *node) const { return m_items.value(node); }
    QString path() const { return m_path; }

    QLabel *lInfo;
    QTreeWidget *ChooseOrdner;
    QPushButton *btnAll;
    QPushButton *btnNone;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillView();
    void showState(TTreeNode *node);

    TFolderTree m_tree; // read from the tree file, apart from the main tree
    QHash<QTreeWidgetItem *, TTreeNode *> m_nodes;
    QHash<TTreeNode *, QTreeWidgetItem *> m_items;
    QString m_path;
    bool m_filling = false;
};
