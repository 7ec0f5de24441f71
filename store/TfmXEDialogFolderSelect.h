#pragma once
// "Ordner auswählen": a modal picker that shows the folder tree as the tree file holds it and returns
// the chosen folder's node of the main folder tree.
#include "core/FolderTree.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TfmXEDialogFolderSelect : public QDialog
{
    Q_OBJECT
public:
    TfmXEDialogFolderSelect(QWidget *owner, bool withAccounts);

    // Fills ChooseOrdner from Folder7.xml; without accounts the account folders are left out.
    void Init(bool withAccounts);
    // The node of the picker's own tree behind the selected row, or null.
    TTreeNode *chosenNode() const;

    QLabel *lInfo;
    QTreeWidget *ChooseOrdner;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillView();

    TFolderTree m_tree; // read from the tree file, apart from the main tree
    QHash<QTreeWidgetItem *, TTreeNode *> m_nodes;
};

// Shows the picker with the information text; the chosen folder of the main tree (FolderTree), the
// inbox for an encrypted folder (after a warning) or one the main tree does not hold, none when
// cancelled.
TTreeNode *SelectFolder(const QString &info);
// The same, but a chosen folder the main tree does not hold gives null and sets *missing; with accounts
// the IMAP accounts' mailboxes are offered too.
TTreeNode *SelectFolder(const QString &info, bool *missing, bool withAccounts = false);

// The picker's plain answer, without warning or fallback: the chosen folder of the main tree (null when
// cancelled or when the main tree lacks it; missing tells the two apart). For callers that refuse an
// encrypted folder themselves instead of taking the inbox.
struct TFolderPick
{
    TTreeNode *node = nullptr;
    bool missing = false;
};
TFolderPick PickFolder(const QString &info, bool withAccounts = false);
