#pragma once
// "Ordner auswählen" of the folder synchronisation: the folder tree of a source mail folder with a
// tick per folder; every unencrypted folder starts ticked.
#include "core/FolderTree.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfmXEDialogFolderSelectSync : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogFolderSelectSync(QWidget *owner, int mode, const QString &sourceFolder);

    void Init(int mode);
    // The chosen folder files: source folder + file name + ".ms1" of every ticked node after the first.
    QStringList SyncCheckedFolderFiles() const;
    // Ticks or unticks every node (the top node too).
    void setAll(bool ticked);
    void ToggleNodeCheck(TTreeNode *node);
    TFolderTree &tree() { return m_tree; }
    QTreeWidgetItem *itemOf(TTreeNode *node) const { return m_items.value(node); }

    QLabel *lInfo;
    QTreeWidget *ChooseOrdner;
    QPushButton *btnAll, *btnNone, *btnOk, *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillView();
    void showState(TTreeNode *node);

    QString m_source;
    TFolderTree m_tree;
    QHash<TTreeNode *, QTreeWidgetItem *> m_items;
    QHash<QTreeWidgetItem *, TTreeNode *> m_nodes;
    bool m_filling = false;
};
